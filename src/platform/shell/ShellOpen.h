#pragma once
// Opening a document or address with the desktop's default application.

#include <string>

namespace zentor::platform
{

// Runs xdg-open with the target as its only argument (no shell involved);
// true when xdg-open was started.
bool xdgOpen(const std::string& target);

} // namespace zentor::platform
