#pragma once
// Running a helper program to its end.

#include <string>
#include <vector>

namespace zentor::platform
{

// Looks program up in $PATH and runs it with the arguments (argv[0] is the
// program), its output and errors discarded, and waits for it. Its exit
// status, or -1 when it could not be started or did not exit normally.
int runProgramAndWait(const std::string& program, const std::vector<std::string>& arguments);

// Whether $PATH holds an executable file of that name.
bool programInPath(const std::string& program);

} // namespace zentor::platform
