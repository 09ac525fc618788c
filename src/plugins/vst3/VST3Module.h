#pragma once
// The module the VST 3 factory makes for one of its entries. GUI thread.

#include <string>

namespace zentor
{

class Trunel;

// A new module of the class (owned by the caller), not yet named: its
// type identifier is the class id, its type name the entry's name. The
// library is not loaded here.
Trunel* makeVST3Module(const std::string& classId, const std::string& pluginName, const std::string& vendor,
                       const std::string& libraryPath);

} // namespace zentor
