#pragma once
// The step sequencer's note grid without the toolkit: its geometry, the
// pens of its lines, the shapes and colours of its notes, and the mouse
// tools that draw, lengthen, re-velocity and erase notes straight in the
// module's cells. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class StepSequencerPort;

struct NoteGridGeometry
{
    static constexpr int kLeftMargin = 28;
    static constexpr int kTopMargin = 5;
    static constexpr int kColumnWidth = 16;
    static constexpr int kSteps = 32;
    static constexpr int kRows = 128;

    int zoom = 32;
    int rowHeight = 16;
    float inverseColumnWidth = 1.0f / 16.0f;
    float inverseRowHeight = 1.0f / 16.0f;

    // Row height zoom / 2; the zoom is taken as given.
    void setZoom(int z);
    // Vertical scroll units of 20 column widths for the current zoom.
    int scrollUnits() const;
    // The cell under a logical point, truncated toward zero; true when it
    // lies in the 32 steps and 128 rows.
    bool cellAt(double x, double y, int& step, int& row) const;
    // The same through the stored reciprocals (the hover test).
    bool hoverCellAt(double x, double y, int& step, int& row) const;
    // The play cursor's x for a position in quarter notes.
    int cursorX(double position) const;
    // The top of the band an edit at window y repaints.
    int bandTop(double windowY) const;
};

// The grey of each column line 0..32 for `steps` active steps: the pen
// changes only at lines 0, 8, 9, 16, 17, 24 and 25.
std::vector<int> columnLineGreys(int steps);
constexpr int kActiveRowGrey = 225;
constexpr int kInactiveRowGrey = 75;

struct GridPoint
{
    int x;
    int y;
};

enum class NoteShapeKind
{
    Single,
    Start,
    Hold,
    End
};

// The points of a shape for column width w and row height h; the hold
// bar spans `length` steps.
std::vector<GridPoint> noteShape(NoteShapeKind kind, int w, int h, int length = 1);

// One shape of a row: its kind, step, length (hold bars) and velocity.
struct NoteDraw
{
    NoteShapeKind kind;
    int step;
    int length;
    int velocity;
};

// The shapes of one note row of a sequence, left to right.
std::vector<NoteDraw> noteRowShapes(const StepSequencerPort& module, int sequence, int note);

// 2 v times a note colour's channel, truncated, as a byte.
uint8_t noteChannel(int velocity, float channel);

// "<label>: <value>", at most 31 characters (counted as characters).
std::string velocityText(const std::string& label, int value);

// The mouse tools. Each call returns what the window has to do.
class NoteGridTools
{
public:
    enum Mode
    {
        None = 0,
        Drawing = 1,
        Velocity = 2,
        Erasing = 3
    };

    struct Effect
    {
        bool repaintBand = false;
        int bandTop = 0;
        enum Status
        {
            Unchanged,
            Clear,
            Show
        } status = Unchanged;
        std::string text;
    };

    NoteGridTools(StepSequencerPort& module, const NoteGridGeometry& geometry, std::string velocityLabel);

    // Logical point, window y (for the band), the sequence shown.
    Effect leftDown(double x, double y, double windowY, int sequence, bool control);
    Effect rightDown(double x, double y, double windowY, int sequence);
    Effect middleDown(double x, double y, double windowY, int sequence);
    Effect release();
    Effect motion(double x, double y, double windowY, int sequence);

    Mode mode() const { return current; }
    // The start of the note at a step, walking left over held steps.
    static int noteStart(const StepSequencerPort& module, int sequence, int step, int note);
    // Clears the start and the held steps after it.
    static void deleteNote(StepSequencerPort& module, int sequence, int step, int note);

private:
    Effect band(double windowY);

    StepSequencerPort& module;
    const NoteGridGeometry& geometry;
    const std::string label;
    Mode current = None;
    int pressStep = 0;
    int pressRow = 0;
    bool onNote = false;
    int extendLimit = 32;
    int storedBandTop = 0;
    double lastY = 0.0;
    int hoverStep = -1;
    int hoverRow = -1;
};

} // namespace zentor
