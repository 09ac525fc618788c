#pragma once
// The system's own text and number conversions. None depends on the locale:
// numbers are read with a point or a comma as decimal separator and always
// written with a point, so a document saved or read under any locale has the
// same bytes. Case and blank rules are those of the "C" locale. Any thread;
// no allocation beyond the returned texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentor
{

// Reads a number: leading blanks and control characters, a sign, digits,
// a "." or "," and fraction digits, and an exponent ("e", "E", "d" or "D",
// a sign, digits). Stores what was read (0 when the text does not start with a
// number) and returns true only when the whole text was read. A text that
// overflows the double range is refused (the value stored is +-4294967295);
// one that underflows reads as 0. False, value untouched, for a null pointer
// or an empty text.
bool ZStringToDouble(const char* text, double* value);
bool ZStringToDouble(std::string_view text, double* value);
inline bool ZStringToDouble(const std::string& text, double* value)
{
    return ZStringToDouble(std::string_view(text), value);
}

// How numberToText writes: as printf's "%.<digits>g", "%.<digits>f" and
// "%.<digits>e" do in the "C" locale.
enum class NumberFormat
{
    General,
    Fixed,
    Scientific
};

// The writer of every number that becomes text: the digits printf gives in the
// "C" locale, whatever locale the program runs under ("inf", "-inf", "nan" and
// "-nan" for the special values). General with six digits is also what a C++
// stream writes by default. Empty when the text would pass 500 characters.
std::string numberToText(double value, NumberFormat format = NumberFormat::General, int digits = 6);

// "%.1f" for an integral value within the 32-bit integer range, otherwise
// "%.16e" when the magnitude is at least 1e12 or at most 1e-6, else "%f";
// always with a point. commaToPoint is kept for callers that ask for it.
std::string doubleToString(double value, bool commaToPoint = false);

// Truncation toward zero that is defined for every double: values beyond the
// range give its nearest end, NaN gives 0.
int32_t truncateToInt32(double value);

// Appends the pieces between separators; an empty last piece is dropped,
// except that a text without the separator gives one piece (even when empty).
void splitString(const std::string& text, const std::string& separator, std::vector<std::string>& pieces);
// The same, but keeps an empty last piece of a non-empty text.
void splitStringKeepEmpty(const std::string& text, const std::string& separator,
                          std::vector<std::string>& pieces);

// Every non-overlapping occurrence, left to right. An empty pattern changes nothing.
std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);

// Without leading and trailing " \t\n\v\f\r".
std::string trim(const std::string& text);
// ASCII letters mapped; other bytes unchanged.
std::string toLower(const std::string& text);
std::string toUpper(const std::string& text);

bool copyString(const std::string& source, std::string& destination);

// Reverse the order of the four bytes (big-endian file formats).
uint32_t byteSwap32(uint32_t value);
float byteSwapFloat(float value);

} // namespace zentor
