#include "modules/keys/KeySynthesizer.h"

#include "foundation/Log.h"
#include "platform/keys/XTestKeySynth.h"

#include <string>

namespace zentor
{

namespace
{

platform::KeySynth* installed = nullptr;

} // namespace

platform::KeySynth& keySynthesizer()
{
    if (installed)
        return *installed;
    // Kept for the life of the process: closing its connection at exit,
    // after the X server may have gone, would end the program with an error.
    static platform::XTestKeySynth* backend = new platform::XTestKeySynth(
        [](bool error, const std::string& line)
        {
            if (error)
                logError(line);
            else
                logInfo(line);
        });
    return *backend;
}

void setKeySynthesizer(platform::KeySynth* synth)
{
    installed = synth;
}

} // namespace zentor
