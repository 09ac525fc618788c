#pragma once
// The skin at start-up: the skin named by "Application.skinName" (default
// "default") over the program's and the data folders, then the cables'
// segment count from "GL.cableSteps" (default 30). GUI thread.

namespace zentor
{

struct ApplicationState;

// The skin's load result.
bool loadStartupSkin(const ApplicationState& state);

} // namespace zentor
