#include "plugins/vst3/VST3Module.h"

#include "model/Trunel.h"

namespace zentor
{
namespace
{

// Holds the class's four strings and stays inactive: no channels, no
// processing.
class VST3StandIn : public Trunel
{
public:
    VST3StandIn(const std::string& classId, const std::string& pluginName, std::string vendor,
                std::string libraryPath)
        : vendor(std::move(vendor)), libraryPath(std::move(libraryPath))
    {
        setTypeId(classId);
        setTypeName(pluginName);
        setActive(false);
    }
    void process() override {}

private:
    std::string vendor;
    std::string libraryPath;
};

} // namespace

Trunel* makeVST3Module(const std::string& classId, const std::string& pluginName, const std::string& vendor,
                       const std::string& libraryPath)
{
    return new VST3StandIn(classId, pluginName, vendor, libraryPath);
}

} // namespace zentor
