#pragma once
// The "MediaPool Shortcut" parameter of the modules that take media-pool
// files: a button (control 8) that opens the media pool, 0 to 1. Callers
// choose whether it is exposed or shown.

#include "model/module/ModuleDeclaration.h"

namespace zentor
{

inline constexpr char kMediaPoolShortcutName[] = "MediaPool Shortcut";
inline constexpr int32_t kMediaPoolButtonControl = 8;

inline NumberDeclaration mediaPoolShortcut(NumberDeclaration declaration)
{
    declaration.range(0.0, 1.0).step(0.01).decimals(3).control(kMediaPoolButtonControl);
    return declaration;
}

} // namespace zentor
