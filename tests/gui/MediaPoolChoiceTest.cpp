// The media-pool drop-down under the toolkit: dropped files loaded and
// chosen, drop-downs of every open panel following loads and unloads, and
// a user's choice setting the parameter.

#include "gui/panels/MediaPoolChoice.h"

#include "GuiFixtures.h"
#include "support/AttachSndfile.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include "foundation/Singleton.h"
#include "gui/framework/ContainedGUI.h"
#include "media/MediaPool.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/MediaPoolFileChoice.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// A module of audio pool-file parameters ("File 0", ...) that follows the
// pool as the file players do, and records its setters and updates.
class PoolFileModule : public test::GainModule, public MediaPoolUser
{
public:
    // Replaces the first parameters with file choices, numbered from 0, each starting at the
    // "none" entry. With files = 2 they are "File 0" and "File 1", the names the log and the
    // panel's reports use.
    explicit PoolFileModule(int files)
    {
        for (int32_t id = 0; id < files; ++id)
        {
            // The parameter already held under this id is deleted before its slot takes the new
            // one; overwriting the pointer would leak it.
            delete parameters[id];
            auto* file =
                new Parameter(this, id, "File " + std::to_string(id), std::string(MediaPoolFileChoice::kNone),
                              GuiType::Choice, true, std::string(), DisplayCurve::Linear);
            parameters[id] = file;
            MediaPoolFileChoice::prepareParameter(*file);
            file->setValue(std::string(MediaPoolFileChoice::kNone));
        }
        // Registered last: the pool's notices walk the parameters, which must all be in place by
        // then.
        Singleton<MediaPool>::instance().addUser(this, MediaPool::kAudio);
    }
    ~PoolFileModule() override
    {
        // A module may outlive the pool, so it asks whether the pool still exists before it
        // unregisters.
        if (Singleton<MediaPool>::exists())
            Singleton<MediaPool>::instance().removeUser(this, MediaPool::kAudio);
    }
    void mediaFileLoaded(const std::string&, const std::string& name) override
    {
        // Parameters with negative ids are passed over; they are not file choices and must not
        // gain file names.
        for (auto& entry : parameters)
            if (entry.first >= 0)
                MediaPoolFileChoice::fileLoaded(entry.second, name);
    }
    void mediaFileUnloaded(const std::string&, const std::string& name) override
    {
        for (auto& entry : parameters)
            if (entry.first >= 0)
                MediaPoolFileChoice::fileUnloaded(entry.second, name);
    }
    bool setParameterText(Parameter* parameter, const std::string& value) override
    {
        // Logged before the base class runs, so an update fired from inside the setter comes after
        // its "set" line, the order the expected logs rely on.
        log.push_back("set " + parameter->getName() + " " + value);
        return GainModule::setParameterText(parameter, value);
    }
    void fireParameterUpdate(Parameter* parameter, bool notifyOrigin) override
    {
        log.push_back("fire " + parameter->getName());
        GainModule::fireParameterUpdate(parameter, notifyOrigin);
    }
    std::string value(int32_t id) const { return getParameter(id)->getTextValue(); }

    std::vector<std::string> log;
};

// Records the names of parameters whose change a control reports through its panel. A user's
// choice is expected here once, a dropped file not at all.
class PoolReportingPanel : public ContainedGUI
{
public:
    void reportParameterChange(ParameterSource* owner, Parameter* parameter) override
    {
        reported.push_back(parameter->getName());
        ContainedGUI::reportParameterChange(owner, parameter);
    }
    std::vector<std::string> reported;
};

// The cast is unchecked, so control must really be a wxChoice, as the ones from makeControls are
// taken to be.
std::vector<std::string> poolItemsOf(wxWindow* control)
{
    std::vector<std::string> items;
    auto* choice = static_cast<wxChoice*>(control);
    for (unsigned index = 0; index < choice->GetCount(); ++index)
        items.push_back(choice->GetString(index).utf8_string());
    return items;
}

// GetSelection is asked first so that a drop-down with nothing selected gives an empty string. The
// same unchecked cast applies as in poolItemsOf.
std::string poolSelectionOf(wxWindow* control)
{
    auto* choice = static_cast<wxChoice*>(control);
    return choice->GetSelection() == wxNOT_FOUND ? "" : choice->GetStringSelection().utf8_string();
}

// Each test adds modules that follow the one shared pool, builds their drop-downs with
// makeControls and then loads, drops or chooses files. The modules are kept until TearDown, so a
// module from an earlier table row still hears the pool's notices during later rows.
class MediaPoolDropDowns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::attachSndfile();
        Singleton<MediaPool>::instance().buildFileTypeList();
        // The sound itself is irrelevant, as the tests look only at names and at whether the pool
        // takes the file.
        const std::vector<float> samples(64, 0.25f);
        ASSERT_TRUE(test::ModuleBench::writeWav(path("a.wav"), samples, 44100));
        ASSERT_TRUE(test::ModuleBench::writeWav(path("b.wav"), samples, 44100));
        // The smallest standard MIDI file: one track holding its end.
        const unsigned char midi[] = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                      96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
        std::ofstream(path("song.mid"), std::ios::binary)
            .write(reinterpret_cast<const char*>(midi), sizeof midi);
        shown = std::make_unique<test::ShownFrame>();
    }
    void TearDown() override
    {
        // The order matters: the windows go first because their drop-downs refer to the modules'
        // parameters, then the modules, which unregister from the pool, and the pool last.
        shown.reset();
        modules.clear();
        Singleton<MediaPool>::destroy();
    }

    std::string path(const std::string& name) const { return folder.path() + "/" + name; }

    // The vector holds pointers, so the returned reference stays valid when later modules make it
    // grow.
    PoolFileModule& addModule(int files)
    {
        modules.push_back(std::make_unique<PoolFileModule>(files));
        return *modules.back();
    }
    // One drop-down per file parameter of the module, each in a block
    // window of its own inside parent (as the generic panel lays its rows
    // out), and the drop target on parent.
    std::vector<wxWindow*> makeControls(wxWindow* parent, PoolFileModule& module, int files)
    {
        std::vector<wxWindow*> controls;
        for (int32_t id = 0; id < files; ++id)
        {
            auto* block = new wxPanel(parent, wxID_ANY, wxPoint(0, 40 * id), wxSize(200, 40));
            // Control ids count up from 221 in step with the parameter ids, so parameter 1 gets
            // control 222, in a block 40 pixels below the first.
            wxWindow* control =
                createMediaPoolControl(block, 221 + id, module, *module.getParameter(id), panel, nullptr);
            EXPECT_NE(control, nullptr);
            controls.push_back(control);
        }
        // The drop target comes after the drop-downs because a panel without pool drop-downs is
        // refused one.
        EXPECT_TRUE(installMediaPoolDropTarget(parent));
        // The target belongs to the parent alone, not to the block around a drop-down. With no
        // controls the expression is null and the check passes trivially.
        EXPECT_EQ(controls.empty() ? nullptr : controls[0]->GetParent()->GetDropTarget(), nullptr);
        test::pumpEvents(10);
        return controls;
    }
    // Hands the files straight to the drop target's handler, without a simulated drag. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value; with no target
    // the cast yields null and the result is false.
    bool drop(wxWindow* parent, const std::vector<std::string>& names)
    {
        wxArrayString dropped;
        for (const std::string& name : names)
            dropped.Add(wxString::FromUTF8(path(name)));
        wxDropTarget* target = parent->GetDropTarget();
        EXPECT_NE(target, nullptr);
        auto* files = dynamic_cast<wxFileDropTarget*>(target);
        return files && files->OnDropFiles(5, 5, dropped);
    }

    test::TempFolder folder;
    PoolReportingPanel panel;
    std::vector<std::unique_ptr<PoolFileModule>> modules;
    std::unique_ptr<test::ShownFrame> shown;
};

// Each row gets a fresh module and panel on the shared pool. The first row drops b.wav before
// a.wav, yet a.wav is listed first and chosen, so the choice does not follow the order of the
// drop.
TEST_F(MediaPoolDropDowns, DropsLoadTheFilesAndChooseTheFirstNewOneOfEachDropDownsType)
{
    const std::string none = MediaPoolFileChoice::kNone;
    const struct
    {
        const char* what;
        int dropDowns;
        // Loaded before the module exists, so the drop finds them already in the pool. They must
        // also appear in dropped, because only those names are unloaded at the end of the row.
        std::vector<std::string> pooledBefore;
        std::vector<std::string> dropped;
        std::vector<std::string> items;
        std::string value;
        // The complete list of expected calls, so an extra set or update fails the row. With two
        // drop-downs the first is set and fired before the second is touched.
        std::vector<std::string> log;
    } cases[] = {
        {"b.wav and a.wav: both listed, a.wav chosen",
         1,
         {},
         {"b.wav", "a.wav"},
         {none, "a.wav", "b.wav"},
         "a.wav",
         {"set File 0 a.wav", "fire File 0"}},
        {"a pooled file changes nothing", 1, {"a.wav"}, {"a.wav"}, {none, "a.wav"}, none, {}},
        {"MIDI on an audio-only panel is loaded and sets nothing", 1, {}, {"song.mid"}, {none}, none, {}},
        {"two audio drop-downs both take a.wav",
         2,
         {},
         {"b.wav", "a.wav"},
         {none, "a.wav", "b.wav"},
         "a.wav",
         {"set File 0 a.wav", "fire File 0", "set File 1 a.wav", "fire File 1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MediaPool& pool = Singleton<MediaPool>::instance();
        for (const std::string& name : c.pooledBefore)
            ASSERT_EQ(pool.load(path(name)), MediaPool::kLoaded);
        // Created after the earlier loads, so the module hears no notice for those files; in the
        // second row a.wav gets into the list when the parameter is prepared.
        PoolFileModule& module = addModule(c.dropDowns);
        auto* parent = new wxPanel(shown->panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 150));
        const std::vector<wxWindow*> controls = makeControls(parent, module, c.dropDowns);
        // The drop counts as accepted even when it changes no parameter, as in the second and
        // third rows.
        EXPECT_TRUE(drop(parent, c.dropped));
        for (const std::string& name : c.dropped)
            EXPECT_NE(pool.getMediaFile(path(name)), nullptr) << name << " is not in the pool";
        EXPECT_EQ(module.log, c.log);
        for (int32_t id = 0; id < c.dropDowns; ++id)
        {
            EXPECT_EQ(poolItemsOf(controls[size_t(id)]), c.items);
            EXPECT_EQ(module.value(id), c.value);
            EXPECT_EQ(poolSelectionOf(controls[size_t(id)]), c.value);
        }
        // A drop sets the parameter through the module, so nothing may arrive by way of the panel.
        // The panel is shared by the rows, which makes this hold for the earlier ones too.
        EXPECT_TRUE(panel.reported.empty());
        // The drop-downs go before the files are unloaded, so this row's windows are not there to
        // follow the unloads.
        parent->Destroy();
        test::pumpEvents(10);
        // Leaves the pool empty for the next row. Were a.wav to stay from the first row, the
        // second row's load would not answer kLoaded.
        for (const std::string& name : c.dropped)
            pool.unload(path(name));
    }
}

// Three drop-downs on two panels, belonging to two modules, must follow the same loads and
// unloads, while a panel with only an ordinary wxChoice is refused a drop target.
TEST_F(MediaPoolDropDowns, AnUnloadRemovesTheNameFromEveryOpenPanelAndOnlyPoolPanelsTakeDrops)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    auto* first = new wxPanel(shown->panel, wxID_ANY, wxPoint(0, 0), wxSize(240, 100));
    auto* second = new wxPanel(shown->panel, wxID_ANY, wxPoint(250, 0), wxSize(240, 100));
    auto* plain = new wxPanel(shown->panel, wxID_ANY, wxPoint(0, 110), wxSize(240, 60));
    const std::vector<wxWindow*> one = makeControls(first, addModule(1), 1);
    const std::vector<wxWindow*> two = makeControls(second, addModule(2), 2);
    new wxChoice(plain, wxID_ANY);
    EXPECT_FALSE(installMediaPoolDropTarget(plain));
    EXPECT_EQ(plain->GetDropTarget(), nullptr);
    // Loaded with the drop-downs already open, so the names can reach them only through the pool's
    // notices.
    ASSERT_EQ(pool.load(path("a.wav")), MediaPool::kLoaded);
    ASSERT_EQ(pool.load(path("b.wav")), MediaPool::kLoaded);
    const std::string none = MediaPoolFileChoice::kNone;
    for (wxWindow* control : {one[0], two[0], two[1]})
        EXPECT_EQ(poolItemsOf(control), (std::vector<std::string>{none, "a.wav", "b.wav"}));
    ASSERT_TRUE(pool.unload(path("a.wav")));
    for (wxWindow* control : {one[0], two[0], two[1]})
    {
        EXPECT_EQ(poolItemsOf(control), (std::vector<std::string>{none, "b.wav"}));
        // The module's choices went the same way: a refresh changes nothing.
        auto* choice = static_cast<MediaPoolChoice*>(control);
        choice->refreshFromParameter();
        EXPECT_EQ(poolItemsOf(control), (std::vector<std::string>{none, "b.wav"}));
        // Neither the loads nor the unload moved the selection: a file is chosen only by a drop or
        // by the user.
        EXPECT_EQ(poolSelectionOf(control), none);
    }
}

TEST_F(MediaPoolDropDowns, AUsersChoiceSetsTheParameterAndIsReportedByThePanelAlone)
{
    // Loaded before the module is made, so the drop-down opens with two entries: "none" at index 0
    // and b.wav at index 1.
    Singleton<MediaPool>::instance().load(path("b.wav"));
    PoolFileModule& module = addModule(1);
    int reachedParent = 0;
    // A command event climbs to the parent windows until a handler keeps it. This counter on the
    // enclosing panel shows whether the drop-down let its event go on.
    shown->panel->Bind(wxEVT_CHOICE, [&](wxCommandEvent&) { ++reachedParent; });
    wxWindow* control = makeControls(shown->panel, module, 1)[0];
    auto* choice = static_cast<wxChoice*>(control);
    EXPECT_EQ(poolSelectionOf(control), MediaPoolFileChoice::kNone);
    // SetSelection sends no event in wxWidgets, so the event a user's choice would cause is built
    // and processed by hand below.
    choice->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, control->GetId());
    chosen.SetEventObject(control);
    chosen.SetInt(1);
    control->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(module.value(0), "b.wav");
    EXPECT_EQ(panel.reported, std::vector<std::string>{"File 0"});
    // Zero means the drop-down consumed the event, so the change was announced once, through the
    // panel, and not again by a parent.
    EXPECT_EQ(reachedParent, 0);
    // The module sets the parameter elsewhere: a refresh follows it.
    module.getParameter(0)->setValue(std::string(MediaPoolFileChoice::kNone));
    static_cast<MediaPoolChoice*>(control)->refreshFromParameter();
    EXPECT_EQ(poolSelectionOf(control), MediaPoolFileChoice::kNone);
}

TEST_F(MediaPoolDropDowns, TheListsDownKeyChoosesTheNextFile)
{
    Singleton<MediaPool>::instance().load(path("b.wav"));
    PoolFileModule& module = addModule(1);
    wxWindow* control = makeControls(shown->panel, module, 1)[0];
    // Simulated keys go to whichever window has the focus, so the window and then the control must
    // have it before the key is sent.
    test::focusWindow(*control);
    control->SetFocus();
    test::pumpEvents(50);
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    // The key travels through the window system and arrives later, so the value is polled while
    // events run. One step down from "none" is b.wav.
    EXPECT_TRUE(test::pumpUntil([&] { return module.value(0) == "b.wav"; }, 3000))
        << "the parameter holds \"" << module.value(0) << "\"";
    EXPECT_EQ(panel.reported, std::vector<std::string>{"File 0"});
}

} // namespace
} // namespace zentor
