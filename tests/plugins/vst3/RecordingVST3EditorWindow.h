/*
 * Answers a module's window calls without drawing anything: an override stores its arguments in
 * public fields and, except in shownRect, appends a text line to one shared list, so the fields
 * give the latest state and the list gives the order across different calls.
 */
#pragma once
// A VST 3 editor window that records what the module asked of it.

#include "plugins/vst3/VST3EditorWindow.h"

#include <string>
#include <vector>

namespace zentor::test
{

class RecordingVST3EditorWindow : public VST3EditorWindow
{
public:
    struct PresetEntry
    {
        std::string name;
        int32_t entry = 0;
        bool current = false;
    };

    // Calls, in order, as "mark -2", "show 0", "close", "title X",
    // "presets on", "preset X 3 1", "menu".
    std::vector<std::string> calls;
    std::vector<int32_t> marked;
    std::vector<PresetEntry> presets;
    std::string title;
    // True before any show call, so shownRect answers true until show(false) or a direct write
    // changes it.
    bool shown = true;
    Geometry rect;
    bool closed = false;
    bool presetsEnabled = false;
    int32_t menuBuilds = 0;

    void markParameter(int32_t parameterId) override
    {
        marked.push_back(parameterId);
        calls.push_back("mark " + std::to_string(parameterId));
    }
    void show(bool isShown) override
    {
        shown = isShown;
        calls.push_back(std::string("show ") + (isShown ? "1" : "0"));
    }
    // The parameter hides the field of the same name, hence this->rect. No line goes into calls,
    // so asking does not disturb an expected sequence.
    bool shownRect(Geometry& rect) override
    {
        rect = this->rect;
        return shown;
    }
    void closeAndDestroy() override
    {
        // The object is not deleted here, so its fields stay readable after the close and whoever
        // created it still has to free it.
        closed = true;
        calls.push_back("close");
    }
    void retitle(const std::string& newTitle) override
    {
        title = newTitle;
        calls.push_back("title " + newTitle);
    }
    void enablePresets() override
    {
        presetsEnabled = true;
        calls.push_back("presets on");
    }
    void addPreset(const std::string& name, int32_t entry, bool current) override
    {
        presets.push_back({name, entry, current});
        calls.push_back("preset " + name + " " + std::to_string(entry) + " " + (current ? "1" : "0"));
    }
    void rebuildPresetMenu() override
    {
        ++menuBuilds;
        calls.push_back("menu");
    }
};

} // namespace zentor::test
