#pragma once
// A test plug-in loaded into a module on the module bench: the library is
// held by a handle of the test (so its counters stay readable and its
// settings are made before the module enters it), the module is a
// TrunelVST whose cycle time the test sets.

#include "VSTTestPlugins.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <functional>
#include <memory>
#include <string>

namespace zentor::test
{

class ClockedVST : public TrunelVST
{
public:
    using TrunelVST::TrunelVST;
    int64_t cycle = 0;

protected:
    int64_t cycleTimeNanoseconds() const override { return cycle; }
};

struct PlayingPlugin
{
    using Configure = std::function<void(const LoadedPlugin&)>;

    explicit PlayingPlugin(
        const std::string& plugin, const Configure& configure = [](const LoadedPlugin&) {},
        int blockSize = 256, const std::string& typeId = "1416852545",
        const std::function<void(ClockedVST&)>& beforeInit = [](ClockedVST&) {})
        : path(testPluginPath(plugin)), holder(path, true), bench(48000, blockSize)
    {
        holder.configure("reset", 0);
        configure(holder);
        auto made = std::make_unique<ClockedVST>(typeId, "TestPlugin", "Test Vendor", path);
        module = made.get();
        beforeInit(*module);
        bench.adopt(std::move(made));
        holder.clearJournal();
    }

    // Lines of the log whose text holds the piece.
    static size_t countIn(const LogCapture& log, const std::string& piece)
    {
        size_t found = 0;
        for (const std::string& line : log.lines())
            if (line.find(piece) != std::string::npos)
                ++found;
        return found;
    }

    std::string path;
    LoadedPlugin holder;
    ModuleBench bench;
    ClockedVST* module = nullptr;
};

// The program list and change marks of an editor window.
class RecordingGUIBase : public VSTGUIBase
{
public:
    // Marks may come from the processing thread: room is kept.
    RecordingGUIBase() { marks.reserve(4096); }
    void addProgramName(const std::string& name) override { calls.push_back("add " + name); }
    void clearPrograms() override { calls.push_back("clear"); }
    void enablePrograms(bool enabled) override { calls.push_back(enabled ? "enable" : "disable"); }
    void selectProgram(int32_t index) override
    {
        selected = index;
        calls.push_back("select " + std::to_string(index));
    }
    void renameCurrentProgram(const std::string& name) override { calls.push_back("rename " + name); }
    int32_t getSelectedProgram() const override { return selected; }
    std::string getSelectedProgramText() const override { return selectedText; }
    void markParameterChanged(int32_t id) override
    {
        if (marks.size() < marks.capacity())
            marks.push_back(id);
    }

    std::vector<std::string> calls;
    std::vector<int32_t> marks;
    int32_t selected = -1;
    std::string selectedText;
};

} // namespace zentor::test
