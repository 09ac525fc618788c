#pragma once
// The message-catalog hook. Texts that users see (parameter names, choice
// texts, channel names) pass through translate(); the core returns them
// unchanged, and the application installs the toolkit's catalog at start-up,
// before the first module is made.

#include <string>

namespace zentor
{

using TranslationHook = std::string (*)(const std::string& text);

// Installs the catalog lookup; null restores the identity. GUI thread, at start-up.
void setTranslationHook(TranslationHook hook);
TranslationHook getTranslationHook();

// The catalog's translation of text, or text itself when no catalog is installed.
std::string translate(const std::string& text);

} // namespace zentor
