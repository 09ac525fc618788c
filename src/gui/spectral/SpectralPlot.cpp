/*
 * Converts between mouse positions, bins, rows and values for a plot with a logarithmic frequency
 * axis. A mouse x becomes a column through pixelToColumn and then a bin through columnToBin, while
 * a row becomes a value through valueOfRow. dragWrites uses the first two to list the bins one
 * mouse move changes, and leaves the writing to its caller. Conversions to rows truncate, so going
 * there and back can lose a row.
 */
#include "gui/spectral/SpectralPlot.h"

#include "foundation/TextConversions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace zentor
{

namespace
{

constexpr double kScale = 0.004166666666666667; // 1 / 240
// What ZStringToDouble stores for a text past the double range.
constexpr double kOverflowed = 4294967295.0;

std::string fixed(double value)
{
    return numberToText(value, NumberFormat::Fixed, 6);
}

double clampUnit(double value)
{
    // NaN has to be caught first: min and max would pass it on, and decibelsToRow would convert it
    // to int, which is undefined. As 1 it lands on the bottom row.
    if (std::isnan(value))
        return 1.0;
    return std::min(std::max(value, 0.0), 1.0);
}

} // namespace

int SpectralPlot::columnToBin(int column) const
{
    if (column <= 1 || points <= 0 || halfRate <= 0.0)
        return 0;
    const double spacing = halfRate / double(points);
    const double groups = double(points) * 0.015625;
    // The exponent of twice the bin spacing. With 1024 points and 24000 Hz there are 16 groups of
    // 64 columns and step is 9 / 15 = 0.6 octave; column 512 has u = 8, so it shows 2 x 2^(7 x
    // 0.6) = 36.8 spacings, bin 36.
    const double start = std::log2(spacing) + 1.0;
    const double u = double(column) / double(points) * groups;
    const int k = int(u);
    const double step = (std::log2(halfRate) - start) / (groups - 1.0);
    double exponent = start;
    if (k > 1)
        for (int i = 0; i < k - 1; ++i)
            exponent += step;
    else if (k == 0)
        exponent -= step;
    exponent += (u - double(k)) * step;
    return int(std::pow(2.0, exponent) / spacing);
}

std::vector<double> SpectralPlot::axisFrequencies() const
{
    std::vector<double> frequencies;
    const int n = points / 64;
    if (n < 2 || halfRate <= 0.0)
        return frequencies;
    const double spacing = halfRate / double(points);
    const double start = std::log2(spacing) + 1.0;
    const double step = (std::log2(halfRate) - start) / double(n - 1);
    for (int i = 1; i <= n; ++i)
        frequencies.push_back(std::pow(2.0, start + double(i - 1) * step));
    return frequencies;
}

int SpectralPlot::referenceToRow(double reference) const
{
    return int(double(height) * kScale * (reference - kTop)) + kTop;
}

int SpectralPlot::rowToReference(int row) const
{
    return int(double(row - kTop) / (double(height) * kScale)) + kTop;
}

int SpectralPlot::decibelsToRow(double value) const
{
    return int(double(height) * clampUnit(-value / 100.0) + kTop);
}

double SpectralPlot::rowToDecibels(int row) const
{
    return double(row - kTop) / double(height) * -100.0;
}

int SpectralPlot::columnToPixel(int column) const
{
    if (points <= 0)
        return left;
    return left + int(int64_t(width) * column / points);
}

// The inverse of columnToPixel: the column whose pixels hold x, also when
// the plot is not a whole number of pixels a column wide.
int SpectralPlot::pixelToColumn(int x) const
{
    if (points <= 0 || width <= 0 || x < left)
        return -1;
    const int64_t offset = x - left;
    // Rounds (offset + 1) x points / width up and takes 1 off. With 3 points in 100 pixels the
    // columns start at offsets 0, 33 and 66: offset 32 gives 198 / 100 - 1 = 0 and offset 33 gives
    // 201 / 100 - 1 = 1. Where columns share a pixel, the last of them wins.
    const int column = int(((offset + 1) * points + width - 1) / width - 1);
    return column < points ? column : -1;
}

int SpectralPlot::clampRow(int row) const
{
    return std::min(std::max(row, int(kTop)), bottom());
}

float SpectralPlot::referenceOfNormalized(float normalized) const
{
    if (decibels)
        return float(rowToReference(decibelsToRow(20.0f * std::log10(normalized))));
    if (std::isnan(normalized))
        normalized = 0.0f;
    return float(rowToReference(int((1.0 - double(normalized)) * height + kTop)));
}

float SpectralPlot::valueOfRow(int row) const
{
    if (!decibels)
        return float((1.0 - double(row - kTop) / double(height)) * valueScale);
    return float(std::pow(10.0, double(row - kTop) / double(height) * -100.0 * 0.05));
}

std::string SpectralPlot::hoverText(double frequency, double value) const
{
    if (!decibels)
        return fixed(frequency) + "Hz: " + fixed(value);
    if (value >= 0.00001)
        return fixed(frequency) + "Hz: " + fixed(20.0 * std::log10(value)) + "dB";
    return fixed(frequency) + "Hz: -oodB";
}

std::string SpectralPlot::drawText(double frequency, int row, double maximum) const
{
    const double fraction = 1.0 - double(row - kTop) / double(height);
    if (!decibels)
        return fixed(frequency) + "Hz: " + fixed(fraction * maximum);
    // The test uses the linear height, not the decibels shown: at height 240 and maximum 1, row
    // 259 has fraction 1 / 240 and reads about -99.58 dB, while row 260 has 0 and reads -oo.
    if (fraction * maximum >= 0.0001)
        return fixed(frequency) + "Hz: " + fixed(rowToDecibels(row)) + "dB";
    return fixed(frequency) + "Hz: -oodB";
}

std::vector<BinWrite> dragWrites(const SpectralPlot& plot, int lastX, int lastY, int x, int y)
{
    std::vector<BinWrite> writes;
    const int column = plot.pixelToColumn(x);
    if (column < 0)
        return writes;
    const int bin = plot.columnToBin(column);
    y = plot.clampRow(y);
    if (lastX >= 0)
    {
        const int lastColumn = plot.pixelToColumn(lastX);
        // A last position outside the columns counts as the first or last bin, so a drag that
        // comes back in fills from that edge.
        const int lastBin =
            lastColumn < 0 ? (lastX < plot.left ? 0 : plot.points - 1) : plot.columnToBin(lastColumn);
        const int dx = lastX - x;
        if (dx < -1)
        {
            // Whole rows per pixel moved, applied per bin. From bin 4, row 100, to bin 8, row 125,
            // over 10 pixels the slope is 2: bins 5, 6 and 7 get rows 102, 104 and 106, then bin 8
            // gets 125.
            const int slope = (y - lastY) / -dx;
            for (int k = lastBin + 1; k < bin; ++k)
                writes.push_back({k, plot.clampRow(lastY + (k - lastBin) * slope), true});
        }
        else if (dx > 1)
        {
            const int slope = (lastY - y) / dx;
            for (int k = bin + 1; k < lastBin; ++k)
                writes.push_back({k, plot.clampRow(y + (k - bin) * slope), true});
        }
        else
        {
            for (int k = std::min(bin, lastBin) + 1; k < std::max(bin, lastBin); ++k)
                writes.push_back({k, y, false});
        }
    }
    writes.push_back({bin, y, true});
    return writes;
}

double inverseDecibelValue(double value)
{
    double inverse = -100.0 - 20.0 * std::log10(value);
    // A value of 0 makes the inverse plus infinity, which becomes 0 dB and returns 1. A value of
    // 0.1 is -20 dB and gives -80 dB, or 0.0001.
    if (std::isnan(inverse) || inverse > 0.0)
        inverse = 0.0;
    return std::pow(10.0, inverse * 0.05);
}

double inverseLinearValue(double value, double scale)
{
    if (std::isnan(value) || scale <= 0.0)
        return 0.0;
    return std::max(0.0, 1.0 - value / scale) * scale;
}

float productReference(float gain, float input, int height)
{
    SpectralPlot plot;
    plot.height = height;
    const double f = double(height) * kScale;
    const auto magnitude = [&](float reference)
    {
        const int offset = int((double(reference) - SpectralPlot::kTop) * f);
        return std::pow(10.0, double(offset) / double(height) * -100.0 * 0.05);
    };
    const double sum = 20.0 * std::log10(magnitude(gain) * magnitude(input));
    return float(plot.rowToReference(plot.decibelsToRow(sum)));
}

CurveText parseCurveText(const std::string& text, int limit)
{
    CurveText curve;
    size_t start = 0;
    while (int(curve.values.size()) < limit)
    {
        const size_t end = text.find(';', start);
        if (end == std::string::npos)
            break;
        const std::string piece = text.substr(start, end - start);
        start = end + 1;
        double value = 0.0;
        bool whole = ZStringToDouble(piece, &value);
        // Only a piece that did not parse whole is reset, so a text that really says 4294967295
        // keeps its value.
        if (!whole && std::fabs(value) == kOverflowed)
            value = 0.0;
        float single = float(value);
        // A double beyond the float range is stored as 0 rather than skipped, so the values after
        // it keep their positions.
        if (!std::isfinite(single))
        {
            whole = false;
            single = 0.0f;
        }
        if (!whole)
            ++curve.badPieces;
        curve.values.push_back(single);
    }
    return curve;
}

std::string curveText(int count, const std::function<float(int)>& valueOf)
{
    std::string text;
    // A negative count turned into size_t would be huge and make reserve throw. Ten characters a
    // value is only a starting size.
    text.reserve(size_t(std::max(count, 0)) * 10);
    for (int i = 0; i < count; ++i)
    {
        text += doubleToString(double(valueOf(i)), true);
        text += ';';
    }
    return text;
}

} // namespace zentor
