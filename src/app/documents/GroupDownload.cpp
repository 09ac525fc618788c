/*
 * Fetches a catalog entry's group with libcurl and installs it once the bytes have proved to be a
 * group. The address gives the file name, the name gives the target path, and the target is
 * checked before a temporary file is opened beside it. The transfer writes through the bounds
 * object into that file's stream while progress goes to the load prompt. Status, content and
 * commit are then tested in that order, and the factory hears of the group only after the commit.
 */
#include "app/documents/GroupDownload.h"

#include "factory_groups/GroupFactory.h"
#include "foundation/Download.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/ReplacingFile.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "serialization/CatalogSerializer.h"
#include "serialization/DocumentParser.h"
#include "serialization/LoadPrompt.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cstring>
#include <ostream>

namespace zentor
{

namespace
{

// An absent setting and one below 1 both give the fallback: a stored 0 for the connect timeout
// still means 10 seconds.
long secondsSetting(const char* key, long fallback)
{
    int32_t value = 0;
    if (Prefs::readInt(key, &value) && value >= 1)
        return value;
    return fallback;
}

bool startsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal here, so it needs no length check.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Has the shape of a libcurl write callback. Returning fewer bytes than were offered ends the
// transfer, so a full disk stops the download instead of leaving a gap in the file.
size_t writeToStream(char* bytes, size_t itemSize, size_t itemCount, void* target)
{
    auto* stream = static_cast<std::ostream*>(target);
    const size_t size = itemSize * itemCount;
    stream->write(bytes, static_cast<std::streamsize>(size));
    return stream->good() ? size : 0;
}

struct Progress
{
    // Null when progress dialogs are switched off; the callback then lets the transfer run on.
    LoadPrompt* prompt;
};

// The longest a group download may take, when "Network.transferTimeout" is unset.
constexpr long kMaxDownloadSeconds = 300;

int reportProgress(void* data, int64_t expected, int64_t received)
{
    auto* progress = static_cast<Progress*>(data);
    // The expected size is 0 while the server has not announced one, so this also avoids a
    // division by zero.
    if (!progress->prompt || expected <= 0)
        return 0;
    const int percent =
        static_cast<int>(static_cast<float>(received) * 100.0f / static_cast<float>(expected));
    // A false from the prompt becomes 1, which asks for the transfer to be aborted. 512 of 2048
    // bytes show as 25 percent.
    return progress->prompt->updateProgress(percent, std::string()) ? 0 : 1;
}

bool progressDialogsEnabled()
{
    int32_t value = SettingsDefaults::UI_showProgressDialogs;
    Prefs::readInt(SettingsKeys::UI_showProgressDialogs, &value);
    return value != 0;
}

} // namespace

// "a/b/c.xml" gives "a/b/"; an address without a slash is kept whole and gets one appended.
std::string catalogFolderAddress(const std::string& catalogAddress)
{
    const size_t slash = catalogAddress.rfind('/');
    return (slash == std::string::npos ? catalogAddress : catalogAddress.substr(0, slash)) + "/";
}

bool isPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 3 keeps the NUL in the set; without it the literal would end at the
    // backslash.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

GroupDownload::GroupDownload(std::string catalogFolder, std::string groupsFolder)
    : catalogFolder(std::move(catalogFolder)), groupsFolder(std::move(groupsFolder))
{
}

std::string GroupDownload::addressOf(const CatalogEntry& entry) const
{
    // The prefix test is case-sensitive; any other url is appended to the catalog folder, which
    // has to end in "/".
    const std::string& url = entry.url();
    if (startsWith(url, "http://") || startsWith(url, "https://"))
        return url;
    return catalogFolder + url;
}

// Works on the full address, so the name is the same for relative and absolute urls. An address
// ending in "/" yields an empty name and is refused.
std::string GroupDownload::localPath(const CatalogEntry& entry) const
{
    const std::string address = addressOf(entry);
    const size_t slash = address.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    const std::string name = address.substr(slash + 1);
    if (!isPlainFileName(name) || groupsFolder.empty())
        return std::string();
    return groupsFolder + "/" + name;
}

bool GroupDownload::download(const CatalogEntry& entry, CatalogEntry& installed)
{
    const std::string address = addressOf(entry);
    if (address.find('/') == std::string::npos)
    {
        logError("doDowload failed cannot find /");
        return false;
    }
    const std::string path = localPath(entry);
    if (path.empty())
    {
        logError("Group download refused: no plain file name in " + address);
        return false;
    }
    LoadPrompt& prompt = getLoadPrompt();
    struct stat status;
    // lstat looks at the link itself, so a symlink is not a regular file and is refused below,
    // before the user is asked to overwrite anything.
    if (::lstat(path.c_str(), &status) == 0)
    {
        if (!S_ISREG(status.st_mode))
        {
            logError("Group download refused: " + path + " is not a plain file");
            return false;
        }
        if (!prompt.askYesNo(path + translate(" exists, Overwrite?"), translate("Question")))
            return false;
    }

    ReplacingFile file(path);
    if (!file.isOpen())
    {
        showError(translate("Unable to write local file: ") + path);
        return false;
    }

    // Read once, so that beginProgress and endProgress stay paired even if the setting changes
    // during the transfer.
    const bool showProgress = progressDialogsEnabled();
    Progress progress{showProgress ? &prompt : nullptr};
    if (showProgress)
        prompt.beginProgress(translate("Progress"), translate("Downloading: ") + entry.name(), 100);

    // libcurl writes here while the handle lives and may leave it untouched, hence the zeroing.
    char errorText[CURL_ERROR_SIZE + 1];
    std::memset(errorText, 0, sizeof errorText);
    // A group is a document: no more bytes than a document may have, bounded
    // as they arrive, so a 2 GB answer never fills the folder.
    TransferBounds bounds("The group download", maxDocumentSize(),
                          TransferBounds::transferSeconds(kMaxDownloadSeconds), writeToStream,
                          static_cast<std::ostream*>(&file.stream()));
    // The callback gets a pointer to the local progress, which outlives the blocking transfer.
    bounds.setProgress(reportProgress, &progress);
    CURL* transfer = curl_easy_init();
    CURLcode result = CURLE_FAILED_INIT;
    // Stays 0 when no response arrives, which the 2xx test below rejects as well.
    long statusCode = 0;
    if (transfer)
    {
        curl_easy_setopt(transfer, CURLOPT_URL, address.c_str());
        curl_easy_setopt(transfer, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(transfer, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        bounds.install(transfer);
        curl_easy_setopt(transfer, CURLOPT_ERRORBUFFER, errorText);
        // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
        curl_easy_setopt(transfer, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(transfer, CURLOPT_CONNECTTIMEOUT, secondsSetting("Network.connectTimeout", 10));
        // Together with the next option: a transfer below 1 byte per second for 30 seconds, or the
        // configured time, is given up.
        curl_easy_setopt(transfer, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(transfer, CURLOPT_LOW_SPEED_TIME, secondsSetting("Network.lowSpeedTime", 30));
        const std::string proxy = getSystemProxy();
        logInfo("Proxy detected: " + proxy);
        // An empty string tells libcurl to use no proxy at all, not even one named in the
        // environment.
        curl_easy_setopt(transfer, CURLOPT_PROXY, proxy.c_str());
        result = curl_easy_perform(transfer);
        // The status belongs to the handle, so it is read before the cleanup.
        curl_easy_getinfo(transfer, CURLINFO_RESPONSE_CODE, &statusCode);
        curl_easy_cleanup(transfer);
    }
    if (showProgress)
        prompt.endProgress();

    // libcurl can report success for an answer such as 404, so the status is tested besides the
    // result.
    if (result != CURLE_OK || statusCode < 200 || statusCode > 299)
    {
        // The bound's message comes first because it names the limit that was hit, where libcurl's
        // own text would only tell of an aborted transfer. A completed 404 gives "HTTP status
        // 404".
        const std::string reason = !bounds.failure().empty() ? bounds.failure()
                                   : result != CURLE_OK      ? std::string(errorText)
                                                             : "HTTP status " + std::to_string(statusCode);
        file.discard();
        showError(translate("Unable to download group") + "\n" + reason);
        return false;
    }
    // An error page or a broken file must not replace the installed group.
    file.stream().flush();
    // The serializer reads the temporary file by its path, so buffered bytes must have been
    // flushed to it first. No entry found means the file holds no group.
    if (!file.stream() || CatalogSerializer().updateGroupsCache({file.temporaryPath()}, false, false).empty())
    {
        file.discard();
        showError(translate("Unable to download group") + "\n" + address + " holds no group");
        return false;
    }
    if (!file.commit())
    {
        showError(translate("Unable to write local file: ") + path);
        return false;
    }
    // The factory works on a copy, and installed is assigned only here, so a failed download
    // leaves the caller's entry alone.
    CatalogEntry record = entry;
    GroupFactory::instance().addGroupFile(path, record);
    installed = record;
    return true;
}

} // namespace zentor
