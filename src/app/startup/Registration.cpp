#include "app/startup/Registration.h"

#include "app/startup/ApplicationState.h"
#include "foundation/Log.h"
#include "foundation/Registry.h"
#include "foundation/ReplacingFile.h"
#include "platform/paths/XdgPaths.h"
#include "platform/process/RunProgram.h"

namespace zentor
{

namespace
{

constexpr char kMimeType[] = "application/x-trunel";
constexpr char kDeviceLibraryFile[] = "ZentorTrunelRewireDevice_x64.so";

// Replaces the file whole; a failure is logged and the previous file kept.
void writeWholeFile(const std::string& path, const std::string& text)
{
    if (!replaceFileWith(path, text))
        logError("Registration: could not write " + path + "; the previous file is kept");
}

// A desktop entry string value: the general escapes.
std::string escapeDesktopString(const std::string& text)
{
    std::string escaped;
    for (char c : text)
    {
        switch (c)
        {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string desktopExecLine(const std::string& programPath)
{
    // Inside double quotes, '"', '`', '$' and '\' take a backslash; a literal
    // '%' is written "%%". The string escapes apply on top.
    std::string quoted = "\"";
    for (char c : programPath)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += "\"";
    return escapeDesktopString(quoted) + " %f";
}

void registerFileType(const std::string& programPath)
{
    const std::string dataHome = platform::xdgDataHome();
    const std::string mimeFolder = dataHome + "/mime";
    const std::string applicationsFolder = dataHome + "/applications";
    platform::makeFolders(mimeFolder + "/packages");
    platform::makeFolders(applicationsFolder);

    writeWholeFile(mimeFolder + "/packages/trunel.xml",
                   std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                               "  <mime-type type=\"") +
                       kMimeType +
                       "\">\n"
                       "    <comment>Trunel Patch File</comment>\n"
                       "    <glob pattern=\"*.trunel\"/>\n"
                       "  </mime-type>\n"
                       "</mime-info>\n");
    writeWholeFile(applicationsFolder + "/trunel.desktop", std::string("[Desktop Entry]\n"
                                                                       "Type=Application\n"
                                                                       "Name=Zentor Trunel\n"
                                                                       "Comment=Trunel Patch File\n"
                                                                       "Exec=") +
                                                               desktopExecLine(programPath) +
                                                               "\n"
                                                               "Terminal=false\n"
                                                               "Categories=AudioVideo;Audio;\n"
                                                               "MimeType=" +
                                                               kMimeType + ";\n");

    if (platform::programInPath("update-mime-database"))
        platform::runProgramAndWait("update-mime-database", {"update-mime-database", mimeFolder});
    if (platform::programInPath("update-desktop-database"))
        platform::runProgramAndWait("update-desktop-database",
                                    {"update-desktop-database", applicationsFolder});
}

std::string expectedReWireDevicePath(const std::string& baseFolder)
{
    return baseFolder + "/" + kDeviceLibraryFile;
}

void correctReWireDeviceRegistration(const ApplicationState& state)
{
    if (state.reWireMode)
        return;
    char current[kRegistryStringBytes];
    if (!readRegistryString(kRegistryReWireDeviceKey, "Device Path", current, kRegistryLocalMachine))
        return;
    const std::string expected = expectedReWireDevicePath(state.baseFolder);
    if (expected == current)
        return;
    writeRegistryString(kRegistryReWireDeviceKey, "Device Path", expected.c_str(), expected.size() + 1,
                        kRegistryLocalMachine);
}

bool mayRunBesideOtherInstance(const ApplicationState& state, bool anotherRunning)
{
    if (anotherRunning && state.reWireMode)
    {
        logError("Another instance is already running, aborting.");
        return false;
    }
    return true;
}

} // namespace zentor
