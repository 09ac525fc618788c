#pragma once

// What the plug-in rows of the program tests share: the recorded level of
// the program's JACK output, and the VST 3 rows' bundles, patches and
// boxes.

#include "ProgramHarness.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace zentor
{
class Trunel;
class VST3Factory;
} // namespace zentor

namespace zentor::test
{

// What the program's JACK output `port` (the first by default) plays, from
// its first sound on; empty when nothing arrived.
std::vector<float> recordedSound(Program& program, size_t port = 0);
// The RMS level, in dB, of 16384 samples of the recording after the first
// 4096; NaN when there is none.
double recordedLevel(Program& program, size_t port = 0);

// The palette's identifier of the VST 2 library, empty when it lists none.
std::string vst2IdentifierOf(const std::string& libraryPath);
// The program's VST 3 factory, or null.
VST3Factory* programVST3Factory();
// Whether a message box showed every one of the parts.
bool sawMessage(Program& program, const std::vector<std::string>& parts);

// The class every module test bundle names.
extern const char kModuleClass[];
// The user's VST 3 folder holds only the bundle, and a scan lists it in the
// palette under the name.
void scanWithOnly(Program& program, const std::string& bundle, const std::string& paletteName);
// A tone of the pitch at a quarter of full scale, through a module of the
// class named so when the name is not empty, into the JACK device; the
// patch's path, empty when it did not open.
std::string openToneThrough(Program& program, const std::string& fileName, const std::string& device,
                            const std::string& pitch, const std::string& moduleName);
// A value the bundle counts, read through its loaded library; -1 when none.
int64_t bundleValue(const std::string& libraryPath, const char* key);
void openEmptyPatch(Program& program);
void doubleClickBox(Program& program, const std::string& name);
bool isOpenUI(Trunel& module);

} // namespace zentor::test
