#pragma once
// Finding and starting the host program from the device library.

#include <string>

namespace zentor
{

// Program files looked for in the host program's folder.
inline constexpr char kHostProgram64[] = "ZentorTrunel_x64";
inline constexpr char kHostProgram32[] = "ZentorTrunel";

// Asks the user for a folder ("Select Trunel Directory") through the dialog
// host; true and the folder unless cancelled or no dialog host is installed.
// The folder is not saved.
bool askForBaseFolder(std::string& folder);

// Finds the program's folder ("Application.baseDir_x64" when prefer64,
// then "Application.baseDir", then the user) and starts the program there:
// the 64-bit one first when prefer64, falling back to the other. False when
// no folder is known or no program could be started.
bool launchHostProgram(bool prefer64);

} // namespace zentor
