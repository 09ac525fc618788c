// The step sequencer's state in the patch and in ".tmsd" files.
//
// In the patch: the bank of sequences 0 to 63, zlib-compressed and base64
// encoded with the byte sum of the compressed bytes; the channel table as
// base64 of 16 little-endian int32 with its byte sum; the play list's
// bounds, size and defaults; the play list as text, one entry a line. A
// ".tmsd" file holds the bank and then the table, 262,208 bytes.
//
// Everything read is held within the module's bounds: decoding writes at
// most its destination's capacity, sequence numbers outside 0 to 64 play
// silence, step counts are clamped to 1 to 32, and the play list's size to
// MIDIStepSequencer::kMaxPlayListSize; each bound that acts logs a line.
// GUI thread.

#include "foundation/Base64.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include "foundation/ReplacingFile.h"
#include "foundation/TextConversions.h"
#include "foundation/Time.h"
#include "foundation/Translation.h"
#include "modules/sequencers/MIDIStepSequencer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace zentor
{

namespace
{

using Bytes = std::vector<unsigned char>;

// base64 characters of 64 bytes.
constexpr size_t kTableTextLength = (MIDIStepSequencer::kTableBytes + 2) / 3 * 4;

// Each byte is widened to uint32_t before its shift, since a byte of 128 or more moved up 24
// places would not fit a signed int. Built from shifts, the value is the same on a host of either
// byte order: the bytes 40 00 00 00 (hexadecimal) give 64.
int32_t readLittleEndian(const unsigned char* bytes)
{
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                   uint32_t(bytes[3]) << 24);
}

// The inverse of readLittleEndian, for the table in the patch and in the file. The shifts work on
// the unsigned copy, so the sign bit plays no part in them.
void writeLittleEndian(int32_t value, unsigned char* bytes)
{
    const uint32_t v = uint32_t(value);
    bytes[0] = uint8_t(v);
    bytes[1] = uint8_t(v >> 8);
    bytes[2] = uint8_t(v >> 16);
    bytes[3] = uint8_t(v >> 24);
}

// The value 0x05000000 becomes 5 and 5 becomes 0x05000000; zero stays zero. Swapping twice gives
// the value back.
int32_t byteSwapped(int32_t value)
{
    const uint32_t v = uint32_t(value);
    return int32_t((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24));
}

// A whole decimal text; false when it is not one.
bool parseInteger(const std::string& text, long long& value)
{
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // An end equal to the start means that no digits were read, as with an empty text. The
    // caller's value is untouched on failure, and callers rely on that by setting their fallback
    // beforehand.
    if (end == text.c_str() || errno == ERANGE)
        return false;
    value = parsed;
    return true;
}

// Reads the table's 16 entries; when one is outside 0 to `highest` every
// entry is byte swapped (a table of the other byte order). Returns whether
// it swapped.
bool readTable(const unsigned char* bytes, int32_t highest, int32_t table[16])
{
    // One flag covers the whole table, because the byte order belongs to the writer and not to an
    // entry. Sequence 5 written as 00 00 00 05 reads as 83,886,080, which is above the highest, so
    // all 16 entries are swapped and this one becomes 5. The swapped values are not checked again
    // here; the callers bound them.
    bool inverted = false;
    for (int32_t c = 0; c < 16; ++c)
    {
        table[c] = readLittleEndian(bytes + 4 * c);
        if (table[c] < 0 || table[c] > highest)
            inverted = true;
    }
    if (inverted)
        for (int32_t c = 0; c < 16; ++c)
            table[c] = byteSwapped(table[c]);
    return inverted;
}

} // namespace

// Takes a snapshot of the bank, the channel table and the newest play list, encodes each as text,
// and writes the custom data at the end. postLoad reads the same keys, so a key or format changed
// here has to change there too.
void MIDIStepSequencer::preSave()
{
    // zlib needs plain bytes, so the atomics are copied out first. The cast keeps the bit pattern:
    // a cell of -1 is saved as 255 and turned back into -1 by the int8_t cast in postLoad.
    Bytes bank(kBankBytes);
    for (size_t k = 0; k < kBankBytes; ++k)
        bank[k] = uint8_t(cells[k].load(std::memory_order_relaxed));
    // compress takes the buffer's capacity in this variable and leaves the number of bytes written
    // in it. The vector keeps its larger size, so the encoding and the saved size below must use
    // compressedLength and not compressed.size().
    uLongf compressedLength = uLongf(compressedSizeBound(kBankBytes));
    Bytes compressed(compressedLength);
    const int result = compress(compressed.data(), &compressedLength, bank.data(), uLong(kBankBytes));
    if (result != Z_OK)
        logErrorLine() << "MIDIStepSequencer::preSave() compress error:" << result;

    double before = 0.0;
    double after = 0.0;
    std::string sequencesText;
    getTimeSeconds(&before);
    const int64_t sequencesSum = encodeBase64(compressed.data(), compressedLength, sequencesText);
    getTimeSeconds(&after);
    logInfoLine() << "Encoding sequences took " << (after - before) << " seconds";

    unsigned char tableBytes[kTableBytes];
    for (int32_t c = 0; c < kChannels; ++c)
        writeLittleEndian(channelSequence[c].load(std::memory_order_relaxed), tableBytes + 4 * c);
    std::string tableText;
    getTimeSeconds(&before);
    const int64_t tableSum = encodeBase64(tableBytes, kTableBytes, tableText);
    getTimeSeconds(&after);
    logInfoLine() << "Encoding seqsPlaying took " << (after - before) << " seconds";

    // The newest list is the one the editor changes; the processing thread may still be playing an
    // older one until its next pass.
    StepPlayList& list = getPlayList();
    std::string playListText;
    for (size_t k = 0; k < list.size(); ++k)
    {
        // A line has 18 fields: 16 sequences, the tempo and the step count, with commas between
        // them. postLoad finds them by position alone, so their order is part of the format.
        const PlayListEntry& entry = list[k];
        for (const auto& sequence : entry.sequence)
            playListText += std::to_string(sequence.load(std::memory_order_relaxed)) + ",";
        playListText += doubleToString(entry.bpm.load(std::memory_order_relaxed), true) + ",";
        playListText += std::to_string(entry.numSteps.load(std::memory_order_relaxed)) + "\n";
    }

    setCustomData("sequences", sequencesText);
    // This exact word makes postLoad uncompress the bank; with another value or none it decodes
    // the text straight into the cells' bytes.
    setCustomData("sequencesCompressed", "yes");
    setCustomData("sequencesCompressedSize", std::to_string(compressedLength));
    setCustomData("sequencesSum", std::to_string(sequencesSum));
    setCustomData("seqsPlaying", tableText);
    setCustomData("seqsPlayingSum", std::to_string(tableSum));
    setCustomData("playListStartEvent", std::to_string(playListStart.load(std::memory_order_relaxed)));
    setCustomData("playListEndEvent", std::to_string(playListEnd.load(std::memory_order_relaxed)));
    // postLoad sizes the list from this number before it reads the lines, and ignores lines beyond
    // it.
    setCustomData("playListSize", std::to_string(list.size()));
    setCustomData("defaultBPM", doubleToString(defaultBPM, true));
    setCustomData("defaultNumSteps", std::to_string(defaultNumSteps));
    setCustomData("playList", playListText);
}

// Restores the bank, the channel table, the play list's bounds and size, the defaults and then the
// entries. A key that is absent leaves its part of the state as it was. The bank and the table
// each have their own try block, so an exception in one does not keep the rest from loading.
void MIDIStepSequencer::postLoad()
{
    Trunel::postLoad();
    // A missing key gives an empty text, which parseInteger rejects, so missing and unreadable
    // numbers take the same path.
    const auto text = [this](const char* key) -> std::string
    { return hasCustomData(key) ? getCustomData(key) : std::string(); };

    if (hasCustomData("sequences"))
    {
        try
        {
            // The buffer starts as a copy of the current cells, because decoded data may be
            // shorter than the bank: the cells it does not reach then keep their values when the
            // whole buffer is stored back.
            Bytes bank(kBankBytes);
            for (size_t k = 0; k < kBankBytes; ++k)
                bank[k] = uint8_t(cells[k].load(std::memory_order_relaxed));
            size_t count = 0;
            int64_t sum = 0;
            bool decoded = true;
            if (text("sequencesCompressed") == "yes")
            {
                const uint64_t room = compressedSizeBound(kBankBytes);
                long long declared = 0;
                if (!parseInteger(text("sequencesCompressedSize"), declared) || declared < 0)
                    declared = 0;
                uint64_t size = uint64_t(declared);
                // The size comes from the patch, so it is limited before it decides an allocation.
                // No compressed bank that preSave writes is larger than this room.
                if (size > room)
                {
                    logErrorLine() << "MIDIStepSequencer::postLoad sequencesCompressedSize " << size
                                   << " limited to " << room;
                    size = room;
                }
                // The extra byte keeps the buffer from being empty when the declared size is 0 or
                // could not be read.
                Bytes compressed(size_t(size) + 1);
                decodeBase64(text("sequences"), &count, &sum, compressed.data(), size_t(size));
                uLongf length = uLongf(kBankBytes);
                // Takes count, the bytes actually decoded, and not the declared size, which may be
                // larger than the text provides.
                const int result = uncompress(bank.data(), &length, compressed.data(), uLong(count));
                if (result != Z_OK)
                {
                    logErrorLine() << "MIDIStepSequencer::postLoad uncompress error:" << result
                                   << ", the sequences are kept";
                    // uncompress writes into the bank buffer as it goes, so after an error the
                    // buffer may be partly overwritten. Clearing this flag skips the store, and
                    // the cells stay as they were.
                    decoded = false;
                }
            }
            else
            {
                const std::string& sequences = getCustomData("sequences");
                // Four characters carry up to three bytes. A full bank of 262,144 bytes takes
                // 87,382 groups, which this formula counts as 262,146 because of the padding; the
                // 2 added on the right lets exactly that pass without a log line.
                if ((sequences.size() + 3) / 4 * 3 > kBankBytes + 2)
                    logErrorLine() << "MIDIStepSequencer::postLoad sequences longer than the bank, the rest "
                                      "is ignored";
                decodeBase64(sequences, &count, &sum, bank.data(), kBankBytes);
            }
            long long stored = 0;
            // A sum that differs, or is missing, is logged only; the decoded data is used all the
            // same.
            if (!parseInteger(text("sequencesSum"), stored) || int64_t(int32_t(stored)) != sum)
                logErrorLine() << "ERROR! Checksum failed on sequences load!";
            if (decoded)
                for (size_t k = 0; k < kBankBytes; ++k)
                    cells[k].store(int8_t(bank[k]), std::memory_order_relaxed);
            // The notes in use are derived from the cells, so this has to follow the store.
            recomputeAllNotesInUse();
        }
        catch (...)
        {
            logErrorLine() << "ERROR! Unhandled exception in sequences decoding!";
        }
    }

    if (hasCustomData("seqsPlaying"))
    {
        try
        {
            const std::string& tableText = getCustomData("seqsPlaying");
            if (tableText.size() > kTableTextLength)
                logErrorLine() << "MIDIStepSequencer::postLoad seqsPlaying longer than " << kTableBytes
                               << " bytes, the rest is ignored";
            // Zeroed because a short text fills only the first bytes; the channels it does not
            // reach get sequence 0.
            unsigned char bytes[kTableBytes] = {};
            size_t count = 0;
            int64_t sum = 0;
            decodeBase64(tableText, &count, &sum, bytes, kTableBytes);
            int32_t table[16];
            if (readTable(bytes, 63, table))
                logInfoLine()
                    << "MIDIStepSequencer::postLoad byte order of seqsPlaying is inverted, swapping";
            bool bounded = false;
            for (int32_t c = 0; c < kChannels; ++c)
            {
                // Compared before storing, so that one log line can cover the whole table. An
                // entry of 100, for example, is stored as 64.
                bounded = bounded || boundedSequence(table[c]) != table[c];
                channelSequence[c].store(boundedSequence(table[c]), std::memory_order_relaxed);
            }
            if (bounded)
                logErrorLine()
                    << "MIDIStepSequencer::postLoad seqsPlaying entries outside 0 to 64 play silence";
            long long stored = 0;
            if (!parseInteger(text("seqsPlayingSum"), stored) || int64_t(int32_t(stored)) != sum)
                logErrorLine() << "ERROR! Checksum failed on seqsPlaying load!";
        }
        catch (...)
        {
            logErrorLine() << "ERROR! Unhandled exception in seqsPlaying decoding!";
        }
    }

    long long value = 0;
    // Clamped as a long long before the conversion, since a negative number turned into uint32_t
    // would become a huge index. The limit is the largest list possible, because the size of this
    // list is not read yet.
    if (hasCustomData("playListStartEvent") && parseInteger(text("playListStartEvent"), value))
        playListStart.store(uint32_t(std::clamp<long long>(value, 0, kMaxPlayListSize)),
                            std::memory_order_release);
    if (hasCustomData("playListEndEvent") && parseInteger(text("playListEndEvent"), value))
        playListEnd.store(uint32_t(std::clamp<long long>(value, 0, kMaxPlayListSize)),
                          std::memory_order_release);
    if (hasCustomData("playListSize") && parseInteger(text("playListSize"), value))
    {
        if (value < 1 || value > static_cast<long long>(kMaxPlayListSize))
            logErrorLine() << "MIDIStepSequencer::postLoad playListSize " << value << " limited to 1 to "
                           << kMaxPlayListSize;
        // A size of 0 gives one entry and 5000 gives 4096. The list is replaced here, so a
        // reference to it taken earlier would refer to the old one.
        resizePlayList(size_t(std::clamp<long long>(value, 1, kMaxPlayListSize)));
    }
    // Runs whether or not a size was stored, and after the resize, so that the bounds are held to
    // the list now in place.
    clampPlayListBounds();

    if (hasCustomData("defaultBPM"))
    {
        double bpm = 0.0;
        if (!ZStringToDouble(text("defaultBPM"), &bpm))
        {
            logErrorLine() << "Trunel MIDI SEquencer default bpm read error!!";
            bpm = 120.0;
        }
        defaultBPM = float(bpm);
    }
    if (hasCustomData("defaultNumSteps") && parseInteger(text("defaultNumSteps"), value))
    {
        // A stored 40, for example, is logged and becomes 32.
        if (value != boundedSteps(value))
            logErrorLine() << "MIDIStepSequencer::postLoad defaultNumSteps " << value
                           << " limited to 1 to 32";
        defaultNumSteps = boundedSteps(value);
    }

    if (!hasCustomData("playList"))
    {
        // A patch from before the play list: nothing of it is kept.
        for (const std::string& key : getCustomDataKeys())
            getCustomData(key).clear();
        // The bank, table, bounds and defaults found above are already in the module; this return
        // skips the entries only.
        return;
    }
    std::istringstream lines(getCustomData("playList"));
    // Fetched after resizePlayList, so the lines go into the list that the next pass takes.
    // Entries without a line keep what the resize gave them.
    StepPlayList& list = getPlayList();
    std::string line;
    size_t entry = 0;
    bool sequenceBounded = false;
    bool stepsBounded = false;
    size_t extraLines = 0;
    while (readLine(lines, line))
    {
        // Extra lines are counted rather than logged one by one, which keeps a long text from
        // flooding the log.
        if (entry >= list.size())
        {
            ++extraLines;
            continue;
        }
        PlayListEntry& target = list[entry++];
        size_t at = 0;
        // Cuts the next field from the line and moves `at` behind its comma. One past the line's
        // length marks the line as used up, and the checks against the size keep substr from
        // throwing there. For "3,7" the calls give "3", then "7", then empty texts.
        const auto field = [&](bool last)
        {
            if (last)
            {
                std::string rest = at <= line.size() ? line.substr(at) : std::string();
                at = line.size() + 1;
                return rest;
            }
            const size_t comma = line.find(',', at);
            std::string piece =
                at <= line.size()
                    ? line.substr(at, comma == std::string::npos ? std::string::npos : comma - at)
                    : std::string();
            at = comma == std::string::npos ? line.size() + 1 : comma + 1;
            return piece;
        };
        for (int32_t j = 0; j < kChannels; ++j)
        {
            // Set to 0 for each channel because a failed parse leaves it alone: a channel missing
            // from a short line gets sequence 0.
            long long sequence = 0;
            parseInteger(field(false), sequence);
            const int32_t bounded = boundedSequence(sequence);
            sequenceBounded = sequenceBounded || bounded != sequence;
            target.sequence[j].store(bounded, std::memory_order_relaxed);
        }
        const std::string tempoText = field(false);
        double bpm = 0.0;
        if (!ZStringToDouble(tempoText, &bpm))
        {
            logErrorLine() << "MIDIStepSequencer::postLoad bpm";
            // An empty tempo, as in a line cut short, becomes 120.
            if (tempoText.empty())
                bpm = 120.0;
        }
        target.bpm.store(float(bpm), std::memory_order_relaxed);
        long long count = 0;
        // The last field takes the rest of the line. A missing count stays 0, which is clamped to
        // 1 and counted as limited.
        parseInteger(field(true), count);
        stepsBounded = stepsBounded || boundedSteps(count) != count;
        target.numSteps.store(boundedSteps(count), std::memory_order_relaxed);
    }
    if (sequenceBounded)
        logErrorLine() << "MIDIStepSequencer::postLoad play-list sequences outside 0 to 64 play silence";
    if (stepsBounded)
        logErrorLine() << "MIDIStepSequencer::postLoad play-list step counts limited to 1 to 32";
    if (extraLines)
        logErrorLine() << "MIDIStepSequencer::postLoad " << extraLines << " play-list lines beyond its "
                       << list.size() << " entries ignored";
}

// Writes the bank followed by the channel table, uncompressed; the play list and the defaults are
// not part of this file. An empty path does nothing.
void MIDIStepSequencer::manualSave(const std::string& path)
{
    if (path.empty())
        return;
    Bytes bytes(kFileBytes);
    for (size_t k = 0; k < kBankBytes; ++k)
        bytes[k] = uint8_t(cells[k].load(std::memory_order_relaxed));
    for (int32_t c = 0; c < kChannels; ++c)
        writeLittleEndian(channelSequence[c].load(std::memory_order_relaxed),
                          bytes.data() + kBankBytes + 4 * c);
    // The save counts as written only when the file opened, the stream is still good after the
    // write and the commit succeeded; otherwise the user gets an error.
    ReplacingFile file(path);
    bool written = file.isOpen();
    if (written)
    {
        file.stream().write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        written = bool(file.stream()) && file.commit();
    }
    if (!written)
    {
        std::string message = translate("Midi Sequencer saving error") + " : Unable to save " + path;
        logErrorLine() << message;
        // The log gets the full text; the posted message is cut to 511 characters, which a long
        // path could exceed.
        postError(message.substr(0, 511));
    }
}

// Reads the whole file into a buffer before it changes anything, so a file that is missing or too
// short leaves the table and the bank as they were. Bytes beyond kFileBytes are not read.
void MIDIStepSequencer::manualLoad(const std::string& path)
{
    if (path.empty())
        return;
    Bytes bytes(kFileBytes);
    std::ifstream file;
    openRegularInput(file, path);
    if (file)
        file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(kFileBytes));
    // A read that meets the end early sets the stream's fail state, so this covers short files as
    // well as those that did not open. Only a file that did open gets the log line about its
    // length.
    if (!file || size_t(file.gcount()) < kFileBytes)
    {
        if (file.is_open())
            logErrorLine() << "MIDIStepSequencer::manualLoad " << path << " is shorter than " << kFileBytes
                           << " bytes";
        const std::string message = translate("Midi Sequencer loading error") + " : Unable to load " + path;
        postError(message.substr(0, 511));
        return;
    }
    int32_t table[16];
    // Sequence 64 is a regular entry here, so a table that holds it is not taken for one of the
    // other byte order.
    if (readTable(bytes.data() + kBankBytes, kSilentSequence, table))
        logInfoLine() << "MIDIStepSequencer::manualLoad byte order of seqsPlaying is inverted, swapping";
    bool bounded = false;
    for (int32_t c = 0; c < kChannels; ++c)
    {
        bounded = bounded || boundedSequence(table[c]) != table[c];
        channelSequence[c].store(boundedSequence(table[c]), std::memory_order_relaxed);
    }
    if (bounded)
        logErrorLine() << "MIDIStepSequencer::manualLoad seqsPlaying entries outside 0 to 64 play silence";
    // Each cell is stored on its own, so a pass built meanwhile may mix old and new cells, but no
    // single cell is torn.
    for (size_t k = 0; k < kBankBytes; ++k)
        cells[k].store(int8_t(bytes[k]), std::memory_order_relaxed);
    recomputeAllNotesInUse();
}

} // namespace zentor
