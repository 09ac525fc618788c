/*
 * Holds the installed clipboard and falls back to an empty one, so callers can use the result of
 * getClipboard without a null test.
 */
#include "canvas/commands/Clipboard.h"
#include "platform/seams/Seam.h"

namespace zentor::canvas
{

namespace
{

class EmptyClipboard : public ClipboardPort
{
public:
    // False tells the caller that the text was not kept.
    bool setText(const std::string&) override { return false; }
    bool getText(std::string&) override { return false; }
    bool hasText() override { return false; }
    void clear() override {}
};

EmptyClipboard emptyClipboard;
Seam<ClipboardPort> installedClipboard{"canvas::ClipboardPort"};

} // namespace

void setClipboard(ClipboardPort* clipboard)
{
    installedClipboard.set(clipboard);
}

ClipboardPort* getClipboard()
{
    return installedClipboard.get() ? installedClipboard.get() : &emptyClipboard;
}

} // namespace zentor::canvas
