#pragma once
// Choice texts that are shown as they stand: the declarations pass choices
// through the message catalog, so the texts are put back afterwards.

#include "model/parameters/Parameter.h"

#include <string>
#include <vector>

namespace zentor
{

inline void keepChoiceTexts(Parameter& parameter, const std::vector<std::string>& texts)
{
    for (size_t i = 0; i < texts.size(); ++i)
        parameter.setChoiceText(texts[i], int(i));
}

} // namespace zentor
