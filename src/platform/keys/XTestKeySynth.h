#pragma once
// Key synthesis through the XTEST extension of the X display named by
// DISPLAY. The connection is opened at the first send, on the GUI thread,
// and kept until destruction. Without a display, a connection or the
// extension nothing is sent; the reporter hears of it once. On a Wayland
// desktop the reporter first hears that only X11 programs (through
// XWayland) receive the keys.

#include "platform/keys/KeySynth.h"

#include <functional>
#include <string>

namespace zentor::platform
{

class XTestKeySynth : public KeySynth
{
public:
    // error true for a failure, false for information. Called on the GUI thread.
    using Reporter = std::function<void(bool error, const std::string& line)>;

    explicit XTestKeySynth(Reporter reporter);
    ~XTestKeySynth() override;
    XTestKeySynth(const XTestKeySynth&) = delete;
    XTestKeySynth& operator=(const XTestKeySynth&) = delete;

    void send(int virtualKey, bool down) override;

private:
    // True when keys can be sent.
    bool connect();

    Reporter reporter;
    bool tried = false;
    // The Display*, kept opaque so that users of the header see no Xlib.
    void* display = nullptr;
};

} // namespace zentor::platform
