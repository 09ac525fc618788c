/*
 * Keeps the installed reader in one plain pointer, null at first; a later install replaces it.
 */
#include "app/mainwindow/DiskLoad.h"

namespace zentor
{

namespace
{
DiskLoadSource* installed = nullptr;
} // namespace

void setDiskLoadSource(DiskLoadSource* source)
{
    installed = source;
}

DiskLoadSource* getDiskLoadSource()
{
    return installed;
}

} // namespace zentor
