/*
 * Copies a row's limits, step, decimals, unit and default onto a declaration; the name is not read
 * here.
 */
#include "modules/common/NumberRows.h"

namespace zentor
{

void declareNumberRow(NumberDeclaration declaration, const NumberRow& row)
{
    declaration.range(row.min, row.max)
        .step(row.step)
        .decimals(row.decimals)
        .unit(row.unit)
        .defaultValue(row.defaultValue);
}

} // namespace zentor
