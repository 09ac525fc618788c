#include "factory_binder/BuiltinModuleFamilies.h"

#include "platform/seams/Seam.h"

#include <atomic>

namespace zentor
{
namespace
{

// Constant-initialised, so a hand-over from another file's static
// initialiser is never overwritten.
std::atomic<BindModuleFamilies> families{nullptr};

SeamCheck familiesHandedOver{"BuiltinModuleFamilies", [] { return builtinModuleFamilies() != nullptr; }};

} // namespace

void setBuiltinModuleFamilies(BindModuleFamilies bind)
{
    families.store(bind, std::memory_order_release);
}

BindModuleFamilies builtinModuleFamilies()
{
    return families.load(std::memory_order_acquire);
}

} // namespace zentor
