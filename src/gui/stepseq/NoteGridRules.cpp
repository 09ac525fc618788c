/*
 * Lets the mouse draw, stretch, re-velocity and erase notes in a grid of 32 steps by 128 rows, and
 * works out the shapes to paint. Notes live only in the module's cells: a velocity of 1..127 at
 * the start, -1 in held steps, -2 in the end step and 0 where empty. A press picks the mode and
 * stores what it hit, motion edits from those stored fields until release, and the returned Effect
 * tells the window what to repaint or show. Row r holds note 127 - r.
 */
#include "gui/stepseq/NoteGridRules.h"

#include "model/editors/StepSequencerPort.h"

#include <cmath>
#include <cstdio>

namespace zentor
{

void NoteGridGeometry::setZoom(int z)
{
    zoom = z;
    rowHeight = z / 2;
    // hoverCellAt multiplies by this where cellAt divides by rowHeight, so the two must change
    // together. A zoom of 0 or 1 gives row height 0, which must not be divided by here.
    inverseRowHeight = rowHeight > 0 ? 1.0f / float(rowHeight) : 0.0f;
}

int NoteGridGeometry::scrollUnits() const
{
    // The formula below would give 47 for this zoom: 7 x 128 / 20 is 44 in integers, times 1.08.
    if (zoom == 14)
        return 50;
    return int(double(rowHeight * kRows / 20) * 1.08);
}

bool NoteGridGeometry::cellAt(double x, double y, int& step, int& row) const
{
    // Truncation toward zero lets a point less than one cell before the margin count as cell 0: x
    // = 20 gives -0.5 and step 0, while x = 12 gives -1 and is outside. step and row are set
    // either way.
    step = int(std::trunc((x - kLeftMargin) / kColumnWidth));
    row = int(std::trunc((y - kTopMargin) / rowHeight));
    return step >= 0 && step < kSteps && row >= 0 && row < kRows;
}

bool NoteGridGeometry::hoverCellAt(double x, double y, int& step, int& row) const
{
    step = int(std::trunc(float(x - kLeftMargin) * inverseColumnWidth));
    row = int(std::trunc(float(y - kTopMargin) * inverseRowHeight));
    return step >= 0 && step < kSteps && row >= 0 && row < kRows;
}

int NoteGridGeometry::cursorX(double position) const
{
    // Four quarter notes span the 32 steps, so position 1 gives 128 + 28 = 156.
    return int(std::trunc(position * 0.25 * kSteps * kColumnWidth + kLeftMargin));
}

int NoteGridGeometry::bandTop(double windowY) const
{
    return int(std::trunc(windowY - 0.75 * rowHeight));
}

std::vector<int> columnLineGreys(int steps)
{
    std::vector<int> greys(NoteGridGeometry::kSteps + 1);
    int pen = 125;
    for (int k = 0; k <= NoteGridGeometry::kSteps; ++k)
    {
        const bool active = k <= steps;
        if (k == 16)
            pen = active ? 225 : 75;
        else if (k == 8 || k == 24)
            pen = active ? 175 : 50;
        else if (k == 0 || k == 9 || k == 17 || k == 25)
            pen = active ? 125 : 25;
        greys[size_t(k)] = pen;
    }
    return greys;
}

std::vector<GridPoint> noteShape(NoteShapeKind kind, int w, int h, int length)
{
    const int c = h - 2;
    const int m = h / 2 - 1;
    const int n = w / 2;
    switch (kind)
    {
    case NoteShapeKind::Single:
        return {{0, m}, {n, c}, {w, m}, {n, 0}};
    case NoteShapeKind::Start:
        return {{0, m}, {n, c}, {w, c}, {w, 0}, {n, 0}};
    case NoteShapeKind::Hold:
        return {{0, 0}, {0, c}, {length * w, c}, {length * w, 0}};
    case NoteShapeKind::End:
        return {{0, 0}, {0, c}, {n, c}, {w, m}, {n, 0}};
    }
    return {};
}

std::vector<NoteDraw> noteRowShapes(const StepSequencerPort& module, int sequence, int note)
{
    constexpr int steps = NoteGridGeometry::kSteps;
    std::vector<NoteDraw> shapes;
    int j = 0;
    while (j < steps)
    {
        const int v = module.getCell(sequence, j, note);
        if (v < 1 || v > 127)
        {
            ++j;
            continue;
        }
        if (j == steps - 1 || module.getCell(sequence, j + 1, note) >= 0)
        {
            shapes.push_back({NoteShapeKind::Single, j, 1, v});
            ++j;
            continue;
        }
        shapes.push_back({NoteShapeKind::Start, j, 1, v});
        int length = 0;
        while (j + 1 + length < steps && module.getCell(sequence, j + 1 + length, note) == -1)
            ++length;
        // Pushed even when length is 0. Cells 100, -1, -1, -2 from step 0 give a start at 0, a
        // hold of length 2 at 1 and an end at 3, and j moves on to 4.
        shapes.push_back({NoteShapeKind::Hold, j + 1, length, v});
        shapes.push_back({NoteShapeKind::End, j + 1 + length, 1, v});
        j += 2 + length;
    }
    return shapes;
}

uint8_t noteChannel(int velocity, float channel)
{
    return uint8_t(int(2.0f * float(velocity) * channel));
}

std::string velocityText(const std::string& label, int value)
{
    char number[16];
    std::snprintf(number, sizeof number, ": %d", value);
    const std::string whole = label + number;
    // Cut after 31 characters of UTF-8.
    size_t characters = 0;
    for (size_t i = 0; i < whole.size(); ++i)
    {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // before the first byte of the 32nd character and never inside one.
        if ((static_cast<unsigned char>(whole[i]) & 0xC0) != 0x80 && characters++ == 31)
            return whole.substr(0, i);
    }
    return whole;
}

NoteGridTools::NoteGridTools(StepSequencerPort& module, const NoteGridGeometry& geometry,
                             std::string velocityLabel)
    : module(module), geometry(geometry), label(std::move(velocityLabel))
{
}

int NoteGridTools::noteStart(const StepSequencerPort& module, int sequence, int step, int note)
{
    while (step > 0 && module.getCell(sequence, step, note) < 0)
        --step;
    return step;
}

void NoteGridTools::deleteNote(StepSequencerPort& module, int sequence, int step, int note)
{
    // step must be the note's start, as noteStart finds it; from a held step, the start and the
    // holds before it would remain.
    module.setCell(sequence, step, note, 0);
    for (int k = step + 1; k < NoteGridGeometry::kSteps && module.getCell(sequence, k, note) < 0; ++k)
        module.setCell(sequence, k, note, 0);
}

// The argument is not used: the band comes from storedBandTop, which must be set before the call.
NoteGridTools::Effect NoteGridTools::band(double)
{
    Effect effect;
    effect.repaintBand = true;
    effect.bandTop = storedBandTop;
    return effect;
}

NoteGridTools::Effect NoteGridTools::leftDown(double x, double y, double windowY, int sequence, bool control)
{
    if (control)
        return middleDown(x, y, windowY, sequence);
    current = Drawing;
    storedBandTop = geometry.bandTop(windowY);
    lastY = y;
    onNote = geometry.cellAt(x, y, pressStep, pressRow);
    if (!onNote)
        return {};
    const int note = 127 - pressRow;
    // An occupied cell is left as it is, and clearing onNote makes motion ignore the rest of this
    // drag.
    if (module.getCell(sequence, pressStep, note) != 0)
    {
        onNote = false;
        return {};
    }
    module.setCell(sequence, pressStep, note, 127);
    // The first occupied step after the press, or 32, and itself out of reach. The cells before it
    // are empty at the press, so motion can clear up to it without touching another note.
    extendLimit = NoteGridGeometry::kSteps;
    for (int k = pressStep + 1; k < NoteGridGeometry::kSteps; ++k)
        if (module.getCell(sequence, k, note) != 0)
        {
            extendLimit = k;
            break;
        }
    return band(windowY);
}

NoteGridTools::Effect NoteGridTools::rightDown(double x, double y, double windowY, int sequence)
{
    current = Velocity;
    storedBandTop = geometry.bandTop(windowY);
    lastY = y;
    onNote = false;
    if (!geometry.cellAt(x, y, pressStep, pressRow))
        return {};
    const int note = 127 - pressRow;
    const int value = module.getCell(sequence, pressStep, note);
    onNote = value != 0;
    // The velocity sits in the start cell, so a press on a held step moves pressStep there;
    // otherwise motion would add to -1 or -2.
    if (value < 0)
        pressStep = noteStart(module, sequence, pressStep, note);
    return {};
}

NoteGridTools::Effect NoteGridTools::middleDown(double x, double y, double windowY, int sequence)
{
    current = Erasing;
    storedBandTop = geometry.bandTop(windowY);
    lastY = y;
    int step = 0;
    int row = 0;
    if (!geometry.cellAt(x, y, step, row))
        return {};
    const int note = 127 - row;
    if (module.getCell(sequence, step, note) == 0)
        return {};
    deleteNote(module, sequence, noteStart(module, sequence, step, note), note);
    return band(windowY);
}

NoteGridTools::Effect NoteGridTools::release()
{
    current = None;
    return {};
}

NoteGridTools::Effect NoteGridTools::motion(double x, double y, double windowY, int sequence)
{
    Effect effect;
    // Taken before lastY is overwritten, because the velocity drag needs the distance since the
    // last event.
    const double previousY = lastY;
    lastY = y;
    switch (current)
    {
    case Drawing:
    {
        if (!onNote)
            break;
        const int end = int(std::trunc((x - NoteGridGeometry::kLeftMargin) / NoteGridGeometry::kColumnWidth));
        // Outside this range the note keeps its last shape. After a press at step 4, a drag to 7
        // sets 5 and 6 to -1 and 7 to -2; going back to 5 sets 5 to -2 and clears 6 and 7.
        if (!(pressStep < end && end < extendLimit))
            break;
        const int note = 127 - pressRow;
        bool changed = false;
        auto write = [&](int step, int value)
        {
            if (module.getCell(sequence, step, note) != value)
            {
                module.setCell(sequence, step, note, value);
                changed = true;
            }
        };
        for (int k = pressStep + 1; k < end; ++k)
            write(k, -1);
        write(end, -2);
        for (int k = end + 1; k < extendLimit; ++k)
            write(k, 0);
        if (changed)
            effect = band(windowY);
        effect.status = Effect::Clear;
        break;
    }
    case Velocity:
    {
        if (!onNote)
            break;
        const int note = 127 - pressRow;
        const int velocity = module.getCell(sequence, pressStep, note) + int(previousY - y);
        // A move that would leave the range is dropped, not clamped: at 120, going up 10 pixels
        // changes nothing, yet lastY has moved on and the next move counts from there.
        if (velocity >= 0 && velocity <= 127)
        {
            module.setCell(sequence, pressStep, note, velocity);
            effect.status = Effect::Show;
            effect.text = velocityText(label, velocity);
        }
        if (y != previousY)
        {
            effect.repaintBand = true;
            effect.bandTop = storedBandTop;
        }
        break;
    }
    case Erasing:
    {
        // An erasing drag may cross rows, so its band follows the pointer; the other two drags
        // stay with the pressed row and keep the band of the press.
        storedBandTop = geometry.bandTop(windowY);
        effect.status = Effect::Clear;
        int step = 0;
        int row = 0;
        if (!geometry.cellAt(x, y, step, row))
            break;
        const int note = 127 - row;
        if (module.getCell(sequence, step, note) != 0)
        {
            deleteNote(module, sequence, noteStart(module, sequence, step, note), note);
            effect.repaintBand = true;
            effect.bandTop = storedBandTop;
        }
        break;
    }
    case None:
    {
        int step = 0;
        int row = 0;
        const bool inside = geometry.hoverCellAt(x, y, step, row);
        // The module is read only when the cell changes. Cells outside the grid are remembered
        // too, so coming back in counts as a change.
        if (step == hoverStep && row == hoverRow)
            break;
        hoverStep = step;
        hoverRow = row;
        if (!inside)
            break;
        const int note = 127 - row;
        const int value = module.getCell(sequence, noteStart(module, sequence, step, note), note);
        if (value > 0)
        {
            effect.status = Effect::Show;
            effect.text = velocityText(label, value);
        }
        else
            effect.status = Effect::Clear;
        break;
    }
    }
    return effect;
}

} // namespace zentor
