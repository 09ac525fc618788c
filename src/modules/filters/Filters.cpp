/*
 * Connects the filter classes to their registry names and supplies the range limit that filters
 * apply to parameter values.
 */
#include "modules/filters/Filters.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/filters/BasicFilter.h"
#include "modules/filters/CombFilter.h"
#include "modules/filters/CrossoverFilter.h"
#include "modules/filters/FIR.h"
#include "modules/filters/FIRTable.h"
#include "modules/filters/Filter.h"
#include "modules/filters/MoogVCF.h"

#include <cmath>

namespace zentor
{

double limitedParameter(double value, double low, double high, double otherwise)
{
    // NaN fails both comparisons below and would pass through unchanged, so it is tested first.
    // With a range of 0 to 4, 5 gives 4 and -1 gives 0.
    if (std::isnan(value))
        return otherwise;
    return value < low ? low : value > high ? high : value;
}

void bindFilters(BuiltinModuleBinder& binder)
{
    binder.bind<Filter>("Filter");
    binder.bind<BasicFilter>("BasicFilter");
    binder.bind<CrossoverFilter>("CrossoverFilter");
    binder.bind<CombFilter>("CombFilter");
    binder.bind<CombFilter2>("CombFilter2");
    binder.bind<AllpassFilter>("AllpassFilter");
    binder.bind<AllpassFilter2>("AllpassFilter2");
    binder.bind<FIR>("FIR");
    binder.bind<FIRTable>("FIRTable");
    // The two argument lists match the default constructor and the one taking a bool.
    binder.bind<MoogVCF, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<bool>>("MoogVCF");
    binder.bind<LadderFilter>("LadderFilter");
}

} // namespace zentor
