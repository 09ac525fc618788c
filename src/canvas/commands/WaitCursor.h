#pragma once
// The busy cursor that long edits show. The program installs the toolkit's
// busy cursor; without one installed (headless tests) nothing is shown.
// GUI thread.

namespace zentor::canvas
{

class WaitCursor
{
public:
    virtual ~WaitCursor() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
};

// Not owned; null removes it.
void setWaitCursor(WaitCursor* cursor);
WaitCursor* getWaitCursor();

// The toolkit's busy cursor, for the program to install.
class ToolkitWaitCursor : public WaitCursor
{
public:
    void begin() override;
    void end() override;
};

// Shows the installed cursor for its lifetime.
class WaitCursorScope
{
public:
    WaitCursorScope();
    ~WaitCursorScope();
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    WaitCursor* cursor;
};

} // namespace zentor::canvas
