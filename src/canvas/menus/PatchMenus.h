#pragma once
// The patch window's two context menus as a model over menu sinks: the
// canvas menu (module types to add, the window-wide commands) and the
// selection menu (editing commands and per-module settings), their fixed
// entries and ids, the set-up of each before it shows (enabled and checked
// states, and the submenus rebuilt for the selection every time), and the
// rebuild after the factory's types changed. Entries past an id range are
// logged and left out: their ids belong to another handler of the window.
// GUI thread.

#include "canvas/GLObject.h"
#include "canvas/menus/MenuSink.h"
#include "canvas/menus/TypeMenus.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{
class SyncSourceManager;
class Trunel;
class TrunelGroup;
} // namespace zentor

namespace zentor::canvas
{

class OSCTargetList;

namespace MenuId
{
constexpr int addTypeFirst = 1000;
constexpr int addTypeLast = 19000;
constexpr int controlFromMIDIFirst = 20000;
constexpr int controlFromMIDILast = 20999;
constexpr int syncFirst = 21000;
constexpr int syncLast = 21500;
constexpr int feedbackFirst = 21501;
constexpr int feedbackLast = 21600;
constexpr int oscFirst = 21601;
constexpr int oscLast = 21700;
constexpr int useFades = 21900;
constexpr int processing = 21901;
constexpr int mute = 21902;
constexpr int bypass = 21903;
constexpr int replaceTypeFirst = 21999;
constexpr int replaceTypeLast = 34999;
constexpr int rename = 35000;
constexpr int deleteSelection = 35001;
constexpr int cut = 35003;
constexpr int copy = 35004;
constexpr int paste = 35005;
constexpr int monitor = 35006;
constexpr int syncTo = 35007;
constexpr int unsync = 35008;
constexpr int processingMode = 35009;
constexpr int groupSelected = 35010;
constexpr int saveShownGroup = 35011;
constexpr int groupMenu = 35012;
constexpr int saveSelectedGroup = 35014;
constexpr int selectedGroupProperties = 35015;
constexpr int shownGroupProperties = 35016;
constexpr int selectAll = 35017;
constexpr int expand = 35018;
constexpr int parentGroup = 35019;
constexpr int groupParameters = 35020;
constexpr int alignLeft = 35021;
constexpr int alignRight = 35022;
constexpr int alignTop = 35023;
constexpr int alignBottom = 35024;
constexpr int centreHorizontally = 35025;
constexpr int centreVertically = 35026;
constexpr int distributeHorizontally = 35027;
constexpr int distributeVertically = 35028;
constexpr int alignment = 35029;
constexpr int polyphonicAdapter = 35030;
constexpr int hideAllWindows = 35031;
constexpr int reinit = 35032;
constexpr int midiFeedback = 35033;
constexpr int sendToOSC = 35034;
constexpr int controlFromMIDI = 35035;
constexpr int mpAssign = 35036;
constexpr int oneSampleAdapter = 35037;
constexpr int replaceWithPaste = 35038;
constexpr int replace = 35039;
constexpr int changeColour = 35040;
constexpr int resetColour = 35041;
// "1/16x" ... "16x".
constexpr int factorFirst = 35042;
constexpr int factorLast = 35049;
constexpr int workerFirst = 35050;
constexpr int workerLast = 35060;
constexpr int sampleRateAdapter = 35061;
} // namespace MenuId

// The factor of each sample-rate entry, 35042 upward.
extern const double sampleRateFactors[8];

// What the set-up of the selection menu reads besides the selection.
struct SelectionMenuContext
{
    // The scene's selected objects, in collection order.
    ObjectList selection;
    TrunelGroup* shownGroup = nullptr;
    // The worker pool's workers.
    int workers = 0;
    SyncSourceManager* syncSources = nullptr;
    // Null: no targets.
    OSCTargetList* oscTargets = nullptr;
};

class PatchMenus
{
public:
    PatchMenus();
    ~PatchMenus();

    // The module types under the root, then the canvas menu's fixed entries.
    void buildCanvasMenu(MenuSink& canvas, const std::vector<TrunelDescription>& types);
    // The selection menu's fixed entries with a new Replace submenu.
    void buildSelectionMenu(MenuSink& selection, const std::vector<TrunelDescription>& types, int workers);
    // The types changed: a new Replace submenu at position 5 of the
    // selection menu, and the types and fixed entries into a new canvas menu.
    void rebuild(MenuSink& freshCanvas, MenuSink& selection, const std::vector<TrunelDescription>& types);

    // Before the canvas menu shows (nothing selected).
    void prepareCanvasMenu(MenuSink& canvas, const TrunelGroup* shownGroup);
    // Before the selection menu shows (something selected).
    void prepareSelectionMenu(MenuSink& selection, const SelectionMenuContext& context);

    // The entry-id tables the Sync to, MIDI Feedback and OSC handlers read.
    const std::map<int32_t, std::string>& getSyncSourceTable() const { return syncSourceTable; }
    const std::map<int32_t, std::string>& getFeedbackInputTable() const { return feedbackInputTable; }
    const std::map<int32_t, int32_t>& getOSCTargetTable() const { return oscTargetTable; }

private:
    void buildReplaceMenu(MenuSink& replace, const std::vector<TrunelDescription>& types);
    void appendControlFromMIDI(MenuSink& selection, Trunel& module);
    void appendMIDIFeedback(MenuSink& selection, Trunel& module);
    void appendOSCTargets(MenuSink& selection, Trunel& module, OSCTargetList& targets);
    void appendSync(MenuSink& selection, Trunel& module, SyncSourceManager& sources);

    std::unique_ptr<TypeMenuBuilder> canvasTypes;
    std::unique_ptr<TypeMenuBuilder> replaceTypes;
    std::map<int32_t, std::string> syncSourceTable;
    std::map<int32_t, std::string> feedbackInputTable;
    std::map<int32_t, int32_t> oscTargetTable;
};

} // namespace zentor::canvas
