/*
 * Helpers for modules that play MIDI files: they read parameters with a fallback, keep a file
 * choice in step with the media pool, find the tempo of a window and write the tempo log line.
 * They keep no state of their own.
 */
#include "modules/midifiles/MIDIFileBlocks.h"

#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <cstdio>

namespace zentor
{

namespace midifiles
{

const char* const kNoFile = "        None";

std::string textOf(const Trunel& module, int32_t id)
{
    // getValue fills text only when the parameter exists; otherwise the empty string is returned.
    std::string text;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(text);
    return text;
}

bool switchOn(const Trunel& module, int32_t id)
{
    bool on = false;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(on);
    return on;
}

std::vector<std::string> poolFileChoices()
{
    std::vector<std::string> choices{kNoFile};
    MediaPool& pool = Singleton<MediaPool>::instance();
    std::vector<std::string> paths;
    pool.getPaths(MediaPool::kMIDI, paths);
    for (const std::string& path : paths)
        choices.push_back(pool.getName(path));
    return choices;
}

void preparePoolFileChoice(Parameter& choice)
{
    choice.addChoices(poolFileChoices());
    choice.setAttribute("isFilename", "1");
    choice.setAttribute("isMediaPoolMIDI", "1");
}

Parameter& declarePoolFileChoice(TextDeclaration declaration)
{
    Parameter& choice = declaration.defaultValue(kNoFile).control(GuiType::Choice).parameter();
    preparePoolFileChoice(choice);
    return choice;
}

void poolFileLoaded(Parameter* choice, const std::string& name)
{
    if (choice)
        choice->addChoice(name);
}

void poolFileUnloaded(Parameter* choice, const std::string& name)
{
    if (choice)
        choice->removeChoice(name);
}

double lastTempoIn(const MIDIFile& file, double from, double to, double tempo)
{
    // Starts at the first change not before from and lets later ones overwrite it. With changes to
    // 90 at 4 and 100 at 6, the window [4, 6) gives 90; the change at 6 belongs to the next
    // window.
    for (auto it = file.tempos.lower_bound(from); it != file.tempos.end() && it->first < to; ++it)
        tempo = it->second;
    return tempo;
}

std::string lastComponent(const std::string& address)
{
    const size_t slash = address.find_last_of('/');
    // An address without a slash comes back whole; one that ends in a slash gives an empty string.
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

void logInitialTempo(double bpm, size_t changes)
{
    char text[96];
    std::snprintf(text, sizeof text, "Initial file BPM: %f num changes in file: %zu", bpm, changes);
    // A real-time section must not wait on logging, so the line is posted there instead.
    if (isInsideRealtimeSection())
        postLogLine('I', {text});
    else
        logInfo(text);
}

} // namespace midifiles

} // namespace zentor
