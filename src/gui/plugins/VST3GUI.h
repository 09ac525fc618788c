#pragma once
// The frame around a VST 3 plug-in's own view: the plug-in editor frame's
// two tool bars with a presets button in place of the program list (its
// menu nests the entries' folders), Load and Save of preset files, the
// panel the view is embedded in through its X window, and the status line.
// The module is reached through VST3EditorModule. GUI thread, except
// markParameterChanged (any thread).

#include "gui/plugins/PluginEditorFrame.h"

#include <map>
#include <string>

class wxMenu;

namespace zentor
{

class VST3EditorModule : public PluginEditorModule
{
public:
    // The folder user presets are saved in; false when it does not exist.
    virtual bool userPresetFolder(std::string& path) = 0;
};

class VST3GUI : public PluginEditorFrame
{
public:
    // The first preset entry's menu id; entry n takes kPresetItemIds + n.
    static constexpr int kPresetItemIds = 20000;

    // A frame whose view panel has the size.
    VST3GUI(VST3EditorModule& module, wxWindow* parent, const wxPoint& position, const wxSize& viewSize,
            const EditorWindowServices& services);
    ~VST3GUI() override;

    // The view's panel takes the size, the client area that size below the bars.
    void setViewSize(int width, int height);
    // The X window of the view's panel; 0 when the toolkit runs on another backend.
    unsigned long nativeWindow();
    wxWindow* viewPanel() const { return panel; }
    int barsHeight() const;
    // The least width that shows every control of both bars.
    int barsWidth() const;

    void enablePresetButton(bool enabled);
    void addPresetEntry(const std::string& text, int32_t entry, bool current);
    void rebuildPresetMenu();
    // The label of the entry's menu item on the presets button; nothing
    // when it has none.
    void showPresetLabel(int32_t entry);

    // For tests.
    wxMenu* presetMenu() const { return menu; }
    const std::string& presetLabel() const { return shownLabel; }

protected:
    void focusBody() override;
    void fileCommand(bool save) override;
    bool otherCommand(int id) override;
    void presetNumberChanged(int32_t value) override { showPresetLabel(value); }

private:
    wxMenu* presetSubMenu(const std::string& text);
    void setPresetLabel(const std::string& label);

    VST3EditorModule& access;
    wxWindow* panel = nullptr;
    wxMenu* menu = nullptr;
    std::map<std::string, int32_t> presetEntries;
    int32_t currentPresetEntry = -1;
    std::map<std::string, wxMenu*> subMenus;
    // Menu id to entry, and to the label shown.
    std::map<int, int32_t> itemEntries;
    std::map<int, std::string> itemLabels;
    std::string shownLabel;
};

} // namespace zentor
