// The plug-in's own view in the module: its size at opening and when it
// grows on attach, its resize requests, a view without X11 or a window
// without an X window, its timers and file handlers on a hand-driven loop
// until unregister, removal and the module's end, and a fault or throw in
// each view call: one line, no window left, the module playing on.

#include "VST3ModuleFixture.h"
#include "VST3TestBundles.h"
#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "platform/library/VST3DLLCache.h"
#include "plugins/vst3/TrunelVST3.h"
#include "plugins/vst3/VST3EditorFrame.h"
#include "plugins/vst3/VST3Host.h"
#include "plugins/vst3/VST3RunLoop.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/RecordingContext.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Timers and file handlers fired by the test.
class HandDrivenLoop : public VST3RunLoopDriver
{
public:
    // The driver is global, so a test creates the loop before its modules; they can then still
    // remove their registrations through it when they are destroyed.
    HandDrivenLoop() { setVST3RunLoopDriver(this); }
    ~HandDrivenLoop() override { setVST3RunLoopDriver(nullptr); }

    uint64_t addTimer(uint32_t milliseconds, Callback callback, void* context) override
    {
        // value holds the interval for a timer and the descriptor for a file handler; the flag in
        // front tells which.
        entries[next] = {true, int(milliseconds), callback, context};
        return next++;
    }
    uint64_t addFileHandler(int fd, Callback callback, void* context) override
    {
        entries[next] = {false, fd, callback, context};
        return next++;
    }
    void remove(uint64_t id) override { entries.erase(id); }

    // Calls every registration of the kind once; those removed meanwhile are skipped.
    void fire(bool timers)
    {
        // The ids are copied first because a callback may call remove, which would invalidate an
        // iterator into the map. Looking each id up again skips the removed ones, and entries
        // added during the round wait for the next.
        std::vector<uint64_t> ids;
        for (const auto& [id, entry] : entries)
            if (entry.timer == timers)
                ids.push_back(id);
        for (uint64_t id : ids)
            if (auto found = entries.find(id); found != entries.end())
                found->second.callback(found->second.context);
    }
    size_t count(bool timers) const
    {
        size_t n = 0;
        for (const auto& [id, entry] : entries)
            n += entry.timer == timers;
        return n;
    }
    int interval() const
    {
        // Ids only grow and the map is sorted by them, so this finds the oldest timer still
        // registered; -1 means there is none.
        for (const auto& [id, entry] : entries)
            if (entry.timer)
                return entry.value;
        return -1;
    }

private:
    struct Entry
    {
        bool timer;
        int value;
        Callback callback;
        void* context;
    };
    std::map<uint64_t, Entry> entries;
    // Starts at 1, so 0 is never handed out as an id.
    uint64_t next = 1;
};

// Windows that record what the module asks of them.
class RecordingFrames : public VST3EditorFrames
{
public:
    // Frames write into their owner's list and not their own, so the record is still there after a
    // frame has deleted itself.
    struct Frame : VST3EditorFrame
    {
        explicit Frame(RecordingFrames& owner) : owner(owner) {}
        // Read from the owner at each call, so a test can set window to 0 before the view is
        // opened.
        unsigned long nativeWindow() override { return owner.window; }
        void setViewSize(int32_t width, int32_t height) override
        {
            owner.calls.push_back("size " + std::to_string(width) + " x " + std::to_string(height));
        }
        void placeAndShow() override { owner.calls.push_back("show"); }
        void closeAndDestroy() override
        {
            // owner is used before the delete, since the reference is gone with the object.
            // Clearing live keeps the owner's destructor from deleting the frame a second time.
            // The frame must come from new, as it does in open.
            owner.calls.push_back("destroy");
            owner.live = nullptr;
            delete this;
        }
        void markParameter(int32_t) override {}
        // Leaves the same text as placeAndShow, whatever the argument, so expected lists hold a
        // plain "show" for both.
        void show(bool) override { owner.calls.push_back("show"); }
        bool shownRect(Geometry&) override { return false; }
        void retitle(const std::string&) override {}
        void enablePresets() override { owner.calls.push_back("presets on"); }
        void addPreset(const std::string& name, int32_t entry, bool current) override
        {
            owner.calls.push_back("preset " + name + " " + std::to_string(entry) +
                                  (current ? " current" : ""));
        }
        void rebuildPresetMenu() override { owner.calls.push_back("menu"); }
        RecordingFrames& owner;
    };

    RecordingFrames() { setVST3EditorFrames(this); }
    ~RecordingFrames() override
    {
        // Unregistered first, so no window can be asked of an object that is going. A frame the
        // module left open is then freed; with none left, live is null and the delete does
        // nothing.
        setVST3EditorFrames(nullptr);
        delete live;
    }
    VST3EditorFrame* open(TrunelVST3&, const std::string& shownTitle, int32_t, int32_t, int32_t width,
                          int32_t height) override
    {
        title = shownTitle;
        calls.push_back("open " + std::to_string(width) + " x " + std::to_string(height));
        // The module and live point to the same frame. It is freed by closeAndDestroy, closeByUser
        // or the destructor, each of which has to leave no second owner behind.
        live = new Frame(*this);
        return live;
    }
    // The user closes the window: it tells the module while it goes.
    void closeByUser(TrunelVST3& module)
    {
        // The frame stays a valid object until editorClosed has returned, so the module can still
        // let go of it. editorClosed must not call closeAndDestroy on it, as the frame would then
        // be deleted twice.
        Frame* going = live;
        live = nullptr;
        module.editorClosed();
        delete going;
    }

    // Nonzero passes for a native window here; 0 makes the frame one without an X window.
    unsigned long window = 0x2a00001;
    std::string title;
    std::vector<std::string> calls;
    Frame* live = nullptr;
};

struct EditorModule
{
    explicit EditorModule(const std::string& bundle = "Editor")
        : path(testBundlePath(bundle)), dsp(48000, 128, 512, 2, 0, false), context(&dsp),
          module(std::make_unique<TrunelVST3>(kModuleClass, "Editor", "Test Vendor", path))
    {
        // The windows here are no X windows: the view draws into none.
        ::unsetenv("DISPLAY");
        // The context is set before init, and init receives the same context and the dsp it was
        // built on.
        module->setContext(&context);
        // EXPECT and not ASSERT, because a failed ASSERT returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(module->init(&context, &dsp));
    }
    int64_t value(const char* key) const { return LoadedBundle(path).value(key); }
    int32_t askResize(int32_t width, int32_t height) const
    {
        LoadedBundle bundle(path);
        // The cast must match the export's signature exactly, as nothing checks it. -2 keeps a
        // missing export from passing for a successful resize.
        auto ask = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(bundle.find("trunelTestAskResize"));
        return ask ? ask(width, height) : -2;
    }
    void writePipe() const
    {
        // The plug-in lives in this process, so the descriptor it reports can be written to
        // directly. HandDrivenLoop does not watch descriptors; the byte is there for the handler
        // to find when the test fires it. A failed ASSERT leaves only this helper.
        const int fd = int(value("pipe"));
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
    }
    bool openUI() const
    {
        // Starts as true, so a getValue that writes nothing cannot look like a closed window.
        bool open = true;
        module->getParameter(BuiltinParameter::OpenUI)->getValue(open);
        return open;
    }
    // Members are built in this order and destroyed in reverse: context needs dsp, module needs
    // path and context, and the module goes first while the others still exist.
    std::string path;
    DSPInfo dsp;
    RecordingContext context;
    std::unique_ptr<TrunelVST3> module;
};

TEST(TrunelVST3EditorView, TheWindowTakesTheViewsSizeAndFollowsAGrowthOnAttach)
{
    // calls is compared as a whole, order included, while each entry of lines only has to occur in
    // the log. In the second row the window opens at 200 x 200 although the logged size stays 0 x
    // 0, and in the third the growth arrives between opening and showing.
    const struct
    {
        const char* name;
        const char* size;
        const char* grow;
        std::vector<std::string> calls;
        std::vector<std::string> lines;
    } rows[] = {
        {"its own size",
         "300 200",
         nullptr,
         {"open 300 x 200", "show", "presets on", "preset Dry 0 current", "preset Banks/Wet 1", "menu"},
         {"w x h : 300 x 200", "pPresets->getValue : 0"}},
        {"0 x 0 is 200 x 200",
         "0 0",
         nullptr,
         {"open 200 x 200", "show", "presets on", "preset Dry 0 current", "preset Banks/Wet 1", "menu"},
         {"w x h : 0 x 0"}},
        {"a growth on attach",
         "300 200",
         "320 240",
         {"open 300 x 200", "size 320 x 240", "show", "presets on", "preset Dry 0 current",
          "preset Banks/Wet 1", "menu"},
         {"view changed size to w x h : 320 x 240"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ScopedEnv size("TRUNEL_VST3_TEST_VIEW_SIZE", row.size);
        // A pointer, because the variable is only set for rows that ask for growth.
        std::unique_ptr<ScopedEnv> grow;
        if (row.grow)
            grow = std::make_unique<ScopedEnv>("TRUNEL_VST3_TEST_VIEW_GROW", row.grow);
        // Declared before the module so that it is destroyed after it; the module can still close
        // its frame through a living owner.
        RecordingFrames frames;
        EditorModule editor;
        // Created after the module, so the lines checked below come from showGUI and not from
        // loading.
        LogCapture log;
        editor.module->showGUI(nullptr);
        EXPECT_EQ(frames.calls, row.calls);
        EXPECT_EQ(frames.title, editor.module->getName());
        for (const std::string& line : row.lines)
            EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
        EXPECT_TRUE(log.contains("X11EmbedWindowID UI supported"));
        EXPECT_EQ(editor.value("attached"), 1);
        ASSERT_NE(editor.module->getEditorFrame(), nullptr);

        // Shown again, not made again.
        frames.calls.clear();
        editor.module->showGUI(nullptr);
        EXPECT_EQ(frames.calls, std::vector<std::string>{"show"});
        EXPECT_EQ(editor.value("attached"), 1);
    }
}

TEST(TrunelVST3EditorView, OnlyTheModulesOwnViewResizesItsWindow)
{
    RecordingFrames frames;
    EditorModule editor;
    // Its address also serves as a view pointer that is not the module's own. It may only be
    // compared, never called through.
    vst3::ViewRect rect{0, 0, 400, 300};
    // No window yet: nothing, and still Ok.
    EXPECT_EQ(editor.module->resizeView(reinterpret_cast<vst3::IPlugView*>(&rect), &rect), vst3::kResultOk);
    editor.module->showGUI(nullptr);
    frames.calls.clear();

    // Goes through the plug-in's view, so the request carries the module's own view pointer: the
    // frame gets the new size and the view is told once through onSize.
    EXPECT_EQ(editor.askResize(400, 300), vst3::kResultOk);
    EXPECT_EQ(frames.calls, std::vector<std::string>{"size 400 x 300"});
    EXPECT_EQ(editor.value("onSize"), 1);

    frames.calls.clear();
    // A foreign view and then the right view with a null rectangle: both answer kResultOk, yet
    // neither the frame nor onSize sees anything.
    EXPECT_EQ(editor.module->resizeView(reinterpret_cast<vst3::IPlugView*>(&rect), &rect), vst3::kResultOk);
    EXPECT_EQ(editor.module->resizeView(editor.module->getPlugView(), nullptr), vst3::kResultOk);
    EXPECT_TRUE(frames.calls.empty());
    EXPECT_EQ(editor.value("onSize"), 1);
}

TEST(TrunelVST3EditorView, AViewWithoutX11OrAWindowWithoutAnXWindowIsGivenBackAtOnce)
{
    {
        ScopedEnv refuse("TRUNEL_VST3_TEST_VIEW_NO_X11", "1");
        RecordingFrames frames;
        EditorModule editor;
        editor.module->showGUI(nullptr);
        // The platform type is refused before a window is made, so not even an "open" is recorded.
        EXPECT_TRUE(frames.calls.empty());
        EXPECT_EQ(editor.module->getPlugView(), nullptr);
        EXPECT_EQ(editor.value("views"), 0) << "the view was kept";
    }
    {
        RecordingFrames frames;
        // Only an open frame can say whether it has an X window. The list therefore shows the
        // window opened and destroyed, while attached is never called.
        frames.window = 0;
        EditorModule editor;
        LogCapture log;
        editor.module->showGUI(nullptr);
        EXPECT_EQ(frames.calls, (std::vector<std::string>{"open 300 x 200", "destroy"}));
        EXPECT_EQ(frames.live, nullptr);
        EXPECT_EQ(editor.value("views"), 0);
        EXPECT_EQ(editor.value("attached"), 0);
        EXPECT_EQ(log.count(editor.module->getName() +
                            ": the toolkit offers no X window, the plug-in's view is not shown"),
                  1u)
            << log.text();
    }
}

TEST(TrunelVST3EditorView, TimersAndFileHandlersFireUntilUnregisteredRemovedOrTheModuleGoes)
{
    HandDrivenLoop loop;
    RecordingFrames frames;
    // The host object's face refuses outside a view call.
    void* face = nullptr;
    ASSERT_EQ(VST3Host::instance().queryInterface(vst3::IRunLoop::iid.bytes, &face), vst3::kResultOk);
    // The refusal must come without touching the handler, which is null here.
    EXPECT_EQ(static_cast<vst3::IRunLoop*>(face)->registerTimer(nullptr, 10), vst3::kResultFalse);

    const struct
    {
        const char* name;
        int ending; // 0 the user closes the window, 1 the module closes it, 2 the module goes
    } rows[] = {{"closed by the user", 0}, {"closed by the module", 1}, {"the module deleted", 2}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Held by pointer so that the last row can destroy it in the middle of the loop body.
        auto editor = std::make_unique<EditorModule>();
        editor->module->showGUI(nullptr);
        // The test view registers one timer and one file handler while it is opened, and the
        // module's run loop counts both together.
        ASSERT_EQ(loop.count(true), 1u);
        ASSERT_EQ(loop.count(false), 1u);
        EXPECT_EQ(loop.interval(), 10);
        EXPECT_EQ(editor->module->runLoop().registrations(), 2u);

        loop.fire(true);
        loop.fire(true);
        EXPECT_EQ(editor->value("ticks"), 2);
        editor->writePipe();
        loop.fire(false);
        EXPECT_EQ(editor->value("fdReads"), 1);

        // Copied because editor is already gone when the last row asks for the view count.
        const std::string path = editor->path;
        if (row.ending == 0)
            frames.closeByUser(*editor->module);
        else if (row.ending == 1)
            editor->module->closeView();
        else
            editor.reset();
        EXPECT_EQ(loop.count(true) + loop.count(false), 0u);
        // The first two endings keep the module, so the view count can be read and must be 0.
        // After the module is deleted the question is answered with -1.
        EXPECT_EQ(LoadedBundle(path).value("views"), row.ending == 2 ? -1 : 0);
        if (editor)
        {
            EXPECT_EQ(editor->value("removed"), 1);
            EXPECT_FALSE(editor->openUI());
            EXPECT_EQ(editor->module->runLoop().registrations(), 0u);
        }
    }
}

TEST(TrunelVST3EditorView, AFaultInAViewCallClosesItsWindowAndTheModulePlaysOn)
{
    // The address checker by default handles a null write itself and ends the process, so the
    // module would not get to handle the fault.
    if (!bundleFaultsUsable())
        GTEST_SKIP() << "the address checker's options from tests.cmake are needed";
    const char* calls[] = {"createView", "setFrame", "getSize", "isPlatformTypeSupported",
                           "attached",   "onSize",   "removed", "onTimer",
                           "onFDIsSet"};
    HandDrivenLoop loop;
    // Nine calls with two kinds of fault use EditorFault-1 to EditorFault-18. Each case needs its
    // own bundle, because a faulted library stays loaded and its path stays marked, as checked at
    // the end of the loop.
    int bundle = 0;
    for (const char* call : calls)
        for (int how : {1, 2})
        {
            const std::string name = std::string(call) + (how == 1 ? " null write" : " throw");
            SCOPED_TRACE(name);
            // The setting is the call's name and the kind of fault, such as "attached:1" for a
            // null write or "attached:2" for a throw.
            ScopedEnv fault("TRUNEL_VST3_TEST_VIEW_FAULT", std::string(call) + ":" + std::to_string(how));
            RecordingFrames frames;
            EditorModule editor("EditorFault-" + std::to_string(++bundle));
            ASSERT_TRUE(editor.module->isActive());
            LogCapture log;
            // Set to true first, so that reading false later shows that the fault has reset it.
            editor.module->getParameter(BuiltinParameter::OpenUI)->setValue(true);
            editor.module->showGUI(nullptr);
            const std::string what(call);
            // The first five names fault inside showGUI. The other four need a trigger of their
            // own: a resize request, closing the view, a timer round, or a file handler round.
            if (what == "onSize")
                editor.askResize(400, 300);
            else if (what == "removed")
                editor.module->closeView();
            else if (what == "onTimer")
                loop.fire(true);
            else if (what == "onFDIsSet")
            {
                editor.writePipe();
                loop.fire(false);
            }
            size_t faultLines = 0;
            // A line counts if it begins with "E:", names the call and carries the wording for
            // this kind of fault. Exactly one is wanted, so a repeated report fails as well as a
            // missing one.
            for (const std::string& line : log.lines())
                if (line.rfind("E:", 0) == 0 && line.find(what) != std::string::npos &&
                    line.find(how == 1 ? " faulted (access violation)" : " threw") != std::string::npos)
                    ++faultLines;
            EXPECT_EQ(faultLines, 1u) << log.text();
            EXPECT_TRUE(editor.module->hasViewFaulted());
            EXPECT_EQ(frames.live, nullptr) << "a window is left";
            EXPECT_EQ(editor.module->getEditorFrame(), nullptr);
            EXPECT_EQ(editor.module->getPlugView(), nullptr);
            EXPECT_EQ(loop.count(true) + loop.count(false), 0u) << "a registration is left";
            EXPECT_FALSE(editor.openUI());
            // The module plays on; the view is not called again.
            EXPECT_TRUE(editor.module->isActive());
            // A fault in the view is kept apart from a fault of the module, which would stop the
            // processing.
            EXPECT_FALSE(editor.module->hasFaulted());
            editor.module->process();
            // Read here and not assumed, since the count depends on which call faulted. The second
            // showGUI must leave it unchanged.
            const int64_t attached = editor.value("attached");
            editor.module->showGUI(nullptr);
            EXPECT_EQ(editor.value("attached"), attached);
            const std::string path = editor.path;
            // Only the module is deleted; the context and dsp it was given stay until the end of
            // the round.
            editor.module.reset();
            EXPECT_TRUE(isBundleLoaded(path)) << "the library of a faulted view was unloaded";
            EXPECT_TRUE(platform::VST3DLLCache::instance().hasFaulted(path));
        }
}

// The blocks go on being processed across a view's fault, on a bench that
// runs them as the engine does.
TEST(TrunelVST3EditorView, TheBlocksAfterAViewsFaultAreProcessed)
{
    ScopedEnv fault("TRUNEL_VST3_TEST_VIEW_FAULT", "attached:2");
    ::unsetenv("DISPLAY");
    RecordingFrames frames;
    // The next number after the 18 used above, so this bundle has no earlier fault on its path.
    const std::string path = testBundlePath("EditorFault-19");
    ModuleBench bench(48000, 64);
    // The bench owns the module from here on, so the reference is only good while the bench
    // exists.
    auto& module = static_cast<TrunelVST3&>(
        bench.adopt(std::make_unique<TrunelVST3>(kModuleClass, "Editor", "Test Vendor", path)));
    LoadedBundle bundle(path);
    // One block before the fault shows that processing had begun, so the fault falls between two
    // blocks.
    bench.run(1);
    const int64_t before = bundle.value("calls");
    LogCapture log;
    module.showGUI(nullptr);
    EXPECT_TRUE(module.hasViewFaulted());
    EXPECT_EQ(frames.live, nullptr);
    // Taken again after the fault, so that calls made while showGUI ran are not mistaken for later
    // blocks. Only the growth over the next two blocks has to be strict.
    const int64_t afterFault = bundle.value("calls");
    bench.run(2);
    EXPECT_TRUE(module.isActive());
    EXPECT_GT(bundle.value("calls"), afterFault) << "no block reached the plug-in after the view's fault";
    EXPECT_GE(afterFault, before);
}

} // namespace
} // namespace zentor::test
