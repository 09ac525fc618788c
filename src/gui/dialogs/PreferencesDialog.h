#pragma once
// The "Preferences" dialog: a notebook of pages ("User Interface", "VST",
// "ReWire", "Disk I/O", "DSP", "MIDI"), each a two-column grid of fields, and
// "Apply" and "Cancel". Each field shows one setting of its page's settings
// (PreferenceSettings.h, which decide what is written and started); "Apply"
// copies every field into its setting, applies the pages in order and ends
// the dialog with OK; "Cancel", Escape and the close box end it with Cancel
// and write nothing. What the pages reach outside the dialog comes in
// through PreferencesServices, filled by the opener. GUI thread only.

#include "gui/dialogs/PreferenceSettings.h"
#include "gui/dialogs/SkinInstall.h"
#include "gui/widgets/ModalDialog.h"

#include <wx/button.h>
#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

class CheckBox;
class Choice;
class TextBox;
class wxFlexGridSizer;
class wxNotebook;
class wxRadioBox;

namespace zentor
{

class PrefPane;

// One row of a page. The field does not own its control (a child of the
// page); it copies the control's state into the setting it was made for.
class PrefField
{
public:
    PrefField(std::string label, std::string toolTip) : label(std::move(label)), toolTip(std::move(toolTip))
    {
    }
    virtual ~PrefField() = default;
    virtual wxWindow* getControl() = 0;
    // Copies the control into the setting.
    virtual void store() = 0;
    // After store: whether the setting differs from what it showed first.
    virtual bool hasChanged() = 0;
    const std::string& getLabel() const { return label; }
    const std::string& getToolTip() const { return toolTip; }

private:
    std::string label;
    std::string toolTip;
};

class CheckBoxPrefField : public PrefField
{
public:
    CheckBoxPrefField(PrefPane* pane, const std::string& label, CheckSetting& setting,
                      const std::string& toolTip = std::string());
    wxWindow* getControl() override;
    void store() override;
    bool hasChanged() override { return setting.changed(); }
    // 0 or 1.
    int getValue() const;

private:
    CheckSetting& setting;
    CheckBox* box;
};

// A one-line text box holding the setting's text.
class StringPrefField : public PrefField
{
public:
    StringPrefField(PrefPane* pane, const std::string& label, TextSetting& setting,
                    const std::string& toolTip = std::string());
    wxWindow* getControl() override;
    void store() override;
    bool hasChanged() override { return setting.changed(); }
    // The text the box holds now.
    std::string getValue() const;

private:
    TextSetting& setting;
    TextBox* box;
};

// The button above a folder list's text box: the dialog host's folder
// question, then the folder appended to the list.
class DirButton : public wxButton
{
public:
    static constexpr int buttonId = 10001;
    DirButton(wxWindow* parent, const wxString& label);
    void setTextBox(TextBox* box) { textBox = box; }
    // The chosen folder into the list, as "Add Folder" does.
    void addFolder(const std::string& folder);

private:
    void onAddFolder(wxCommandEvent& event);

    TextBox* textBox = nullptr;
};

class DirSelectorPrefField : public PrefField
{
public:
    DirSelectorPrefField(PrefPane* pane, const std::string& label, TextSetting& setting,
                         const std::string& toolTip = std::string());
    wxWindow* getControl() override { return panel; }
    void store() override;
    bool hasChanged() override { return setting.changed(); }
    std::string getValue() const;
    DirButton* getButton() const { return button; }
    TextBox* getTextBox() const { return textBox; }

private:
    TextSetting& setting;
    wxPanel* panel;
    DirButton* button;
    TextBox* textBox;
};

class ChoicePrefField : public PrefField
{
public:
    ChoicePrefField(PrefPane* pane, const std::string& label, ChoiceSetting& setting,
                    const std::string& toolTip = std::string());
    wxWindow* getControl() override;
    void store() override;
    bool hasChanged() override { return setting.changed(); }
    int getSelection() const;
    // One more item at the end of the list (the value list stays).
    void append(const std::string& text);

private:
    ChoiceSetting& setting;
    Choice* choice;
};

// A page: its name, its grid and its fields (owned).
class PrefPane : public wxPanel, public PaneSettings
{
public:
    PrefPane(wxWindow* parent, wxWindowID id, const std::string& name);
    ~PrefPane() override;

    const std::string& getName() const { return name; }
    // Appends the field's row (its label, then its control) and keeps it.
    void addField(PrefField* field);
    // A row for a window that is no field; an empty label leaves its cell empty.
    void addControl(const std::string& label, wxWindow* window);
    // Adds a window to the grid as it stands (the notices of the ReWire page).
    wxFlexGridSizer* getGrid() const { return grid; }
    const std::vector<std::unique_ptr<PrefField>>& getFields() const { return fields; }

    // Every field into its setting, then the settings' apply.
    bool apply() override;

protected:
    // Null for a page without settings.
    virtual PaneSettings* settings() = 0;

private:
    std::string name;
    wxFlexGridSizer* grid;
    std::vector<std::unique_ptr<PrefField>> fields;
};

// What the pages reach outside the dialog. Not owned; must outlive it.
struct PreferencesServices
{
    PreferenceStore* store = nullptr;
    bool slaveMode = false;
    // The running instance's rate and block size.
    int sampleRate = 44100;
    int blockSize = 256;
    DSPResetter* dsp = nullptr;
    PluginLists* plugins = nullptr;
    UIEffects* ui = nullptr;
    std::vector<std::string> skinNames;
    SkinInstallHost* skins = nullptr;
};

class PrefDialog : public ModalDialog
{
public:
    static constexpr int notebookId = 10000;

    PrefDialog(wxWindow* parent, wxWindowID id, const wxString& title, PreferenceStore& store);
    wxNotebook* getNotebook() const { return notebook; }
    // The last page, not selected.
    void addPane(PrefPane* pane);
    const std::vector<PrefPane*>& getPanes() const { return panes; }

private:
    void onApply(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    PreferenceStore& store;
    wxNotebook* notebook = nullptr;
    std::vector<PrefPane*> panes;

    wxDECLARE_EVENT_TABLE();
};

// The dialog with its six pages in their order, the first shown.
PrefDialog* makePreferencesDialog(wxWindow* parent, PreferencesServices& services);

class DSPPane : public PrefPane
{
public:
    DSPPane(wxWindow* parent, PreferencesServices& services);
    DSPSettings& getSettings() { return model; }

protected:
    PaneSettings* settings() override { return &model; }

private:
    DSPSettings model;
};

class RewirePane : public PrefPane
{
public:
    RewirePane(wxWindow* parent, PreferencesServices& services);
    ReWireSettings& getSettings() { return model; }

protected:
    PaneSettings* settings() override { return &model; }

private:
    ReWireSettings model;
};

class VSTPane : public PrefPane
{
public:
    VSTPane(wxWindow* parent, PreferencesServices& services);
    VSTSettings& getSettings() { return model; }
    DirSelectorPrefField* getFolderField() const { return folderField; }

protected:
    PaneSettings* settings() override { return &model; }

private:
    VSTSettings model;
    DirSelectorPrefField* folderField = nullptr;
};

class MIDIPane : public PrefPane
{
public:
    MIDIPane(wxWindow* parent, PreferencesServices& services);

protected:
    PaneSettings* settings() override { return &model; }

private:
    MIDISettings model;
};

class DiskIOPane : public PrefPane
{
public:
    DiskIOPane(wxWindow* parent, PreferencesServices& services);

protected:
    PaneSettings* settings() override { return &model; }

private:
    DiskSettings model;
};

class UIPane : public PrefPane
{
public:
    static constexpr int installSkinsId = 20000;

    UIPane(wxWindow* parent, PreferencesServices& services);
    UISettings& getSettings() { return model; }
    ChoicePrefField* getSkinField() const { return skinField; }

    void onInstallSkins(wxCommandEvent& event);

protected:
    PaneSettings* settings() override { return &model; }

private:
    UISettings model;
    SkinInstallHost* skins;
    ChoicePrefField* skinField = nullptr;
};

// "Skins Install": the skins to install and the offered targets; OK keeps
// the chosen target's position in the offered list.
class SkinInstallDialog : public ModalDialog
{
public:
    SkinInstallDialog(wxWindow* parent, const std::vector<std::string>& skinNames,
                      const std::vector<InstallTarget>& targets);
    // The position among the offered targets chosen at OK (0 until then).
    int getSelection() const { return selection; }
    wxRadioBox* getRadioBox() const { return radio; }

private:
    void onOK(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);

    wxRadioBox* radio = nullptr;
    int selection = 0;

    wxDECLARE_EVENT_TABLE();
};

} // namespace zentor
