#pragma once
// What the VST 3 scanner and module do with a plug-in library: take it
// from the shared cache, ask it for its factory, and give it back, each
// failure written as one log line. GUI thread.

#include "platform/library/SharedLibrary.h"
#include "plugins/vst3/Vst3Abi.h"

#include <string>

namespace zentor
{

// The library of the path from the cache. Null, after the line "loading
// failed for <path>: <reason>", when it cannot be loaded or its entry
// faulted. An entry that answered false sets initFailed after the line
// "loading error for <path>"; the library is then held and goes back with
// releaseVST3Library(path, true).
platform::SharedLibrary* loadVST3Library(const std::string& path, bool& initFailed);

// Gives back one use of the path; a fault in the library's exit is written
// as one error line.
void releaseVST3Library(const std::string& path, bool skipExit);

// The library's factory through "GetPluginFactory", called under the fault
// guard. Null when the library has no such entry point or it gave none
// (one line each); a fault or throw in it gives one error line and marks
// the library in the cache as faulted. The caller still releases the
// library it loaded.
vst3::IPluginFactory* getPluginFactory(platform::SharedLibrary& library, const std::string& path);

} // namespace zentor
