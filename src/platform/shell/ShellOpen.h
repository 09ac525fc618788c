#pragma once
// Opening a document or address with the desktop's default application.

#include <string>

namespace zentor::platform
{

// Runs xdg-open with the target as its only argument (no shell involved);
// true when xdg-open was started.
bool xdgOpen(const std::string& target);

// The same, waiting up to waitMs for xdg-open's answer: false when it could
// not be started or ended with a failure (no application for the target)
// within the wait; true when it succeeded or is still running then (it is
// reaped in the background).
bool xdgOpenAndCheck(const std::string& target, int waitMs);

} // namespace zentor::platform
