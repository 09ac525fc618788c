#include "app/startup/VersionCheck.h"

#include "foundation/Download.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/Translation.h"
#include "serialization/LoadPrompt.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>

namespace zentor
{

namespace
{

// The load prompt's error box; a toolkit showError of the same name also
// takes a display time.
void reportError(const std::string& text)
{
    void (*box)(const std::string&, bool) = &showError;
    box(text, true);
}

// The longest answer read; a version is a few bytes.
constexpr uint64_t kMaxAnswerSize = 1024;
// The longest a check may take, when the setting "Network.transferTimeout" is unset.
constexpr long kMaxCheckSeconds = 30;

long secondsSetting(const char* key, long fallback)
{
    int32_t value = 0;
    if (Prefs::readInt(key, &value) && value >= 1)
        return value;
    return fallback;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads digits from at; false when there are none or too many.
bool readNumber(const std::string& text, size_t& at, uint32_t& value)
{
    const size_t start = at;
    uint64_t number = 0;
    while (at < text.size() && isDigit(text[at]) && at - start < 9)
        number = number * 10 + static_cast<uint64_t>(text[at++] - '0');
    if (at == start || (at < text.size() && isDigit(text[at])))
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

} // namespace

std::string versionCheckAddress()
{
    std::string base;
    if (!Prefs::readString(kVersionServerSetting, &base) || base.empty())
        base = kDefaultVersionServer;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/versions/trunel" + "winx64";
}

VersionVerdict judgeVersionAnswer(const std::string& answer)
{
    size_t at = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    if (!readNumber(answer, at, major) || at >= answer.size() || answer[at] != '.')
        return VersionVerdict::None;
    ++at;
    if (!readNumber(answer, at, minor))
        return VersionVerdict::None;
    for (; at < answer.size(); ++at)
        if (std::strchr(" \t\r\n", answer[at]) == nullptr || answer[at] == '\0')
            return VersionVerdict::None;
    if (major != kProgramVersionMajor)
        return major > kProgramVersionMajor ? VersionVerdict::NewVersion : VersionVerdict::Unreleased;
    if (minor > kProgramVersionMinor)
        return VersionVerdict::NewVersion;
    return minor == kProgramVersionMinor ? VersionVerdict::Latest : VersionVerdict::Unreleased;
}

std::string verdictText(VersionVerdict verdict)
{
    switch (verdict)
    {
    case VersionVerdict::Latest:
        return "This is the latest version";
    case VersionVerdict::NewVersion:
        return "New version available";
    case VersionVerdict::Unreleased:
        return "This is an unreleased version!";
    case VersionVerdict::None:
        break;
    }
    return std::string();
}

VersionVerdict VersionCheck()
{
    DownloadBuffer buffer;
    char errorText[CURL_ERROR_SIZE + 1];
    std::memset(errorText, 0, sizeof errorText);
    CURL* transfer = curl_easy_init();
    if (!transfer)
        return VersionVerdict::None;
    const std::string address = versionCheckAddress();
    curl_easy_setopt(transfer, CURLOPT_URL, address.c_str());
    curl_easy_setopt(transfer, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(transfer, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    TransferBounds bounds("The version check", kMaxAnswerSize,
                          TransferBounds::transferSeconds(kMaxCheckSeconds), appendToDownloadBuffer, &buffer);
    bounds.install(transfer);
    curl_easy_setopt(transfer, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(transfer, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(transfer, CURLOPT_CONNECTTIMEOUT, secondsSetting("Network.connectTimeout", 10));
    curl_easy_setopt(transfer, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(transfer, CURLOPT_LOW_SPEED_TIME, secondsSetting("Network.lowSpeedTime", 30));
    const std::string proxy = getSystemProxy();
    if (!proxy.empty())
        logInfo("Proxy detected: " + proxy);
    curl_easy_setopt(transfer, CURLOPT_PROXY, proxy.c_str());
    const CURLcode result = curl_easy_perform(transfer);
    long status = 0;
    curl_easy_getinfo(transfer, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(transfer);

    const std::string caption = translate("Version Check") + "\n";
    if (result != CURLE_OK)
    {
        char line[64];
        std::snprintf(line, sizeof line, "VersionCheck - CURLCode: %d", static_cast<int>(result));
        logError(line);
        if (!bounds.failure().empty())
            logError("VersionCheck - " + bounds.failure());
        const std::string reason = !bounds.failure().empty() ? bounds.failure() : std::string(errorText);
        reportError(caption + translate("The version server did not answer: ") + reason);
        return VersionVerdict::None;
    }
    if (status != 200)
    {
        logError("VersionCheck - HTTP status: " + std::to_string(status));
        reportError(caption + translate("The version server answered with HTTP status ") +
                    std::to_string(status));
        return VersionVerdict::None;
    }
    const VersionVerdict verdict =
        judgeVersionAnswer(std::string(buffer.data, static_cast<size_t>(buffer.size)));
    if (verdict == VersionVerdict::None)
    {
        logError("VersionCheck - the answer is not a version");
        reportError(caption + translate("The version server's answer is not a version number"));
        return verdict;
    }
    reportError(caption + translate(verdictText(verdict)));
    return verdict;
}

} // namespace zentor
