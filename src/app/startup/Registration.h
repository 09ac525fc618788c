#pragma once
// What start-up registers outside the program: the patch file type with the
// desktop and the device library's registration. And whether this process
// may run beside another instance. GUI thread, once at start-up.

#include <string>

namespace zentor
{

struct ApplicationState;

// The Exec line of the desktop entry: the program path as one quoted
// argument (quoting and escaping by the desktop entry rules), then " %f".
std::string desktopExecLine(const std::string& programPath);

// Writes the patch file type (application/x-trunel, "*.trunel") into
// $XDG_DATA_HOME/mime/packages/trunel.xml and the desktop entry that opens it
// with programPath into $XDG_DATA_HOME/applications/trunel.desktop, both
// replaced on every start, then updates the desktop's MIME and application
// caches when their tools are installed. Failures are not reported.
void registerFileType(const std::string& programPath);

// Outside slave mode: when the local-machine registration "Device Path" of
// the device library exists and differs from the library beside the program
// (base folder + "/ZentorTrunelRewireDevice_x64.so"), writes that path over
// it. An absent registration is never created; a failed write is ignored.
void correctReWireDeviceRegistration(const ApplicationState& state);
// The registration's expected content.
std::string expectedReWireDevicePath(const std::string& baseFolder);

// Another process holds the single-instance lock: in slave mode writes
// "Another instance is already running, aborting." and answers false (the
// start ends); a normal start goes on beside the other one.
bool mayRunBesideOtherInstance(const ApplicationState& state, bool anotherRunning);

} // namespace zentor
