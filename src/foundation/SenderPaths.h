#pragma once
// Paths named by a sender on the network (an OSC message), kept inside the
// user's folders. Such a path must be relative, hold no ".." piece, NUL or
// backslash, and is taken inside the per-user folder of its kind (for
// reading presets, then the program's presets folder). Links are resolved
// before the check, so none inside a folder leads out of it, and a final
// link is refused. The setting of the kind ("OSC.allowAnyPresetPath" for
// presets, "OSC.allowAnyMapPath" for maps, "OSC.allowAnyFilePath" for the
// rest) set to 1 lets any path through. A path longer than the caller's
// limit is refused in any case: cut, it could name another file.
//
// Any thread; reads the settings on every call. A refusal gives one error
// line.

#include <cstddef>
#include <string>

namespace zentor
{

inline constexpr char kAllowAnyFilePathKey[] = "OSC.allowAnyFilePath";

enum class SenderFileKind
{
    Presets,
    Maps,
    Patches,
    Media,
    Recordings,
};

// <user data folder>/<"presets", "maps", "patches", "media" or "recordings">.
std::string userFolderOf(SenderFileKind kind);

// The resolved path the sender's path names, or empty when it is refused.
// With writing, missing folders below the user folder are made. maxLength
// is the longest path the result may have. With refusal given, a refusal's
// line goes there instead of the log (callers that hold lines a sender
// causes to a rate).
std::string confineSenderPath(const std::string& path, SenderFileKind kind, bool writing, size_t maxLength,
                              std::string* refusal = nullptr);

} // namespace zentor
