#pragma once
// "ReWire Devices": per installed ReWire device (those the directory
// offers, not the program's own), the audio outputs and MIDI inputs of its
// module and whether its application is launched and closed with it
// (ReWireDeviceSettings.h). A long-lived tool frame: the close box hides
// it. "Apply" writes the selected device's three settings; the device
// modules read them when they are made. GUI thread only.

#include <wx/frame.h>

#include <cstdint>
#include <map>

class CheckBox;
class TextBox;
class wxListCtrl;
class wxListEvent;

namespace zentor
{

class PreferenceStore;
class ReWireDirectory;
class ZButton;

class ReWireDevicesConfigGUI : public wxFrame
{
public:
    static constexpr int listId = 10001;
    static constexpr int applyId = 10002;

    // The directory and the store are not owned and must outlive the window.
    ReWireDevicesConfigGUI(wxWindow* parent, const wxPoint& position, const wxSize& size, long style,
                           ReWireDirectory& directory, PreferenceStore& store);

    wxListCtrl* getList() const { return list; }
    TextBox* getAudioBox() const { return audio; }
    TextBox* getMIDIBox() const { return midi; }
    CheckBox* getAutoLaunchBox() const { return autoLaunch; }
    // The device number of a list position, -1 when none.
    int deviceAt(long position) const;
    // The list's selection as the handlers see it.
    void select(long position);
    void deselect();
    void apply();

private:
    void onSelected(wxListEvent& event);
    void onDeselected(wxListEvent& event);
    void onApply(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void enableFields(bool enable);

    ReWireDirectory& directory;
    PreferenceStore& store;
    wxListCtrl* list = nullptr;
    TextBox* audio = nullptr;
    TextBox* midi = nullptr;
    CheckBox* autoLaunch = nullptr;
    ZButton* applyButton = nullptr;
    long selected = -1;
    std::map<long, uint32_t> devices;
};

} // namespace zentor
