/*
 * Puts a wxWidgets progress dialog behind the ProgressWindow interface, converting UTF-8 text and
 * unsigned counts on the way in. The service returns a window that holds its dialog by value, so
 * destroying the window closes the dialog too. A disabled service returns null, which callers must
 * expect.
 */
#include "gui/framework/ProgressListenerDialog.h"

#include <climits>

namespace zentor
{

namespace
{

int clampedValue(uint32_t value)
{
    // Without the test, 3000000000 would turn into a negative int.
    return value > uint32_t(INT_MAX) ? INT_MAX : int(value);
}

class WxProgressWindow : public ProgressWindow
{
public:
    WxProgressWindow(const std::string& title, const std::string& message, uint32_t maximum)
        : dialog(wxString::FromUTF8(title), wxString::FromUTF8(message), std::max(1, clampedValue(maximum)),
                 nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE)
    {
    }
    void setProgress(uint32_t value, const std::string& message) override { updateProgress(value, message); }
    bool updateProgress(uint32_t value, const std::string& message) override
    {
        // wxProgressDialog accepts no value above its range, so 12 of 10 is shown as 10; reaching
        // the range also hides the dialog. An empty message leaves the shown text as it is.
        const int shown = std::min(clampedValue(value), dialog.GetRange());
        return dialog.Update(shown, message.empty() ? wxString() : wxString::FromUTF8(message));
    }
    ProgressListenerDialog dialog;
};

} // namespace

ProgressListenerDialog::ProgressListenerDialog(const wxString& title, const wxString& message, int maximum,
                                               wxWindow* parent, int style)
    : wxProgressDialog(title, message, maximum, parent, style | wxPD_CAN_ABORT | wxPD_AUTO_HIDE)
{
}

std::unique_ptr<ProgressWindow>
WxProgressWindowService::openProgress(const std::string& title, const std::string& message, uint32_t maximum)
{
    if (!enabled)
        return nullptr;
    return std::make_unique<WxProgressWindow>(title, message, maximum);
}

ProgressListenerDialog* progressDialogOf(ProgressWindow& window)
{
    // Null for a ProgressWindow of another class.
    auto* shown = dynamic_cast<WxProgressWindow*>(&window);
    return shown ? &shown->dialog : nullptr;
}

} // namespace zentor
