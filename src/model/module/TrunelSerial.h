#pragma once
// A module's serial: a number no other module of this run has had or will
// have. A unique id is given again by the next patch; a serial never is, so
// a window that outlives its patch tells its own module from the next
// patch's module of the same id. GUI thread.

#include <cstdint>
#include <string>

namespace zentor
{

class Trunel;

// The live module's serial; 0 for none.
uint64_t serialOf(const Trunel& module);
// The module of the unique id while it is the one of that serial; null once
// it went, also when another module holds the id now.
Trunel* findTrunelBySerial(const std::string& uid, uint64_t serial);

} // namespace zentor
