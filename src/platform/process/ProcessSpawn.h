#pragma once
// Starting a program as a new process that the caller does not wait for,
// and the argument vector every start of a program hands the system.

#include <string>
#include <vector>

namespace zentor::platform
{

// Starts program with the arguments (argv[0] is the program), the caller's
// environment and folder, no descriptors beyond 0..2, default signal handling
// and a session of its own. searchPath looks the program up in $PATH. True
// only when the program was started (a failed exec is a failure). The process
// is reaped in the background when it ends.
bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                   bool searchPath = false);

// The program and the arguments as a null-ended argv; the pointers are the
// strings' own, valid while they are.
std::vector<char*> spawnArgv(const std::string& program, const std::vector<std::string>& arguments);

} // namespace zentor::platform
