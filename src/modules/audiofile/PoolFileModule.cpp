/*
 * Connects the pool's load and unload news to the choices of the file parameter and, on idle,
 * hands a waiting choice to the derived module's setUp while the claim is held.
 */
#include "modules/audiofile/PoolFileModule.h"

#include "model/parameters/Parameter.h"
#include "modules/MediaPoolShortcut.h"

namespace zentor
{

PoolFileModule::PoolFileModule() : choice(this) {}

void PoolFileModule::declareFileParameters()
{
    Parameter& file = addText(kFileParameter, "Audio File")
                          .defaultValue(MediaPoolFileChoice::kNone)
                          .control(GuiType::Choice)
                          .parameter();
    MediaPoolFileChoice::prepareParameter(file);
    Parameter& shortcut =
        mediaPoolShortcut(addNumber(kShortcutParameter, kMediaPoolShortcutName)).parameter();
    shortcut.setExposed(false);
    shortcut.setEnabled(true);
}

void PoolFileModule::mediaFileLoaded(const std::string&, const std::string& name)
{
    MediaPoolFileChoice::fileLoaded(getParameter(kFileParameter), name);
}

void PoolFileModule::mediaFileUnloaded(const std::string&, const std::string& name)
{
    MediaPoolFileChoice::fileUnloaded(getParameter(kFileParameter), name);
}

void PoolFileModule::onIdle()
{
    // When nothing waits or a block holds the current file, setUp is not called; a choice still
    // waiting is tried again on the next idle call.
    choice.handOverOnIdle([this](const ZxAudioFile* file) { setUp(file); });
}

} // namespace zentor
