#pragma once
// "&Latest version check": asks the version server which version is
// published and tells whether the running program is the latest, older or
// newer. The request goes to the setting "Application.versionServer" (an
// https base address; kDefaultVersionServer when unset) followed by
// "/versions/trunelwinx64", over http or https only, with TLS verification
// on, the proxy of the environment and the connect and low-speed time-outs
// of "Network.connectTimeout" and "Network.lowSpeedTime". Redirects are not
// followed. The answer is bounded: at most 1 KiB and the seconds of
// "Network.transferTimeout" (30 when unset), checked as it arrives; past a
// bound the check ends with a log line and a notice that name it. Only a
// 200 answer of the form "<digits>.<digits>", optionally followed by blanks
// or line ends, gives a verdict; any other answer is reported as not a
// version. The answer is read as text and never stored, shown or run.
// GUI thread; the transfer blocks it.

#include <cstdint>
#include <string>

namespace zentor
{

inline constexpr uint32_t kProgramVersionMajor = 0;
inline constexpr uint32_t kProgramVersionMinor = 9754;
inline constexpr char kVersionServerSetting[] = "Application.versionServer";
inline constexpr char kDefaultVersionServer[] = "https://www.zentor.com";

enum class VersionVerdict
{
    None,
    Latest,
    NewVersion,
    Unreleased
};

// The address asked: the server setting and "/versions/trunel" "winx64".
std::string versionCheckAddress();

// The verdict on an answer's text against the running version.
VersionVerdict judgeVersionAnswer(const std::string& answer);

// The verdict's text ("This is the latest version", ...); empty for None.
std::string verdictText(VersionVerdict verdict);

// Asks the server, shows "Version Check" and the verdict as information and
// returns it. Failures are logged ("VersionCheck - CURLCode: <n>", or the
// HTTP status), shown as a notice under "Version Check" and give None.
VersionVerdict VersionCheck();

} // namespace zentor
