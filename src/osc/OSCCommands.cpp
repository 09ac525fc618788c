/*
 * Turns messages on the root into records for the GUI thread. A handler reads the first argument
 * with parseFirstArgument, reports the message with reportIncoming, and has post copy the accepted
 * request into an OSCCommandRecord for the host. Path commands share pathCommand, which sends the
 * text through confined before posting, while play and offline_set reduce their argument to a
 * boolean with truthOf. The help texts sit in a separate table that is tied to the registered
 * methods by name alone.
 */
#include "osc/OSCCommands.h"

#include "foundation/Log.h"
#include "foundation/SenderPaths.h"
#include "model/services/OSCCallback.h"
#include "osc/OSCArguments.h"
#include "osc/OSCLogLimiter.h"
#include "platform/seams/Seam.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zentor
{

namespace
{

Seam<OSCCommandHost> installedHost{"OSCCommandHost"};

// Starts with a full stop because helpTable appends it to a one-sentence summary.
constexpr char kFilePathHelp[] =
    ".\n Parameters: \n filePath : string - the absolute path on the remote machine (platform-dependant)";
constexpr char kPlayHelp[] =
    ".\n Parameters: \n play : integer, float or string - 1/\"true\" to start audio, "
    "0/\"false\" to stop it.";

struct CommandHelp
{
    const char* name;
    std::string text;
};

// The table is built at the first call and lives until the program ends, so the returned pointer
// stays valid. A name here has to match the one given to newMethod in registerBuiltinCommands, or
// the help is not found.
const CommandHelp* helpTable(size_t& count)
{
    static const CommandHelp table[] = {
        {"play", std::string("Starts/stops the audio engine") + kPlayHelp},
        {"open", std::string("Open a .trunel file") + kFilePathHelp},
        {"file_import", std::string("Import a .trunel file") + kFilePathHelp},
        {"file_save",
         "Save current layout.\n Parameters: \n filePath(optional) : string - the absolute path on "
         "the remote machine (platform-dependant)"},
        {"file_saveas", std::string("Save current layout as") + kFilePathHelp},
        {"file_savecopy", std::string("Save a copy of the current layout") + kFilePathHelp},
        {"offline_set", std::string("Starts/stops offline mode") + kPlayHelp},
        {"mediapool_load", std::string("Load a file into the MediaPool") + kFilePathHelp},
        {"mediapool_unload", std::string("Unload a file from the MediaPool") + kFilePathHelp},
    };
    count = sizeof table / sizeof table[0];
    return table;
}

OSCLogLimiter& commandLog()
{
    static OSCLogLimiter limiter('I', "OSC command lines");
    return limiter;
}

// Kept apart from commandLog so that a flood of refused paths cannot use up the lines for play
// toggles.
OSCLogLimiter& refusalLog()
{
    static OSCLogLimiter limiter('E', "OSC command path refusals");
    return limiter;
}

// Only an exact match counts as true: integer 1, float 1.0, or the text "true" or "TRUE". Integer
// 2, float 0.5, the text "True" or "1", and the other argument kinds all give false.
bool truthOf(const OSCArgument& argument)
{
    switch (argument.kind)
    {
    case OSCArgument::Int32:
        return argument.intValue == 1;
    case OSCArgument::Float:
        return argument.floatValue == 1.0f;
    case OSCArgument::String:
        return argument.text == "TRUE" || argument.text == "true";
    default:
        return false;
    }
}

void post(int32_t kind, const std::string& text = std::string())
{
    OSCCommandHost* host = getOSCCommandHost();
    if (!host)
        return;
    OSCCommandRecord record;
    record.kind = kind;
    // At most 2047 bytes are copied into the zero-filled payload, so its last byte stays zero and
    // terminates the text however long it is.
    std::memcpy(record.payload, text.data(), std::min(text.size(), OSCCommandRecord::kPayloadSize - 1));
    host->post(record);
}

// The resolved path of a path argument, or empty (logged) when refused.
std::string confined(const std::string& path, SenderFileKind kind, bool writing)
{
    std::string refusal;
    // The limit passed here is the same 2047 bytes that post copies, so the two must change
    // together or a long path could be cut short on its way to the GUI thread.
    std::string resolved =
        confineSenderPath(path, kind, writing, OSCCommandRecord::kPayloadSize - 1, &refusal);
    if (resolved.empty())
        refusalLog().log(refusal);
    return resolved;
}

// The message's first argument; a message without one is reported refused.
bool firstArgumentOf(const char* address, int32_t length, const char* arguments,
                     const OSCReturnAddress* sender, OSCArgument& argument)
{
    if (parseFirstArgument(length, arguments, argument))
        return true;
    reportIncoming(address, sender, nullptr, true, false);
    return false;
}

// The truth of the message's first argument, the message reported taken;
// false for a message without one (reported refused).
bool switchArgumentOf(const char* address, int32_t length, const char* arguments,
                      const OSCReturnAddress* sender, bool& on)
{
    OSCArgument argument;
    if (!firstArgumentOf(address, length, arguments, sender, argument))
        return false;
    reportIncoming(address, sender, &argument, false, false);
    on = truthOf(argument);
    return true;
}

// What sets one path command apart from another: the record kind it posts, the folder set its path
// must lie in, and whether the file will be written.
struct PathCommand
{
    int32_t kind;
    SenderFileKind folder;
    bool writing;
    // A non-string argument is reported a second time with no arguments.
    bool typeErrorTwice;
};

// Runs a path command in three stages, each ending it on failure: there must be a first argument,
// it must be a string, and confined must accept it. The message is reported as taken before the
// path is checked, so a refused path still appears in the monitor as a normal message and its
// refusal goes to the log.
void pathCommand(const PathCommand& command, const char* address, int32_t length, const char* arguments,
                 const OSCReturnAddress* sender)
{
    OSCArgument argument;
    if (!firstArgumentOf(address, length, arguments, sender, argument))
        return;
    if (argument.kind != OSCArgument::String)
    {
        reportIncoming(address, sender, &argument, false, true);
        if (command.typeErrorTwice)
            reportIncoming(address, sender, nullptr, true, false);
        return;
    }
    reportIncoming(address, sender, &argument, false, false);
    const std::string path = confined(argument.text, command.folder, command.writing);
    if (!path.empty())
        post(command.kind, path);
}

// Gives each path command its own function with the plain handler signature. The settings are
// template arguments, so the user data can stay null at registration.
template <int32_t Kind, SenderFileKind Folder, bool Writing, bool TypeErrorTwice>
void pathHandler(const char* address, void*, int32_t length, const char* arguments, uint64_t,
                 const OSCReturnAddress* sender)
{
    pathCommand({Kind, Folder, Writing, TypeErrorTwice}, address, length, arguments, sender);
}

void oscFileSave(const char* address, void*, int32_t length, const char* arguments, uint64_t,
                 const OSCReturnAddress* sender)
{
    OSCArgument argument;
    // Parsed directly instead of through firstArgumentOf, because here a missing argument is a
    // valid request and must not be reported as refused. When there is one, pathCommand parses it
    // again from the same bytes.
    if (!parseFirstArgument(length, arguments, argument))
    {
        // The document's own path.
        post(OSCCommandRecord::SaveFile);
        reportIncoming(address, sender, nullptr, false, false);
        return;
    }
    pathCommand({OSCCommandRecord::SaveFile, SenderFileKind::Patches, true, false}, address, length,
                arguments, sender);
}

// The record can only toggle, so the wanted state is compared with the host's current one and a
// record is posted only when they differ. For example, "play 1" while processing posts nothing and
// adds a second report, flagged as refused.
void oscPlay(const char* address, void*, int32_t length, const char* arguments, uint64_t,
             const OSCReturnAddress* sender)
{
    bool on = false;
    if (!switchArgumentOf(address, length, arguments, sender, on))
        return;
    OSCCommandHost* host = getOSCCommandHost();
    // Without a host the engine counts as stopped.
    const bool playing = host && host->isProcessing();
    if (on != playing)
    {
        commandLog().log("OSC play toggle");
        post(OSCCommandRecord::TogglePlay);
    }
    else
    {
        reportIncoming(address, sender, nullptr, true, false);
    }
}

void oscOfflineSet(const char* address, void*, int32_t length, const char* arguments, uint64_t,
                   const OSCReturnAddress* sender)
{
    bool on = false;
    if (!switchArgumentOf(address, length, arguments, sender, on))
        return;
    // The payload is a single byte, 1 for on and 0 for off, and not the text of the argument.
    post(OSCCommandRecord::SetOffline, std::string(1, on ? '\1' : '\0'));
    reportIncoming(address, sender, nullptr, true, false);
}

} // namespace

void setOSCCommandHost(OSCCommandHost* host)
{
    installedHost.set(host);
}

OSCCommandHost* getOSCCommandHost()
{
    return installedHost.get();
}

void registerBuiltinCommands(OSCContainer& root)
{
    newMethod("play", &root, oscPlay, nullptr);
    using Record = OSCCommandRecord;
    using Folder = SenderFileKind;
    newMethod("open", &root, pathHandler<Record::OpenFile, Folder::Patches, false, false>, nullptr);
    newMethod("file_import", &root, pathHandler<Record::ImportFile, Folder::Patches, false, false>, nullptr);
    newMethod("file_save", &root, oscFileSave, nullptr);
    newMethod("file_saveas", &root, pathHandler<Record::SaveFileAs, Folder::Patches, true, false>, nullptr);
    newMethod("file_savecopy", &root, pathHandler<Record::SaveFileCopy, Folder::Patches, true, true>,
              nullptr);
    newMethod("offline_set", &root, oscOfflineSet, nullptr);
    newMethod("mediapool_load", &root, pathHandler<Record::MediaPoolLoad, Folder::Media, false, false>,
              nullptr);
    newMethod("mediapool_unload", &root, pathHandler<Record::MediaPoolUnload, Folder::Media, false, false>,
              nullptr);
}

// On an unknown name help keeps whatever it held before.
bool getBuiltinCommandDescription(const std::string& name, std::string& help)
{
    size_t count = 0;
    const CommandHelp* table = helpTable(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (name == table[i].name)
        {
            help = table[i].text;
            return true;
        }
    }
    return false;
}

} // namespace zentor
