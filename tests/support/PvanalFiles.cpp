/*
 * Runs two command-line tools through the shell: sox writes a one-second sine to a WAV beside the
 * target, and pvanal turns that into the analysis file.
 */
#include "support/PvanalFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zentor::test
{

namespace
{

bool onPath(const char* tool)
{
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Wraps a path in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

bool makePvanalSine(const std::string& path, double hertz, int frameSize, std::string& why)
{
    for (const char* tool : {"sox", "pvanal"})
        if (!onPath(tool))
        {
            why = std::string(tool) + " is not installed (" +
                  (std::string(tool) == "sox" ? "sox" : "csound-utils") + ")";
            return false;
        }
    const std::string wav = path + ".wav";
    char sine[64];
    std::snprintf(sine, sizeof sine, "%.3f", hertz);
    if (std::system(("sox -n -r 44100 -c 1 -b 16 " + quoted(wav) + " synth 1 sine " + sine +
                     " vol 0.5 >/dev/null 2>&1")
                        .c_str()) != 0)
    {
        why = "sox could not write " + wav;
        return false;
    }
    const int analysed = std::system(("pvanal -n " + std::to_string(frameSize) + " " + quoted(wav) + " " +
                                      quoted(path) + " >/dev/null 2>&1")
                                         .c_str());
    // Removed before the result is looked at, so a failed analysis leaves no WAV behind either.
    std::remove(wav.c_str());
    if (analysed != 0)
    {
        why = "pvanal could not analyse " + wav;
        return false;
    }
    return true;
}

} // namespace zentor::test
