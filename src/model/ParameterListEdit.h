#pragma once
// Editing of parameter listings in place, for modules that merge the
// listing of a wrapped group with their own.

#include "model/Parameter.h"
#include "model/ParameterSource.h"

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

} // namespace zentor
