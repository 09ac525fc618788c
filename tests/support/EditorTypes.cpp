/*
 * Finds the built-in types with an editor by making one module per registry row and asking it for
 * its GUI type. Rows are walked in table order, and each module lives only long enough to be asked
 * and to have its parameters counted.
 */
#include "support/EditorTypes.h"

#include "factory/BasicTrunelsFactory.h"
#include "factory_binder/BuiltinModuleTable.h"
#include "model/module/PlaceholderModule.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/RecordingContext.h"

#include <memory>

namespace zentor::test
{

std::size_t shownParameters(Trunel& module)
{
    ParameterList parameters;
    module.collectParameters(parameters);
    std::size_t shown = 0;
    // Both ends count: kinds 1 and 19 are shown, 0 and 20 are not, and an id of -1 leaves a
    // parameter out whatever its kind.
    for (const Parameter* parameter : parameters)
        if (parameter->getId() >= 0 && parameter->getGuiType() >= 1 && parameter->getGuiType() <= 19)
            ++shown;
    return shown;
}

std::vector<EditorType> builtinEditorTypes()
{
    BasicTrunelsFactory factory;
    std::vector<TrunelDescription> listed;
    factory.getDescriptions(listed);
    RecordingContext context;
    std::vector<EditorType> types;
    for (const BuiltinModuleRow& row : builtinModuleRows())
    {
        const std::string identifier(row.identifier);
        std::unique_ptr<Trunel> module(factory.createTrunel(&context, identifier));
        // The null test has to come first, as the GUI type is asked through the pointer.
        if (!module || dynamic_cast<PlaceholderModule*>(module.get()) ||
            module->getGUIType() == EditorKindNone)
            continue;
        types.push_back(EditorType{identifier, std::string(row.displayName),
                                   module->getGUIType() == EditorKindContainer, shownParameters(*module)});
    }
    return types;
}

} // namespace zentor::test
