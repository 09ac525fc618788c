#include "canvas/commands/ToolkitClipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace zentor::canvas
{

namespace
{

wxString toToolkit(const std::string& text)
{
    wxString converted;
    converted.reserve(text.size());
    for (char byte : text)
        converted += wxUniChar(static_cast<unsigned int>(static_cast<unsigned char>(byte)));
    return converted;
}

std::string fromToolkit(const wxString& text)
{
    std::string converted;
    converted.reserve(text.length());
    for (wxUniChar character : text)
    {
        const unsigned int code = character.GetValue();
        converted += code < 0x100 ? static_cast<char>(code) : '?';
    }
    return converted;
}

bool offersText(wxClipboard& clipboard)
{
    return clipboard.IsSupported(wxDataFormat(wxDF_UNICODETEXT)) ||
           clipboard.IsSupported(wxDataFormat(wxDF_TEXT));
}

} // namespace

bool ToolkitClipboard::setText(const std::string& text)
{
    wxClipboard* clipboard = wxTheClipboard;
    if (!clipboard || !clipboard->Open())
        return false;
    const bool set = clipboard->SetData(new wxTextDataObject(toToolkit(text)));
    clipboard->Close();
    return set;
}

bool ToolkitClipboard::getText(std::string& text)
{
    wxClipboard* clipboard = wxTheClipboard;
    if (!clipboard || !clipboard->Open())
        return false;
    bool got = false;
    if (offersText(*clipboard))
    {
        wxTextDataObject data;
        if (clipboard->GetData(data))
        {
            text = fromToolkit(data.GetText());
            got = true;
        }
    }
    clipboard->Close();
    return got;
}

bool ToolkitClipboard::hasText()
{
    wxClipboard* clipboard = wxTheClipboard;
    if (!clipboard || !clipboard->Open())
        return false;
    const bool offered = offersText(*clipboard);
    clipboard->Close();
    return offered;
}

void ToolkitClipboard::clear()
{
    wxClipboard* clipboard = wxTheClipboard;
    if (!clipboard || !clipboard->Open())
        return;
    clipboard->Clear();
    // The toolkit's clear only gives up what this program holds.
    if (offersText(*clipboard))
        clipboard->SetData(new wxTextDataObject(wxString()));
    clipboard->Close();
}

void ToolkitClipboard::flush()
{
    if (wxClipboard* clipboard = wxTheClipboard)
        clipboard->Flush();
}

ToolkitClipboardInstallation::ToolkitClipboardInstallation()
{
    setClipboard(&clipboard);
}

ToolkitClipboardInstallation::~ToolkitClipboardInstallation()
{
    clipboard.flush();
    if (getClipboard() == &clipboard)
        setClipboard(nullptr);
}

} // namespace zentor::canvas
