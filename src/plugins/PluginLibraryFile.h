#pragma once
// The first loading step of the VST 2 and VST 3 modules: the library the
// cache named must be a file on disk. GUI thread.

#include <string>

namespace zentor
{

class Trunel;

// True when the library is a regular file. Otherwise the user is told once
// ("Plugin found in <cache> cache but not on disk!", then "Please rescan
// your plugins and retry!") and the module gets no magnitude or frequency
// channels; the caller sets no editor and makes the channels.
bool pluginLibraryOnDisk(Trunel& module, const std::string& path, const char* cache);

} // namespace zentor
