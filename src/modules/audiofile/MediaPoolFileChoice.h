#pragma once
// The choice of one audio file of the media pool for a module that plays
// it: the choice texts of an "Audio File" parameter ("        None", then
// the pool name of every loaded audio file in load order), the file chosen
// but not yet played (the pending file) and the file being played (the
// current file), each holding one pool reference, and their hand-over.
//
// Threads: choose runs on the thread that changes the parameter. It looks
// the file up and references it, then puts it in the pending slot with one
// atomic exchange; whatever that exchange takes back was never taken over
// and is released there. The current file belongs to whichever side holds
// the claim flag: the processing thread for a whole block (claimForBlock,
// which spins a bounded while and never sleeps) or the idle call for the
// few moves of a hand-over (claimForIdle, one try). Only the claim holder
// takes the pending file (takePending) and releases the current one, with
// the pool's lock-free removeRef, so the pool lock is never waited for on
// the processing thread and a file in use is never unreferenced.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class MediaPoolUser;
class Parameter;
class ZxAudioFile;

class MediaPoolFileChoice
{
public:
    // The first choice: eight blanks and "None".
    static const char* const kNone;

    // Joins the pool's audio users.
    explicit MediaPoolFileChoice(MediaPoolUser* user);
    // Releases the pending and the current file and leaves the users. No
    // block may run any more.
    ~MediaPoolFileChoice();
    MediaPoolFileChoice(const MediaPoolFileChoice&) = delete;
    MediaPoolFileChoice& operator=(const MediaPoolFileChoice&) = delete;

    // kNone followed by the pool names of the loaded audio files.
    static std::vector<std::string> poolChoices();
    // Fills a text parameter's choices from the pool and marks it as naming
    // a pool audio file.
    static void prepareParameter(Parameter& parameter);
    // The pool told of a loaded or unloaded file: the choices follow.
    static void fileLoaded(Parameter* parameter, const std::string& name);
    static void fileUnloaded(Parameter* parameter, const std::string& name);

    // The thread that changes the parameter. Makes the file of that pool
    // name pending (none for kNone or a name the pool does not know); true
    // when it names a loaded audio file.
    bool choose(const std::string& name);
    // Any thread: a choice waits to be taken over.
    bool hasPending() const;

    // Processing thread: claims the current file for the block; false when
    // the idle side still holds it after the bounded spin.
    bool claimForBlock();
    // The idle call: claims it unless a block holds it.
    bool claimForIdle();
    void releaseClaim();
    // With the claim: makes the pending file current and releases the
    // previous one; true when a choice was taken (the current file may be
    // the same, another one or none).
    bool takePending();
    // With the claim: the file being played, or null.
    ZxAudioFile* current() const { return playing; }
    // The idle call: when a choice waits and no block holds the file, takes
    // the choice over and, when one was taken, calls setUp with the current
    // file before the claim is released.
    template <typename SetUp> void handOverOnIdle(SetUp&& setUp)
    {
        if (!hasPending() || !claimForIdle())
            return;
        if (takePending())
            setUp(current());
        releaseClaim();
    }

private:
    static ZxAudioFile* nothingPending();
    static void releaseFile(ZxAudioFile* file);

    MediaPoolUser* user;
    std::atomic<ZxAudioFile*> pending;
    std::atomic<bool> claimed{false};
    ZxAudioFile* playing = nullptr;
};

} // namespace zentor
