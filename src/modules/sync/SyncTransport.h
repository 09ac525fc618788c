#pragma once
// The patch's own transport: a sync source with play and pause, four locate
// buttons (Home to In, Rewind and FF by one bar, End to Out), a tempo, a time
// signature, an In and an Out point in quarter notes or music time, and a
// loop mode that wraps the position from Out back to In. Its block work is
// the per-cycle update of its source (connectListeners); process does
// nothing.
//
// Threads. The per-cycle update runs on the processing thread and alone owns
// the current position, the sample position and the applied signature; it
// publishes the position for the panel through atomics. Parameter updates,
// locate, setIn and setOut run on the GUI thread, the OSC methods on the OSC
// server's. Every move of the position they ask for (locate, Rewind, FF,
// "position_set") goes into one pending slot that the next cycle takes, so
// the processing thread never reads a half-written position; a later request
// replaces one not yet taken. In and Out, tempo, play, pause, loop mode and
// the pending signature are atomics; setIn, setOut and the OSC point methods
// serialise among themselves on a lock the processing thread never takes.
// The parameters the OSC methods change are written on the GUI thread
// through a posted module command.

#include "foundation/MusicalPosition.h"
#include "model/editors/TransportModule.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zentor
{

class SyncTransport : public Trunel, public SyncSource, public TransportModule
{
public:
    enum Parameters
    {
        ParameterPlay = 0,
        ParameterPause = 1,
        ParameterHome = 2,
        ParameterRewind = 3,
        ParameterFF = 4,
        ParameterEnd = 5,
        ParameterBPM = 6,
        ParameterNumerator = 7,
        ParameterDenominator = 8,
        ParameterLoopMode = 9,
        ParameterInPPQ = 10,
        ParameterOutPPQ = 11
    };

    static constexpr char kPublishPointsCommand[] = "SYNCTRANSPORT_publishPoints";

    SyncTransport();
    // Leaves the sync-source registry. GUI thread.
    ~SyncTransport() override;

    const std::string& getUID() const override { return Trunel::getUID(); }
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void process() override {}
    void initialize() override;
    // The per-cycle update; processing thread.
    void connectListeners() override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    // GUI thread: the panel "SyncTransportGUI" from the installed
    // module-panel factory; the generic panel when none is installed.
    ContainedGUI* createGUI(wxWindow* window) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // OSC server thread.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // --- The panel's operations, GUI thread ---

    // In for exactly 0, Out for exactly 1, else In + (Out - In) x fraction.
    void locate(double fraction) override;
    // -1 while playing with a move not yet taken; else where the position
    // lies between In and Out, in [0, 1].
    double getPositionFraction() const override;
    double getInPPQ() const override { return inPoint.load(std::memory_order_acquire); }
    double getOutPPQ() const override { return outPoint.load(std::memory_order_acquire); }
    void getInText(std::string& text) const override { text = musicText(getInPPQ()); }
    void getOutText(std::string& text) const override { text = musicText(getOutPPQ()); }
    // The music-time text; the quarter notes go into the argument.
    std::string getPosition(double& quarterNotes) const override;
    std::string getInPosition(double& quarterNotes) const;
    std::string getOutPosition(double& quarterNotes) const;
    // The editor-changed flag, cleared.
    bool takeChanged() override { return editorChanged.exchange(false, std::memory_order_acq_rel); }
    // Sets a point from music time or quarter-note text; result gets its
    // quarter notes, the answer is its music-time text.
    std::string setIn(const std::string& musicTime, const std::string& ppqText, double& result,
                      bool isMusicTime) override;
    std::string setOut(const std::string& musicTime, const std::string& ppqText, double& result,
                       bool isMusicTime) override;

    // The sample position of the last published record.
    double getSamplePosition() const { return position.samplePos; }

private:
    enum RequestKind : int32_t
    {
        RequestNone = 0,
        RequestLocate = 1,
        RequestJump = 2,
        RequestPositionSet = 3
    };

    // GUI or OSC thread: replaces the pending request.
    void request(int32_t kind, double value);
    // Processing thread: the request not yet taken, if a whole one is there.
    bool takeRequest(int32_t& kind, double& value);
    bool requestPending() const;
    void applyRequest(int32_t kind, double value, bool playing);
    bool applyTimeSignature();
    void setCurrent(double quarterNotes);

    // Under pointsLock. Sets one point from text, logging a refusal; true
    // when the other point had to move.
    bool assignPoint(bool in, const std::string& musicTime, const std::string& ppqText, bool isMusicTime);
    // Writes the point set (and the other when it moved, firing it) into
    // parameters 10 and 11; after an OSC method also fires the point set to
    // its links and tells the panel.
    void publishPoint(bool in, bool otherMoved, bool fromOSC);
    std::string musicText(double quarterNotes) const;
    MusicalPosition displayPosition() const;
    double barLengthShown() const;

    // Pending request: a sequence counter, odd while a writer fills it.
    std::mutex requestLock;
    std::atomic<uint32_t> requestSequence{0};
    std::atomic<int32_t> requestKind{RequestNone};
    std::atomic<double> requestValue{0.0};
    std::atomic<uint32_t> takenSequence{0};

    std::mutex pointsLock;
    std::atomic<double> inPoint{0.0};
    std::atomic<double> outPoint{512.0};

    std::atomic<bool> play{false};
    std::atomic<bool> pause{false};
    std::atomic<bool> loopMode{false};
    std::atomic<double> tempo{120.0};
    std::atomic<int32_t> pendingNumerator{4};
    std::atomic<int32_t> pendingDenominator{4};
    // The signature the points and the position are shown in.
    std::atomic<int32_t> shownNumerator{4};
    std::atomic<int32_t> shownDenominator{4};
    std::atomic<bool> editorChanged{false};
    std::atomic<double> publishedPosition{0.0};
    std::atomic<bool> publishedPlaying{false};

    // Processing thread.
    MusicalPosition current;
    int32_t appliedNumerator = 4;
    int32_t appliedDenominator = 4;
    double samplePosition = 0.0;
    double locateTarget = 0.0;
    double pendingJump = 0.0;
    bool playing = false;
    bool moved = false;
    bool applySignature = true;
    double nextBarStart = 0.0;
    bool previousPlaying = false;
    bool previousLoopMode = false;
    double previousIn = 0.0;
    double previousOut = 0.0;
    bool registered = false;
};

} // namespace zentor
