#pragma once
// The description of one module type that a factory offers: the identifier
// it is created under, its display name, its menu path (folders and entry
// separated by tabs) and a reference the factory keeps for its own use.
// Factories keep descriptions in ordered maps keyed by the record itself.

#include <cstdint>
#include <string>

namespace zentor
{

class TrunelDescription
{
public:
    // Four empty texts and the given kind.
    explicit TrunelDescription(int32_t kind = 0);
    TrunelDescription(std::string identifier, std::string displayName, std::string menuPath,
                      std::string reference, int32_t kind);

    // Compares identifier followed by menu path, byte by byte, a prefix first.
    // Only that joined text counts: identifier "A" with menu path "BC" and
    // identifier "AB" with menu path "C" are the same key.
    bool operator<(const TrunelDescription& other) const;

    enum Kind : int32_t
    {
        KindOther = 0,
        KindSavedGroup = 1
    };

    std::string identifier;
    std::string displayName;
    std::string menuPath;
    std::string reference;
    int32_t kind;
};

} // namespace zentor
