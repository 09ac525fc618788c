#pragma once
// The percent escapes of the plug-in caches' text fields, shared by the
// VST 2 and VST 3 caches: each character of the cache's set is written as
// "%" and two upper-case hex digits; reading turns back exactly the escapes
// of that set and keeps every other "%". Beside them the hex digits the
// caches' fields are read with. Plain functions; any thread.

#include <string>
#include <string_view>

namespace zentor
{

std::string escapeCacheCharacters(const std::string& text, std::string_view escaped);
std::string unescapeCacheCharacters(const std::string& text, std::string_view escaped);
// The value of a hex digit of either case; -1 for any other character.
int hexDigitValue(char c);

} // namespace zentor
