#pragma once
// The first loading step of the VST 2 and VST 3 modules: the library the
// cache named must be a file on disk. GUI thread. Beside it the folders
// the factories look for libraries in.

#include <string>
#include <vector>

namespace zentor
{

class Trunel;
class TrunelContext;

// True when the library is a regular file. Otherwise the user is told once
// ("Plugin found in <cache> cache but not on disk!", then "Please rescan
// your plugins and retry!") and the module gets no magnitude or frequency
// channels; the caller sets no editor and makes the channels.
bool pluginLibraryOnDisk(Trunel& module, const std::string& path, const char* cache);

// What a plug-in factory makes for a listed plug-in whose library is not on
// disk: the placeholder of the identifier, named by the plug-in's name, which
// keeps everything a patch says about the module and writes it back; the
// user is told as by pluginLibraryOnDisk. Null when the library is there.
Trunel* missingLibraryPlaceholder(TrunelContext* context, const std::string& identifier,
                                  const std::string& pluginName, const std::string& path, const char* cache);

// The folders of a search path: the pieces between separators, empty ones
// left out. Any thread.
std::vector<std::string> splitPluginFolders(const std::string& text, char separator);

} // namespace zentor
