/*
 * Builds the module, the document texts and the surroundings that the preset tests share. A test
 * makes a module and either has documentOf write it or composes a document around its own Preset
 * elements. loadDocument then stores the text in the temporary folder and reads it through
 * PresetSerializer, so loading goes through a real file while writing goes to a string. The
 * constructor sets the program folder before a test body runs.
 */
#include "PresetFixture.h"

#include "foundation/Constants.h"
#include "foundation/Prefs.h"
#include "support/BuildPaths.h"

#include <cstdio>
#include <sstream>

namespace zentor::test
{

PresetTestModule::PresetTestModule(const std::string& typeId)
{
    setTypeId(typeId);
    add(new Parameter(this, 0, "Level", 5.0, GuiType::Slider, true, "", 2, 0.0, 2000000.0, 0.1,
                      DisplayCurve::Linear, ""));
    add(new Parameter(this, 1, "Label", std::string("abc"), GuiType::Textbox, true, "",
                      DisplayCurve::Linear));
    add(new Parameter(this, 2, "On", false, GuiType::Checkbox, true, DisplayCurve::Linear));
    add(new Parameter(this, 3, "Steps", int32_t(7), GuiType::Slider, true, "", 0, 100, DisplayCurve::Linear));
    auto* hidden = new Parameter(this, 4, "Hidden", 1.0, GuiType::Slider, true, "", 2, 0.0, 10.0, 0.1,
                                 DisplayCurve::Linear, "");
    // Disabled without being saveable, so a value in a document must not reach it. The next
    // parameter differs in that one attribute.
    hidden->setAttribute(ParameterAttributes::isDisabled, "1");
    add(hidden);
    auto* shape = new Parameter(this, 5, "Shape", 2.0, GuiType::Slider, true, "", 2, 0.0, 10.0, 0.1,
                                DisplayCurve::Linear, "");
    shape->setAttribute(ParameterAttributes::isDisabled, "1");
    shape->setAttribute(ParameterAttributes::isMutableSaveable, "1");
    add(shape);
}

PresetTest::PresetTest() : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
{
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
}

std::string PresetTest::documentOf(Trunel& module)
{
    std::ostringstream stream;
    PresetSerializer serializer;
    serializer.savePresetsToStream(stream, module);
    return stream.str();
}

std::string PresetTest::presetsDocument(const std::string& type, const std::string& presets)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<TrunelPresets xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation='TrunelPresets.xsd' type=\"" +
           type + "\">\n" + presets + "</TrunelPresets>\n";
}

std::string PresetTest::presetsWithOutsideEntities(const std::string& name, const std::string& file,
                                                   const std::string& url)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<!DOCTYPE TrunelPresets [<!ENTITY s SYSTEM \"" +
           file + "\"><!ENTITY u SYSTEM \"" + url +
           "\">]>\n"
           "<TrunelPresets type=\"com.zentor.test.Presets\">\n"
           "\t<Preset id=\"0\" name=\"" +
           name + "\"><CustomData name=\"c\">&s;&u;</CustomData></Preset>\n</TrunelPresets>\n";
}

std::string PresetTest::presetsWithSchemaAt(const std::string& url)
{
    std::string document = presetsDocument("com.zentor.test.Presets", "");
    // 19 is the length of the replaced text: 17 characters of file name and its two quotes. Change
    // both together.
    document.replace(document.find("'TrunelPresets.xsd'"), 19, "'" + url + "'");
    return document;
}

bool PresetTest::loadDocument(Trunel& module, const std::string& text, const std::string& name)
{
    // Loads without a name share load.tprs, so a test that needs several files at once must name
    // them.
    const std::string path = folder.write(name, text);
    PresetSerializer serializer;
    return serializer.loadPresetsFromFile(module, path);
}

bool runCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    std::string text;
    char buffer[4096];
    size_t got;
    // Appends by length, so zero bytes are kept. Reading to the end before pclose keeps the
    // command from stalling on a full pipe.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    const int status = pclose(pipe);
    if (output != nullptr)
        *output = text;
    // The wait status is 0 only for a normal exit with code 0. A signal, another code or a failed
    // pclose (-1) all count as failure.
    return status == 0;
}

} // namespace zentor::test
