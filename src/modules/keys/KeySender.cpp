/*
 * Turns trigger samples on two inputs into key presses and releases sent to the system. The clock
 * calls tick on the processing thread, which scans the block and queues one byte per trigger;
 * onGuiIdle drains that queue on the GUI thread, maps the chosen indexes to key codes and sends
 * them. The queue counters and the release flag are atomics shared by the two sides, while the
 * table of held keys belongs to the GUI thread. The module listens to one clock at a time, and the
 * two DSPInfo callbacks move it when the settings change.
 */
#include "modules/keys/KeySender.h"

#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/TriggerSample.h"
#include "modules/keys/KeySynthesizer.h"

#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
// Guards both vector scans and the eightWide switch; builds without it use the scalar scan alone.
#define TRUNEL_KEYS_SSE 1
#endif

namespace zentor
{

namespace
{

constexpr char kAllowKeystrokes[] = "KeySender.allowKeystrokes";

// The position in this list is what virtualKeyOfKey decodes: 0 is None, 1 to 26 letters, 27 to 36
// digits, 37 to 52 named keys, 53 to 62 keypad digits, 63 to 67 keypad signs and enter, 68 to 80
// F1 to F13. Inserting or reordering an entry shifts the ranges there and in the two code tables.
std::vector<std::string> keyChoices()
{
    std::vector<std::string> keys{"None"};
    for (char c = 'a'; c <= 'z'; ++c)
        keys.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c)
        keys.emplace_back(1, c);
    for (const char* name :
         {"ARROW-LEFT", "ARROW-RIGHT", "ARROW-DOWN", "ARROW-UP", "BACKSPACE", "DELETE", "END", "ENTER",
          "ESCAPE", "HOME", "INSERT", "PAGE-DOWN", "PAGE-UP", "RETURN", "SPACE", "TAB"})
        keys.emplace_back(name);
    for (char c = '0'; c <= '9'; ++c)
        keys.push_back(std::string("NUM-") + c);
    for (const char* name : {"NUM-/", "NUM-*", "NUM--", "NUM-+", "NUM-ENTER"})
        keys.emplace_back(name);
    for (int f = 1; f <= 13; ++f)
        keys.push_back("F" + std::to_string(f));
    return keys;
}

// The codes of "ARROW-LEFT" (index 37) to "TAB" (index 52).
constexpr int kNamedKeyCodes[] = {37, 39, 40, 38, 8, 46, 35, 13, 27, 36, 45, 34, 33, 13, 32, 9};
// "NUM-/" (index 63) to "NUM-ENTER" (index 67).
constexpr int kKeypadCodes[] = {111, 106, 109, 107, 13};

// The three codes virtualKeyOfModifier can give besides 0; releaseHeldKeys uses this to let
// modifiers go last.
bool isModifierCode(int code)
{
    return code == 16 || code == 17 || code == 18;
}

// Starts at a given frame so that the vector scans can leave it their remainder. It collects the
// matches without an early exit, which keeps the loop free of branches on the data.
bool holdsOneFrom(const float* down, const float* up, size_t frame, size_t frames)
{
    uint32_t found = 0;
    for (; frame < frames; ++frame)
        found |= uint32_t(isTriggerExactlyOne(down[frame])) | uint32_t(isTriggerExactlyOne(up[frame]));
    return found != 0;
}

#ifdef TRUNEL_KEYS_SSE
// Eight frames of both inputs a step, the compare masks or-ed together in
// two chains; the build's baseline instruction set.
bool holdsOneFourWide(const float* down, const float* up, size_t frames)
{
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 seen = _mm_setzero_ps();
    __m128 seenToo = seen;
    size_t f = 0;
    for (; f + 8 <= frames; f += 8)
    {
        seen = _mm_or_ps(seen, _mm_or_ps(_mm_cmpeq_ps(one, _mm_loadu_ps(down + f)),
                                         _mm_cmpeq_ps(one, _mm_loadu_ps(up + f))));
        seenToo = _mm_or_ps(seenToo, _mm_or_ps(_mm_cmpeq_ps(one, _mm_loadu_ps(down + f + 4)),
                                               _mm_cmpeq_ps(one, _mm_loadu_ps(up + f + 4))));
    }
    // For 20 frames the loop covers 16 and the scalar scan the last 4; for a multiple of 8 the
    // scalar scan has nothing to do.
    return _mm_movemask_ps(_mm_or_ps(seen, seenToo)) != 0 || holdsOneFrom(down, up, f, frames);
}

// Thirty-two frames a step, then eight, for processors with AVX (chosen at
// run time); the loads fold into the compares and a block of 64 frames
// takes two steps.
__attribute__((target("avx"))) bool holdsOneEightWide(const float* down, const float* up, size_t frames)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    // The lambda needs its own target attribute, since AVX intrinsics cannot be inlined into a
    // function compiled without AVX.
    auto both = [&one, down, up ](size_t f) __attribute__((target("avx"), always_inline))
    {
        return _mm256_or_ps(_mm256_cmp_ps(one, _mm256_loadu_ps(down + f), _CMP_EQ_OQ),
                            _mm256_cmp_ps(one, _mm256_loadu_ps(up + f), _CMP_EQ_OQ));
    };
    __m256 seen = _mm256_setzero_ps();
    size_t f = 0;
    for (; f + 32 <= frames; f += 32)
        seen = _mm256_or_ps(
            seen, _mm256_or_ps(_mm256_or_ps(both(f), both(f + 8)), _mm256_or_ps(both(f + 16), both(f + 24))));
    for (; f + 8 <= frames; f += 8)
        seen = _mm256_or_ps(seen, both(f));
    if (_mm256_movemask_ps(seen) != 0)
        return true;
    // Reached with at most 7 frames left.
    return f < frames && holdsOneFrom(down, up, f, frames);
}

bool detectAvx()
{
    __builtin_cpu_init(); // may run before the library's own detection
    return __builtin_cpu_supports("avx");
}

// May be true only where detectAvx says so: the eight-wide scan would hit an illegal instruction
// on a processor without AVX.
bool eightWide = detectAvx();
#endif

inline bool holdsOne(const float* down, const float* up, uint32_t frames)
{
#ifdef TRUNEL_KEYS_SSE
    return eightWide ? holdsOneEightWide(down, up, frames) : holdsOneFourWide(down, up, frames);
#else
    return holdsOneFrom(down, up, 0, frames);
#endif
}

} // namespace

KeySender::KeySender()
{
    setTypeName("Key Sender");
    setName("Key Sender");
    addAudioInputs(2);
    addChoice(ParameterModifier, "Modifier", {"None", "ALT", "CTRL", "SHIFT", "COMMAND"})
        .mirror(modifierIndex);
    addChoice(ParameterKey, "Key", keyChoices()).mirror(keyIndex);
}

KeySender::~KeySender()
{
    // Sent directly instead of through releasePending, as no GUI idle will follow for this module.
    releaseHeldKeys();
    idle.leave();
    leaveClock();
}

// Examples: "a" is index 1 and gives 65, "0" is 27 and gives 48, "NUM-0" is 53 and gives 96, "F1"
// is 68 and gives 112. None and any index outside the list give 0, which sendCode ignores.
int KeySender::virtualKeyOfKey(int index)
{
    if (index >= 1 && index <= 26)
        return index + 64;
    if (index >= 27 && index <= 36)
        return index + 21;
    if (index >= 37 && index <= 52)
        return kNamedKeyCodes[index - 37];
    if (index >= 53 && index <= 62)
        return index + 43;
    if (index >= 63 && index <= 67)
        return kKeypadCodes[index - 63];
    if (index >= 68 && index <= 80)
        return index + 44;
    return 0;
}

int KeySender::virtualKeyOfModifier(int index)
{
    // Same order as the "Modifier" choices; CTRL and COMMAND share code 17.
    static constexpr int codes[] = {0, 18, 17, 16, 17};
    return index >= 0 && index <= 4 ? codes[index] : 0;
}

void KeySender::initialize()
{
    TrunelContext* context = getContext();
    idle.join(*this);
    const DSPInfo* dsp = getDSPInfo();
    // A clock in the DSP settings takes precedence over the context's; ownClock and instanceClock
    // record which list was joined, so that leaveClock leaves the same one.
    if (dsp && dsp->ownClock)
    {
        ownClock = dsp->ownClock;
        ownClock->addPostClockListener(this);
    }
    else if (context)
    {
        context->addPostClockListener(this);
        instanceClock = true;
    }
}

void KeySender::leaveClock()
{
    if (ownClock)
        ownClock->removePostClockListener(this);
    else if (instanceClock && getContext())
        getContext()->removePostClockListener(this);
    ownClock = nullptr;
    instanceClock = false;
}

// Only a clock from the settings is left here; a registration with the context's clock does not
// depend on them and stays.
void KeySender::preDSPInfoChanged()
{
    // The settings being replaced, with their clock, are still alive here.
    if (ownClock)
        ownClock->removePostClockListener(this);
    ownClock = nullptr;
}

// Relies on preDSPInfoChanged having left the old settings' clock, as this overwrites ownClock
// without looking at it. A module already on the context's clock stays there when the new settings
// bring no clock.
void KeySender::postDSPInfoChanged()
{
    const DSPInfo* dsp = getDSPInfo();
    TrunelContext* context = getContext();
    if (dsp && dsp->ownClock)
    {
        if (instanceClock && context)
            context->removePostClockListener(this);
        instanceClock = false;
        ownClock = dsp->ownClock;
        ownClock->addPostClockListener(this);
    }
    else if (!instanceClock && context)
    {
        context->addPostClockListener(this);
        instanceClock = true;
    }
}

void KeySender::nameChannels()
{
    nameInput(InputKeyDown, "Key Down Trigger");
    nameInput(InputKeyUp, "Key Up Trigger");
}

void KeySender::stop()
{
    Trunel::stop();
    // The held table is the GUI thread's, so stop only raises a flag for onGuiIdle.
    releasePending.store(true, std::memory_order_release);
}

void KeySender::push(uint8_t value)
{
    // The counters run freely and wrap at 2^32; the unsigned difference is still the fill level,
    // for example write 2 and read 4294967295 give 3. Since 1024 divides 2^32, the slot index also
    // runs on across the wrap.
    const uint32_t write = queueWrite.load(std::memory_order_relaxed);
    // A full queue drops the value: GUI idle has not run for a long while.
    if (write - queueRead.load(std::memory_order_acquire) >= kQueueRoom)
        return;
    queue[write % kQueueRoom] = value;
    // The release order makes the byte visible before the new count, so the reader does not meet
    // an unwritten slot.
    queueWrite.store(write + 1, std::memory_order_release);
}

void KeySender::tick(uint64_t samplePosition, bool)
{
    if (getProcessingMode() != ProcessingModeProcess)
        return;
    const CycleStamp stamp = CycleStamp(samplePosition);
    gatherInputs(stamp, true);
    // An inactive module gathers nothing; its inputs are not this cycle's.
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp || getLastStamp() != stamp)
        return;
    const float* down = getSampleIn(InputKeyDown);
    const float* up = getSampleIn(InputKeyUp);
    const uint32_t frames = dsp->blockSize;
    // Most blocks hold no trigger: one vector pass over both inputs finds them.
    if (!holdsOne(down, up, frames))
        return;
    for (uint32_t f = 0; f < frames; ++f)
    {
        // Press before release: when both inputs fire in the same frame, the key is tapped instead
        // of released and then pressed.
        if (isTriggerExactlyOne(down[f]))
            push(1);
        if (isTriggerExactlyOne(up[f]))
            push(0);
    }
}

bool KeySender::holdsTrigger(const float* down, const float* up, uint32_t frames)
{
    return holdsOne(down, up, frames);
}

bool KeySender::setWideVectorsForTesting(bool allowed)
{
#ifdef TRUNEL_KEYS_SSE
    // Detects again instead of trusting the request, so asking for wide vectors on a processor
    // without AVX leaves them off.
    eightWide = allowed && detectAvx();
    return eightWide;
#else
    (void)allowed;
    return false;
#endif
}

void KeySender::sendCode(int code, bool down)
{
    // Code 0 stands for None, so a missing modifier or key drops out here and is not marked as
    // held.
    if (code <= 0 || code >= int(held.size()))
        return;
    keySynthesizer().send(code, down);
    held[size_t(code)] = down;
}

void KeySender::releaseHeldKeys()
{
    // The first pass releases ordinary keys and the second modifiers, as a normal key-up does:
    // with 17 and 67 held, 67 goes first although 17 has the lower index.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t code = 0; code < held.size(); ++code)
            if (held[code] && isModifierCode(int(code)) == (pass == 1))
                sendCode(int(code), false);
}

void KeySender::onGuiIdle(double)
{
    // Read once, so values queued while this runs wait for the next idle call.
    const uint32_t write = queueWrite.load(std::memory_order_acquire);
    uint32_t read = queueRead.load(std::memory_order_relaxed);
    if (read != write)
    {
        // Starts at 0, so sending stays off unless the setting is read as exactly 1.
        int32_t allowed = 0;
        Prefs::readInt(kAllowKeystrokes, &allowed);
        if (allowed != 1)
        {
            if (!toldSendingOff)
            {
                toldSendingOff = true;
                logInfoLine() << "KeySender: keystrokes are not sent while the setting \"" << kAllowKeystrokes
                              << "\" is not 1";
            }
            // Skips the loop below and lets the store after it free the whole queue.
            read = write;
        }
        for (; read != write; ++read)
        {
            const int modifier = virtualKeyOfModifier(modifierIndex.load(std::memory_order_relaxed));
            const int key = virtualKeyOfKey(keyIndex.load(std::memory_order_relaxed));
            if (queue[read % kQueueRoom] == 1)
            {
                sendCode(modifier, true);
                sendCode(key, true);
            }
            else
            {
                sendCode(key, false);
                sendCode(modifier, false);
            }
        }
        // Stored only after the slots have been read, because it allows push to overwrite them.
        queueRead.store(read, std::memory_order_release);
    }
    // Comes after the queue, so a press that was queued before the stop is sent and then released,
    // not left down.
    if (releasePending.exchange(false, std::memory_order_acq_rel))
        releaseHeldKeys();
}

} // namespace zentor
