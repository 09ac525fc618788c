/*
 * Formats fixed-width text for note and controller choices through bounded stack buffers.
 */
#include "modules/midi/MIDILabels.h"

#include "foundation/LookupTables.h"
#include "model/midi/MIDIParamsSource.h"

#include <cstdio>

namespace zentor::midilabels
{

std::string noteLabel(int note)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%s Note:%3d", noteName(note), note);
    return text;
}

std::string controllerLabel(int controller)
{
    char text[96];
    // The mask bounds only the name index; controller 130 prints 130 with name 2.
    std::snprintf(text, sizeof(text), " CC#%3d : %s", controller, MIDICCSource::ccNames[controller & 0x7F]);
    return text;
}

} // namespace zentor::midilabels
