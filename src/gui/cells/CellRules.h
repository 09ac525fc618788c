#pragma once
// The decisions of the cell, crosspoint and list editors that need no
// toolkit: which step cell a pointer is over, the number labels of a matrix
// and their cut to two characters, which entries a chosen range holds, and
// when a press is the twin that GTK sends for the second press of a
// double-click. Any thread; the panels call them on the GUI thread.

#include <string>

namespace zentor
{

// The step cell under window x, cells 19 pixels wide from x = 5, the pointer
// held within 0..640: 3 -> 0, 30 -> 1, 612 -> 31. -1 when that cell is not
// below `cells`.
int stepCellAt(int x, int cells);

// The number label of port `index` (0-based) of a matrix of `size` ports:
// index + 1 right-aligned in 1, 2 or 3 places for fewer than 10, 100 or
// 1000 ports (" 1" of 16).
std::string matrixNumberLabel(int index, int size);

// The first `characters` characters of a UTF-8 text (not bytes: "Ärger"
// gives "Är"). A broken sequence counts a byte a character.
std::string firstCharacters(const std::string& text, size_t characters);

// The label a matrix shows for a port: the user's name cut to 2 characters,
// else the number label.
std::string matrixPortLabel(int index, int size, const std::string* userName);

// Whether entry i lies between the two chosen entries, in either order.
bool insideChosenRange(int i, int from, int to);

// A press at `time` (milliseconds) on `target` after the last handled press
// at `lastTime` on `lastTarget`: true when it comes within the double-click
// interval on the same target, the second press of a double-click, which
// GTK reports as a press before the double-click itself.
bool isSecondPressOfDoubleClick(long time, int target, long lastTime, int lastTarget, int intervalMs);

} // namespace zentor
