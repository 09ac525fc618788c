#pragma once
// The clipboard port over the toolkit's clipboard (the X CLIPBOARD selection)
// as plain text. Texts cross as ISO-8859-1: each byte is one character of
// the toolkit's string and back, so a document's bytes arrive unchanged; a
// character beyond that range from another program becomes '?'. GUI thread.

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
