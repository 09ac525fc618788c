/*
 * Bridges the canvas's byte strings and the toolkit's character clipboard. Text going out is
 * widened byte by byte in toToolkit, and text coming in is narrowed by fromToolkit, with the XML
 * declaration at its start deciding the encoding. setText, getText, hasText and clear work between
 * one Open and one Close of the shared clipboard and give up when it cannot be opened. The
 * installation object owns one such port and registers it for its lifetime.
 */
#include "canvas/commands/ToolkitClipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cstring>

namespace zentor::canvas
{

namespace
{

constexpr char kLatinDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
constexpr char kUnicodeDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A text shorter than start compares unequal, so no length check is needed first.
bool startsWith(const std::string& text, const char* start)
{
    return text.compare(0, std::strlen(start), start) == 0;
}

// The document's bytes as characters. The clipboard carries characters
// (UTF-8 between programs), so a document's declaration names UTF-8 there.
wxString toToolkit(const std::string& text)
{
    // The byte 0xE9 becomes the character U+00E9. The Latin declaration is skipped and replaced,
    // so the loop starts behind it.
    const bool declared = startsWith(text, kLatinDeclaration);
    wxString converted = declared ? wxString(kUnicodeDeclaration) : wxString();
    converted.reserve(text.size());
    for (size_t at = declared ? std::strlen(kLatinDeclaration) : 0; at < text.size(); ++at)
        converted += wxUniChar(static_cast<unsigned int>(static_cast<unsigned char>(text[at])));
    return converted;
}

// Characters back to bytes: a document that declares UTF-8 as UTF-8, any
// other text one byte a character ('?' beyond that range).
std::string fromToolkit(const wxString& text)
{
    // The UTF-8 form is made first because the declaration decides which result is returned.
    // Without it, U+00E9 becomes the byte 0xE9 and U+20AC becomes '?'.
    const wxScopedCharBuffer unicode = text.utf8_str();
    const std::string asUnicode(unicode.data(), unicode.length());
    if (startsWith(asUnicode, kUnicodeDeclaration))
        return asUnicode;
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
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    const bool set = clipboard->SetData(new wxTextDataObject(toToolkit(text)));
    clipboard->Close();
    return set;
}

// On failure the caller's text is left as it was.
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
    // The port is removed only if it is still this one, so one installed later stays in place.
    clipboard.flush();
    if (getClipboard() == &clipboard)
        setClipboard(nullptr);
}

} // namespace zentor::canvas
