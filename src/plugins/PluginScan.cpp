/*
 * Collects the outcome of probing many libraries into one report. Each probe() call advances the
 * window, runs the caller's function and turns whatever it throws into a line of text, so one bad
 * library does not end the scan. finish() comes last, since it joins the collected lines and
 * closes the window.
 */
#include "plugins/PluginScan.h"

#include "foundation/Log.h"
#include "foundation/Translation.h"

namespace zentor
{
namespace
{

// A cut report has 670 characters and a 29-character notice, 699 in all, so it stays within the
// limit.
constexpr size_t kReportLimit = 700;
constexpr size_t kReportShown = 670;

} // namespace

PluginLibraryScan::PluginLibraryScan(const std::string& title, size_t libraries)
{
    if (ProgressWindowService* service = getProgressWindowService())
        progress = service->openProgress(title, translate("Processing : "), uint32_t(libraries));
}

PluginLibraryScan::Outcome PluginLibraryScan::probe(const std::string& path,
                                                    const std::function<void()>& probe)
{
    if (progress)
        progress->setProgress(index, translate("Processing : ") + path);
    // Counted before the probe runs, so a failing library advances the window too.
    ++index;
    try
    {
        probe();
        return Outcome::Probed;
    }
    catch (const UnknownProbeFailure& failure)
    {
        unknownFailures += "Unknown exception while querying " + path +
                           (failure.reason.empty() ? "" : " (" + failure.reason + ")") +
                           ". It will not be used.\n";
    }
    catch (const ProbeNotStarted& failure)
    {
        // This handler must stand before the std::exception one, which would also catch the type
        // and report it as Failed, leaving notStarted unset.
        failures += std::string(failure.what()) + " in: " + path + "\n";
        notStarted = true;
        return Outcome::NotStarted;
    }
    catch (const std::exception& failure)
    {
        failures += std::string(failure.what()) + " in: " + path + "\n";
    }
    catch (...)
    {
        unknownFailures += "Unknown exception while querying " + path + ". It will not be used.\n";
    }
    return Outcome::Failed;
}

std::string PluginLibraryScan::finish(size_t found, const std::string& foundText, const char* kind,
                                      bool logEveryReport)
{
    std::string report = std::to_string(found) + foundText;
    const bool problems = !failures.empty() || !unknownFailures.empty() || !duplicates.empty();
    if (problems)
        report += std::string("\n\nThese ") + kind + " problems were encountered: \n\n" + failures +
                  unknownFailures + duplicates;
    // Logged before the shortening below, so the log holds the whole text that the notice refers
    // to.
    if (problems || logEveryReport)
        logInfo(report);
    if (report.size() > kReportLimit)
        report = report.substr(0, kReportShown) + "... [more in trunel.log file]";
    progress.reset();
    return report;
}

} // namespace zentor
