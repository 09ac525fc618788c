#include "canvas/commands/Clipboard.h"

namespace zentor::canvas
{

namespace
{

class EmptyClipboard : public ClipboardPort
{
public:
    bool setText(const std::string&) override { return false; }
    bool getText(std::string&) override { return false; }
    bool hasText() override { return false; }
    void clear() override {}
};

EmptyClipboard emptyClipboard;
ClipboardPort* installedClipboard = nullptr;

} // namespace

void setClipboard(ClipboardPort* clipboard)
{
    installedClipboard = clipboard;
}

ClipboardPort* getClipboard()
{
    return installedClipboard ? installedClipboard : &emptyClipboard;
}

} // namespace zentor::canvas
