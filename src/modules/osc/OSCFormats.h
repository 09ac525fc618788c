#pragma once
// The number formats of the OSC modules: a user text (that the network may
// set) read as a scan format for one received text, or used as a print
// format for one input value. A format is taken only when it holds exactly
// one conversion of its kind (f, e, g or a, also in upper case, for floats;
// d or i for integers), with an optional width up to 64 and precision up to
// 32, print flags (- + blank # 0) in print formats, and otherwise plain text
// and "%%". Everything else, %n, "*", %s, %[, %c, positions and length
// modifiers among it, is refused, so no format can write memory or read an
// argument that is not there.
//
// And the modules' string lists. Any thread; nothing here allocates but
// buildStringList.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

enum class NumberFormatKind
{
    Float,
    Integer
};

enum class NumberFormatUse
{
    Scan,
    Print
};

bool isSafeNumberFormat(const std::string& format, NumberFormatKind kind, NumberFormatUse use);

// The text scanned with a format that isSafeNumberFormat took for scanning;
// 0 when nothing is converted.
float scanFloatWith(const char* format, const char* text);
int32_t scanIntegerWith(const char* format, const char* text);
// The value printed into buffer (size bytes, always terminated) with a
// format that isSafeNumberFormat took for printing.
void printFloatWith(const char* format, double value, char* buffer, size_t size);
void printIntegerWith(const char* format, int32_t value, char* buffer, size_t size);

// The list of a text: trimmed, then split at every ";" (pieces between two
// separators stay when empty, an empty piece after the last one is dropped,
// a text without ";" is one piece even when empty); blanks inside pieces stay.
void buildStringList(const std::string& text, std::vector<std::string>& list);

// The zero-based position of the first entry equal to text, or -1.
int32_t indexInList(const std::vector<std::string>& list, const std::string& text);

} // namespace zentor
