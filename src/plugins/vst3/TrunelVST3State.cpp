// The plug-in's state in the patch and its presets: the state blocks kept
// as custom data, "Preset Number" choosing a program or a preset file, the
// preset files saved and loaded.

#include "plugins/vst3/TrunelVST3.h"

#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Base64.h"
#include "foundation/Log.h"
#include "foundation/ReplacingFile.h"
#include "model/parameters/Parameter.h"
#include "plugins/PluginStateBlock.h"
#include "plugins/vst3/VST3PresetFile.h"
#include "plugins/vst3/VST3Streams.h"
#include "serialization/DocumentParser.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zentor
{
namespace
{

// Keeps a plug-in's state in the patch and in preset files, and brings it back. For the patch,
// preSave takes the state of the component and of a separate controller, compresses it and stores
// it as text with a checksum and a size, and postLoad reverses this. Both loading paths give the
// component its state first, then show the controller the same bytes, and end by copying the
// controller's values into the module's parameters. Presets are numbered entries, either a program
// or a file; the maps that hold them are published as one table, which presetNumberChanged reads
// to set a program value or to post a load command.
struct BlockKeys
{
    const char* state;
    const char* checkSum;
    const char* size;
};
// These names are the keys under which patches hold their blocks; with other names, saved blocks
// would not be found.
constexpr BlockKeys kComponentKeys{"VST3ComponentState", "VST3ComponentStateCheckSum",
                                   "VST3ComponentStateSize"};
constexpr BlockKeys kControllerKeys{"VST3ControllerState", "VST3ControllerStateCheckSum",
                                    "VST3ControllerStateSize"};

} // namespace

// --- The state in the patch ---

void TrunelVST3::removeStateKeys(bool component)
{
    // The three keys stand or fall together: readStateBlock treats a block as missing when one of
    // them is absent.
    const BlockKeys& keys = component ? kComponentKeys : kControllerKeys;
    for (const char* key : {keys.state, keys.checkSum, keys.size})
        removeCustomData(key);
}

// One block: the state the object gives, stored under its keys, or the keys
// removed when it gives none. False when the save ends here.
bool TrunelVST3::storeState(bool component)
{
    vst3::IPluginBase* object = component ? static_cast<vst3::IPluginBase*>(_component) : _controller;
    VST3MemoryStream stream;
    vst3::tresult result = vst3::kResultFalse;
    const bool ran =
        component ? guarded("IComponent::getState", [&] { result = _component->getState(&stream); })
                  : guarded("IEditController::getState", [&] { result = _controller->getState(&stream); });
    (void)object;
    // The call itself failed, so the save stops, unlike the cases below where the plug-in ran but
    // gave nothing to store.
    if (!ran)
    {
        removeStateKeys(component);
        return false;
    }
    if (result == vst3::kNotImplemented)
    {
        removeStateKeys(component);
        return true;
    }
    if (result != vst3::kResultOk)
    {
        logInfoLine() << getName()
                      << (component ? " Can't get state from component" : " Can't getstate from controller");
        removeStateKeys(component);
        return true;
    }
    logInfoLine() << getName() << (component ? " component data size: " : " controller data size: ")
                  << stream.size();
    // An empty state also removes the keys, otherwise the block of an earlier save would remain
    // and be loaded as the current one.
    if (stream.size() == 0)
    {
        removeStateKeys(component);
        return true;
    }
    std::vector<unsigned char> compressed;
    const int zresult = compressStateBytes(stream.data().data(), stream.size(), compressed);
    // Out of memory ends the save; other compression errors cost this block alone, and the
    // controller's may still be stored.
    if (zresult == Z_MEM_ERROR)
    {
        logErrorLine() << "TrunelVST3::preSave not enough memory!";
        removeStateKeys(component);
        return false;
    }
    if (zresult != Z_OK)
    {
        logErrorLine() << getName() << " TrunelVST3::preSave() compress error:" << zresult;
        removeStateKeys(component);
        return true;
    }
    std::string text;
    const int64_t sum = encodeBase64(compressed.data(), compressed.size(), text);
    if (text.empty())
    {
        removeStateKeys(component);
        return true;
    }
    const BlockKeys& keys = component ? kComponentKeys : kControllerKeys;
    setCustomData(keys.state, text);
    setCustomData(keys.checkSum, std::to_string(sum));
    // The size before compression, not that of the text: a state of 5000 bytes that shrinks to
    // 1200 stores 5000.
    setCustomData(keys.size, std::to_string(uint64_t(stream.size())));
    return true;
}

// Stores the component's block first, then the controller's if that is an object of its own.
void TrunelVST3::preSave()
{
    Trunel::preSave();
    // A plug-in that faulted before keeps the blocks the patch had.
    if (!_component || _faulted)
        return;
    // Values still waiting for a block would otherwise be absent from the state asked for next.
    flushProcessorValues();
    if (!storeState(true))
    {
        // Without the component's block, an old controller block must not stay behind alone.
        if (!_controllerIsComponent)
            removeStateKeys(false);
        return;
    }
    // When one object is both halves, the component's block already covers it.
    if (_controllerIsComponent || !_controller)
        return;
    storeState(false);
}

// The stored block of the keys, or false (with its line) when it is missing,
// broken or cannot be read.
TrunelVST3::BlockRead TrunelVST3::readStateBlock(bool component, std::vector<unsigned char>& bytes)
{
    const BlockKeys& keys = component ? kComponentKeys : kControllerKeys;
    if (!hasCustomData(keys.state) || !hasCustomData(keys.checkSum) || !hasCustomData(keys.size))
        return BlockRead::Missing;
    const CustomDataMap& data = getCustomDataMap();
    // The largest document size is passed as a limit, because the stored size comes from the patch
    // and cannot be taken at its word.
    const StateBlockResult result = decodeStateBlock(
        data.at(keys.state), data.at(keys.size), data.at(keys.checkSum), uint64_t(maxDocumentSize()), bytes);
    switch (result)
    {
    case StateBlockResult::Ok:
        return BlockRead::Read;
    case StateBlockResult::NoMemory:
        logErrorLine() << getName()
                       << (component ? " VST3::postLoad chunk is 0" : " VST3::postLoad1 chunk is 0");
        return BlockRead::NoMemory;
    case StateBlockResult::ChecksumFailed:
        logErrorLine() << getName() << " has a chunk checksum failure";
        return BlockRead::Broken;
    case StateBlockResult::BadSize:
    case StateBlockResult::InflateFailed:
        logErrorLine() << getName() << " has a chunk size failure";
        return BlockRead::Broken;
    }
    // Reached only by a value outside the cases above; it counts as broken.
    return BlockRead::Broken;
}

// Restores the component, then the controller. A missing or broken block is passed over and the
// rest goes on, while a lack of memory ends the load.
void TrunelVST3::postLoad()
{
    Trunel::postLoad();
    if (!_component || _faulted)
        return;
    std::vector<unsigned char> bytes;
    const BlockRead component = readStateBlock(true, bytes);
    if (component == BlockRead::NoMemory)
        return;
    if (component == BlockRead::Read)
    {
        VST3MemoryStream stream(bytes);
        vst3::tresult result = vst3::kResultOk;
        if (guarded("IComponent::setState", [&] { result = _component->setState(&stream); }) &&
            result != vst3::kResultOk)
            logErrorLine() << "Have sent state to " << getName() << " with result:" << result;
        // setState has moved the stream's position, so it goes back to the start before the
        // controller reads the same bytes.
        stream.seek(0, vst3::kIBSeekSet, nullptr);
        if (_controller &&
            guarded("IEditController::setComponentState",
                    [&] { result = _controller->setComponentState(&stream); }) &&
            result != vst3::kResultOk && result != vst3::kNotImplemented)
            logErrorLine() << "Have sent controller.componentState to " << getName()
                           << " with result:" << result;
    }
    if (!_controller)
        return;
    if (!_controllerIsComponent)
    {
        // The buffer is used again; the component's stream is gone by now.
        const BlockRead controller = readStateBlock(false, bytes);
        if (controller == BlockRead::NoMemory)
            return;
        if (controller == BlockRead::Read)
        {
            VST3MemoryStream stream(bytes);
            vst3::tresult result = vst3::kResultOk;
            if (guarded("IEditController::setState", [&] { result = _controller->setState(&stream); }) &&
                result != vst3::kResultOk)
                logErrorLine() << "Have sent controller state to " << getName() << " with result:" << result;
        }
    }
    // Done even when no block was read, so that the module's parameters show what the controller
    // holds.
    copyControllerValues();
}

// Asks the controller for the value of each plug-in parameter and sets it in the module. A call
// that fails ends the loop, and the parameters after it keep their values.
void TrunelVST3::copyControllerValues()
{
    if (!_controller)
        return;
    std::vector<Parameter*> all;
    collectParameters(all);
    for (Parameter* parameter : all)
    {
        if (!parameter || parameter->getId() < 0)
            continue;
        double value = 0.0;
        if (!guarded("IEditController::getParamNormalized",
                     [&] { value = _controller->getParamNormalized(vst3::ParamID(parameter->getId())); }))
            return;
        // Named through the base class, so the call goes to its version whatever a derived class
        // overrides.
        Trunel::setParameterDouble(parameter, value);
        fireParameterUpdate(parameter, false);
    }
}

// --- Presets ---

void TrunelVST3::tellUser(const std::string& text)
{
    logErrorLine() << getName() << " " << text;
    InstanceEvent event(InstanceEventShowError);
    event.setText(text);
    postEvent(InstanceEventShowError, event);
}

// Writes the current state to a preset file, then adds it as a new entry to the maps, the table,
// the parameter and an open editor. Nothing is added unless the file was committed.
bool TrunelVST3::savePreset(const std::string& name)
{
    // The name becomes part of a path: a separator, or a start such as "..", could lead out of the
    // preset folder. The test for empty comes first, so name[0] is there to read.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name[0] == '.')
    {
        tellUser("A preset name may not hold \"/\" or \"\\\" nor begin with \".\": " + name);
        return false;
    }
    if (!_component || _faulted)
        return false;
    std::string folder;
    if (!presetFolder(0, folder, true))
        return false;
    const std::string path = folder + "/" + name + ".vstpreset";
    logInfoLine() << "saving to " << path;
    VST3PresetChunks chunks;
    VST3MemoryStream componentState;
    vst3::tresult result = vst3::kResultFalse;
    if (!guarded("IComponent::getState", [&] { result = _component->getState(&componentState); }) ||
        result != vst3::kResultOk)
    {
        tellUser("The plug-in gave no state: the preset " + name + " was not saved.");
        return false;
    }
    chunks.hasComponent = true;
    chunks.component = componentState.data();
    if (_controller && !_controllerIsComponent)
    {
        VST3MemoryStream controllerState;
        if (!guarded("IEditController::getState", [&] { result = _controller->getState(&controllerState); }))
        {
            tellUser("The plug-in gave no state: the preset " + name + " was not saved.");
            return false;
        }
        // The controller's part is optional: when it gives no state, the preset is written with
        // the component's alone.
        if (result == vst3::kResultOk)
        {
            chunks.hasController = true;
            chunks.controller = controllerState.data();
        }
    }
    const std::vector<unsigned char> file = vst3preset::write(vst3preset::classIdText(_classId), chunks);
    ReplacingFile out(path);
    if (out.isOpen())
        out.stream().write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // Opening, writing and committing are checked together, and commit is tried only after a good
    // write.
    if (!out.isOpen() || !out.stream() || !out.commit())
    {
        tellUser("Could not write the preset file " + path);
        return false;
    }
    // Entries count from 0, so the old count is the new entry: with 12 presets the new one is 12,
    // the count becomes 13 and the parameter's maximum 12.
    const int32_t entry = _presetCount;
    // -1 marks an entry that is a file and not a program of the plug-in.
    _presetProgramIndex[entry] = -1;
    _presetNames[entry] = name;
    _presetPaths[entry] = path;
    _presetMenuNames[entry] = name;
    _presetCount = entry + 1;
    // After the maps and the count, because the table is a copy of them.
    publishPresetTable();
    if (Parameter* presetNumber = getParameter(BuiltinParameter::PresetNumber))
    {
        presetNumber->setEnabled(true);
        presetNumber->setExposed(true);
        presetNumber->addChoices({name});
        presetNumber->setMax(double(entry));
    }
    if (_editor)
    {
        _editor->enablePresets();
        _editor->addPreset(name, entry, true);
        _editor->rebuildPresetMenu();
    }
    return true;
}

// Reads the file completely before touching the plug-in, so an unreadable preset changes nothing.
// The states then go in the order postLoad uses.
bool TrunelVST3::loadPreset(const std::string& path)
{
    if (!_component || _faulted)
        return false;
    VST3FileStream file(path, "rb");
    if (!file.isOpen())
        return false;
    VST3PresetChunks chunks;
    std::string error;
    if (!vst3preset::read(file, vst3preset::classIdText(_classId), chunks, error))
    {
        logErrorLine() << getName() << " cannot load the preset " << path << ": " << error;
        return false;
    }
    VST3MemoryStream componentState(chunks.component);
    vst3::tresult result = vst3::kResultOk;
    if (!guarded("IComponent::setState", [&] { result = _component->setState(&componentState); }))
        return false;
    if (_controller)
    {
        // The controller reads the same bytes from the start.
        componentState.seek(0, vst3::kIBSeekSet, nullptr);
        if (!guarded("IEditController::setComponentState",
                     [&] { result = _controller->setComponentState(&componentState); }))
            return false;
        if (chunks.hasController && !_controllerIsComponent)
        {
            VST3MemoryStream controllerState(chunks.controller);
            if (!guarded("IEditController::setState",
                         [&] { result = _controller->setState(&controllerState); }))
                return false;
        }
        copyControllerValues();
    }
    return true;
}

// The base class sees the command first, but the two preset commands count as handled whatever it
// answered. Both are posted by presetNumberChanged.
bool TrunelVST3::handleCommand(const std::string& command, const std::string& argument)
{
    const bool handled = Trunel::handleCommand(command, argument);
    if (command == "VST3_PresetEntry")
    {
        const auto path = _presetPaths.find(std::atoi(argument.c_str()));
        if (path != _presetPaths.end())
            loadPreset(path->second);
        return true;
    }
    // rfind from position 0 is a test for the prefix, so a longer command that begins this way
    // matches too.
    if (command.rfind("VST3_LoadPreset", 0) == 0)
    {
        loadPreset(argument);
        return true;
    }
    return handled;
}

// Builds a new table and swaps it in whole, so a reader sees the old or the new one but no
// mixture. It has to be called after each change to the maps.
void TrunelVST3::publishPresetTable()
{
    auto* table = new PresetTable;
    // Entries missing from the maps stay at -1 with an empty path, which presetNumberChanged takes
    // as nothing to load.
    table->programs.assign(size_t(std::max(_presetCount, 0)), -1);
    table->paths.resize(table->programs.size());
    for (const auto& [entry, program] : _presetProgramIndex)
        if (entry >= 0 && entry < _presetCount)
            table->programs[size_t(entry)] = program;
    for (const auto& [entry, path] : _presetPaths)
        if (entry >= 0 && entry < _presetCount)
            table->paths[size_t(entry)] = path;
    _presetTable.replace(table);
}

// Sets a program by value right away, but leaves a preset file to a posted command, since loading
// it means reading the disk and calling the plug-in's state methods.
void TrunelVST3::presetNumberChanged(Parameter* parameter)
{
    if (!parameter)
        return;
    int entry = 0;
    if (!parameter->getValue(entry))
        return;
    // Held until the method returns, because path below refers into the table.
    EpochPublication<PresetTable>::Read table(_presetTable);
    if (!table.get() || entry < 0 || size_t(entry) >= table->programs.size())
        return;
    if (table->programs[size_t(entry)] == -1)
    {
        const std::string& path = table->paths[size_t(entry)];
        if (path.empty())
            return;
        InstanceEvent event(InstanceEventTrunelCommand);
        event.setTrunelId(getUID());
        // Strictly less: a path that would fill the room exactly is already sent by its entry.
        if (path.size() < InstanceEvent::payloadSize - InstanceEvent::secondTextOffset)
        {
            event.setTexts("VST3_LoadPreset", path);
        }
        else
        {
            // A path longer than the event holds: the GUI thread finds it by
            // its entry.
            char number[16];
            // to_chars writes no terminating zero, so the text is bounded by the returned pointer.
            // Sixteen characters hold any 32-bit number with its sign.
            const std::to_chars_result written = std::to_chars(number, number + sizeof number, entry);
            event.setTexts("VST3_PresetEntry", std::string_view(number, size_t(written.ptr - number)));
        }
        postEvent(InstanceEventTrunelCommand, event);
        return;
    }
    if (!_programChangeParameter)
        return;
    // No steps: the first program's value.
    const double value = _programChangeStepCount > 0 ? double(entry) / double(_programChangeStepCount) : 0.0;
    const vst3::ParamID id = vst3::ParamID(_programChangeParameter->getId());
    _pendingProcessorValues.set(id, value);
    _pendingParameterValues.set(id, value);
}

} // namespace zentor
