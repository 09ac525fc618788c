/*
 * Turns the argument block of an OSC message into typed values and passes them to a module's
 * callback or, as lines of text, to the monitor. A block that starts with a well-formed type tag
 * string is read by walkTags; other blocks are guessed at word by word through guessWord.
 * parseFirstArgument stops at the first value and parseArguments gathers a list, but both choose
 * between the same two paths. The word readers do no bounds check of their own, so their callers
 * first make sure that four bytes are left.
 */
#include "osc/OSCArguments.h"

#include "foundation/Singleton.h"
#include "osc/OSCLogLimiter.h"
#include "osc/OSCMonitor.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

namespace zentor
{

namespace
{

constexpr char kStringTagText[] = "OSCServer: Type tag said this arg is a string but it's not!";

uint32_t readWord(const char* p)
{
    // OSC numbers are big-endian. Reading through unsigned char keeps a byte such as 0xff from
    // being sign-extended before the shift. The bytes 00 00 01 02 give 258.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

int32_t readInt(const char* p)
{
    return static_cast<int32_t>(readWord(p));
}

float readFloat(const char* p)
{
    uint32_t bits = readWord(p);
    float value;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool printable(unsigned char c)
{
    // Bytes from 0x80 up pass, so UTF-8 text counts as printable, while tabs and line breaks do
    // not.
    return c >= 0x20 && c != 0x7f;
}

// The string that starts at p: its length to the zero byte in *textLength and
// its padded length in *total. False when the zero byte or the padding lies
// past end; *wellFormed tells whether it is printable and zero-padded.
bool measureString(const char* p, const char* end, size_t* textLength, size_t* total, bool* wellFormed)
{
    size_t room = size_t(end - p);
    const void* zero = std::memchr(p, 0, room);
    if (!zero)
        return false;
    size_t length = size_t(static_cast<const char*>(zero) - p);
    // At least one zero byte is counted: a length of 3 pads to 4, a length of 4 to 8, and an empty
    // string takes 4.
    size_t padded = (length + 4) & ~size_t(3);
    if (padded > room)
        return false;
    bool good = true;
    for (size_t i = 0; i < length && good; ++i)
        good = printable(static_cast<unsigned char>(p[i]));
    for (size_t i = length; i < padded && good; ++i)
        good = p[i] == 0;
    *textLength = length;
    *total = padded;
    *wellFormed = good;
    return true;
}

// A printable, zero-padded string at p within end.
bool paddedString(const char* p, const char* end, size_t* textLength, size_t* total)
{
    bool wellFormed = false;
    return measureString(p, end, textLength, total, &wellFormed) && wellFormed;
}

bool inGuessRange(float value)
{
    // NaN fails the comparisons and is refused. The lower limit on positive values helps to tell
    // text from numbers: the bytes of "1234" read as a float give about 2.6e-9.
    return value >= -1000.0f && value <= 1000000.0f && (value <= 0.0f || value >= 0.000001f);
}

// Guesses the argument at one word; false when the word is none of the three.
// consumed is how far the next argument starts.
bool guessWord(const char* p, const char* end, bool skipFirstCharacter, OSCArgument& argument,
               size_t* consumed)
{
    // The order of the guesses matters. The float 1.0 has the bits 0x3f800000, which is 1065353216
    // and beyond the integer range, so it comes out as a float. The float 0.0 is all zero bits and
    // comes out as the integer 0.
    int32_t asInt = readInt(p);
    if (asInt >= -1000 && asInt <= 1000000)
    {
        argument = OSCArgument::fromInt(asInt);
        *consumed = 4;
        return true;
    }
    float asFloat = readFloat(p);
    if (inGuessRange(asFloat))
    {
        argument = OSCArgument::fromFloat(asFloat);
        *consumed = 4;
        return true;
    }
    size_t length = 0;
    size_t total = 0;
    if (paddedString(p, end, &length, &total))
    {
        // With the flag set, ",,ab" becomes ",ab".
        size_t skip = skipFirstCharacter && length > 0 ? 1 : 0;
        argument = OSCArgument::fromString(std::string(p + skip, length - skip));
        *consumed = total;
        return true;
    }
    return false;
}

bool guessFirst(const char* block, int32_t length, bool firstWordFlag, OSCArgument& argument)
{
    const char* end = block + length;
    int32_t words = length / 4;
    for (int32_t w = 0; w < words; ++w)
    {
        const char* p = block + 4 * w;
        size_t consumed = 0;
        if (guessWord(p, end, firstWordFlag && w == 0, argument, &consumed))
            return true;
        int32_t littleEndian;
        std::memcpy(&littleEndian, p, sizeof littleEndian);
        // A word that fits no guess is logged and passed over, so a later one can still supply the
        // argument.
        heuristicTypeLog().log("Heuristic unknown type: ", littleEndian);
    }
    return false;
}

// The type tags after the ",", when the block starts with a padded tag string.
bool typeTags(const char* block, int32_t length, const char** tags, const char** tagsEnd, const char** data)
{
    if (length < 1 || block[0] != ',')
        return false;
    size_t textLength = 0;
    // A comma without proper padding does not count as a tag string, and the callers guess
    // instead. A lone, padded "," does count and simply has no tags.
    size_t total = 0;
    if (!paddedString(block, block + length, &textLength, &total))
        return false;
    *tags = block + 1;
    *tagsEnd = block + textLength;
    *data = block + total;
    return true;
}

// Walks the tags, handing every integer, float and string argument to emit
// until it returns false. Each standard tag moves the data by its size.
template <class Emit>
void walkTags(const char* tags, const char* tagsEnd, const char* data, const char* end, Emit emit)
{
    for (const char* tag = tags; tag < tagsEnd; ++tag)
    {
        // Taken anew for each tag. Every step below is checked against it first, so data never
        // passes end and the subtraction cannot wrap.
        size_t room = size_t(end - data);
        switch (*tag)
        {
        case 'i':
        case 'f':
            if (room < 4)
                return;
            if (!emit(*tag == 'i' ? OSCArgument::fromInt(readInt(data))
                                  : OSCArgument::fromFloat(readFloat(data))))
                return;
            data += 4;
            break;
        case 'c':
        case 'r':
        case 'm':
            if (room < 4)
                return;
            // These values are stepped over and not emitted. The 8-byte ones below work alike:
            // with the tags "hi", the h moves data by 8 and the i is read from there.
            data += 4;
            break;
        case 'h':
        case 't':
        case 'd':
            if (room < 8)
                return;
            data += 8;
            break;
        case 'b':
        {
            if (room < 4)
                return;
            int32_t size = readInt(data);
            // A blob of 5 bytes pads to 8 and moves the data by 12, its size word included. The
            // rounding is done unsigned, and a negative size is refused on the next line. room is
            // at least 4 here, so room - 4 cannot wrap.
            size_t padded = (size_t(uint32_t(size)) + 3) & ~size_t(3);
            if (size < 0 || padded > room - 4)
                return;
            data += 4 + padded;
            break;
        }
        case 's':
        case 'S':
        {
            size_t length = 0;
            size_t total = 0;
            bool wellFormed = false;
            // A string with no end in the block hides where the next argument starts, so the walk
            // stops. One that is only badly formed has a known size: it is logged and skipped, and
            // the tags after it still line up.
            if (!measureString(data, end, &length, &total, &wellFormed))
                return;
            if (!wellFormed)
                stringTagLog().log(kStringTagText);
            else if (!emit(OSCArgument::fromString(std::string(data, length))))
                return;
            data += total;
            break;
        }
        case 'T':
        case 'F':
        case 'N':
        case 'I':
            // These tags have no bytes in the data.
            break;
        default:
            // The size behind an unknown tag is unknown too, so nothing after it could be located.
            return;
        }
    }
}

bool startsWithTwoCommas(const char* block, int32_t length)
{
    return length >= 2 && block[0] == ',' && block[1] == ',';
}

} // namespace

bool parseFirstArgument(int32_t length, const char* arguments, OSCArgument& argument)
{
    if (length <= 0 || !arguments)
        return false;
    // Has to come before typeTags, which would take ",,ab" for a tag string; walkTags would then
    // stop at the second comma as an unknown tag and find nothing.
    if (startsWithTwoCommas(arguments, length))
        return guessFirst(arguments, length, true, argument);
    const char* tags = nullptr;
    const char* tagsEnd = nullptr;
    const char* data = nullptr;
    if (typeTags(arguments, length, &tags, &tagsEnd, &data))
    {
        bool found = false;
        walkTags(tags, tagsEnd, data, arguments + length,
                 [&](OSCArgument&& read)
                 {
                     argument = std::move(read);
                     found = true;
                     return false;
                 });
        // Valid tags rule out guessing even when they yield nothing: ",T" returns false and leaves
        // argument as it was.
        return found;
    }
    return guessFirst(arguments, length, false, argument);
}

void parseArguments(int32_t length, const char* arguments, OSCArgumentList& list)
{
    if (length <= 0 || !arguments)
        return;
    if (startsWithTwoCommas(arguments, length))
    {
        // This form adds one argument at most.
        OSCArgument argument;
        if (guessFirst(arguments, length, true, argument))
            list.push_back(std::move(argument));
        return;
    }
    const char* end = arguments + length;
    const char* tags = nullptr;
    const char* tagsEnd = nullptr;
    const char* data = nullptr;
    if (typeTags(arguments, length, &tags, &tagsEnd, &data))
    {
        walkTags(tags, tagsEnd, data, end,
                 [&](OSCArgument&& read)
                 {
                     list.push_back(std::move(read));
                     return true;
                 });
        return;
    }
    const char* p = arguments;
    while (end - p >= 4)
    {
        OSCArgument argument;
        // guessWord sets consumed only on success, so a word it cannot read moves p by 4. For 00
        // 00 00 05 followed by "abc" and its zero byte, p moves by 4 twice and the list gets 5 and
        // "abc".
        size_t consumed = 4;
        if (guessWord(p, end, false, argument, &consumed))
            list.push_back(std::move(argument));
        p += consumed;
    }
}

std::string incomingLineStart(const char* address, const OSCReturnAddress* sender)
{
    std::string line;
    if (sender && sender->length > 0)
    {
        char text[INET_ADDRSTRLEN] = {};
        // If the address cannot be written as text, the line starts with the OSC address alone, as
        // it does for an unknown sender. The port is not shown.
        if (inet_ntop(AF_INET, &sender->address.sin_addr, text, sizeof text))
        {
            line = text;
            line += " : ";
        }
    }
    line += address;
    return line;
}

void appendArgumentText(std::string& line, const OSCArgument& argument)
{
    char number[64];
    switch (argument.kind)
    {
    case OSCArgument::Int32:
        std::snprintf(number, sizeof number, " %d", argument.intValue);
        line += number;
        break;
    case OSCArgument::Float:
        // The longest text, -FLT_MAX with six decimals and the leading space, has 48 characters
        // and fits the buffer.
        std::snprintf(number, sizeof number, " %f", double(argument.floatValue));
        line += number;
        break;
    case OSCArgument::String:
        line += ' ';
        line += argument.text;
        break;
    default:
        break;
    }
}

void reportIncoming(const char* address, const OSCReturnAddress* sender, const OSCArgument* argument,
                    bool noArguments, bool typeError)
{
    // Asked first so that no text is built when nothing collects it.
    if (!oscMonitorCollects())
        return;
    std::string line = incomingLineStart(address, sender);
    if (argument)
        appendArgumentText(line, *argument);
    // noArguments wins when both flags are set.
    if (noArguments)
        line += " no args?!";
    else if (typeError)
        line += " argument type error!";
    Singleton<OSCMonitor>::instance().addIncoming(line);
}

bool oscMonitorCollects()
{
    // exists() comes first so that instance() is not called when there is no monitor.
    return Singleton<OSCMonitor>::exists() && Singleton<OSCMonitor>::instance().isEnabled();
}

namespace
{

std::string messageLine(const char* address, const OSCReturnAddress* sender, const OSCArgumentList& list)
{
    std::string line = incomingLineStart(address, sender);
    for (const OSCArgument& argument : list)
        appendArgumentText(line, argument);
    return line;
}

} // namespace

void oscModuleMessage(const char* address, void* userData, int32_t length, const char* arguments,
                      uint64_t timeTag, const OSCReturnAddress* sender)
{
    (void)timeTag;
    OSCArgumentList list;
    parseArguments(length, arguments, list);
    if (oscMonitorCollects())
        Singleton<OSCMonitor>::instance().addIncoming(messageLine(address, sender, list));
    // The cast from void* requires that the registered user data was an OSCCallback pointer when
    // it was converted. The callback also runs for an empty list.
    if (userData)
        static_cast<OSCCallback*>(userData)->oscCallback(address, list);
}

void oscUnmatchedMessage(const char* address, void* userData, int32_t length, const char* arguments,
                         uint64_t timeTag, const OSCReturnAddress* sender)
{
    (void)userData;
    (void)timeTag;
    // No callback is made for such a message; its arguments serve only the monitor's line.
    OSCArgumentList list;
    parseArguments(length, arguments, list);
    if (oscMonitorCollects())
        Singleton<OSCMonitor>::instance().addUnmatched(messageLine(address, sender, list));
}

} // namespace zentor
