#pragma once
// What the VST 2 and VST 3 factories need of the running program.

#include <functional>
#include <string>

namespace zentor
{

struct PluginFactorySetup
{
    // The per-user data folder; empty when there is none (the caches then
    // take their fallback names in baseFolder).
    std::string dataFolder;
    // The program's base folder ("Application.baseDir_x64"): the caches'
    // fallback folder; for VST 2 also "<baseFolder>/VSTPlugins", the last
    // default plug-in folder.
    std::string baseFolder;
    // The probe program run for each library.
    std::string probeProgram;
    int probeTimeLimitMs = 30000;
    // Whether the probe's standard error stays on the program's.
    bool probeStandardError = false;
    // Shows a message box: a scan's report (already in the log) and, for
    // VST 2, the wrong-folder notice. Empty: nothing is shown.
    std::function<void(const std::string& text, bool quiet)> showError;
};

} // namespace zentor
