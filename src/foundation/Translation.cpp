/*
 * Keeps one process-wide function pointer that translate() looks up on each call.
 */
#include "foundation/Translation.h"

#include <atomic>

namespace zentor
{

namespace
{
std::atomic<TranslationHook> installedHook{nullptr};
}

void setTranslationHook(TranslationHook hook)
{
    installedHook.store(hook);
}

TranslationHook getTranslationHook()
{
    return installedHook.load();
}

std::string translate(const std::string& text)
{
    // Loaded once, so the null test and the call use the same pointer.
    TranslationHook hook = installedHook.load();
    return hook ? hook(text) : text;
}

} // namespace zentor
