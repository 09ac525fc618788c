/*
 * Builds module descriptions and orders them for use as map keys, reading two of their texts as
 * one joined key without allocating.
 */
#include "model/module/TrunelDescription.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace zentor
{

TrunelDescription::TrunelDescription(int32_t kind) : kind(kind) {}

TrunelDescription::TrunelDescription(std::string identifier, std::string displayName, std::string menuPath,
                                     std::string reference, int32_t kind)
    : identifier(std::move(identifier)), displayName(std::move(displayName)), menuPath(std::move(menuPath)),
      reference(std::move(reference)), kind(kind)
{
}

namespace
{

// The byte at position i of identifier + menuPath, without building the text.
struct JoinedKey
{
    std::string_view first;
    std::string_view second;

    size_t size() const { return first.size() + second.size(); }
    unsigned char at(size_t i) const
    {
        // Past the end of first the index is rebased: with "AB" and "C", position 2 reads
        // second[0]. The cast makes bytes above 127 sort after ASCII, whether plain char is signed
        // or not.
        return static_cast<unsigned char>(i < first.size() ? first[i] : second[i - first.size()]);
    }
};

} // namespace

bool TrunelDescription::operator<(const TrunelDescription& other) const
{
    JoinedKey a{identifier, menuPath};
    JoinedKey b{other.identifier, other.menuPath};
    // Keeps at within both keys: "AB" against "ABC" compares two bytes, then the lengths decide.
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
    {
        unsigned char x = a.at(i);
        unsigned char y = b.at(i);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

} // namespace zentor
