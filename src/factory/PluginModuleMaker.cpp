#include "factory/PluginModuleMaker.h"

namespace zentor
{
namespace
{

PluginModuleMaker* installedMaker = nullptr;

} // namespace

void setPluginModuleMaker(PluginModuleMaker* maker)
{
    installedMaker = maker;
}

PluginModuleMaker* getPluginModuleMaker()
{
    return installedMaker;
}

} // namespace zentor
