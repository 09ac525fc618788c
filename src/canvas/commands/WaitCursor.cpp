#include "canvas/commands/WaitCursor.h"

#include <wx/utils.h>

namespace zentor::canvas
{

namespace
{

WaitCursor* installedCursor = nullptr;

} // namespace

void setWaitCursor(WaitCursor* cursor)
{
    installedCursor = cursor;
}

WaitCursor* getWaitCursor()
{
    return installedCursor;
}

void ToolkitWaitCursor::begin()
{
    wxBeginBusyCursor();
}

void ToolkitWaitCursor::end()
{
    wxEndBusyCursor();
}

WaitCursorScope::WaitCursorScope() : cursor(installedCursor)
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
