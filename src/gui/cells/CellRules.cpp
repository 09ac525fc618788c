/*
 * Plain functions that compute from their arguments alone and keep no state, so callers hold
 * things such as the last press themselves.
 */
#include "gui/cells/CellRules.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

int stepCellAt(int x, int cells)
{
    const float clamped = float(std::min(std::max(x, 0), 640));
    // The factor is 1/19: x = 30 gives 25 / 19 = 1.3, so cell 1. The cast cuts towards zero, so x
    // from 0 to 4 also lands in cell 0. At 640 the result is 33, which is -1 for 32 cells.
    const int cell = int((clamped - 5.0f) * 0.05263158f);
    return cell >= 0 && cell < cells ? cell : -1;
}

std::string matrixNumberLabel(int index, int size)
{
    // From 1000 ports on the width is 1, which is only a minimum: the number still prints in full,
    // just without alignment.
    const int width = size < 10 ? 1 : size < 100 ? 2 : size < 1000 ? 3 : 1;
    char text[16];
    std::snprintf(text, sizeof text, "%*d", width, index + 1);
    return text;
}

std::string firstCharacters(const std::string& text, size_t characters)
{
    size_t end = 0;
    for (size_t taken = 0; end < text.size() && taken < characters; ++taken)
    {
        const auto lead = static_cast<unsigned char>(text[end]);
        // The lead byte's high bits give the sequence length; a stray continuation byte or an
        // invalid lead counts as one.
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 1;
        // A sequence cut short or without its continuation bytes: one byte.
        for (size_t k = 1; k < length; ++k)
            if (end + k >= text.size() || (static_cast<unsigned char>(text[end + k]) & 0xC0) != 0x80)
            {
                length = 1;
                break;
            }
        end += length;
    }
    return text.substr(0, end);
}

std::string matrixPortLabel(int index, int size, const std::string* userName)
{
    return userName ? firstCharacters(*userName, 2) : matrixNumberLabel(index, size);
}

bool insideChosenRange(int i, int from, int to)
{
    return i >= std::min(from, to) && i <= std::max(from, to);
}

bool isSecondPressOfDoubleClick(long time, int target, long lastTime, int lastTarget, int intervalMs)
{
    // A negative lastTime means no press has been handled yet. The interval's end is included, and
    // a time earlier than lastTime never matches.
    return lastTime >= 0 && target == lastTarget && time >= lastTime && time - lastTime <= intervalMs;
}

} // namespace zentor
