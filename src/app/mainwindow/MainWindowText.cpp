/*
 * Turns plain values into the text and sizes that the main window shows, keeping no state between
 * calls. Results come from the arguments and, for some, the current translation; the title's
 * product part also reads a start-up option, and the save failure text inspects the path on disk.
 * The load meters share one percentage format, and the list of offline refusals is built by a
 * recursive walk of the group tree.
 */
#include "app/mainwindow/MainWindowText.h"

#include "foundation/FileUtilities.h"
#include "foundation/RegularFile.h"
#include "foundation/StartupOptions.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

namespace
{

// The width of 5 pads small values so the meters shift less: 0.05 gives " 5.00" and 0.5 gives
// "50.00".
std::string percent(float fraction)
{
    char text[32];
    std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(fraction) * 100.0);
    return text;
}

// Walks depth first, with the path so far as prefix. If group "FX" in root "Main" lacks the
// Offline flag, the lines are "Main.FX" and then "Main.FX.Delay" for a child "Delay" that lacks it
// too.
void listRefusals(const TrunelGroup& group, const std::string& prefix, std::string& lines)
{
    for (const auto& entry : group.getChildren())
    {
        const Trunel* module = entry.second;
        if (!module || module->hasFlags(TrunelFlags::Offline))
            continue;
        std::string line = prefix;
        if (!module->getName().empty())
            line += (line.empty() ? "" : ".") + module->getName();
        lines += line + "\n";
        if (const auto* inner = dynamic_cast<const TrunelGroup*>(module))
            listRefusals(*inner, line, lines);
    }
}

} // namespace

std::string mainWindowTitle(const TitleParts& parts)
{
    std::string title = parts.product + " ";
    if (parts.slaveMode)
        title += translate("(ReWire Mode) ");
    // With onlyFileName, "/a/song.trunel" shows as "song.trunel"; a name without a slash stays
    // whole because npos + 1 is 0.
    std::string name = parts.name;
    if (name.empty())
        name = translate("Untitled");
    else if (parts.onlyFileName)
        name = name.substr(name.find_last_of('/') + 1);
    title += "[ " + name + " ]";
    if (parts.modified)
        title += "*";
    if (parts.autoSave)
        title += " (auto-save mode)";
    return title;
}

std::string titleProduct()
{
    std::string product = kProductTitle;
    getStartupOptionString("MainWindowTitle", &product);
    return product;
}

std::string dspLoadText(const std::vector<float>& loads)
{
    const char* joint = loads.size() >= 12 ? "-" : " - ";
    std::string text = translate("dsp") + ": ";
    for (size_t i = 0; i < loads.size(); ++i)
    {
        if (i > 0)
            text += joint;
        text += percent(loads[i]);
    }
    return text + " %";
}

std::string offlineTimeText(uint64_t processedSamples, double sampleRate)
{
    // A rate of 0 or less gives 00:00:00 instead of a division by zero. At 44100 Hz, 164272500
    // samples are 3725 seconds: 01:02:05.
    const uint64_t seconds = sampleRate > 0.0 ? static_cast<uint64_t>(processedSamples / sampleRate) : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::string diskLoadText(float load)
{
    return translate("disk") + ": " + percent(load) + " %";
}

std::string diskLoadUnknownText()
{
    return translate("disk") + ": --";
}

int boundedRefreshRate(int setting)
{
    return std::clamp(setting, 10, 60);
}

int guiIdleIntervalMs(int rate)
{
    // The rate must not be 0; values from boundedRefreshRate() give 100 ms at 10 down to 16 ms at
    // 60.
    return static_cast<int>(1000.0 / rate);
}

CanvasRect initialCanvasRect(const Geometry* stored)
{
    // Each value is judged alone, so a stored x of 0 keeps 251 while a stored width of 800 is
    // taken.
    CanvasRect rect;
    if (!stored)
        return rect;
    if (stored->x > 0)
        rect.x = static_cast<int>(stored->x);
    if (stored->y > 0)
        rect.y = static_cast<int>(stored->y);
    if (stored->w > 0)
        rect.width = static_cast<int>(stored->w);
    if (stored->h > 0)
        rect.height = static_cast<int>(stored->h);
    return rect;
}

std::array<int, 4> statusFieldWidths(int workers)
{
    std::array<int, 4> widths = {-3, -2, -1, -2};
    if (workers > 3)
        widths[1] = -3;
    if (workers > 7)
        widths[3] = -1;
    return widths;
}

std::string autoSaveName(const std::string& documentName, bool untitled, const std::string& userFolder)
{
    if (untitled)
        return userFolder + "/(Autosaved)" + kPatchExtension;
    // For example, "/a/song.trunel" becomes "/a/song(Autosaved).trunel".
    const size_t at = documentName.rfind(kPatchExtension);
    if (at == std::string::npos)
        return documentName + "(Autosaved)";
    return documentName.substr(0, at) + "(Autosaved)" + kPatchExtension;
}

std::string withPatchExtension(const std::string& path)
{
    return path.find(kPatchExtension) == std::string::npos ? path + kPatchExtension : path;
}

std::string offlineRefusals(const TrunelGroup& root)
{
    std::string lines;
    listRefusals(root, root.getName(), lines);
    return lines;
}

std::string saveFailureMessage(const std::string& path)
{
    // Tested first, so a FIFO or device is reported as such even when the disk is also full.
    if (fileKindOf(path) == FileKind::Special)
        return "Saving of layout failed: " + notRegularFileMessage(path) + ".";
    if (diskIsFull(path))
        return "Saving of layout failed: the disk is full (" + path + ").";
    return "Saving of layout failed, destination is read-only?";
}

} // namespace zentor
