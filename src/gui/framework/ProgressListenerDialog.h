#pragma once
// The toolkit's progress dialog with an abort button and auto-hide (both
// or-ed into every style), and the application's progress window service
// (model/services/ProgressWindowService.h) built on it: each window is one dialog
// without parent, modal to the application, whose update answers false once
// the abort button was pressed. GUI thread.

#include "model/services/ProgressWindowService.h"

#include <wx/progdlg.h>

#include <memory>
#include <string>

namespace zentor
{

class ProgressListenerDialog : public wxProgressDialog
{
public:
    ProgressListenerDialog(const wxString& title, const wxString& message, int maximum, wxWindow* parent,
                           int style);
    int progressStyle() const { return GetPDStyle(); }
};

class WxProgressWindowService : public ProgressWindowService
{
public:
    // Disabled, it opens no window.
    explicit WxProgressWindowService(bool enabled = true) : enabled(enabled) {}
    std::unique_ptr<ProgressWindow> openProgress(const std::string& title, const std::string& message,
                                                 uint32_t maximum) override;

private:
    bool enabled;
};

// The dialog behind a window the service opened.
ProgressListenerDialog* progressDialogOf(ProgressWindow& window);

} // namespace zentor
