// The plug-in's bank and program files: a bank of all programs (".fxb") or
// the current program (".fxp"), as parameter records or as the plug-in's
// chunk. GUI thread; OSC messages only post the file commands to it.

#include "engine_records/InstanceEvent.h"
#include "foundation/Log.h"
#include "foundation/SenderPaths.h"
#include "foundation/TextConversions.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "plugins/vst2/TrunelVST.h"
#include "plugins/vst2/VSTFxBank.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zentor
{
namespace
{

// handleFileCommand compares these as prefixes, so a command with more text behind the name is
// accepted too.
constexpr char kLoadCommand[] = "VST_LoadFX";
constexpr char kSaveCommand[] = "VST_SaveFX";
// A longer path would be cut by the command event: refused instead.
constexpr size_t kLongestCommandPath = 255;

// Ties the last part of an OSC address to the command it posts and to its help text.
struct FileMethod
{
    const char* name;
    const char* command;
    const char* help;
};
// The bank and patch entries share a command. What is loaded or saved is decided later by the
// extension of the path, so "bank_load" with a ".fxp" path loads a program.
constexpr FileMethod kFileMethods[] = {
    {"bank_load", kLoadCommand, "Load a VST Bank (fxb) file:\n [string]"},
    {"patch_load", kLoadCommand, "Load a VST Patch (fxp) file:\n [string]"},
    {"patch_save", kSaveCommand, "Save a VST Patch (fxp) file (complete path):\n [string]"},
    {"bank_save", kSaveCommand, "Save a VST Bank (fxb) file (complete path):\n [string]"},
};

// Exact match on the name; null means the method is not one of the file methods, and the callers
// then turn to the base class or report failure.
const FileMethod* fileMethod(const std::string& name)
{
    for (const FileMethod& method : kFileMethods)
        if (name == method.name)
            return &method;
    return nullptr;
}

// The text after the last dot of the file name; empty without one.
std::string extensionOf(const std::string& path)
{
    // The folders are cut off first, so a dot in a folder name is not taken for an extension:
    // "/a.b/bank" gives an empty text, "/a.b/bank.fxb" gives "fxb". The case is kept, and the
    // callers accept lower case alone.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool startsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares as unequal, so it needs no length check.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

void TrunelVST::showUserMessage(const char* text)
{
    InstanceEvent event(InstanceEventShowError);
    event.setText(text);
    postEvent(InstanceEventShowError, event);
}

// --- Saving ---

bool TrunelVST::fillFxImage(VSTFxBank& bank, bool program)
{
    // One buffer serves every name read. It is cleared before each call, so a plug-in that writes
    // nothing yields an empty name and not the previous program's, and the last byte is forced to
    // zero against an unterminated text.
    char name[128];
    auto readCurrentName = [&]()
    {
        std::memset(name, 0, sizeof name);
        dispatch(effGetProgramName, 0, 0, name);
        name[127] = 0;
    };
    // A plug-in that keeps its state as a chunk is saved that way, for banks and programs alike;
    // the parameter records below are for the others.
    if (pluginEffect->flags & effFlagsProgramChunks)
    {
        void* data = nullptr;
        // Index 1 asks for the current program, 0 for the whole bank. The plug-in hands out a
        // pointer to its own memory, so the bytes are copied at once, before another call can
        // change them.
        const intptr_t size = dispatch(effGetChunk, program ? 1 : 0, 0, &data);
        logInfoLine() << "saveFx() " << getName() << "effGetChunk returned:" << int64_t(size);
        if (size <= 0 || !data || !bank.setChunkSize(int64_t(size), program))
            return false;
        std::memcpy(bank.getChunk(), data, size_t(size));
        if (program)
        {
            readCurrentName();
            VSTFxBank::setRecordName(bank.getImage(), name);
        }
        return true;
    }
    const int32_t parameterCount = std::max(pluginEffect->numParams, 0);
    if (program)
    {
        if (!bank.setSize(1, parameterCount, true))
            return false;
        // The image is the one record.
        unsigned char* record = bank.getImage();
        readCurrentName();
        VSTFxBank::setRecordName(record, name);
        for (int32_t i = 0; i < parameterCount; ++i)
            VSTFxBank::setRecordValue(record, i, getPluginParameter(i));
        return true;
    }
    const int32_t programs = std::max(pluginEffect->numPrograms, 0);
    if (!bank.setSize(programs, parameterCount, false))
        return false;
    // Names and values can be read from the current program alone, so the loop selects the
    // programs one after another. The user's choice is remembered here and restored after the
    // loop, unless the plug-in gave a negative number.
    const int32_t current = int32_t(dispatch(effGetProgram));
    for (int32_t i = 0; i < programs; ++i)
    {
        unsigned char* record = bank.getProgram(i);
        if (!record)
            break;
        dispatch(effSetProgram, 0, i);
        readCurrentName();
        VSTFxBank::setRecordName(record, name);
        for (int32_t k = 0; k < parameterCount; ++k)
            VSTFxBank::setRecordValue(record, k, getPluginParameter(k));
    }
    if (current >= 0)
        dispatch(effSetProgram, 0, current);
    return true;
}

// The extension chooses between program and bank; a path with another extension, or a module
// without a loaded plug-in, is left without a message.
void TrunelVST::saveFx(const std::string& path)
{
    const std::string extension = extensionOf(path);
    if ((extension != "fxb" && extension != "fxp") || !pluginEffect)
        return;
    const bool program = extension == "fxp";
    VSTFxBank bank;
    if (!fillFxImage(bank, program))
    {
        showUserMessage(program ? "Program could not be saved!" : "Bank saver could not allocate memory!");
        return;
    }
    // Stamps the file with the plug-in's ID, which loadFx compares before it accepts a file.
    bank.setIdentity(pluginEffect->uniqueID, pluginEffect->version);
    if (!(program ? bank.saveProgram(path) : bank.saveBank(path)))
        showUserMessage(program ? "Program could not be saved!" : "Bank could not be saved!");
}

// --- Loading ---

void TrunelVST::loadFx(const std::string& path)
{
    // The same rule as in saveFx: the extension states what the user expects, and the content must
    // agree with it below.
    const std::string extension = extensionOf(path);
    if (extension != "fxb" && extension != "fxp")
        return;
    const bool program = extension == "fxp";
    VSTFxBank bank;
    const bool read = bank.loadFile(path);
    const std::string magic = bank.getFxMagic();
    // "FxCk" and "FxBk" mark parameter records, "FPCh" and "FBCh" chunks. A bank renamed to ".fxp"
    // fails here, before its data is read as a program.
    const bool rightKind = program ? magic == "FxCk" || magic == "FPCh" : magic == "FxBk" || magic == "FBCh";
    if (!read || !rightKind)
    {
        if (!program)
            showUserMessage("Bank could not be loaded!");
        return;
    }
    if (!pluginEffect)
        return;
    // Parameter numbers and chunks have a meaning for the plug-in that wrote them alone, so a
    // foreign ID ends the loading before anything is sent.
    if (bank.getField(VSTFxBank::kFxID) != pluginEffect->uniqueID)
    {
        showUserMessage(program ? "This program is not made for this plugin!"
                                : "This bank is not made for this plugin!");
        return;
    }
    if (program)
        loadProgramFile(bank);
    else
        loadBankFile(bank);
}

// Sends the bank as one chunk or program by program, then brings the program list, the selector
// and the module's parameters up to date. The caller has already checked the kind of file, the
// plug-in's ID and that a plug-in is loaded.
void TrunelVST::loadBankFile(VSTFxBank& bank)
{
    VSTGUIBase* window = getProgramListWindow();
    if (window)
        window->clearPrograms();
    Parameter* selector = getParameter(BuiltinParameter::PresetNumber);
    if (bank.isChunk())
    {
        if (!(pluginEffect->flags & effFlagsProgramChunks))
        {
            showUserMessage("The plugin can't handle that type of chunk banks!");
            if (hasPrograms && selector)
            {
                selector->setVisible(false);
                selector->setEnabled(false);
                if (ParameterPool::exists())
                    ParameterPool::instance().removeParameter(selector);
                hasPrograms = false;
            }
            return;
        }
        dispatch(effSetChunk, 0, intptr_t(bank.getChunkSize()), bank.getChunk());
    }
    else
    {
        // Read before the programs are written and selected again afterwards, so the user stays on
        // the same program number, now with the content from the bank.
        const int32_t current = int32_t(dispatch(effGetProgram));
        const int32_t written = writeBankPrograms(bank);
        if (current >= 0)
            dispatch(effSetProgram, 0, current);
        if (window)
            window->selectProgram(current);
        // The selector is touched just when at least one program was written.
        if (selector && written > 0)
        {
            offerProgramSelector(selector, written);
            if (current >= 0)
                selector->setValue(int(current));
        }
    }
    // The names may have changed and the list was emptied: read again.
    refreshProgramList(true);
    // A requested program change is fired for record banks, not for chunks. The request is cleared
    // in both cases, so it does not carry over to the next bank.
    if (forceProgramChange && selector && !bank.isChunk())
        fireParameterUpdate(selector, true);
    forceProgramChange = false;
    readBackParameters();
}

void TrunelVST::loadProgramFile(VSTFxBank& bank)
{
    VSTGUIBase* window = getProgramListWindow();
    // One byte longer than the name field and zeroed. The copy in rename takes at most sizeof name
    // - 1 bytes, so the text stays terminated even when it fills the field.
    char name[VSTFxBank::kProgramNameSize + 1] = {};
    auto rename = [&](const unsigned char* record)
    {
        const std::string text = VSTFxBank::getRecordName(record);
        std::memcpy(name, text.data(), std::min(text.size(), sizeof name - 1));
        dispatch(effSetProgramName, 0, 0, name);
        if (window)
            window->renameCurrentProgram(text);
    };
    if (bank.isChunk())
    {
        if (!(pluginEffect->flags & effFlagsProgramChunks))
        {
            showUserMessage("The plugin can't handle that type of chunk programs!");
            return;
        }
        // Index 1 addresses the current program, matching effGetChunk in fillFxImage. Renaming
        // follows the chunk, so the name stored in the file replaces one the chunk may have
        // brought.
        dispatch(effSetChunk, 1, intptr_t(bank.getChunkSize()), bank.getChunk());
        rename(bank.getImage());
        readBackParameters();
        return;
    }
    const unsigned char* record = bank.getImage();
    rename(record);
    // File and plug-in may disagree on the count. A file with 10 values for a plug-in with 8
    // parameters sets 8; with 10 parameters and 8 values the last two keep what they had.
    const int32_t count = std::min(VSTFxBank::getRecordParameters(record), pluginEffect->numParams);
    for (int32_t i = 0; i < count; ++i)
    {
        setPluginParameter(i, VSTFxBank::getRecordValue(record, i));
        if (Parameter* parameter = getParameter(i))
        {
            // The value is read back and not copied from the file, because the plug-in may round
            // or limit what it was given.
            setParameterFloat(parameter, getPluginParameter(i));
            fireParameterUpdate(parameter, false);
        }
    }
}

// --- Commands and OSC ---

bool TrunelVST::handleFileCommand(const std::string& command, const std::string& argument)
{
    // False tells the caller that the command is neither of the two. For a file command the base
    // class is informed first, then the file is handled, and the answer is true even if loading or
    // saving failed.
    const bool load = startsWith(command, kLoadCommand);
    if (!load && !startsWith(command, kSaveCommand))
        return false;
    Trunel::handleCommand(command, argument);
    if (load)
        loadFx(argument);
    else
        saveFx(argument);
    return true;
}

void TrunelVST::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    for (const FileMethod& method : kFileMethods)
        methods.push_back(method.name);
}

bool TrunelVST::getOSCMethodDescription(const std::string& method, std::string& help)
{
    // The base class is asked first, so its description wins if both know a name.
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    const FileMethod* found = fileMethod(method);
    if (!found)
        return false;
    help = found->help;
    return true;
}

void TrunelVST::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    // The last part of the address is the method name: an address ending in "/patch_save" gives
    // "patch_save". Other addresses go to the base class unchanged.
    std::vector<std::string> parts;
    splitString(address, "/", parts);
    const FileMethod* method = parts.empty() ? nullptr : fileMethod(parts.back());
    if (!method)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    // Exactly one text argument is accepted; other argument lists are dropped without an answer.
    if (arguments.size() != 1 || arguments[0].kind != OSCArgument::String)
        return;
    // A sender's path stays inside the user's presets folder; saving makes
    // the folders below it.
    const bool saving = std::strcmp(method->command, kSaveCommand) == 0;
    // An empty result means the path was refused or too long for the command event, and then
    // nothing is posted.
    const std::string path =
        confineSenderPath(arguments[0].text, SenderFileKind::Presets, saving, kLongestCommandPath);
    if (!path.empty())
        postCommand(method->command, path);
}

} // namespace zentor
