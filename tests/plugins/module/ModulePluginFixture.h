#pragma once
// Helpers of the module plug-in host tests: the test plug-ins' paths and
// records, and a TrunelPlug that records the parameter updates it is told.

#include "ModuleTestPlugins.h"
#include "platform/library/SharedLibrary.h"
#include "plugins/module/TrunelPlug.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentor::test
{

inline std::string modulePluginPath(const std::string& name)
{
    return std::string(TRUNEL_MODULE_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

inline std::string modulePluginIdentifier(const std::string& name)
{
    return "com.test.module." + name;
}

// The record of the test plug-in library at a path, cleared; the library
// stays loaded.
inline ModuleTestRecord& freshRecordAt(const std::string& path)
{
    static std::vector<std::unique_ptr<platform::SharedLibrary>> kept;
    kept.push_back(std::make_unique<platform::SharedLibrary>());
    platform::SharedLibrary& library = *kept.back();
    if (!library.open(path))
        throw std::runtime_error(library.lastError());
    auto function = reinterpret_cast<TestRecordFunction>(library.symbol("testRecord"));
    ModuleTestRecord* record = function();
    *record = ModuleTestRecord();
    return *record;
}

inline ModuleTestRecord& freshRecord(const std::string& name)
{
    return freshRecordAt(modulePluginPath(name));
}

// The dispatcher opcodes of a record, in order.
inline std::vector<int32_t> opcodesOf(const ModuleTestRecord& record)
{
    return std::vector<int32_t>(record.opcodes,
                                record.opcodes + std::min(record.calls, ModuleTestRecord::kLogRoom));
}

inline size_t countOf(const ModuleTestRecord& record, int32_t opcode, int32_t id = -100)
{
    size_t n = 0;
    for (int32_t i = 0; i < std::min(record.calls, ModuleTestRecord::kLogRoom); ++i)
        if (record.opcodes[i] == opcode && (id == -100 || record.ids[i] == id))
            ++n;
    return n;
}

class RecordingPlug : public TrunelPlug
{
public:
    explicit RecordingPlug(const std::string& name)
        : TrunelPlug(modulePluginIdentifier(name), name, modulePluginPath(name))
    {
    }
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        updates.push_back(id);
        TrunelPlug::parameterUpdate(id, parameter);
    }
    std::vector<int32_t> updates;
};

inline std::unique_ptr<RecordingPlug> makePlug(const std::string& name)
{
    return std::make_unique<RecordingPlug>(name);
}

} // namespace zentor::test
