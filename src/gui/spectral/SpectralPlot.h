#pragma once
// What the spectral curve canvases decide without the toolkit: the
// logarithmic frequency axis (which bin a column shows, the axis labels),
// the rows and columns of the plot, the values rows stand for in decibel and
// linear plots, the bins a drag writes, the tool buttons' values, the curve
// text exchanged by drag and drop, and the graph EQ's resulting curve.
//
// A curve point is kept as a reference row: the row the point would have in
// a plot 240 pixels high, from 20 (top) to 260 (bottom). The plot starts 20
// pixels below the top of the canvas. Any thread; the canvases call these
// on the GUI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zentor
{

// The plot of a spectral canvas: one column a bin, shown through the
// logarithmic mapping of columnToBin.
struct SpectralPlot
{
    static constexpr int kTop = 20;
    static constexpr int kReferenceHeight = 240;

    int points = 0;          // the bins, one column each
    double halfRate = 0.0;   // half the sample rate, Hz
    int left = 30;           // the plot's left edge, pixels
    int width = 0;           // the plot's width, pixels
    int height = 240;        // the plot's height, pixels
    bool decibels = true;    // a decibel plot, else a linear one
    float valueScale = 1.0f; // the value a linear plot's top stands for

    int bottom() const { return kTop + height; }
    // The bin that column c shows: columns 0 and 1 show bin 0, column 64 x i
    // the frequency of axis label i; always below the point count.
    int columnToBin(int column) const;
    // The frequencies of the axis labels 1 .. points / 64: from twice the bin
    // spacing to half the sample rate.
    std::vector<double> axisFrequencies() const;

    int referenceToRow(double reference) const;
    int rowToReference(int row) const;
    int decibelsToRow(double decibels) const;
    double rowToDecibels(int row) const;
    int columnToPixel(int column) const;
    // -1 left of the plot or past the last column.
    int pixelToColumn(int x) const;
    int clampRow(int row) const;

    // The reference row of a normalized value (0..1 of the range): in a
    // decibel plot the row of its decibels, at the bottom from -100 dB
    // down (0 and NaN included); in a linear plot in proportion.
    float referenceOfNormalized(float normalized) const;
    // The value pixel row r stands for: linear (1 - (r - 20) / height) x the
    // value scale, decibels 10^((r - 20) / height x -5).
    float valueOfRow(int row) const;

    // Field 0 texts: over a bin holding value (hover), and while drawing at
    // row (the value that row stands for, its top being `maximum`).
    std::string hoverText(double frequency, double value) const;
    std::string drawText(double frequency, int row, double maximum) const;
};

// What one drag step writes: a bin, the pixel row its value comes from, and
// whether its curve point is written too (otherwise the point follows the
// module's parameter change).
struct BinWrite
{
    int bin = 0;
    int row = 0;
    bool point = true;

    bool operator==(const BinWrite& other) const
    {
        return bin == other.bin && row == other.row && point == other.point;
    }
};

// A drag step from the last drag position (lastX, lastY; lastX < 0 when
// none) to (x, y), in unscrolled plot pixels: empty when x is outside the
// plot's columns. Otherwise the bins between the two positions' bins (by
// the truncated slope per bin when the mouse moved two pixels or more, at
// the new row when it moved less), then the bin under the mouse at the
// clamped row, which the caller keeps as the next last position.
std::vector<BinWrite> dragWrites(const SpectralPlot& plot, int lastX, int lastY, int x, int y);

// The tool buttons' values of one bin. Inverse in decibels mirrors about
// -50 dB and takes -100 dB and below (0, NaN) to 0 dB; in a linear plot it
// mirrors within [0, scale].
double inverseDecibelValue(double value);
double inverseLinearValue(double value, double scale);

// The graph EQ's resulting point: the reference row of the sum in decibels
// of two points (reference rows) in a plot `height` high.
float productReference(float gain, float input, int height);

// Curve text: each value followed by ";".
struct CurveText
{
    std::vector<float> values;
    // Pieces that were not wholly a finite number; each counts as its
    // leading number (0 when none, or when it is not finite).
    int badPieces = 0;
};
// The pieces that end with ";", at most `limit` of them (a piece after the
// last ";" and the pieces past the limit are not read).
CurveText parseCurveText(const std::string& text, int limit);
// The first `count` values of `valueOf`, each as doubleToString with points
// for commas, then ";".
std::string curveText(int count, const std::function<float(int)>& valueOf);

} // namespace zentor
