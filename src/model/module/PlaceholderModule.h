#pragma once
// The placeholder that stands for a module type no factory makes: it keeps
// the type it stands for and the saved texts of its element, so that the
// patch saves unchanged. The placeholder class implements this beside
// Trunel; the patch serializer finds it with dynamic_cast. GUI thread.

#include <string>

namespace zentor
{

// The stored key of the sync links a placeholder takes part in: unique ids
// in pairs, source then destination, joined by ",".
inline constexpr char kStoredSyncLinksKey[] = "SyncLink";

class PlaceholderModule
{
public:
    virtual ~PlaceholderModule() = default;

    // The type identifier the placeholder stands for.
    virtual const std::string& getOriginalTypeId() const = 0;
    // The saved text under a key; false when there is none.
    virtual bool getStoredValue(const std::string& key, std::string& out) const = 0;
    // Whether the patch had the module's editor open; it opens again when
    // the type is back.
    virtual bool editorWasOpen() const { return false; }
};

} // namespace zentor
