#pragma once
// The module base of MIDI sources whose messages can be learned and linked
// to parameters of other modules, and MIDICCSource, its form for control
// changes.
//
// A learn never writes into the target: the learning window arms the learn
// (pollLearn), the decoder of the source catches a message and records which
// of the source's own parameters it drives, and the window links that
// parameter to its target through the parameter pool. From then on the
// source sets its parameter from each message and the link carries it on.
//
// MIDICCSource owns 2048 controller parameters (16 channels x 128
// controllers, id first id + channel x 128 + controller, not saved with the
// patch) and the switch "Assume Channel 1", and decodes five encodings of a
// controller, kept per controller in the custom data "CCTypes".
//
// Threads: handleCCEvents runs on the processing thread; learning,
// listeners, saving and loading on the GUI thread. The learn state and the
// encodings are atomic words, each written whole by one side.

#include "model/midi/ControllerSourceModule.h"
#include "model/module/Trunel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace zentor
{

// Told once when the source it registered with is destroyed.
class MIDIParamsSourceLifeListener
{
public:
    virtual ~MIDIParamsSourceLifeListener() = default;
    virtual void sourceDestroyed() = 0;
};

class MIDIParamsSource : public Trunel
{
public:
    MIDIParamsSource() = default;
    // Tells every life listener, in registration order.
    ~MIDIParamsSource() override;

    // A null listener is ignored; one added twice is held twice.
    virtual void addLifeListener(MIDIParamsSourceLifeListener* listener);
    // The first occurrence.
    virtual void removeLifeListener(MIDIParamsSourceLifeListener* listener);
    // The learn handshake: the first call arms a learn and answers false;
    // once a decoder caught a message, the next call hands out the caught
    // parameter (null when there is none), disarms and answers true.
    virtual bool pollLearn(Parameter** learned);
    virtual void stopLearn();
    virtual bool isLearnable() const { return true; }
    // True for a source that takes messages from outside (an input device).
    virtual bool isInput() const { return false; }

    bool isLearning() const { return learning.load(std::memory_order_acquire); }

protected:
    // Decoders: records the caught parameter while armed, the first one wins.
    bool catchLearn(int32_t id);

    std::atomic<bool> learning{false};
    std::atomic<int32_t> learnedId{-1};

private:
    std::vector<MIDIParamsSourceLifeListener*> lifeListeners;
};

// Controller encodings.
enum CCType : int32_t
{
    CCTypeAbsolute7 = 0,
    CCTypeRelativeTwosComplement = 1,
    CCTypeRelativeBinaryOffset = 2,
    CCTypeRelativeMSB = 3,
    CCTypeAbsolute14 = 4
};

class MIDICCSource : public MIDIParamsSource, public ControllerSourceModule
{
public:
    static constexpr int32_t kControllers = 2048;

    // The names of the controller numbers 0 to 127.
    static const char* const ccNames[128];
    // The names of the encodings, in CCType order.
    static const char* const ccTypeNames[5];

    MIDICCSource() = default;
    // The controller parameters take their values back.
    ~MIDICCSource() override;

    bool isLearnable() const override { return ccParametersCreated; }
    virtual void setLearnCCType(int32_t type) { learnCCType.store(type, std::memory_order_relaxed); }
    virtual int32_t getFirstCCId() const { return firstCCId; }
    int32_t getFirstControllerId() const override { return getFirstCCId(); }
    // Decodes every control change of one block; returns the same list.
    // Processing thread; allocates nothing.
    virtual const MIDIEventBuffer& handleCCEvents(const MIDIEventBuffer& events);
    // Makes the controller parameters and "Assume Channel 1" (GUI thread,
    // a constructor).
    virtual void createCCParameters(int32_t firstId);

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Keep whether each controller parameter has links.
    void addParameterLink(int32_t producerId, Parameter* listener) override;
    void removeParameterLink(int32_t producerId, Parameter* listener) override;
    // "CCTypes": index,type pairs of every controller whose type is not 0.
    void preSave() override;
    void postLoad() override;

    int32_t getCCType(int32_t row) const;
    void setCCType(int32_t row, int32_t type);
    bool isAssumingChannel1() const { return assumeChannel1.load(std::memory_order_relaxed); }

protected:
    // What decoding a controller reads, in one record per row so a message
    // touches one cache line of the table: the parameter (null before
    // createCCParameters) and one word of state, the encoding in the low 32
    // bits and whether the parameter has links (as the link setters, on any
    // thread that links, left it) in bit 32.
    struct ControllerRow
    {
        static constexpr uint64_t kLinked = uint64_t(1) << 32;

        Parameter* parameter = nullptr;
        std::atomic<uint64_t> state{CCTypeAbsolute7};

        int32_t type() const { return int32_t(uint32_t(state.load(std::memory_order_relaxed))); }
        bool linked() const { return (state.load(std::memory_order_relaxed) & kLinked) != 0; }
    };
    const ControllerRow& controllerRow(int32_t row) const { return rows[size_t(row)]; }
    // How many rows have links or an encoding other than 7-bit absolute: with
    // none, a control change only stores its value (ccNumbers).
    int32_t specialRowCount() const { return specialRows.load(std::memory_order_relaxed); }
    // Applies value v of controller cc in a relative or 14-bit encoding
    // (type) to parameter; next is the event after it in the block, or
    // null. The 7-bit absolute encoding is the caller's.
    void applyEncodedCC(Parameter* parameter, int32_t type, int32_t cc, uint8_t v, const MIDIEvent* next);
    // Whether next (or null) carries the low 7 bits of a 14-bit controller
    // cc: a control change on controller cc + 32.
    static bool lowBitsFollow(int32_t cc, const MIDIEvent* next)
    {
        return next && statusKind(*next) == MIDIStatus::ControlChange && (next->data1 & 0x7F) == cc + 32;
    }

    int32_t firstCCId = 0;
    int32_t assumeChannel1Id = kControllers;
    bool ccParametersCreated = false;
    // The values of the controller parameters, which keep them here
    // (Parameter::keepNumberAt), by row.
    std::array<double, kControllers> ccNumbers{};

private:
    void setAbsolute7(Parameter* parameter, uint8_t value);
    void noteLinksOf(int32_t producerId);
    // Sets the encoding or the link bit of a row, any thread, and keeps
    // specialRows.
    void setRowType(int32_t row, int32_t type);
    void setRowLinked(int32_t row, bool linked);
    template <typename Change> void changeRow(int32_t row, Change change);

    std::atomic<bool> assumeChannel1{false};
    std::atomic<int32_t> learnCCType{0};
    std::array<ControllerRow, kControllers> rows{};
    std::atomic<int32_t> specialRows{0};
};

} // namespace zentor
