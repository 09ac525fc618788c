#include "factory/PluginModuleMaker.h"
#include "platform/seams/Seam.h"

namespace zentor
{
namespace
{

Seam<PluginModuleMaker> installedMaker{"PluginModuleMaker"};

} // namespace

void setPluginModuleMaker(PluginModuleMaker* maker)
{
    installedMaker.set(maker);
}

PluginModuleMaker* getPluginModuleMaker()
{
    return installedMaker.get();
}

} // namespace zentor
