/*
 * Lets a test run a real TrunelInstance while its surroundings only take notes. FakeServices
 * installs itself as the global services when constructed, hands the instance a FakeDocument on
 * request and keeps a plain pointer to it, so the test can steer and inspect it. The fakes append
 * to public lists that the test reads afterwards, and flags or callbacks on them choose failures.
 * The clock listeners are called from the processing thread and therefore guard or publish what
 * they share.
 */
#pragma once
// Recording stand-ins for what the running instance reaches through its
// service interfaces (application, document, main window, canvas), and
// small clocked modules that drive or watch a cycle.

#include "engine/DeviceManager.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "engine_records/ClockListener.h"
#include "foundation/Singleton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "support/RealtimeGuard.h"
#include "support/WaitFor.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentor::test
{

// The tests and FakeMainWindow go through the one shared DeviceManager, so a play state set by one
// is seen by the other.
inline DeviceManager& devices()
{
    return Singleton<DeviceManager>::instance();
}

class FakeDocument : public InstanceDocument
{
public:
    TrunelGroup* getRootGroup() override { return root.get(); }
    std::string filePath() const override { return path; }
    // The attempt is noted before openSucceeds is looked at, so failed opens are listed too. On
    // success the document takes the given name as its path: file "a" with name "b" leaves path at
    // "b", with an empty name at "a".
    bool openDocument(const std::string& file, const std::string& name) override
    {
        opened.push_back(file);
        // Whether the file can be read is noted at the time of the call, since it may be gone when
        // the test looks.
        openedExisting.push_back(std::ifstream(file).good());
        if (!openSucceeds)
            return false;
        path = name.empty() ? file : name;
        return true;
    }
    void openDefaultDocument() override { ++defaultOpens; }
    bool saveDocument(const std::string& file, const Geometry* windowRect, bool takeName,
                      bool clearModified) override
    {
        saved.push_back(file);
        // Only the presence of the rectangle is kept, not the pointer, which need not stay valid
        // after the call.
        savedWithRect.push_back(windowRect != nullptr);
        savedFlags.push_back({takeName, clearModified});
        if (!saveSucceeds)
            return false;
        // A real file is written so that a later openDocument on it finds something to read. The
        // path member stays as it was, even when takeName is set.
        std::ofstream(file) << "<Trunel/>";
        return true;
    }

    // The patch; deleted with the document.
    std::unique_ptr<TrunelGroup> root;
    std::string path;
    bool openSucceeds = true;
    bool saveSucceeds = true;
    int defaultOpens = 0;
    std::vector<std::string> opened;
    std::vector<bool> openedExisting;
    std::vector<std::string> saved;
    std::vector<bool> savedWithRect;
    std::vector<std::pair<bool, bool>> savedFlags;
};

// Doing and undoing both report success and change nothing; a command serves as a label that can
// sit in the undo history.
class FakeCommand : public UndoableCommand
{
public:
    explicit FakeCommand(std::string what) : what(std::move(what)) {}
    bool doCommand() override { return true; }
    bool undoCommand() override { return true; }
    std::string what;
};

class FakeServices : public InstanceServices
{
public:
    // Must stay alive as long as an instance may ask for services. InstanceTest declares it ahead
    // of the instance and resets the instance in its destructor, so the instance goes first.
    FakeServices() { setInstanceServices(this); }
    ~FakeServices() override { setInstanceServices(nullptr); }

    std::unique_ptr<InstanceDocument> createDocument(TrunelInstance&) override
    {
        auto made = std::make_unique<FakeDocument>();
        document = made.get();
        // The hook runs before the instance gets the document, which is the moment to set failure
        // flags or a path that its first calls should meet.
        if (prepareDocument)
            prepareDocument(*made);
        // Ownership goes to the caller. The `document` pointer is valid just as long as the caller
        // keeps the object, and a further call makes it point to the newer one.
        return made;
    }
    std::unique_ptr<UndoableCommand> createReplaceTrunelCommand(TrunelGroup*, Trunel* module,
                                                                const std::string& typeId,
                                                                TrunelInstance&) override
    {
        // Noted when the command is created, whether or not it is ever carried out. The module
        // must not be null.
        commands.push_back("replace " + module->getUID() + " " + typeId);
        return std::make_unique<FakeCommand>(commands.back());
    }
    std::unique_ptr<UndoableCommand> createChangeGroupCommand(TrunelGroup* shown, TrunelGroup* target,
                                                              TrunelInstance&) override
    {
        // The pair is recorded but the returned command switches nothing, so the canvas goes on
        // showing the same group.
        changeGroups.push_back({shown, target});
        commands.push_back("change group");
        return std::make_unique<FakeCommand>(commands.back());
    }
    void showCrashMessage(const std::string& caption, const std::string& text) override
    {
        crashMessages.push_back(caption + "|" + text);
        // Called inside showCrashMessage, so the test can act while the instance is still waiting
        // for the message box to return.
        if (whileCrashBoxOpen)
            whileCrashBoxOpen();
    }
    void showError(const std::string& text, int kind, int style) override
    {
        errors.push_back(text + "|" + std::to_string(kind) + "|" + std::to_string(style));
    }
    void loadMediaFile(const std::string& path) override { mediaLoads.push_back(path); }
    bool applyIOChange(Trunel* module) override
    {
        ioChanges.push_back(module);
        return true;
    }
    void setReWireAudioInfo(int sampleRate, int blockSize) override
    {
        reWireInfo.push_back({sampleRate, blockSize});
    }

    FakeDocument* document = nullptr;
    std::function<void(FakeDocument&)> prepareDocument;
    std::function<void()> whileCrashBoxOpen;
    std::vector<std::string> commands;
    std::vector<std::pair<TrunelGroup*, TrunelGroup*>> changeGroups;
    std::vector<std::string> crashMessages;
    std::vector<std::string> errors;
    std::vector<std::string> mediaLoads;
    std::vector<Trunel*> ioChanges;
    std::vector<std::pair<int, int>> reWireInfo;
};

class FakeMainWindow : public InstanceMainWindow
{
public:
    explicit FakeMainWindow(TrunelInstance& instance) : instance(instance) {}
    wxWindow* getWindow() override { return nullptr; }
    void togglePlay() override
    {
        ++toggles;
        // Asks the device manager for the opposite of the present state instead of keeping a flag,
        // so it stays right when playing was started or stopped elsewhere.
        devices().requestPlayStop(&instance, !devices().isPlaying(&instance, true));
    }
    void close() override { ++closes; }
    bool getWindowRect(Geometry& rect) override
    {
        rect = Geometry{10.0f, 20.0f, 800.0f, 600.0f};
        return true;
    }
    void showStatus(const std::string& text) override { statusTexts.push_back(text); }

    // Held by reference: the instance has to outlive this window.
    TrunelInstance& instance;
    int toggles = 0;
    int closes = 0;
    std::vector<std::string> statusTexts;
};

class FakeCanvas : public PatchCanvas
{
public:
    TrunelGroup* currentGroup() override { return shown; }
    void rebuildTrunelConnections(Trunel* module) override { rebuilt.push_back(module); }
    void setGroup(TrunelGroup* group) override { shown = group; }
    void requestRefresh() override { ++refreshes; }
    canvas::Scene* getScene() const override { return nullptr; }

    TrunelGroup* shown = nullptr;
    std::vector<Trunel*> rebuilt;
    int refreshes = 0;
};

// Records what each cycle's listeners saw.
class PositionRecorder : public ClockListener
{
public:
    // Under a spin lock into kept room: a listener runs on the processing
    // thread.
    PositionRecorder()
    {
        // All room is taken here, on the constructing thread, so that tick can append without
        // allocating.
        before.reserve(kRoom);
        after.reserve(kRoom);
    }
    void tick(uint64_t samplePosition, bool beforeBlock) override
    {
        while (busy.test_and_set(std::memory_order_acquire))
            ;
        std::vector<uint64_t>& list = beforeBlock ? before : after;
        // Once the room is used up, further positions are dropped, because growing the vector
        // would allocate on the processing thread. Counts therefore stop rising at the reserved
        // room.
        if (list.size() < list.capacity())
            list.push_back(samplePosition);
        busy.clear(std::memory_order_release);
    }
    std::vector<uint64_t> preBlock() { return copyOf(before); }
    std::vector<uint64_t> postBlock() { return copyOf(after); }
    // Counts without copying the list, which keeps the lock short for a test that polls.
    size_t postBlockCount()
    {
        while (busy.test_and_set(std::memory_order_acquire))
            ;
        const size_t count = after.size();
        busy.clear(std::memory_order_release);
        return count;
    }

private:
    static constexpr size_t kRoom = 1 << 16;
    // The copy is made with its room first, so that a tick never waits for
    // an allocation.
    std::vector<uint64_t> copyOf(const std::vector<uint64_t>& list)
    {
        std::vector<uint64_t> copy;
        copy.reserve(kRoom);
        // The list is passed in by reference and first touched under the lock. The acquire here
        // pairs with the release in tick, so the positions written there are visible.
        while (busy.test_and_set(std::memory_order_acquire))
            ;
        copy.assign(list.begin(), list.end());
        busy.clear(std::memory_order_release);
        return copy;
    }
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    std::vector<uint64_t> before;
    std::vector<uint64_t> after;
};

// A post-block listener that throws from its n-th call on.
class ThrowingListener : public ClockListener
{
public:
    explicit ThrowingListener(int throwFrom) : throwFrom(throwFrom) {}
    void tick(uint64_t, bool) override
    {
        // With throwFrom at 3, calls 1 and 2 return normally and call 3 and all later ones throw.
        if (++calls >= throwFrom)
        {
            // Building the exception and its text may allocate. The exemption lives until the
            // throw leaves this block, so it covers that work.
            test::RealtimeGuardExemption exempt("a fake that throws, to test the crash path");
            throw std::runtime_error("listener failed");
        }
    }
    // Atomic so that a test may read the count while the processing thread ticks.
    std::atomic<int> calls{0};
    int throwFrom;
};

} // namespace zentor::test
