#pragma once
// What the main window shows, as plain functions: its title, the meters of
// its status bar, the GUI-idle rate, the patch window's first rectangle and
// the status bar's field widths. GUI thread.

#include "model/Geometry.h"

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

} // namespace zentor
