/*
 * Builds the label by translating only the text; the bracketed range is appended afterwards,
 * untranslated.
 */
#include "modules/common/NyquistRange.h"

#include "foundation/TextConversions.h"
#include "foundation/Translation.h"

namespace zentor
{

std::string withNyquistRange(const std::string& text, double nyquist)
{
    return translate(text) + " [0, " + numberToText(nyquist) + "]";
}

} // namespace zentor
