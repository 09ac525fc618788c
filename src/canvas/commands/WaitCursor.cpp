/*
 * Keeps the installed wait cursor in a seam and lets a scope object begin and end it.
 */
#include "canvas/commands/WaitCursor.h"
#include "platform/seams/Seam.h"

#include <wx/utils.h>

namespace zentor::canvas
{

namespace
{

Seam<WaitCursor> installedCursor{"canvas::WaitCursor"};

} // namespace

void setWaitCursor(WaitCursor* cursor)
{
    installedCursor.set(cursor);
}

WaitCursor* getWaitCursor()
{
    return installedCursor.get();
}

void ToolkitWaitCursor::begin()
{
    wxBeginBusyCursor();
}

void ToolkitWaitCursor::end()
{
    wxEndBusyCursor();
}

// Keeps the pointer, so begin and end reach the same cursor, which must outlive the scope.
WaitCursorScope::WaitCursorScope() : cursor(installedCursor.get())
{
    if (cursor)
        cursor->begin();
}

WaitCursorScope::~WaitCursorScope()
{
    if (cursor)
        cursor->end();
}

} // namespace zentor::canvas
