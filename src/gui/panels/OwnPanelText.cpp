/*
 * Turns typed text and carets into decisions with plain values and no widgets. The two readers
 * report success by their return value and write the output only after every check has passed, so
 * a refused entry leaves the caller's number as it was. Order against the other bound is a
 * separate test, boundKeepsOrder.
 */
#include "gui/panels/OwnPanelText.h"

#include "foundation/TextConversions.h"
#include "gui/widgets/wxHyperLink.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace zentor
{

bool boundKeepsOrder(BoundField field, double entered, double otherBound)
{
    // Equal bounds are refused, and so is NaN, which fails either comparison.
    return field == BoundField::Lower ? entered < otherBound : entered > otherBound;
}

bool readNumberBound(const std::string& text, double minimum, double maximum, double& value)
{
    double read = 0.0;
    // The range test is negated so that NaN, for which both comparisons are false, is refused too.
    if (!ZStringToDouble(text, &read) || !(read >= minimum && read <= maximum))
        return false;
    value = read;
    return true;
}

bool readIntegerBound(const std::string& text, double minimum, double maximum, int32_t& value)
{
    if (text.empty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long read = std::strtoll(begin, &end, 10);
    // The end pointer must reach the string's full size: a NUL inside the text would otherwise
    // pass as its end.
    if (end == begin || *end != '\0' || end != begin + text.size() || errno == ERANGE)
        return false;
    if (read < std::numeric_limits<int32_t>::min() || read > std::numeric_limits<int32_t>::max())
        return false;
    const double asNumber = double(read);
    if (!(asNumber >= minimum && asNumber <= maximum))
        return false;
    value = int32_t(read);
    return true;
}

std::string numberBoundText(double value)
{
    return doubleToString(value);
}

std::string integerBoundText(int32_t value)
{
    return std::to_string(value);
}

std::string openableLink(const std::string& linkText)
{
    const std::string address = trim(linkText);
    // Unsigned, so that UTF-8 bytes from 0x80 up do not count as negative and thus as control
    // characters.
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7f)
            return std::string();
    return isOpenableLinkAddress(address) ? address : std::string();
}

long keptInsertionPoint(long caret, long lastPosition)
{
    if (caret < 0)
        return 0;
    return caret < lastPosition ? caret : lastPosition;
}

} // namespace zentor
