#include "model/midi/MissingMIDIPorts.h"

namespace zentor
{

namespace
{

// Constant-initialised, so an installation during static start-up finds it ready.
MissingMIDIPorts* installedPorts = nullptr;

} // namespace

MissingMIDIPorts* MissingMIDIPorts::installed()
{
    return installedPorts;
}

void MissingMIDIPorts::install(MissingMIDIPorts* ports)
{
    installedPorts = ports;
}

} // namespace zentor
