/*
 * Builds the preferences dialog's window and tabs, and carries what the user enters back into the
 * settings models. Each field ties one control to one setting of its page's model: the control is
 * filled when the field is built, and its state goes back only when the page is applied. Apply
 * visits the pages in tab order, and each page stores its fields before its model compares and
 * writes. Cancel and closing the window skip that path, so the models keep what they had. The skin
 * installation dialog runs from the user-interface page and adds the new names to its skin list.
 */
#include "gui/dialogs/PreferencesDialog.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "platform/dialogs/DialogHost.h"

#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace zentor
{

namespace
{

// Strings are UTF-8 in std::string on the settings side and wxString on the control side. This is
// the way in and utf8_string() the way back, so a folder name with accents survives the round
// trip. FromUTF8 gives an empty string when the bytes are not valid UTF-8.
wxString text(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

wxString preferencesTr(const char* english)
{
    return text(translate(english));
}

} // namespace

// --- Fields ---

CheckBoxPrefField::CheckBoxPrefField(PrefPane* pane, const std::string& label, CheckSetting& setting,
                                     const std::string& toolTip)
    : PrefField(label, toolTip), setting(setting), box(new CheckBox(pane, wxID_ANY, wxEmptyString))
{
    // The check box itself has no text, because addField puts the label in the grid's left column.
    // The background is copied once from the page, so the page must have its own colour before
    // fields are built; the PrefPane constructor sees to that.
    box->SetValue(setting.ticked());
    box->SetBackgroundColour(pane->GetBackgroundColour());
}

wxWindow* CheckBoxPrefField::getControl()
{
    return box;
}

void CheckBoxPrefField::store()
{
    // Only current is written. initial stays as the page was built with it, so ticking a box and
    // clearing it again leaves changed() false.
    setting.setTicked(box->GetValue());
}

int CheckBoxPrefField::getValue() const
{
    return box->GetValue() ? 1 : 0;
}

StringPrefField::StringPrefField(PrefPane* pane, const std::string& label, TextSetting& setting,
                                 const std::string& toolTip)
    : PrefField(label, toolTip), setting(setting), box(new TextBox(pane, wxID_ANY, text(setting.initial)))
{
}

wxWindow* StringPrefField::getControl()
{
    return box;
}

void StringPrefField::store()
{
    setting.current = getValue();
}

std::string StringPrefField::getValue() const
{
    return box->GetValue().utf8_string();
}

DirButton::DirButton(wxWindow* parent, const wxString& label) : wxButton(parent, buttonId, label)
{
    // GTK's button keeps the left release to itself: its click is the event.
    Bind(wxEVT_BUTTON, &DirButton::onAddFolder, this);
}

// Does nothing until setTextBox has supplied a box. The new folder is added to the text now in the
// box, not to the stored setting, so hand-typed edits are kept: "/a" plus "/b" becomes "/a|/b",
// and an empty box becomes just "/b". ChangeValue, unlike SetValue, sends no text event.
void DirButton::addFolder(const std::string& folder)
{
    if (textBox)
        textBox->ChangeValue(text(addFolderToList(textBox->GetValue().utf8_string(), folder)));
}

void DirButton::onAddFolder(wxCommandEvent&)
{
    platform::DialogHost* host = platform::dialogHost();
    std::string folder;
    // The tests run left to right: without a host no chooser opens, and a cancelled chooser
    // changes nothing. The last test matters because an empty folder would otherwise put a bare
    // "|" at the end of a filled list.
    if (host && host->chooseFolder(translate("Select VST Directory"), &folder) && !folder.empty())
        addFolder(folder);
}

DirSelectorPrefField::DirSelectorPrefField(PrefPane* pane, const std::string& label, TextSetting& setting,
                                           const std::string& toolTip)
    : PrefField(label, toolTip), setting(setting), panel(new wxPanel(pane, wxID_ANY))
{
    // One column with gaps of 5, so the button sits above the text box. The column grows and the
    // box has wxEXPAND, so a wider dialog widens the box while the button keeps its size.
    auto* sizer = new wxFlexGridSizer(1, 5, 5);
    sizer->AddGrowableCol(0);
    button = new DirButton(panel, preferencesTr("Add Folder"));
    textBox = new TextBox(panel, wxID_ANY, text(setting.initial));
    // The button edits the box directly, so it can be linked only once both exist. Text added by
    // the button and text typed by hand then reach the setting the same way, through store().
    button->setTextBox(textBox);
    sizer->Add(button, 0);
    sizer->Add(textBox, 0, wxEXPAND);
    panel->SetSizerAndFit(sizer);
}

void DirSelectorPrefField::store()
{
    setting.current = getValue();
}

std::string DirSelectorPrefField::getValue() const
{
    return textBox->GetValue().utf8_string();
}

ChoicePrefField::ChoicePrefField(PrefPane* pane, const std::string& label, ChoiceSetting& setting,
                                 const std::string& toolTip)
    : PrefField(label, toolTip), setting(setting)
{
    // Items go in in the order of setting.texts, so an index in the control is also an index in
    // the setting. That is what lets store() copy the selection as a plain number.
    wxArrayString items;
    for (const std::string& item : setting.texts)
        items.Add(text(item));
    choice = new Choice(pane, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
    // initial is 0 even for an empty list, where item 0 does not exist, so the selection is set
    // only when there is something to select.
    if (!items.empty())
        choice->SetSelection(setting.initial);
}

wxWindow* ChoicePrefField::getControl()
{
    return choice;
}

void ChoicePrefField::store()
{
    // GetSelection gives wxNOT_FOUND (-1) when nothing is selected, and that goes into current
    // unchanged.
    setting.current = choice->GetSelection();
}

int ChoicePrefField::getSelection() const
{
    return choice->GetSelection();
}

// The setting and the control must grow together, or the selected index would point at different
// texts. With three items present, the new one gets index 3 in both.
void ChoicePrefField::append(const std::string& item)
{
    setting.append(item);
    choice->Append(text(item));
}

// --- Pages ---

PrefPane::PrefPane(wxWindow* parent, wxWindowID id, const std::string& name)
    : wxPanel(parent, id), name(name), grid(new wxFlexGridSizer(2, 5, 5))
{
    // Column 0 holds labels and column 1 controls. Both may grow, so extra width is shared between
    // them.
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
    SetSizer(sizer);
    SetBackgroundColour(parent->GetBackgroundColour());
}

PrefPane::~PrefPane() = default;

// Fills exactly one row, label then control; the two-column grid relies on each row adding two
// cells. The tool tip goes on both windows, so it shows whichever one the mouse is over, and an
// empty one is not set at all.
void PrefPane::addField(PrefField* field)
{
    auto* label = new StaticText(this, wxID_ANY, text(field->getLabel()));
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    wxWindow* control = field->getControl();
    grid->Add(control, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    if (!field->getToolTip().empty())
    {
        label->SetToolTip(text(field->getToolTip()));
        control->SetToolTip(text(field->getToolTip()));
    }
    // Being in this list is what makes a field count on apply: a control placed in the grid by
    // other means is shown but never stored.
    fields.emplace_back(field);
}

// Adds a row for a window with no setting behind it, such as a button. With no label, a spacer 1
// wide and 0 high takes the left cell; without it the window would land in the label column and
// shift each later row by one cell.
void PrefPane::addControl(const std::string& label, wxWindow* window)
{
    if (label.empty())
        grid->Add(1, 0);
    else
        grid->Add(new StaticText(this, wxID_ANY, text(label)), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    grid->Add(window, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
}

// All fields are stored before the model runs, since its apply may look at several settings
// together and must not see a mix of new and old values. A page without a model reports no change.
bool PrefPane::apply()
{
    for (const auto& field : fields)
        field->store();
    PaneSettings* own = settings();
    return own && own->apply();
}

DSPPane::DSPPane(wxWindow* parent, PreferencesServices& services)
    : PrefPane(parent, wxID_ANY, translate("DSP")),
      model(*services.store, *services.dsp, services.slaveMode, services.sampleRate, services.blockSize)
{
    // In slave mode five rows are left out: sample rate, buffer size, driver bypass, dither and
    // connected IOs. No field then writes to those settings, so they keep the values the model
    // gave them. The FFT rows and the faster-changes box are shown in both modes.
    const bool full = !model.isSlaveMode();
    if (full)
    {
        addField(new ChoicePrefField(this, translate("Sample Rate: "), model.sampleRate));
        addField(new ChoicePrefField(this, translate("Buffer size: "), model.bufferSize));
    }
    addField(new ChoicePrefField(this, translate("FFT size: "), model.fftSize));
    addField(new ChoicePrefField(this, translate("FFT overlap: "), model.fftOverlap));
    addField(new CheckBoxPrefField(this, translate("Higher Precision FFT: "), model.higherPrecision));
    if (full)
    {
        addField(new CheckBoxPrefField(
            this, translate("Bypass Driver's Current Settings: "), model.bypassControlPanel,
            "On: will attempt to overwrite the current driver settings as per the one in Trunel"));
        addField(new CheckBoxPrefField(this, translate("Dither Audio Output: "), model.ditherAudioOutput));
        addField(new CheckBoxPrefField(
            this, translate("Enable Connected IOs only (ASIO): "), model.connectedIOOnly,
            "On: only the connected channels will be used for the ASIO device, useful "
            "for multi-client ASIO drivers"));
    }
    addField(
        new CheckBoxPrefField(this, translate("Faster DSP Changes: "), model.fasterChanges,
                              "On: only internal buffers and data will be changed to fit new sample "
                              "rate/buffer size\n Off: default behavior of saving and reloading the layout"));
}

RewirePane::RewirePane(wxWindow* parent, PreferencesServices& services)
    : PrefPane(parent, wxID_ANY, "ReWire"), model(*services.store, services.slaveMode)
{
    if (model.isSlaveMode())
    {
        getGrid()->Add(new StaticText(this, wxID_ANY, "The number of ReWire MIDI inputs and audio outputs"),
                       0, wxALIGN_CENTER_VERTICAL);
        // Takes the right-hand cell of the first row, so the second half of the sentence starts a
        // new row under the first instead of standing beside it.
        getGrid()->Add(1, 1);
        getGrid()->Add(new StaticText(this, wxID_ANY, "can only be changed in standalone"), 0,
                       wxALIGN_CENTER_VERTICAL);
        // No field is added in slave mode, so applying this page copies nothing into the model.
        return;
    }
    addField(new CheckBoxPrefField(this, translate("Enable ReWire Mixer"), model.mixerEnabled));
    addField(new CheckBoxPrefField(this, translate("Use alternate ReWire bridge"), model.alternateBridge));
    addField(new CheckBoxPrefField(this, translate("ReWire stereo channels"), model.stereoChannels));
    addField(new ChoicePrefField(this, translate("ReWire MIDI Ports: "), model.midiPorts));
    addField(new ChoicePrefField(this, translate("ReWire Channels: "), model.channels));
    addField(new CheckBoxPrefField(
        this, translate("ReWire device always use adapter"), model.alwaysUseAdapter,
        "On: better behavior if the ReWire host often changes buffer size at the cost of added latency"));
}

VSTPane::VSTPane(wxWindow* parent, PreferencesServices& services)
    : PrefPane(parent, wxID_ANY, translate("VST")), model(*services.store, *services.plugins)
{
    // The row edits the whole folder list as one text, with "|" between folders, so a folder is
    // removed by deleting it from the box.
    folderField = new DirSelectorPrefField(this, translate("VST Plugins path"), model.folders);
    addField(folderField);
    addField(new CheckBoxPrefField(
        this, translate("VST by company names"), model.sortCompanyNames,
        "On: VSTs are sorted by company name\n Off: VSTs are sorted by their folder on disk"));
    addField(new CheckBoxPrefField(
        this, translate("VST by internal names"), model.sortInternalNames,
        "On: VSTs are sorted by their internal name\n Off: VSTs are sorted by their filename"));
}

MIDIPane::MIDIPane(wxWindow* parent, PreferencesServices& services)
    : PrefPane(parent, wxID_ANY, "MIDI"), model(*services.store)
{
    addField(
        new CheckBoxPrefField(this, translate("Never Substitute Devices"), model.neverSubstitute,
                              "On: MIDI devices will show up as red if they are not available when loading a "
                              "layout\n Off: MIDI devices will be replaced by other devices if they are not "
                              "available"));
    addField(
        new CheckBoxPrefField(this, translate("Round imported MIDI files to next bar"), model.roundToNextBar,
                              "On: MIDI files in the Mediapool will have their length rounded to the next "
                              "bar\n Off: MIDI files length will be the last event in the file"));
}

DiskIOPane::DiskIOPane(wxWindow* parent, PreferencesServices& services)
    : PrefPane(parent, wxID_ANY, translate("Disk I/O")), model(*services.store)
{
    addField(new ChoicePrefField(this, translate("use WAVEFORMATEXTENSIBLE: "), model.waveFormatExtensible,
                                 translate("Wave file header settings")));
}

UIPane::UIPane(wxWindow* parent, PreferencesServices& services)
    : PrefPane(parent, wxID_ANY, translate("User Interface")),
      model(*services.store, *services.ui, services.skinNames), skins(services.skins)
{
    // Shortens the rows that have no tool tip. The label is passed untranslated and translated
    // inside, so callers must give the English text.
    const auto check = [this](const char* label, CheckSetting& setting)
    { addField(new CheckBoxPrefField(this, translate(label), setting)); };
    check("Show tips", model.showTips);
    check("Process at startup", model.autoProcess);
    check("Restart audio when coming back from sleep", model.restartAudioOnResume);
    check("Keep Auto-save setting on restart", model.keepAutosave);
    check("Floating frames", model.floatingFrames);
    check("Use regional options", model.regionalOptions);
    check("Show CC types dialog on learn", model.advancedCCTypes);
    check("Use OpenGL Acceleration", model.glAccelerated);
    check("Use Mouse wheel as patchbay zoom", model.wheelZoom);
    // Kept in a member because onInstallSkins later adds items to this list; the other rows are
    // not needed again after addField.
    skinField = new ChoicePrefField(this, translate("Skin: "), model.skin);
    addField(skinField);
    addField(new ChoicePrefField(this, translate("Cable styles: "), model.cableStyle));
    auto* install = new wxButton(this, installSkinsId, preferencesTr("Install skins"));
    install->Bind(wxEVT_BUTTON, &UIPane::onInstallSkins, this);
    addControl(std::string(), install);
}

// Without a skin service the button does nothing. Otherwise runSkinInstallation calls back with
// the skin names and the possible targets, and the answer is the index of the chosen target, or -1
// for any ending other than OK. The names it returns join the list at once, so a new skin can be
// picked without reopening the dialog.
void UIPane::onInstallSkins(wxCommandEvent&)
{
    if (!skins)
        return;
    const std::vector<std::string> installed = runSkinInstallation(
        *skins,
        [this](const std::vector<std::string>& names, const std::vector<InstallTarget>& targets)
        {
            // The dialog lives on the stack, so its selection has to be read here, before the
            // callback returns and destroys it.
            SkinInstallDialog dialog(this, names, targets);
            return dialog.ShowModal() == wxID_OK ? dialog.getSelection() : -1;
        });
    for (const std::string& name : installed)
        skinField->append(name);
}

// --- The dialog ---

wxBEGIN_EVENT_TABLE(PrefDialog, ModalDialog) EVT_MENU(wxID_OK, PrefDialog::onApply)
    EVT_BUTTON(wxID_OK, PrefDialog::onApply) EVT_MENU(wxID_CANCEL, PrefDialog::onCancel)
        EVT_BUTTON(wxID_CANCEL, PrefDialog::onCancel) EVT_CLOSE(PrefDialog::onClose) wxEND_EVENT_TABLE()

            PrefDialog::PrefDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                   PreferenceStore& store)
    : ModalDialog(parent, id, title, wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      store(store)
{
    auto* panel = makeSkinnedPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->SetMinSize(500, 350);
    // The book is a child of the panel, not of the dialog. addPane relies on this when it reaches
    // the outer sizer through the book's parent.
    notebook = new wxNotebook(panel, notebookId, wxDefaultPosition, wxSize(550, 350));
    inner->Add(notebook, 1, wxEXPAND | wxALL, 5);
    sizer->Add(inner, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The ids do the wiring: the event table sends wxID_OK to onApply and wxID_CANCEL to onCancel,
    // for both button and menu events. Changing an id here cuts the button off from its handler.
    auto* apply = new ZButton(panel, wxID_OK, preferencesTr("Apply"), false);
    auto* cancel = new ZButton(panel, wxID_CANCEL, preferencesTr("Cancel"), false);
    buttons->Add(apply, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    panel->SetSizer(sizer);
    sizer->SetSizeHints(this);
    Fit();
    centreWindow(this);
}

void PrefDialog::addPane(PrefPane* pane)
{
    notebook->AddPage(pane, text(pane->getName()), false);
    panes.push_back(pane);
    // The dialog grows to the largest page with its tabs: the book's own
    // best size leaves the tabs out of the first size it was given.
    wxSize largest = notebook->GetMinSize();
    // IncTo takes the larger width and height separately: pages of 400x300 and 600x250 ask for
    // 600x300, plus what CalcSizeFromPage adds for the tabs. Starting from the present minimum
    // means the book never shrinks when a page is added.
    for (PrefPane* each : panes)
        largest.IncTo(notebook->CalcSizeFromPage(each->GetBestSize()));
    notebook->SetMinSize(largest);
    // The new minimum reaches the dialog only through the panel's sizer, so its size hints are
    // refreshed before Fit resizes the window.
    if (wxSizer* sizer = notebook->GetParent()->GetSizer())
        sizer->SetSizeHints(this);
    Fit();
}

void PrefDialog::onApply(wxCommandEvent&)
{
    // The vector is copied because a vector of PrefPane pointers does not convert to one of
    // PaneSettings pointers, though each element does. Its order is the order of the addPane
    // calls.
    std::vector<PaneSettings*> settings(panes.begin(), panes.end());
    applyPreferences(settings, store);
    // EndModal is valid only while ShowModal is running. Shown modelessly, the dialog is just
    // hidden and the object stays alive. onCancel and onClose make the same distinction.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}

void PrefDialog::onCancel(wxCommandEvent&)
{
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

// The title bar's close button acts as Cancel. The event is handled here without destroying the
// window, so whoever created the dialog still has to destroy it.
void PrefDialog::onClose(wxCloseEvent&)
{
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

// The store, dsp, ui and plugins pointers in services must be set, since the pages dereference
// them unchecked; skins may be null. The models keep references to these objects, so they must
// outlive the dialog.
PrefDialog* makePreferencesDialog(wxWindow* parent, PreferencesServices& services)
{
    auto* dialog = new PrefDialog(parent, wxID_ANY, preferencesTr("Preferences"), *services.store);
    wxNotebook* book = dialog->getNotebook();
    // Pages are created as children of the book, as wxNotebook requires. The creation order does
    // not decide the tabs: the addPane calls below do, and they also set the order in which pages
    // are applied.
    auto* dsp = new DSPPane(book, services);
    auto* ui = new UIPane(book, services);
    auto* vst = new VSTPane(book, services);
    auto* rewire = new RewirePane(book, services);
    auto* disk = new DiskIOPane(book, services);
    auto* midi = new MIDIPane(book, services);
    dialog->addPane(ui);
    dialog->addPane(vst);
    dialog->addPane(rewire);
    dialog->addPane(disk);
    dialog->addPane(dsp);
    dialog->addPane(midi);
    // Centred again, because each addPane may have enlarged the dialog since its constructor
    // centred it.
    centreWindow(dialog);
    return dialog;
}

// --- Skin installation ---

wxBEGIN_EVENT_TABLE(SkinInstallDialog, ModalDialog) EVT_BUTTON(wxID_OK, SkinInstallDialog::onOK)
    EVT_MENU(wxID_OK, SkinInstallDialog::onOK) EVT_BUTTON(wxID_CANCEL, SkinInstallDialog::onCancel)
        EVT_MENU(wxID_CANCEL, SkinInstallDialog::onCancel) wxEND_EVENT_TABLE()

            SkinInstallDialog::SkinInstallDialog(wxWindow* parent, const std::vector<std::string>& skinNames,
                                                 const std::vector<InstallTarget>& targets)
    : ModalDialog(parent, wxID_ANY, preferencesTr("Skins Install"))
{
    auto* panel = new wxPanel(this);
    applySkinBackground(panel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    std::string listing = translate("The following skins will be installed: ");
    for (const std::string& name : skinNames)
        listing += "\n" + name;
    sizer->Add(new StaticText(panel, wxID_ANY, text(listing)), 0, wxALL, 5);
    wxArrayString choices;
    for (const InstallTarget& target : targets)
        choices.Add(text(target.label));
    // A single column puts the targets one under another. They keep the order of the targets
    // vector, so the radio index is directly the index the installation expects.
    radio = new wxRadioBox(panel, wxID_ANY, preferencesTr("Install for"), wxDefaultPosition, wxSize(150, 100),
                           choices, 1, wxRA_SPECIFY_COLS);
    sizer->Add(radio, 0, wxEXPAND | wxALL, 5);
    sizer->Add(new wxStaticLine(panel), 0, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new ZButton(panel, wxID_OK, preferencesTr("OK"), false), 0, wxALL, 5);
    buttons->Add(new ZButton(panel, wxID_CANCEL, preferencesTr("Cancel"), false), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    panel->SetSizer(sizer);
    sizer->SetSizeHints(this);
    Fit();
    centreWindow(this);
}

void SkinInstallDialog::onOK(wxCommandEvent&)
{
    // Saved before EndModal, because the caller reads getSelection() as soon as ShowModal returns.
    // onCancel leaves selection alone, so it means something only after wxID_OK.
    selection = radio->GetSelection();
    EndModal(wxID_OK);
}

void SkinInstallDialog::onCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

} // namespace zentor
