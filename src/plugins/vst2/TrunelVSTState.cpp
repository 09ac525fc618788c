// The plug-in's state in the patch: its chunk, compressed and encoded as
// custom data of the module with its size and byte sum, and its current
// program. GUI thread, while the patch is written or read.

#include "foundation/Base64.h"
#include "foundation/Log.h"
#include "foundation/Time.h"
#include "model/parameters/Parameter.h"
#include "plugins/PluginStateBlock.h"
#include "plugins/vst2/TrunelVST.h"
#include "plugins/vst2/VSTFxBank.h"
#include "serialization/DocumentParser.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// Moves a plug-in's state between the loaded effect and the module's custom data. Saving takes the
// effect's own chunk, or a bank built by stepping through its programs, and passes either through
// storeStateBlock, which compresses, encodes and writes four entries together. Loading runs the
// path backwards in restoreState: decode, check, inflate if marked so, then hand the bytes to the
// effect as a chunk or a bank. After that the module's parameters are read back from the effect,
// the saved program is selected and the custom data is cleared, in that order.
constexpr char kCurrentProgramKey[] = "curProg";
constexpr char kCompressedKey[] = "VSTChunkCompressed";
constexpr char kChunkKey[] = "VSTChunk";
constexpr char kSumKey[] = "VSTChunkSum";
constexpr char kSizeKey[] = "VSTChunkSize";

// Used for the durations in the log; no decision depends on it.
double secondsNow()
{
    double now = 0.0;
    getTimeSeconds(&now);
    return now;
}

// The text of a custom-data entry without making it; empty when absent.
std::string entryOf(const Trunel::CustomDataMap& data, const char* key)
{
    auto found = data.find(key);
    return found == data.end() ? std::string() : found->second;
}

} // namespace

// --- Saving ---

void TrunelVST::preSave()
{
    Trunel::preSave();
    // Without an effect this returns before removeStateKeys, so a state block still held in the
    // custom data is left in place.
    if (!pluginEffect)
        return;
    // The effect holds the current values, so the module's parameters are taken from it. This must
    // come before saveParameterBank, which switches programs and so changes what
    // getPluginParameter returns.
    for (const auto& entry : parameters)
        if (entry.first >= 0 && entry.second)
            entry.second->setValue(getPluginParameter(entry.first));
    if (pluginEffect->numPrograms > 0)
    {
        const int32_t current = int32_t(dispatch(effGetProgram));
        logInfoLine() << "saving plug's program:" << current;
        if (current < 0)
            logError("effGetProgram returned negative?!?!");
        else
            setCustomData(kCurrentProgramKey, std::to_string(current));
    }
    // The chunk flag decides alone: when such a plug-in gives no chunk, no bank is tried in its
    // place, and the state entries are removed.
    bool stored = false;
    if (pluginEffect->flags & effFlagsProgramChunks)
        stored = saveChunk();
    else if (pluginEffect->numPrograms > 0)
        stored = saveParameterBank();
    // A block of an earlier save must not be read back as this state.
    if (!stored)
        removeStateKeys();
    logInfoLine() << "TrunelVST::preSave()" << getName() << " out";
}

bool TrunelVST::saveChunk()
{
    logInfoLine() << "Saving chunks for " << getName();
    void* data = nullptr;
    intptr_t size = 0;
    try
    {
        size = dispatch(effGetChunk, 0, 0, &data, 0.0f, true);
    }
    catch (const std::exception&)
    {
        logErrorLine() << getName() << " save chunk crash...";
        return false;
    }
    // An empty or missing chunk counts as not stored, and the false sent back makes preSave drop
    // the four entries.
    if (size <= 0 || !data)
    {
        reportOnce("said it supported chunks but has changed its mind and doesn't want to give them");
        return false;
    }
    logInfoLine() << "Trunel is fetching chunk of size: " << int64_t(size) << " from " << getName();
    return storeStateBlock(static_cast<const unsigned char*>(data), size_t(size), "chunks", "1");
}

// Builds a bank image by selecting each program in turn and reading its name and parameters. The
// effect is really switched while this runs, so the program it was on is noted first and selected
// again before the image is made.
bool TrunelVST::saveParameterBank()
{
    const int32_t programs = pluginEffect->numPrograms;
    const int32_t parameterCount = std::max(pluginEffect->numParams, 0);
    const int32_t current = int32_t(dispatch(effGetProgram));
    VSTFxBank bank;
    if (!bank.setSize(programs, parameterCount, false))
        return false;
    char name[128];
    for (int32_t program = 0; program < programs; ++program)
    {
        unsigned char* record = bank.getProgram(program);
        if (!record)
            break;
        // The name and the parameter values read below are those of the selected program, so this
        // call has to come first.
        dispatch(effSetProgram, 0, program);
        std::memset(name, 0, sizeof name);
        dispatch(effGetProgramName, 0, 0, name);
        // Ends the name even if the plug-in filled the whole buffer, so at most 127 characters are
        // read from it.
        name[127] = 0;
        VSTFxBank::setRecordName(record, name);
        for (int32_t j = 0; j < parameterCount; ++j)
            VSTFxBank::setRecordValue(record, j, getPluginParameter(j));
    }
    if (current >= 0)
        dispatch(effSetProgram, 0, current);
    bank.setIdentity(pluginEffect->uniqueID, pluginEffect->version);
    std::vector<unsigned char> image;
    if (!bank.getBankImage(image))
        return false;
    return storeStateBlock(image.data(), image.size(), "param-fxb", "2");
}

// Shared last stage of both ways of saving. The entries are written only after compression and
// encoding have succeeded, so a false return has changed none of them. The texts in what and step
// only tell the two callers apart in the log.
bool TrunelVST::storeStateBlock(const unsigned char* block, size_t size, const char* what, const char* step)
{
    const double start = secondsNow();
    std::vector<unsigned char> compressed;
    const int result = compressStateBytes(block, size, compressed);
    if (result == Z_MEM_ERROR)
    {
        logErrorLine() << "TrunelVST::preSave not enough memory" << step << "!";
        return false;
    }
    if (result != Z_OK)
    {
        // The unfinished stream could not be read back: nothing is stored.
        logErrorLine() << getName() << " TrunelVST::preSave()" << step << " compress error:" << result;
        return false;
    }
    const uLongf room = uLongf(compressed.size());
    const double compressedAt = secondsNow();
    logInfoLine() << "Trunel compress " << what << " to " << uint64_t(room) << " in "
                  << (compressedAt - start) << " seconds";
    std::string text;
    const int64_t sum = encodeBase64(compressed.data(), room, text);
    const double encodedAt = secondsNow();
    // Assigning an empty vector gives the memory back, which clear() need not do, before the
    // encoded text is copied into the custom data.
    compressed = std::vector<unsigned char>();
    if (text.empty())
        return false;
    logInfoLine() << "Trunel is encoding " << getName() << "'s " << what << " to base64";
    logInfoLine() << "Trunel encoded " << what << " to base64 in " << (encodedAt - compressedAt)
                  << " seconds";
    setCustomData(kCompressedKey, "yes");
    setCustomData(kChunkKey, text);
    // The sum covers the compressed bytes, while the size below is the count before compression. A
    // block of 4000 bytes that compresses to 1000 is stored with size 4000 and the sum of those
    // 1000 bytes; loading compares the sum with the decoded bytes and uses the size as room for
    // inflating.
    setCustomData(kSumKey, std::to_string(sum));
    setCustomData(kSizeKey, std::to_string(size));
    return true;
}

void TrunelVST::removeStateKeys()
{
    for (const char* key : {kCompressedKey, kChunkKey, kSumKey, kSizeKey})
        removeCustomData(key);
}

// --- Loading ---

void TrunelVST::postLoad()
{
    Trunel::postLoad();
    // With no effect to receive the state, the custom data is not cleared either.
    if (!pluginEffect)
        return;
    if (pluginEffect->flags & effFlagsProgramChunks)
    {
        logInfoLine() << "Loading chunks for " << getName() << " by " << vendor;
        if (!hasCustomData(kChunkKey))
            logErrorLine() << getName() << " VSTChunk member not found in file!!";
        else if (!restoreState(true))
            return;
    }
    else if (hasCustomData(kChunkKey))
    {
        logInfoLine() << "Loading chunks2 for " << getName() << " by " << vendor;
        if (!restoreState(false))
            return;
    }
    refreshProgramList(true);
    // Reads its entry from the custom data, so it has to run before the clearing. It also follows
    // the restore, because writing a bank leaves the effect on the last program written.
    applySavedProgram();
    clearCustomData();
}

// Returns false only when a buffer can't be allocated, and postLoad then stops with the custom
// data still in place. A block refused for its size or sum is logged and gives true, so loading
// goes on without it. With asChunk the bytes go to the effect whole; otherwise they are read as a
// bank.
bool TrunelVST::restoreState(bool asChunk)
{
    const CustomDataMap& data = getCustomDataMap();
    const std::string text = entryOf(data, kChunkKey);
    // Four Base64 characters carry three bytes, and 10 bytes are added as spare: a text of 1336
    // characters gives 1012. The decoder reports the real count in decoded, which is what later
    // steps use.
    const size_t estimate = text.size() * 3 / 4 + 10;
    chunkBuffer.clear();
    try
    {
        chunkBuffer.resize(estimate);
    }
    catch (const std::bad_alloc&)
    {
        logErrorLine() << getName() << " postLoad _chunk is 0";
        return false;
    }
    const double start = secondsNow();
    size_t decoded = 0;
    int64_t loadedSum = 0;
    decodeBase64(text, &decoded, &loadedSum, chunkBuffer.data(), chunkBuffer.size());
    const double seconds = secondsNow() - start;
    // A missing entry reads as 0, which the uncompressed case refuses as a size.
    const uint64_t savedSize = std::strtoull(entryOf(data, kSizeKey).c_str(), nullptr, 10);
    const int64_t savedSum = std::strtoll(entryOf(data, kSumKey).c_str(), nullptr, 10);
    const bool compressed = entryOf(data, kCompressedKey) == "yes" && data.count(kCompressedKey) > 0;
    // A size no genuine save gives is refused before anything is allocated.
    const bool sizeBelievable = compressed
                                    ? believableStateSize(savedSize, decoded, uint64_t(maxDocumentSize()))
                                    : savedSize > 0 && savedSize <= uint64_t(maxDocumentSize());

    if (compressed)
    {
        if (!sizeBelievable)
        {
            logErrorLine() << getName() << " has different chunk size between save and load";
            return true;
        }
        std::vector<unsigned char> inflated;
        try
        {
            inflated.resize(size_t(savedSize));
        }
        catch (const std::bad_alloc&)
        {
            logErrorLine() << getName() << " postLoad chunk2 is 0";
            return false;
        }
        // Goes in as the room available and comes back as the bytes written. If the data needs
        // more than the saved size, uncompress fails; if it needs less, the smaller count is what
        // gets passed on.
        uLongf inflatedSize = uLongf(savedSize);
        const int result = uncompress(inflated.data(), &inflatedSize, chunkBuffer.data(), uLong(decoded));
        logInfoLine() << "Decoded " << getTypeName() << "'s chunks in " << seconds << " seconds"
                      << " (estimate:" << uint64_t(estimate)
                      << " loaded chunks uncompressed:" << uint64_t(inflatedSize)
                      << " saved chunks uncompressed:" << savedSize << " loaded sum:" << loadedSum
                      << " saved sum:" << savedSum << ")";
        // Both tests stand before the effect is touched, so bytes that fail either one never reach
        // it.
        if (savedSum != loadedSum || result != Z_OK)
        {
            logErrorLine() << getName() << " has a chunk checksum failure";
            return true;
        }
        if (!asChunk)
        {
            restoreBank(inflated.data(), size_t(inflatedSize));
            return true;
        }
        try
        {
            const intptr_t answer =
                dispatch(effSetChunk, 0, intptr_t(inflatedSize), inflated.data(), 0.0f, true);
            logInfoLine() << "Have sent chunks2 to " << getName() << " with result:" << int64_t(answer);
            // Stays inside the try so that it is skipped when sending the chunk throws.
            readBackParameters();
        }
        catch (const std::exception&)
        {
            logErrorLine() << getName() << " load chunk crash...";
        }
        return true;
    }

    logInfoLine() << "Decoded " << getTypeName() << "'s chunks in " << seconds << " seconds"
                  << " (estimate:" << uint64_t(estimate) << " loaded chunks:" << uint64_t(decoded)
                  << " saved chunks:" << savedSize << " loaded sum:" << loadedSum << " saved sum:" << savedSum
                  << ")";
    // Without compression the saved size counts the decoded bytes themselves, so the two must be
    // equal, not merely believable.
    if (!sizeBelievable || uint64_t(decoded) != savedSize)
        logErrorLine() << getName() << " has different chunk size between save and load";
    else if (savedSum != loadedSum)
        logErrorLine() << getName() << " has a chunk checksum failure";
    else if (!asChunk)
        restoreBank(chunkBuffer.data(), decoded);
    else
    {
        const intptr_t answer = dispatch(effSetChunk, 0, intptr_t(decoded), chunkBuffer.data());
        logInfoLine() << "Have sent chunks to " << getName() << " with result:" << int64_t(answer);
        readBackParameters();
    }
    return true;
}

void TrunelVST::restoreBank(const unsigned char* bytes, size_t size)
{
    VSTFxBank bank;
    // An image that can't be loaded leaves the effect and the module's parameters as they were.
    if (!bank.loadImage(bytes, size))
        return;
    // An image with another magic writes no programs, though the parameters are still read back.
    if (bank.getFxMagic() == "FxBk")
        writeBankPrograms(bank);
    readBackParameters();
}

// Writes the bank into the effect program by program and returns how many were written. The effect
// is left on the last of them; restoreBank then reads the parameters of that program.
int32_t TrunelVST::writeBankPrograms(const VSTFxBank& bank)
{
    // Only the programs and parameters the plug-in has.
    const int32_t programs = std::min(bank.getNumPrograms(), pluginEffect->numPrograms);
    const unsigned char* first = bank.getProgram(0);
    // The first record sets the count for all programs. With 10 values there and 12 parameters in
    // the plug-in, 10 are written and the last two are left alone; a later record with 6 values
    // gets 0 for indices 6 to 9.
    const int32_t parameterCount =
        first ? std::min(VSTFxBank::getRecordParameters(first), pluginEffect->numParams) : 0;
    char name[VSTFxBank::kProgramNameSize + 1];
    int32_t written = 0;
    for (; written < programs; ++written)
    {
        const unsigned char* record = bank.getProgram(written);
        if (!record)
            break;
        // Naming and parameter writes act on the selected program, so selecting comes first.
        dispatch(effSetProgram, 0, written);
        std::memset(name, 0, sizeof name);
        const std::string recordName = VSTFxBank::getRecordName(record);
        // Copies at most kProgramNameSize characters into the zeroed buffer, so a terminating zero
        // always remains.
        std::memcpy(name, recordName.data(), std::min(recordName.size(), sizeof name - 1));
        dispatch(effSetProgramName, 0, 0, name);
        // A record with fewer values than the first gives 0 for the rest.
        const int32_t own = VSTFxBank::getRecordParameters(record);
        for (int32_t l = 0; l < parameterCount; ++l)
            restorePluginParameter(l, l < own ? VSTFxBank::getRecordValue(record, l) : 0.0f);
    }
    return written;
}

// Brings the module's parameters in line with the effect after it has taken a state. Keys from 0
// up serve as the plug-in's parameter indices; negative keys have none and are skipped, as in
// preSave.
void TrunelVST::readBackParameters()
{
    for (const auto& entry : parameters)
    {
        if (entry.first < 0 || !entry.second)
            continue;
        setParameterFloat(entry.second, getPluginParameter(entry.first));
        fireParameterUpdate(entry.second, false);
    }
}

// Selects the program through the module's preset parameter and its update, with no direct call to
// the effect here.
void TrunelVST::applySavedProgram()
{
    if (!hasFlags(TrunelFlags::Presets) || !hasCustomData(kCurrentProgramKey))
        return;
    const long program = std::strtol(entryOf(getCustomDataMap(), kCurrentProgramKey).c_str(), nullptr, 10);
    if (program < 0)
        logError("cprog is negative?!?!?!?!");
    else if (Parameter* selector = getParameter(BuiltinParameter::PresetNumber))
    {
        logInfoLine() << "setting plug to program:" << int64_t(program);
        selector->setValue(int(program));
        fireParameterUpdate(selector, true);
        // A plug-in without its own editor may be shown in the generic window, whose selection has
        // to be moved along separately.
        if (!(pluginEffect->flags & effFlagsHasEditor) && genericWindow)
            genericWindow->selectProgram(int32_t(program));
    }
    // Also set when the saved program was negative or no selector exists, but not after the early
    // return above.
    refreshAll.store(true, std::memory_order_release);
}

} // namespace zentor
