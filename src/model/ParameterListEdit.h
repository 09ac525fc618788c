#pragma once
// Editing of parameter listings in place, for modules that merge the
// listing of a wrapped group with their own.

#include "model/Parameter.h"
#include "model/ParameterSource.h"
#include "model/Trunel.h"
#include "model/TrunelGroup.h"

#include <algorithm>
#include <initializer_list>

namespace zentor
{

// Removes every entry whose id is one of `ids`; the others keep their order.
inline void removeParametersWithIds(ParameterList& list, std::initializer_list<int32_t> ids)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Parameter* parameter) {
                                  return parameter != nullptr &&
                                         std::find(ids.begin(), ids.end(), parameter->getId()) != ids.end();
                              }),
               list.end());
}

enum class ParameterListing
{
    Exposed,
    Visible,
    All
};

// The listing of a module that wraps a group: the group's parameters without
// those the wrapper answers itself, then the wrapper's own (through the
// module base) without "Preset Number". No group lists only the wrapper's.
inline void listWrappedParameters(Trunel& wrapper, ParameterSource* group, ParameterListing listing,
                                  ParameterList& list)
{
    if (group != nullptr)
    {
        ParameterList inner;
        switch (listing)
        {
        case ParameterListing::Exposed:
            group->collectExposedParameters(inner);
            break;
        case ParameterListing::Visible:
            group->collectVisibleParameters(inner);
            break;
        case ParameterListing::All:
            group->collectParameters(inner);
            removeParametersWithIds(inner, {BuiltinParameter::UseFades});
            break;
        }
        removeParametersWithIds(inner, {GroupParameter::SetAsCurrent, BuiltinParameter::OpenUI,
                                        BuiltinParameter::Mutate, BuiltinParameter::Randomize,
                                        BuiltinParameter::Mode});
        list.insert(list.end(), inner.begin(), inner.end());
    }
    ParameterList own;
    switch (listing)
    {
    case ParameterListing::Exposed:
        wrapper.Trunel::collectExposedParameters(own);
        break;
    case ParameterListing::Visible:
        wrapper.Trunel::collectVisibleParameters(own);
        break;
    case ParameterListing::All:
        wrapper.ParameterSource::collectParameters(own);
        break;
    }
    removeParametersWithIds(own, {BuiltinParameter::PresetNumber});
    list.insert(list.end(), own.begin(), own.end());
}

} // namespace zentor
