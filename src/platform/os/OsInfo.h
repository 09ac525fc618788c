#pragma once
// Descriptions of the running system and of the libraries loaded in the process.

#include <string>
#include <vector>

namespace zentor::platform
{

// "<PRETTY_NAME of <root>/etc/os-release> <kernel name> (build <kernel release>)".
std::string osDescription(const std::string& root);

// Full paths of the shared objects loaded in this process, in load order.
std::vector<std::string> loadedLibraryPaths();

// The version numbers carried by a shared object's file name after ".so."
// (libfoo.so.1.2.3 -> "1.2.3.0", links resolved first), four numbers joined by
// "."; "nothing to say" when the name carries none.
std::string libraryVersionText(const std::string& path);

} // namespace zentor::platform
