/*
 * Gives a new module its context and then its numbered default name.
 */
#include "factory/InstanceNaming.h"

#include "model/module/Trunel.h"

#include <string>

namespace zentor
{
namespace
{

constexpr std::size_t kInstanceNameLimit = 127;

} // namespace

void nameNewInstance(Trunel& module, TrunelContext* context, int32_t number)
{
    module.setContext(context);
    std::string name = module.getTypeName() + "_" + std::to_string(number);
    // The cut takes the end: a 125-character type name with number 12 makes 128 characters and
    // loses the 2.
    if (name.size() > kInstanceNameLimit)
        name.resize(kInstanceNameLimit);
    module.setName(name);
}

} // namespace zentor
