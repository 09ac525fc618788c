#pragma once
// The About box: the program's picture, its version and credits, the skin
// with its author (a link when the skin names an address) and a report of
// the machine's memory, which is also logged each time the box is built.
// Built on the stack of the About command, shown modally. GUI thread only.

#include "platform/memory/MemoryInfo.h"

#include <wx/dialog.h>

#include <string>

namespace zentor
{

inline constexpr int kAboutOkId = 5100;

// The memory report of these figures (megabytes of 1048576 bytes, each
// right-aligned in 30 characters), also written to the log as one line.
void memoryFootprintText(std::string& out, const platform::MemoryFigures& figures);
// The same of the live system.
void memoryFootprintText(std::string& out);

// The version and credit lines.
std::string aboutCreditsText();
// "Skin: <name> by <author>".
std::string aboutSkinLine(const std::string& name, const std::string& author);

class AboutDialog : public wxDialog
{
public:
    explicit AboutDialog(wxWindow* parent);

private:
    void onOk(wxCommandEvent& event);
};

} // namespace zentor
