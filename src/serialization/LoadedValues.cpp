/*
 * Bounds numbers from documents before the model or the GUI takes them. Parameter values stay
 * text: they are converted just for the test, and the text is rewritten when it has to change.
 */
#include "serialization/LoadedValues.h"

#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>

namespace zentor
{

namespace
{

// Seventeen digits bring back the same double when read, and the classic locale keeps the decimal
// point a point.
std::string exactText(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(17) << value;
    return text.str();
}

} // namespace

bool keepLoadedValueInRange(const Parameter& parameter, std::string& text)
{
    const ParameterKind kind = parameter.getKind();
    const double low = parameter.getMin();
    const double high = parameter.getMax();
    // Written as a negation so that a NaN bound also counts as no range.
    if ((kind != ParameterKind::Number && kind != ParameterKind::Int) || !(low < high))
        return true;
    double value = 0.0;
    // strtoll saturates on overflow, so an integer too long for 64 bits still ends at the nearer
    // bound.
    if (kind == ParameterKind::Int)
        value = static_cast<double>(std::strtoll(text.c_str(), nullptr, 10));
    else if (!ZStringToDouble(text, &value) && std::isfinite(value))
        return true;
    if (!std::isfinite(value))
    {
        logErrorLine() << "XML value " << text << " of parameter " << parameter.getId()
                       << " is not a finite number, the value stays";
        return false;
    }
    if (value >= low && value <= high)
        return true;
    const double bounded = value < low ? low : high;
    logErrorLine() << "XML value " << text << " of parameter " << parameter.getId()
                   << " is out of its range, using " << exactText(bounded);
    text = exactText(bounded);
    return true;
}

// 2.0e7 becomes 1.0e7. The finite test comes first because clamp would pass a NaN through.
float boundedCoordinate(double value)
{
    return std::isfinite(value) ? static_cast<float>(std::clamp(value, -kMaxCoordinate, kMaxCoordinate))
                                : 0.0f;
}

} // namespace zentor
