#pragma once
// What the main window shows, as plain functions: its title, the meters of
// its status bar, the GUI-idle rate, the patch window's first rectangle and
// the status bar's field widths. GUI thread.

#include "model/module/Geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

inline constexpr char kProductTitle[] = "Zentor Trunel";

struct TitleParts
{
    // The "MainWindowTitle" start-up option, or the product name.
    std::string product = kProductTitle;
    bool slaveMode = false;
    // The document's name; empty shows "Untitled".
    std::string name;
    bool onlyFileName = false;
    bool modified = false;
    bool autoSave = false;
};

// "<product> [(ReWire Mode) ][ <name> ][*][ (auto-save mode)]".
std::string mainWindowTitle(const TitleParts& parts);
// The product part: the "MainWindowTitle" start-up option when present.
std::string titleProduct();

// "dsp: " and each load x 100 as "%5.2f", joined by " - " (by "-" for
// twelve values or more), then " %".
std::string dspLoadText(const std::vector<float>& loads);
// The processed time as "%H:%M:%S".
std::string offlineTimeText(uint64_t processedSamples, double sampleRate);
// "disk: " and the load x 100 as "%5.2f %".
std::string diskLoadText(float load);
// "disk: --": offline, or without a streaming thread.
std::string diskLoadUnknownText();

// "Application.refreshRate" bounded to 10..60 Hz.
int boundedRefreshRate(int setting);
// The GUI-idle timer's period: the integer part of 1000 / rate.
int guiIdleIntervalMs(int rate);

// (251, 0) and 600 by 500, each value replaced by the stored one when above 0.
struct CanvasRect
{
    int x = 251;
    int y = 0;
    int width = 600;
    int height = 500;
};
CanvasRect initialCanvasRect(const Geometry* stored);

// -3, -2, -1, -2; field 1 -3 above 3 workers, and field 3 -1 above 7.
std::array<int, 4> statusFieldWidths(int workers);

inline constexpr char kPatchExtension[] = ".trunel";

// The copy that auto-save writes: "(Autosaved)" before the last ".trunel" of
// the name, or after a name without one; for an untitled patch
// "(Autosaved).trunel" in the per-user data folder.
std::string autoSaveName(const std::string& documentName, bool untitled, const std::string& userFolder);
// The path with ".trunel" appended unless it holds ".trunel" anywhere.
std::string withPatchExtension(const std::string& path);

class TrunelGroup;
// The modules under root that cannot run offline, one line each: the names
// of their enclosing groups from root down and their own, joined by "."
// (empty names left out), each followed by a line break. A module that can
// is passed over with its inside; a group that cannot is listed before the
// modules inside it.
std::string offlineRefusals(const TrunelGroup& root);

// The box's text when a patch could not be saved at the path: a FIFO or
// device there is named as such, the disk is called full when too little
// room is left on it (diskIsFull), otherwise "Saving of layout failed,
// destination is read-only?".
std::string saveFailureMessage(const std::string& path);

} // namespace zentor
