#pragma once
// A module with parameters of every kind for preset documents, and the
// surroundings its tests run in: the parser library, the program folder set
// to the source tree (so the real "layouts" schemas are used), a temporary
// folder, a recording engine context and a scripted prompt.
//
//   0 "Level"   number 0..2000000, default 5
//   1 "Label"   text "abc"
//   2 "On"      switch
//   3 "Steps"   integer 0..100, default 7
//   4 "Hidden"  number, disabled ("isDisabled" "1")
//   5 "Shape"   number, disabled but "isMutableSaveable"

#include "engine_records/DSPInfo.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "serialization/ParserLibrary.h"
#include "serialization/PresetSerializer.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"
#include "support/ScriptedPrompt.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zentor::test
{

class PresetTestModule : public ConstantModule
{
public:
    explicit PresetTestModule(const std::string& typeId = "com.zentor.test.Presets");

    Parameter* parameter(int32_t id) const { return getParameter(id); }
    void setNumber(int32_t id, double value) { getParameter(id)->setValue(value); }
    void setText(int32_t id, const std::string& value) { getParameter(id)->setValue(value); }
    // The stored entry of a parameter in a preset.
    PresetValue& entry(size_t preset, int32_t id) { return getPresets().at(preset)->values.at(id); }

private:
    void add(Parameter* added) { parameters[added->getId()] = added; }
};

class PresetTest : public ::testing::Test
{
protected:
    PresetTest();

    template <class Module = PresetTestModule, class... Arguments>
    std::unique_ptr<Module> make(Arguments&&... arguments)
    {
        auto module = std::make_unique<Module>(std::forward<Arguments>(arguments)...);
        EXPECT_TRUE(module->init(&context, &dsp));
        return module;
    }

    // The module's preset document as savePresetsToStream writes it.
    static std::string documentOf(Trunel& module);
    // A preset document of the given type around the given Preset elements.
    static std::string presetsDocument(const std::string& type, const std::string& presets);
    // A document of the test type whose one preset, with the name, has the
    // custom data "c" made of two outside entities: the file and the URL.
    static std::string presetsWithOutsideEntities(const std::string& name, const std::string& file,
                                                  const std::string& url);
    // A document of the test type without presets whose schema is at the URL.
    static std::string presetsWithSchemaAt(const std::string& url);
    // Writes a document into the temporary folder and loads it into the module.
    bool loadDocument(Trunel& module, const std::string& text, const std::string& name = "load.tprs");

    ParserLibrary library;
    TempSettings settings;
    TempFolder folder;
    DSPInfo dsp;
    RecordingContext context;
    ScriptedPrompt prompt;
};

// Runs a shell command; its standard output, and whether it exited with 0.
bool runCommand(const std::string& command, std::string* output = nullptr);

} // namespace zentor::test
