#pragma once
// A folder for small per-user run-time files that other local users can
// neither read nor replace.

#include <string>

namespace zentor::platform
{

// $XDG_RUNTIME_DIR when set; otherwise <temp folder>/trunel-<uid>, made with
// mode 0700 and used only when it is a real folder (not a symlink) owned by
// this user. Empty when neither is usable.
std::string privateRuntimeFolder(const std::string& tempFolder);

} // namespace zentor::platform
