#pragma once
// A patch holding one module, saved through the patch writer and opened
// again through the patch reader under the program's built-in factory, with
// the custom data saved and applied as a document does.

#include "engine_records/DSPInfo.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "serialization/ParserLibrary.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <memory>
#include <string>

namespace zentor
{
class GroupHandle;
}

namespace zentor::test
{

class PatchRoundTrip
{
public:
    PatchRoundTrip();
    ~PatchRoundTrip();

    // Takes the module (already constructed, with its type identifier),
    // initialises it under the fixture's settings and puts it in the patch.
    Trunel& add(Trunel* module);
    // Saves the patch and loads it back; the loaded copy of the module, or
    // null (a test failure) when the load failed.
    Trunel* reopen();
    // The saved document.
    std::string savedText() const;

    DSPInfo dsp;
    RecordingContext context;

private:
    ParserLibrary library;
    TempSettings settings;
    TempFolder folder;
    std::unique_ptr<GroupHandle> root;
    std::unique_ptr<GroupHandle> loaded;
    std::string moduleId;
};

} // namespace zentor::test
