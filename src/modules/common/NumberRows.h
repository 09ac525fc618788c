#pragma once
// A table of number parameters, one row a parameter: its name, default,
// range, step, decimals and unit.

#include "model/module/ModuleDeclaration.h"

#include <cstdint>

namespace zentor
{

struct NumberRow
{
    const char* name;
    double defaultValue;
    double min;
    double max;
    double step;
    uint16_t decimals;
    const char* unit;
};

// Declares the row's parameter: addNumber(id, row.name) passed in.
void declareNumberRow(NumberDeclaration declaration, const NumberRow& row);

} // namespace zentor
