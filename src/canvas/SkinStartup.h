#pragma once
// The skin at start-up: the skin named by "Application.skinName" (default
// "default") over the program's folder and the data folders the program
// gives, then the cables' segment count from "GL.cableSteps" (default 30).
// GUI thread.

#include <array>
#include <string>

namespace zentor
{

// baseFolder holds "Skins"; dataFolders are per-user, all-users and unused
// (empty entries are skipped). The skin's load result.
bool loadStartupSkin(const std::string& baseFolder, const std::array<std::string, 3>& dataFolders);

} // namespace zentor
