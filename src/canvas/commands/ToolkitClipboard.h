#pragma once
// The clipboard port over the toolkit's clipboard (the X CLIPBOARD selection)
// as plain text. A document's ISO-8859-1 bytes cross as the characters they
// are, each byte one character, under a declaration of UTF-8, which is what
// other programs read there; a document declaring UTF-8 comes back as UTF-8.
// Other texts cross one byte a character, and a character beyond that range
// from another program becomes '?'. GUI thread.

#include "canvas/commands/Clipboard.h"

namespace zentor::canvas
{

class ToolkitClipboard : public ClipboardPort
{
public:
    bool setText(const std::string& text) override;
    bool getText(std::string& text) override;
    bool hasText() override;
    // Empties the clipboard, also when another program holds it.
    void clear() override;
    // Hands the text this program holds to the desktop, so that it outlives
    // the program.
    void flush();
};

// Installs one toolkit clipboard as the port while it lives; at its end it
// flushes and removes it. The program holds one while its windows live.
class ToolkitClipboardInstallation
{
public:
    ToolkitClipboardInstallation();
    ~ToolkitClipboardInstallation();
    ToolkitClipboardInstallation(const ToolkitClipboardInstallation&) = delete;
    ToolkitClipboardInstallation& operator=(const ToolkitClipboardInstallation&) = delete;

private:
    ToolkitClipboard clipboard;
};

} // namespace zentor::canvas
