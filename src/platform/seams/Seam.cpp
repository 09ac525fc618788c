/*
 * Keeps the declared seams in a linked list that the entries build themselves: construction puts
 * an entry at the head, destruction unlinks it, and forEachSeam walks from the newest on.
 */
#include "platform/seams/Seam.h"

#include <cstring>

namespace zentor
{

namespace
{

// Zero-initialised before any seam's constructor runs.
SeamEntry* first = nullptr;

const char* belowSource(const char* path)
{
    const char* found = nullptr;
    // The last "src/" wins: "/src/app/src/ui/A.cpp" gives "ui/A.cpp".
    for (const char* at = std::strstr(path, "src/"); at; at = std::strstr(at + 1, "src/"))
        found = at + 4;
    return found ? found : path;
}

} // namespace

SeamEntry::SeamEntry(const char* name, const char* file)
    : seamName(name), file(belowSource(file)), next(first)
{
    first = this;
}

SeamEntry::~SeamEntry()
{
    // link is the address of the pointer that leads to the entry, so removing the head needs no
    // case of its own.
    for (SeamEntry** link = &first; *link; link = &(*link)->next)
        if (*link == this)
        {
            *link = next;
            return;
        }
}

void forEachSeam(const std::function<void(const SeamEntry&)>& visit)
{
    for (const SeamEntry* seam = first; seam; seam = seam->next)
        visit(*seam);
}

} // namespace zentor
