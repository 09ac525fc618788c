#pragma once
// The desktop clipboard as plain text, behind a port so edits that cut, copy
// and paste run headless. The program installs the toolkit's clipboard;
// without one installed every call answers as an empty clipboard that keeps
// nothing. GUI thread.

#include <string>

namespace zentor::canvas
{

class ClipboardPort
{
public:
    virtual ~ClipboardPort() = default;
    // Replaces the clipboard's content; false when it could not be taken.
    virtual bool setText(const std::string& text) = 0;
    // False, text untouched, when the clipboard holds no text.
    virtual bool getText(std::string& text) = 0;
    virtual bool hasText() = 0;
    virtual void clear() = 0;
};

// Not owned; null removes it.
void setClipboard(ClipboardPort* clipboard);
ClipboardPort* getClipboard();

// A clipboard held in memory: the tests' double.
class MemoryClipboard : public ClipboardPort
{
public:
    bool setText(const std::string& newText) override
    {
        text = newText;
        holding = true;
        return true;
    }
    bool getText(std::string& out) override
    {
        if (!holding)
            return false;
        out = text;
        return true;
    }
    bool hasText() override { return holding; }
    void clear() override
    {
        text.clear();
        holding = false;
    }

private:
    std::string text;
    bool holding = false;
};

} // namespace zentor::canvas
