#pragma once
// "Select Range": two drop-downs over the same labels, From at the first
// and To at the last; OK keeps both choices. Ends with OK (5100) or Cancel
// (5101). GUI thread only.

#include "gui/widgets/ModalDialog.h"

#include <string>
#include <vector>

class Choice;

namespace zentor
{

class SelectRangeDialog : public ModalDialog
{
public:
    SelectRangeDialog(wxWindow* parent, const std::vector<std::string>& labels);

    int getFrom() const { return from; }
    int getTo() const { return to; }
    Choice* fromChoice() const { return fromList; }
    Choice* toChoice() const { return toList; }

private:
    void onOK(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);

    Choice* fromList = nullptr;
    Choice* toList = nullptr;
    int from = 0;
    int to = 0;
};

} // namespace zentor
