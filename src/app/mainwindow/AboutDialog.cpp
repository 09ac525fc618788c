/*
 * Builds the About box from text functions that need no window, so the credits, the skin line and
 * the memory report can be had without the dialog. The constructor lays out a picture beside a
 * column of texts, with the OK button in a row below, and sizes the dialog from the finished
 * layout. Building it reads the live memory figures and logs them. Closing through OK ends in
 * onOk, which serves modal and modeless use.
 */
#include "app/mainwindow/AboutDialog.h"

// Before the link control, whose generic label header would hide it.
#include <wx/stattext.h>

#include "canvas/Skin.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/wxHyperLink.h"

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <iomanip>
#include <sstream>

namespace zentor
{
namespace
{

constexpr uint64_t kMegabyte = 1048576;

// The division drops the remainder: 1572864 bytes print as 1, after 29 spaces. The width applies
// to the next output only, so the number is padded and the label is not.
void figureLine(std::ostream& out, uint64_t bytes, const char* what)
{
    out << std::setw(30) << (bytes / kMegabyte) << what << std::endl;
}

} // namespace

void memoryFootprintText(std::string& out, const platform::MemoryFigures& figures)
{
    std::ostringstream text;
    text << std::endl;
    text << "Current Memory footprint: " << std::endl;
    figureLine(text, figures.totalPhysical, " total Mbytes of physical memory.");
    figureLine(text, figures.availablePhysical, " free Mbytes of physical memory.");
    text << std::endl;
    figureLine(text, figures.totalPageFile, " total Mbytes of paging file.");
    figureLine(text, figures.availablePageFile, " free Mbytes of paging file.");
    text << std::endl;
    figureLine(text, figures.totalVirtual, " total Mbytes of virtual memory.");
    figureLine(text, figures.availableVirtual, " free Mbytes of virtual memory.");
    out = text.str();
    // The text is logged here, in the overload that takes figures, so the live overload logs it
    // once as well.
    logInfo(out);
}

void memoryFootprintText(std::string& out)
{
    memoryFootprintText(out, platform::readMemoryFigures());
}

// Each piece is translated by itself, with line breaks added outside the call. The dash and blanks
// inside a literal are part of the text looked up, so changing them changes the lookup.
std::string aboutCreditsText()
{
    std::string text = translate("Zentor Trunel 0.9754") + " (x64" + translate(" standalone)");
    text += "\n\n" + translate("Made by the Zentor Trunel developers.");
    text += "\n\n" + translate("Technologies:");
    text += "\n" + translate("- VST and ASIO are trademarks of Steinberg Media Technologies GmbH");
    text += "\n" + translate("- ReWire is a trademark of Propellerhead Software AB");
    text += "\n" + translate("- OpenSound Control (OSC) was developed at CNMAT, UC Berkeley");
    text += "\n\n" + translate("Libraries:") + "\n";
    const char* libraries[] = {
        "- Formulc 2.22, a byte-compiler for mathematical functions (LGPL)",
        "- FreeType",
        "- FTGL, a font rendering library for OpenGL",
        "- libcurl, a multiprotocol file transfer library",
        "- libsndfile (LGPL)",
        "- PortAudio, the portable real-time audio library",
        "- wxWidgets, the GUI library",
        "- Xerces-C",
    };
    for (const char* line : libraries)
        text += "\n" + translate(line);
    return text;
}

// The blanks around the values come from the translated pieces, so a translation has to carry
// them. Untranslated, "Dark" and "Studio" give "Skin: Dark by Studio".
std::string aboutSkinLine(const std::string& name, const std::string& author)
{
    return translate("Skin: ") + name + translate(" by ") + author;
}

AboutDialog::AboutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(translate("About Zentor Trunel")), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* panel = makeSkinnedPanel(this);
    auto* ok = new ZButton(panel, kAboutOkId, wxString::FromUTF8(translate("OK")), false);

    auto* column = new wxFlexGridSizer(1, 5, 5);
    // Row 0 holds the picture and texts and takes up spare height; the button row keeps its own.
    column->AddGrowableRow(0);
    column->AddGrowableCol(0);
    auto* group = new wxFlexGridSizer(2, 20, 20);

    std::string picture;
    imagePath("trunel128.png", picture);
    wxBitmap bitmap;
    // The test avoids the toolkit's load error for a missing picture. The empty bitmap still fills
    // its cell, so the texts stay in the second column.
    if (wxFileExists(picture))
        bitmap.LoadFile(picture, wxBITMAP_TYPE_PNG);
    group->Add(new wxStaticBitmap(panel, wxID_ANY, bitmap), 0, wxALIGN_CENTER | wxALL, 5);

    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(aboutCreditsText())), 0,
               wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Skin::get() is called only once a skin is known to exist; otherwise the fallback names stand
    // in, and the address stays empty, which leaves out the link.
    const Skin* skin = Skin::exists() ? Skin::get() : nullptr;
    const std::string name = skin ? skin->name() : "Unknown Skin";
    const std::string author = skin ? skin->author() : "Unknown Skinner";
    const std::string address = skin ? skin->authorUrl() : "";
    auto* skinText = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(aboutSkinLine(name, author)));
    skinText->SetName("skinLine");
    if (!address.empty())
    {
        auto* skinRow = new wxFlexGridSizer(2, 5, 5);
        skinRow->Add(skinText, 0, wxALL, 5);
        auto* link =
            new wxHyperLink(panel, wxID_ANY, wxString::FromUTF8(address), wxString::FromUTF8(address));
        link->SetName("skinLink");
        skinRow->Add(link, 0, wxALL, 5);
        texts->Add(skinRow, 0, wxALIGN_CENTER_HORIZONTAL);
    }
    else
    {
        texts->Add(skinText, 0, wxALIGN_CENTER_HORIZONTAL);
    }
    std::string memory;
    // Taken once, at construction: a dialog kept open does not follow later changes in memory use.
    memoryFootprintText(memory);
    texts->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(memory)), 0, wxALIGN_CENTER_HORIZONTAL);
    group->Add(texts, 0, wxALIGN_CENTER);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok);
    column->Add(group, 0, wxALIGN_CENTER | wxALL, 5);
    column->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
    panel->SetSizer(column);
    // The order counts: the panel takes its size from the complete column, and the dialog's client
    // area is then set from the panel. Controls added after this would not be measured.
    column->Fit(panel);
    SetSizeHints(column->GetMinSize());
    SetClientSize(panel->GetSize());
    // The handler listens for a menu command with this id, not for wxEVT_BUTTON.
    Bind(wxEVT_MENU, &AboutDialog::onOk, this, kAboutOkId);
    centreWindow(this);
}

// EndModal is valid only in a modal loop, so a modeless dialog is hidden instead. Either way the
// return code is kAboutOkId, not wxID_OK, which matters to a caller that tests the result.
void AboutDialog::onOk(wxCommandEvent&)
{
    SetReturnCode(kAboutOkId);
    if (IsModal())
        EndModal(kAboutOkId);
    else
        Hide();
}

} // namespace zentor
