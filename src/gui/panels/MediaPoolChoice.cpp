/*
 * Provides drop-downs whose items follow the media pool, and lets files dropped on a window be
 * loaded and assigned to them. Each MediaPoolChoice registers with the pool for its parameter's
 * media types, adds or deletes items as files come and go, and leaves the pool when destroyed. A
 * selection by the user is written to the parameter and reported through the panel. A drop goes
 * the other way: files are loaded into the pool, matched to drop-downs by type, written to the
 * parameters, and then shown by a refresh.
 */
#include "gui/panels/MediaPoolChoice.h"

#include "foundation/Constants.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/ContainedGUI.h"
#include "gui/panels/DropDownSync.h"
#include "gui/panels/ParameterText.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
#include "media/MediaFile.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/sizer.h>

namespace zentor
{

namespace
{

// A toolkit drop-down as the reconcile sees it.
class ChoiceItems : public DropDownItems
{
public:
    explicit ChoiceItems(wxChoice& choice) : choice(choice) {}
    size_t count() const override { return size_t(choice.GetCount()); }
    std::string text(size_t index) const override { return choice.GetString(unsigned(index)).utf8_string(); }
    void append(const std::string& text) override { choice.Append(wxString::FromUTF8(text)); }
    void remove(size_t index) override { choice.Delete(unsigned(index)); }
    void setText(size_t index, const std::string& text) override
    {
        choice.SetString(unsigned(index), wxString::FromUTF8(text));
    }
    void select(int index) override
    {
        // Leaves the control alone when the wanted item is already selected.
        if (choice.GetSelection() != index)
            choice.SetSelection(index);
    }

private:
    wxChoice& choice;
};

wxArrayString choiceTexts(const Parameter& parameter)
{
    wxArrayString texts;
    for (const std::string& choice : parameter.getChoices())
        texts.Add(wxString::FromUTF8(choice));
    return texts;
}

wxSize controlSize(const Parameter& parameter)
{
    return parameter.getKind() == ParameterKind::Text ? wxSize(150, -1) : wxDefaultSize;
}

// Compares the full text with case, whereas the toolkit's FindString ignores case by default;
// names differing only in case stay separate items.
int findItem(const wxChoice& choice, const std::string& text)
{
    const wxString wanted = wxString::FromUTF8(text);
    for (unsigned index = 0; index < choice.GetCount(); ++index)
        if (choice.GetString(index) == wanted)
            return int(index);
    return wxNOT_FOUND;
}

// Every media-pool drop-down inside the window, in window-tree order.
void collectPoolChoices(wxWindow* window, std::vector<MediaPoolChoice*>& found)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* choice = dynamic_cast<MediaPoolChoice*>(child))
            found.push_back(choice);
        else
            collectPoolChoices(child, found);
    }
}

} // namespace

// An empty result means the parameter is no media-pool parameter, which is how
// isMediaPoolParameter decides. The media attributes count only on the Choice control kind, and
// one parameter can have several types.
std::vector<int32_t> mediaPoolTypesOf(const Parameter& parameter)
{
    std::vector<int32_t> types;
    if (parameter.getGuiType() != GuiType::Choice)
        return types;
    if (parameter.hasAttribute(ParameterAttributes::isMediaPoolAudio))
        types.push_back(MediaPool::kAudio);
    if (parameter.hasAttribute(ParameterAttributes::isMediaPoolMIDI))
        types.push_back(MediaPool::kMIDI);
    if (parameter.hasAttribute(ParameterAttributes::isMediaPoolPVOC))
        types.push_back(MediaPool::kPVOC);
    return types;
}

bool isMediaPoolParameter(const Parameter& parameter)
{
    return !mediaPoolTypesOf(parameter).empty();
}

// Returns null for a missing parent or a parameter without media types, so callers must be ready
// for no control. The parent window owns the control that is created.
wxWindow* createMediaPoolControl(wxWindow* parent, wxWindowID id, Trunel& module, Parameter& parameter,
                                 ContainedGUI& panel, ControlListener* listener)
{
    if (!parent || !isMediaPoolParameter(parameter))
        return nullptr;
    auto* choice = new MediaPoolChoice(parent, id, module, parameter, panel);
    choice->setControlListener(listener);
    return choice;
}

MediaFileRow addMediaFileRow(wxWindow* parent, wxSizer* sizer, wxWindowID fileId, wxWindowID selectId,
                             Trunel& module, Parameter* parameter, ContainedGUI& panel,
                             ControlListener* listener)
{
    MediaFileRow row;
    sizer->Add(new StaticText(parent, wxID_ANY, parameterName(parameter)), 1, wxALIGN_RIGHT | wxLEFT, 5);
    // The cast holds because createMediaPoolControl returns either a MediaPoolChoice or null.
    if (parameter)
        row.file = static_cast<MediaPoolChoice*>(
            createMediaPoolControl(parent, fileId, module, *parameter, panel, listener));
    // The empty spacer takes the place of the missing drop-down, so each call adds three sizer
    // items and a grid keeps its columns aligned.
    if (row.file)
        sizer->Add(row.file, 1, wxEXPAND | wxLEFT, 5);
    else
        sizer->AddSpacer(0);
    row.select = new ZButton(parent, selectId, wxString::FromUTF8(translate("Select file(s)")), false);
    sizer->Add(row.select, 0, wxLEFT, 5);
    return row;
}

// True means that the window has a MediaPoolDropTarget, new or from an earlier call. A drop target
// of another type is left in place and gives false, as does a window without media-pool
// drop-downs.
bool installMediaPoolDropTarget(wxWindow* window)
{
    if (!window)
        return false;
    std::vector<MediaPoolChoice*> found;
    collectPoolChoices(window, found);
    if (found.empty())
        return false;
    if (!window->GetDropTarget())
        window->SetDropTarget(new MediaPoolDropTarget(window));
    // The window owns its drop target, so the pointer is asked for again here and not kept.
    return dynamic_cast<MediaPoolDropTarget*>(window->GetDropTarget()) != nullptr;
}

void refreshChoiceFromParameter(wxChoice& choice, const Parameter& parameter)
{
    ChoiceItems items(choice);
    bringItemsInLine(items, parameter);
}

MediaPoolChoice::MediaPoolChoice(wxWindow* parent, wxWindowID id, Trunel& module, Parameter& parameter,
                                 ContainedGUI& panel)
    : Choice(parent, id, wxDefaultPosition, controlSize(parameter), choiceTexts(parameter)), owner(module),
      bound(parameter), panel(panel), types(mediaPoolTypesOf(parameter))
{
    // Set before the event handler is bound; a negative result leaves the drop-down without a
    // selection.
    const int selected = initialSelection(parameter);
    if (selected >= 0)
        SetSelection(selected);
    Bind(wxEVT_CHOICE, &MediaPoolChoice::onSelected, this);
    MediaPool& pool = Singleton<MediaPool>::instance();
    // One registration for each media type. The destructor goes through the same list, so types
    // must not change while the control lives.
    for (int32_t type : types)
        pool.addUser(this, type);
}

MediaPoolChoice::~MediaPoolChoice()
{
    // A pool destroyed first has no users left to leave.
    if (Singleton<MediaPool>::exists())
        for (int32_t type : types)
            Singleton<MediaPool>::instance().removeUser(this, type);
}

void MediaPoolChoice::refreshFromParameter()
{
    refreshChoiceFromParameter(*this, bound);
}

// A name already in the list is not added again, so an item taken from the parameter's choices is
// not doubled when its file loads.
void MediaPoolChoice::mediaFileLoaded(const std::string&, const std::string& name)
{
    if (findItem(*this, name) == wxNOT_FOUND)
        Append(wxString::FromUTF8(name));
}

// Only the item goes; the parameter's value is not touched here.
void MediaPoolChoice::mediaFileUnloaded(const std::string&, const std::string& name)
{
    const int index = findItem(*this, name);
    if (index != wxNOT_FOUND)
        Delete(unsigned(index));
}

// Handled here: the event does not go on to the panel.
void MediaPoolChoice::onSelected(wxCommandEvent&)
{
    const int selected = GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    // A text parameter stores the item's text, the others its index. The report comes afterwards,
    // so that it finds the new value.
    if (bound.getKind() == ParameterKind::Text)
        bound.setValue(GetString(unsigned(selected)).utf8_string());
    else
        bound.setValue(selected);
    panel.reportParameterChange(&owner, &bound);
}

MediaPoolDropTarget::MediaPoolDropTarget(wxWindow* served, DropOrder order) : served(served), order(order) {}

// The drop-downs are collected at the time of the drop, so ones added to the window after
// installation take part. The result is true even when no file could be loaded or assigned.
bool MediaPoolDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names)
{
    std::vector<std::string> paths;
    for (const wxString& name : names)
        paths.push_back(name.utf8_string());
    MediaPool& pool = Singleton<MediaPool>::instance();
    const std::vector<std::string> loaded = loadDroppedFiles(
        paths, [&pool](const std::string& path) { return pool.load(path); }, order);
    std::vector<MediaPoolChoice*> choices;
    collectPoolChoices(served, choices);
    // Runs parallel to choices: chosen.entry below is an index into both, so no drop-down may be
    // left out here.
    std::vector<std::vector<int32_t>> entryTypes;
    for (MediaPoolChoice* choice : choices)
        entryTypes.push_back(choice->mediaTypes());
    const auto typeOf = [&pool](const std::string& path)
    {
        MediaFile* file = pool.getMediaFile(path);
        // A path the pool does not know gets -1 in place of a media type.
        return file ? file->getType() : int32_t(-1);
    };
    for (const DroppedFileChoice& chosen : chooseDroppedFiles(loaded, entryTypes, typeOf))
    {
        MediaPoolChoice& choice = *choices[chosen.entry];
        Parameter* parameter = &choice.parameter();
        // The parameter gets the pool's name for the file, not its path. The refresh comes last
        // because it reads the drop-down's new state from the parameter.
        choice.module().setParameterText(parameter, pool.getName(chosen.path));
        choice.module().fireParameterUpdate(parameter, true);
        choice.refreshFromParameter();
    }
    return true;
}

} // namespace zentor
