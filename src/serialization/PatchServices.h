#pragma once
// What the patch serializer asks of subsystems that live outside it: the
// media pool, the OSC client, the DSP worker pool and the running instance.
// Each is a small interface that the owning subsystem implements and
// installs at start-up; tests install doubles. With nothing installed the
// serializer sees an empty media pool that loads nothing, no OSC targets,
// no worker assignments, an instance that processes in real time and is
// stopped, and cannot build DSP adapters or polyphonic modules.
//
// GUI thread. The implementations take their own locks.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zentor
{

class DSPInfo;
class Trunel;
class TrunelContext;
class TrunelGroup;

class PatchMediaPool
{
public:
    virtual ~PatchMediaPool() = default;
    // The path of every loaded file: audio files, then MIDI files, then
    // phase-vocoder files.
    virtual void getAllPaths(std::vector<std::string>& out) = 0;
    // Loads a media file by its path's extension and tells the pool's users.
    virtual int32_t load(const std::string& path) = 0;
    // Why the last load failed, in words ("it needs more memory than ...");
    // empty when the pool has nothing to say beyond the result.
    virtual std::string lastLoadProblem() { return std::string(); }
};

// The results of PatchMediaPool::load.
enum MediaLoadResult : int32_t
{
    MediaLoaded = 0,
    MediaDataUnreadable = 1,
    MediaAlreadyInPool = 2,
    MediaFileMissing = 3,
    MediaAudioUnopenable = 4,
    MediaFileUnreadable = 5
};

class PatchOSCClient
{
public:
    virtual ~PatchOSCClient() = default;
    // The numbers of all OSC send targets.
    virtual void getTargetIds(std::vector<int32_t>& out) = 0;
    // The unique ids of the modules exported to a target.
    virtual void getModulesOfTarget(std::vector<std::string>& out, int32_t target) = 0;
    // The target's name, host text and port; false when there is none.
    virtual bool getTarget(int32_t target, std::string& name, std::string& host, uint32_t& port) = 0;
    // Adds a target under the next free number and writes the number out;
    // false (with the client's error line) when the host cannot be resolved
    // or the socket cannot be made. With sending false the target is kept
    // (listed, saved, shown) but sends nothing until the user turns it on;
    // with sending true the client still keeps a target on another machine
    // from sending unless the user allowed that.
    virtual bool addTarget(const std::string& name, const std::string& host, uint32_t port, bool sending,
                           int32_t& number) = 0;
    // Records that the parameters of the module with that unique id go to
    // the target; false when the target does not exist or the pair is there.
    virtual bool addModuleTarget(const std::string& id, int32_t target) = 0;
};

class PatchWorkerPool
{
public:
    virtual ~PatchWorkerPool() = default;
    // Every module assigned to a DSP worker: unique id to worker number.
    virtual void getAssignments(std::map<std::string, int32_t>& out) = 0;
    // Assigns the module to a worker; the pool handles a number that names
    // no worker. module may be null (a module not found).
    virtual void assignWorker(Trunel* module, int32_t worker) = 0;
};

class PatchInstance
{
public:
    virtual ~PatchInstance() = default;
    // Whether the running instance behind the context processes offline.
    virtual bool isOffline(TrunelContext& context) = 0;
    // Switches the instance between real-time and offline processing.
    virtual void setOffline(TrunelContext&, bool) {}
    // Whether the instance processes now (asked under its play/stop lock).
    virtual bool isPlaying(TrunelContext&) { return false; }
};

// Makes the wrapper modules that the patch reader builds around a group.
// The module made owns the group; on null (nothing made) the group stays
// the caller's.
class PatchAdapterMaker
{
public:
    virtual ~PatchAdapterMaker() = default;
    // A DSP adapter that runs the group with settings of its own copied
    // from `settings` (which stays the caller's); resample with the factor
    // between the inner and the outer sample rate.
    virtual Trunel* makeDSPAdapter(TrunelContext* context, TrunelGroup* group, const DSPInfo& settings,
                                   bool resample, double multiplier) = 0;
    // A polyphonic module whose first voice is the group and whose other
    // voices are clones of it. The module implements PolyphonicModule.
    virtual Trunel* makePolyphonic(TrunelContext* context, TrunelGroup* group, uint32_t voices) = 0;
};

struct PatchServices
{
    PatchMediaPool* mediaPool = nullptr;
    PatchOSCClient* oscClient = nullptr;
    PatchWorkerPool* workerPool = nullptr;
    PatchInstance* instance = nullptr;
    PatchAdapterMaker* adapters = nullptr;
};

// Installs the services (not owned); a null member puts the neutral one back.
void setPatchServices(const PatchServices& services);
const PatchServices& getPatchServices();

} // namespace zentor
