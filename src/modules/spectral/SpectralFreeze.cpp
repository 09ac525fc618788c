/*
 * Passes a spectrum through until a trigger copies the block's frames into a capture slot, then
 * repeats that slot while the gate stays open, with frequencies and magnitudes frozen separately.
 * process fills a slot nobody is using and publishes its index; save marks the published slot as
 * held, copies it out and writes it to disk. Saving and file naming arrive as commands: a pressed
 * Save switch and an incoming OSC message each post one, and handleCommand does the work.
 */
#include "modules/spectral/SpectralFreeze.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/Constants.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/ReplacingFile.h"
#include "foundation/SenderPaths.h"
#include "model/parameters/Parameter.h"
#include "modules/TakeNames.h"
#include "modules/spectral/GateScan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zentor
{

namespace
{

// The generic panel's file selector.
constexpr int32_t kFileSelector = 7;
// The longest path a media-pool load carries.
constexpr size_t kLongestLoadPath = InstanceEvent::payloadSize - 1;
// The longest argument of a module command.
constexpr size_t kLongestCommandText = InstanceEvent::payloadSize - InstanceEvent::secondTextOffset - 1;

bool readSwitch(const Parameter* parameter)
{
    bool on = false;
    if (parameter)
        parameter->getValue(on);
    return on;
}

// Appends the four bytes in the machine's own byte order; putFloat does the same, so the file's
// fields follow that order.
void putInt(std::vector<uint8_t>& bytes, int32_t value)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

void putFloat(std::vector<uint8_t>& bytes, float value)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

} // namespace

SpectralFreeze::SpectralFreeze()
{
    setTypeName("Spectral Freeze");
    setName("Freeze");
    addAudioInputs(2);
    setChannelCount(ChannelDirectionInput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    addToggle(ParameterFreezeFrequencies, "Freeze Frequencies").defaultValue(true).mirror(freezeFrequencies);
    addToggle(ParameterFreezeMagnitudes, "Freeze Magnitudes").defaultValue(true).mirror(freezeMagnitudes);
    addToggle(ParameterForceGate, "Force Gate").mirror(forceGate).parameter().setSaved(false);
    Parameter& file = addText(ParameterFile, "PVOC File").control(kFileSelector).parameter();
    file.setAttribute(ParameterAttributes::fileOperation, ParameterAttributeValues::save);
    file.setAttribute(ParameterAttributes::fileType, "PVOC");
    file.setAttribute(ParameterAttributes::isFilename, "1");
    file.setAttribute(ParameterAttributes::isDisabled, "1");
    file.setSaved(false);
    Parameter& save = addToggle(ParameterSave, "Save").control(GuiType::Button).parameter();
    save.setSaved(false);
    save.setStrictBool(true);
    addToggle(ParameterNeverOverwrite, "Never overwrite files").mirror(neverOverwrite);
}

void SpectralFreeze::nameChannels()
{
    nameInput(0, "Gate Input");
    nameInput(1, "Trigger Input");
}

void SpectralFreeze::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // Only switching on posts the command, so the reset to off at the end of handleCommand cannot
    // start another save.
    if (id == ParameterSave && readSwitch(getParameter(ParameterSave)))
        postCommand(kSaveCommand, "");
}

void SpectralFreeze::initialize()
{
    allocateCaptures();
}

void SpectralFreeze::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    allocateCaptures();
}

bool SpectralFreeze::allocateCaptures()
{
    const DSPInfo* dsp = getDSPInfo();
    // The sizes go to zero first and are set again only after success. If the allocation fails,
    // process finds no match with its block and passes the input through.
    capturedFrames = 0;
    capturedBins = 0;
    for (Capture& capture : captures)
        capture = Capture();
    captureStore.reset();
    if (!dsp)
        return false;
    const size_t count = size_t(dsp->framesPerBlock) * dsp->bins;
    if (!captureStore.allocatePacked(size_t(kSlots) * 2 * count))
    {
        logError("SpectralFreeze: cannot allocate the captured frames");
        return false;
    }
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        // Each slot holds all its magnitudes and then all its frequencies. With 4 frames of 512
        // bins, count is 2048, so slot 1 has its magnitudes at 4096 and its frequencies at 6144.
        captures[slot].magnitudes = captureStore.data() + size_t(2 * slot) * count;
        captures[slot].frequencies = captures[slot].magnitudes + count;
    }
    capturedFrames = dsp->framesPerBlock;
    capturedBins = dsp->bins;
    published.store(0, std::memory_order_seq_cst);
    return true;
}

// Picks a slot that is neither the published one nor the one a save is reading. With 0 published
// and 1 held the answer is 2; with 1 published and nothing held (-1) it is 0. The loop is certain
// to find one only if there are at least three slots.
int32_t SpectralFreeze::freeSlot() const
{
    const int32_t current = published.load(std::memory_order_relaxed);
    const int32_t reading = held.load(std::memory_order_seq_cst);
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if (slot != current && slot != reading)
            return slot;
    return 0;
}

void SpectralFreeze::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.framesPerBlock;
    const uint32_t bins = dsp.bins;
    const float* gateIn = getSampleIn(0);
    const float* triggerIn = getSampleIn(1);
    const bool previousGate = gate;
    bool triggered = false;
    bool open = true;
    scanGateAndTrigger(gateIn, triggerIn, dsp.blockSize, open, triggered);
    gate = open || forceGate.load(std::memory_order_relaxed);
    // A switch turned off ends the freeze of its kind.
    const bool keepFrequencies = freezeFrequencies.load(std::memory_order_relaxed);
    const bool keepMagnitudes = freezeMagnitudes.load(std::memory_order_relaxed);
    // Switching back on does not bring the old capture back, because the flag stays clear until
    // the next trigger.
    frequenciesFrozen &= keepFrequencies;
    magnitudesFrozen &= keepMagnitudes;
    if (!gate)
    {
        frequenciesFrozen = false;
        magnitudesFrozen = false;
    }
    // An opening gate counts as a trigger, so a freeze begins without a pulse on the trigger
    // input.
    if (!previousGate && gate)
    {
        triggered = true;
        setParameterState(getParameter(ParameterSave), true);
    }

    float* const* magnitudeIn = getMagnitudeIn(0);
    float* const* frequencyIn = getFrequencyIn(0);
    // Captures are used only when their dimensions equal the current block's, since the offsets
    // below are computed from the block's frames and bins.
    const bool stored = capturedFrames == frames && capturedBins == bins;
    const bool takeMagnitudes = stored && triggered && keepMagnitudes;
    const bool takeFrequencies = stored && triggered && keepFrequencies;
    int32_t slot = published.load(std::memory_order_relaxed);
    // A new capture goes into an unused slot, never over the published one, which a save may be
    // copying at this moment.
    if (takeMagnitudes || takeFrequencies)
    {
        const int32_t next = freeSlot();
        Capture& into = captures[next];
        const Capture& before = captures[slot];
        for (uint32_t f = 0; f < frames; ++f)
        {
            const size_t at = size_t(f) * bins;
            // A slot has to be complete, because replay and save each read both kinds from it. If
            // only magnitudes are taken, the frequencies are carried over from the previously
            // published slot.
            std::copy_n(takeMagnitudes ? magnitudeIn[f] : before.magnitudes + at, bins, into.magnitudes + at);
            std::copy_n(takeFrequencies ? frequencyIn[f] : before.frequencies + at, bins,
                        into.frequencies + at);
        }
        // The index is published only after both kinds are copied, so a reader that sees it finds
        // finished frames.
        published.store(next, std::memory_order_seq_cst);
        slot = next;
        magnitudesFrozen |= takeMagnitudes;
        frequenciesFrozen |= takeFrequencies;
    }
    // A trigger with the gate closed still stores and publishes a capture, but its replay equals
    // this block's input, and the next block clears the frozen flags. While the gate is open the
    // same block of frames repeats every block.
    const bool replayMagnitudes = stored && (takeMagnitudes || (magnitudesFrozen && gate));
    const bool replayFrequencies = stored && (takeFrequencies || (frequenciesFrozen && gate));
    const Capture& replay = captures[slot];
    for (uint32_t f = 0; f < frames; ++f)
    {
        const size_t at = size_t(f) * bins;
        std::copy_n(replayMagnitudes ? replay.magnitudes + at : magnitudeIn[f], bins,
                    getMagnitudeOut(0, int32_t(f)));
        std::copy_n(replayFrequencies ? replay.frequencies + at : frequencyIn[f], bins,
                    getFrequencyOut(0, int32_t(f)));
    }
}

// Copies the capture into vectors so that the slot is held only during the copy and not during the
// slower file write. After a failed allocation the count is zero and both vectors come out empty.
void SpectralFreeze::copyPublished(std::vector<float>& magnitudes, std::vector<float>& frequencies)
{
    // Hold the published slot; a capture published meanwhile makes it try again.
    int32_t slot = 0;
    do
    {
        slot = published.load(std::memory_order_seq_cst);
        // Holding comes before the second look at the index. If the index has not moved, the next
        // freeSlot sees the hold and avoids this slot; if it has, the slot may already be up for
        // reuse and the loop starts over.
        held.store(slot, std::memory_order_seq_cst);
    } while (published.load(std::memory_order_seq_cst) != slot);
    const size_t count = size_t(capturedFrames) * capturedBins;
    const Capture& capture = captures[slot];
    if (capture.magnitudes && capture.frequencies)
    {
        magnitudes.assign(capture.magnitudes, capture.magnitudes + count);
        frequencies.assign(capture.frequencies, capture.frequencies + count);
    }
    else
    {
        magnitudes.assign(count, 0.0f);
        frequencies.assign(count, 0.0f);
    }
    // No slot has the index -1, so process may use all but the published one again.
    held.store(-1, std::memory_order_seq_cst);
}

// Adds the stamp only when overwriting is forbidden and the file exists. With stamp S,
// "/a/take.pv" becomes "/a/take_S.pv". In "/a.b/take" the last dot belongs to the folder, so the
// name counts as having no extension and becomes "/a.b/take_S.pv".
std::string SpectralFreeze::savePath(const std::string& file, bool neverOverwrite, const std::string& stamp)
{
    if (!neverOverwrite || !fileExists(file))
        return file;
    const size_t slash = file.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return file + "_" + stamp + ".pv";
    return file.substr(0, dot) + "_" + stamp + file.substr(dot);
}

// Builds the whole file in memory: fourteen header values of four bytes, 56 in all, then the
// frames. Each frame is a run of magnitude and frequency pairs with one extra pair at the end,
// which makes n + 2 floats when bins is n / 2. For n = 1024 and 4 frames that is 1026 * 4 * 4 =
// 16416 data bytes.
bool SpectralFreeze::writeFile(const std::string& path, const std::vector<float>& magnitudes,
                               const std::vector<float>& frequencies) const
{
    const DSPInfo& dsp = *getDSPInfo();
    const int32_t n = int32_t(dsp.fftSize);
    const int32_t frames = int32_t(capturedFrames);
    const int32_t bins = int32_t(capturedBins);
    const float rate = float(dsp.sampleRate);
    const float half = float(dsp.sampleRate / 2.0);
    std::vector<uint8_t> bytes;
    bytes.reserve(56 + size_t(n + 2) * size_t(frames) * 4);
    putInt(bytes, 517730);
    putInt(bytes, 56);
    putInt(bytes, (n + 2) * frames * 4);
    putInt(bytes, 36);
    putFloat(bytes, rate);
    putInt(bytes, 1);
    putInt(bytes, n);
    putInt(bytes, n / int32_t(dsp.overlap));
    // The bytes in one frame: n + 2 floats of four bytes, 4104 for n = 1024.
    putInt(bytes, n * 4 + 8);
    putInt(bytes, 7);
    putFloat(bytes, 0.0f);
    putFloat(bytes, half);
    putInt(bytes, 1);
    putInt(bytes, 0);
    for (int32_t f = 0; f < frames; ++f)
    {
        for (int32_t k = 0; k < bins; ++k)
        {
            const size_t at = size_t(f) * size_t(bins) + size_t(k);
            // Magnitudes are scaled by the FFT size on their way to the file; frequencies are
            // written as they are.
            putFloat(bytes, float(n) * magnitudes[at]);
            putFloat(bytes, frequencies[at]);
        }
        // The closing pair stands at half the sample rate with zero magnitude, as the captured
        // bins stop short of it. Without it the frames would not fill the length given in the
        // header.
        putFloat(bytes, 0.0f);
        putFloat(bytes, half);
    }

    // Replaced whole or not at all; a device or a folder is never written.
    struct stat status
    {
    };
    // A path that does not exist yet makes stat fail and so passes this test.
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return false;
    ReplacingFile file(path);
    if (!file.isOpen())
        return false;
    file.stream().write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.commit();
}

// Does nothing without a file name or settings. The name is cleared only after a successful write,
// so a failed save can be repeated, while a second save after a success needs a new name.
void SpectralFreeze::save()
{
    Parameter* file = getParameter(ParameterFile);
    std::string text;
    if (file)
        file->getValue(text);
    if (text.empty() || !getDSPInfo())
        return;
    const std::string path = savePath(text, neverOverwrite.load(std::memory_order_relaxed), takeStamp());
    std::vector<float> magnitudes;
    std::vector<float> frequencies;
    copyPublished(magnitudes, frequencies);
    if (!writeFile(path, magnitudes, frequencies))
    {
        logError("SpectralFreeze: cannot write " + path);
        InstanceEvent event(InstanceEventShowError);
        event.setText("Unable to write the freeze file " + path + "; the previous file is kept.");
        postEvent(InstanceEventShowError, event);
        return;
    }
    savedPath = path;
    // A path too long for the event is still saved; only the request to load it into the media
    // pool is left out.
    if (path.size() > kLongestLoadPath)
        logError("SpectralFreeze: filename is too long!!");
    else
    {
        InstanceEvent load(InstanceEventLoadMediaFile);
        load.setText(path);
        postEvent(InstanceEventLoadMediaFile, load);
    }
    setParameterText(file, "");
    fireParameterUpdate(file, true);
}

bool SpectralFreeze::handleCommand(const std::string& command, const std::string& argument)
{
    if (command == kFileMethod)
    {
        Parameter* file = getParameter(ParameterFile);
        if (file && setParameterText(file, argument))
            fireParameterUpdate(file, true);
        return true;
    }
    if (command != kSaveCommand)
        return Trunel::handleCommand(command, argument);
    save();
    // The switch goes off whether or not the save worked, which makes it ready for the next press.
    setParameterBool(getParameter(ParameterSave), false);
    return true;
}

void SpectralFreeze::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kFileMethod);
}

bool SpectralFreeze::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (method != kFileMethod)
        return Trunel::getOSCMethodDescription(method, help);
    help = "Set the filename for recording:\n[string]";
    return true;
}

void SpectralFreeze::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    if (oscMethodName(address) != kFileMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    // Only the first argument is looked at, and it must be a string; further ones are ignored.
    if (arguments.empty() || arguments[0].kind != OSCArgument::String)
        return;
    // A sender names a file inside the recordings folder only; the GUI
    // thread sets it.
    const std::string path =
        confineSenderPath(arguments[0].text, SenderFileKind::Recordings, true, kLongestCommandText);
    // An empty result drops the message. Otherwise the path goes to handleCommand, which sets the
    // parameter, and the length limit passed above keeps it within what a command can carry.
    if (!path.empty())
        postCommand(kFileMethod, path);
}

} // namespace zentor
