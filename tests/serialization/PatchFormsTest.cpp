// Value forms of patch documents: parameter values, numbers, words for
// modes, channel kinds, control kinds and voice modes, editor states.

#include "PatchFixture.h"

#include "model/parameters/Parameter.h"
#include "model/parameters/VirtualParameter.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace zentor::test
{
namespace
{

using PatchForms = PatchTest;

// The line of parameter `id` among a module's Parameter elements.
std::string parameterLine(XMLSerializer& serializer, Trunel& module, int32_t id)
{
    // Indent 0 puts each element at the very start of its line, which the comparison at offset 0
    // below depends on.
    std::ostringstream stream;
    serializer.writeParameters(stream, module, 0);
    // The closing quote belongs to the prefix, so asking for id 1 cannot match a line for id 10 or
    // 12.
    const std::string start = "<Parameter id=\"" + std::to_string(id) + "\"";
    for (const std::string& line : linesOf(stream.str()))
        if (line.compare(0, start.size(), start) == 0)
            return line;
    // A word that no Parameter line can equal, so a test can tell a parameter that was not written
    // from one written with empty content.
    return "(none)";
}

// The text content of a Parameter line.
std::string contentOf(const std::string& line)
{
    // The content runs from the first '>' to the last closing tag. For <Parameter
    // id="0">5.0</Parameter> the '>' is at 17 and the closing tag at 21, so 21 - 17 - 1 = 3
    // characters are taken: 5.0.
    const size_t open = line.find('>');
    const size_t close = line.rfind("</Parameter>");
    // A line without both marks comes back whole, so "(none)" from parameterLine shows up as it is
    // in a failed comparison.
    return open == std::string::npos || close == std::string::npos ? line
                                                                   : line.substr(open + 1, close - open - 1);
}

// Pins down the text of a real parameter value, which takes one of three forms depending on its
// size and on whether it is integral. The attributes of a parameter use a shorter form, tested in
// RealNumbers.
TEST_F(PatchForms, NumberParameterValues)
{
    struct Case
    {
        double value;
        const char* written;
    };
    // Integral values within 32 bits get ".0". Others get six decimals, so 1.5e-6 is rounded to
    // 0.000002. Very large and very small magnitudes get an exponent and 17 significant digits,
    // enough to read back the same double. The cases enclose both borders: 999999999999.5 is still
    // fixed while 2e12 is not, and 1e-6 has an exponent while 1.5e-6 has none.
    const Case cases[] = {
        {3.0, "3.0"},
        {0.0, "0.0"},
        {-7.0, "-7.0"},
        {2147483647.0, "2147483647.0"},
        {0.25, "0.250000"},
        {-2.5, "-2.500000"},
        {1234.5678901, "1234.567890"},
        // Integral, but beyond 32 bits.
        {3e9, "3000000000.000000"},
        {999999999999.0 + 0.5, "999999999999.500000"},
        {2e12, "2.0000000000000000e+12"},
        {-1e13, "-1.0000000000000000e+13"},
        {1e-7, "9.9999999999999995e-08"},
        {0.5e-6, "4.9999999999999998e-07"},
        {1e-6, "9.9999999999999995e-07"},
        {1.5e-6, "0.000002"},
    };
    PatchModule module;
    XMLSerializer serializer;
    // Stays in scope for the whole loop. The expected texts keep their decimal point while it is
    // alive.
    CommaLocale comma;
    for (const Case& c : cases)
    {
        // One module serves all the cases, so each value has to replace the one before it
        // completely, in its text form too.
        module.parameter(0)->setValue(c.value);
        EXPECT_EQ(contentOf(parameterLine(serializer, module, 0)), c.written) << c.value;
    }
}

// Covers text, boolean and integer values, then the attributes of the start tag, and last which
// parameters are written and in what order.
TEST_F(PatchForms, OtherParameterKindsAndAttributes)
{
    PatchModule module;
    XMLSerializer serializer;
    // Holds every character that matters for escaping. The double quote, ampersand and angle
    // brackets become entities, while the apostrophe is written as it is.
    module.parameter(1)->setValue(std::string("it's \"a\" & <b>"));
    module.parameter(2)->setValue(true);
    module.parameter(3)->setValue(-5);
    Parameter* level = module.parameter(0);
    // User bounds and mutation factor are written with six significant digits, so 9.87654321
    // becomes 9.87654, while 0.0001 needs no rounding. The value itself is not touched here and
    // appears in its own form as 5.0.
    level->setUserMin(0.0001);
    level->setUserMax(9.87654321);
    level->setMutationFactor(0.5);
    level->setLockedForRandom(true);

    EXPECT_EQ(contentOf(parameterLine(serializer, module, 1)), "it's &quot;a&quot; &amp; &lt;b&gt;");
    EXPECT_EQ(contentOf(parameterLine(serializer, module, 2)), "1");
    // False has to be written as 0, not left out or left empty, so both states are checked on the
    // same parameter.
    module.parameter(2)->setValue(false);
    EXPECT_EQ(contentOf(parameterLine(serializer, module, 2)), "0");
    EXPECT_EQ(contentOf(parameterLine(serializer, module, 3)), "-5");
    EXPECT_EQ(parameterLine(serializer, module, 0),
              "<Parameter id=\"0\" userMin=\"0.0001\" userMax=\"9.87654\" lockedForRandom=\"true\" "
              "mutationFactor=\"0.5\">5.0</Parameter>");
    // An unlocked parameter states the attribute too. The spaces on both sides make sure that a
    // whole attribute is matched.
    EXPECT_NE(parameterLine(serializer, module, 3).find(" lockedForRandom=\"false\" "), std::string::npos);

    // Only saved parameters, in ascending id order; "Open UI" (-8) is not saved.
    level->setSaved(false);
    // Clearing the saved flag removes the whole element, although its bounds, lock and mutation
    // factor were set above.
    EXPECT_EQ(parameterLine(serializer, module, 0), "(none)");
    EXPECT_EQ(parameterLine(serializer, module, -8), "(none)");
    std::ostringstream stream;
    serializer.writeParameters(stream, module, 2);
    // The lowest 32-bit number lets the first id pass whatever its sign. The strict comparison in
    // the loop also rules out an id written twice.
    int32_t previous = INT32_MIN;
    for (const std::string& line : linesOf(stream.str()))
    {
        // Indent 2 means two tabs, and with the 11 characters of "<Parameter " that makes 13. It
        // is an ASSERT because the next step takes an id out of this line.
        ASSERT_EQ(line.compare(0, 13, "\t\t<Parameter "), 0) << line;
        // Adding 4 skips id=" and stoi stops at the closing quote, so negative ids are read
        // correctly as well.
        const int32_t id = std::stoi(line.substr(line.find("id=\"") + 4));
        EXPECT_GT(id, previous);
        previous = id;
    }
}

// realText keeps six significant digits and drops trailing zeros. So 1234.567 loses its last
// digit, and 1234567 changes to an exponent as 1.23457e+06. At the small end 0.0001 is still plain
// and 0.00001 becomes 1e-05. A number with more than six digits therefore does not read back
// exactly.
TEST_F(PatchForms, RealNumbers)
{
    struct Case
    {
        double value;
        const char* written;
    };
    const Case cases[] = {
        {1.0, "1"},           {0.5, "0.5"},
        {-1.0, "-1"},         {1234.567, "1234.57"},
        {0.0001, "0.0001"},   {0.00001, "1e-05"},
        {123456.0, "123456"}, {1234567.0, "1.23457e+06"},
        {0.0, "0"},           {-0.000123, "-0.000123"},
    };
    CommaLocale comma;
    for (const Case& c : cases)
        EXPECT_EQ(XMLSerializer::realText(c.value), c.written) << c.value;
}

// Checks the words twice: straight from the conversion function, then as the attribute of modules
// in a saved patch.
TEST_F(PatchForms, ModeWords)
{
    struct Case
    {
        int32_t mode;
        const char* word;
    };
    // A number outside the known modes gives an empty word, not a null pointer. Both sides of the
    // valid range, 3 and -1, are tried.
    const Case cases[] = {{0, "process"}, {1, "mute"}, {2, "passthrough"}, {3, ""}, {-1, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(XMLSerializer::processingModeWord(c.mode), c.word) << c.mode;

    // The bypass mode is saved as "passthrough". The reader takes that word and "bypass" for the
    // same mode, as ModesAndExportedParameters in the reader tests shows.
    TrunelGroup* root = makeGroup("UID_1", "Root");
    add<PatchModule>(*root, "UID_2", "Muted")->setMode(ProcessingModeMute, false);
    add<PatchModule>(*root, "UID_3", "Bypassed")->setMode(ProcessingModeBypass, false);
    const std::string patch = savePatch(*root);
    EXPECT_TRUE(hasLine(patch, "<Trunel id=\"UID_2\" type=\"com.zentor.test.Patch\" displayName=\"Muted\" "
                               "processingMode=\"mute\">"));
    EXPECT_TRUE(hasLine(patch, "<Trunel id=\"UID_3\" type=\"com.zentor.test.Patch\" displayName=\"Bypassed\" "
                               "processingMode=\"passthrough\">"));
}

// An exported parameter may be shown with another kind of control than its target. Each kind that
// has a word is written as a GUI attribute. A kind without one loses the attribute and leaves a
// message in the log, and the element itself is still written.
TEST_F(PatchForms, GuiWordsOfExportedParameters)
{
    struct Case
    {
        int32_t kind;
        const char* word; // null: no word
    };
    // The slider kind is left out here and tested after the loop. It is the target's own kind, so
    // its missing attribute means something else: that nothing differs from the target.
    const Case cases[] = {
        {0, "nogui"},         {2, "checkbox"},      {3, "choice"},
        {4, "textbox"},       {5, "textarea"},      {6, "button"},
        {7, nullptr},         {8, nullptr},         {9, nullptr},
        {10, "label"},        {11, "led"},          {12, nullptr},
        {13, "largelabel"},   {14, "knob"},         {15, "verticalslider"},
        {16, "gateled"},      {17, "switchbutton"}, {18, "mediumlabel"},
        {19, "slidernotext"}, {20, nullptr},        {-1, nullptr},
    };
    TrunelGroup* group = makeGroup("UID_1", "Root");
    auto* inner = add<PatchModule>(*group, "UID_2", "Inner");
    Parameter* target = inner->parameter(0); // a slider
    XMLSerializer serializer;
    for (const Case& c : cases)
    {
        auto* exported = new VirtualParameter(group, 0, target, "E", c.kind);
        group->addExportedParameter(exported);
        // Created anew for each case, so that the exact count below covers one write and not the
        // cases before it.
        LogCapture log;
        std::ostringstream stream;
        serializer.writeGroup(stream, *group, 0);
        // Kind 14 gives GUI="knob" before the closing mark. Kind 7 has a null word, so the element
        // ends right after displayName.
        const std::string expected =
            std::string("<VirtualParameter id=\"0\" source=\"UID_2\" param=\"0\" displayName=\"E\"") +
            (c.word ? std::string(" GUI=\"") + c.word + "\"" : std::string()) + "/>";
        EXPECT_TRUE(hasLine(stream.str(), expected)) << c.kind << "\n" << stream.str();
        EXPECT_EQ(log.count("UNSUPPORTED GUI TYPE"), c.word ? 0u : 1u) << c.kind;
        // Makes room for the next case, which exports under id 0 again. Otherwise the group would
        // hold several exports with one id.
        group->removeExportedParameter(0);
    }

    // The target's own kind: no attribute, nothing logged.
    group->addExportedParameter(new VirtualParameter(group, 0, target, "Same", GuiType::Slider));
    LogCapture log;
    std::ostringstream stream;
    serializer.writeGroup(stream, *group, 0);
    EXPECT_TRUE(hasLine(stream.str(),
                        "<VirtualParameter id=\"0\" source=\"UID_2\" param=\"0\" displayName=\"Same\"/>"));
    EXPECT_FALSE(log.contains("UNSUPPORTED GUI TYPE"));
}

// A group lists its channels one by one with their names, while a module writes nothing but
// counts. Both forms are taken from one write of the group.
TEST_F(PatchForms, ChannelWordsAndCounts)
{
    TrunelGroup* group = makeGroup("UID_1", "Root");
    // The numbers come in pairs of inputs and outputs, for samples, MIDI, frequencies and
    // magnitudes in turn: one input of each kind and two sample outputs.
    group->setChannels(1, 2, 1, 0, 1, 0, 1, 0);
    // Input indexes run on across the kinds, so index 1 is the MIDI input after the single sample
    // input. The name holds characters that need escaping in an attribute.
    group->setChannelName(ChannelDirectionInput, 1, "Keys & <pads>");
    auto* spectral = new PatchModule;
    // Frequencies, magnitudes and MIDI get different counts, so two swapped attributes would show.
    // The sample counts stay at the module's own 1 and 1.
    spectral->setChannelCount(ChannelDirectionInput, ChannelKindFrequency, 1);
    spectral->setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 2);
    spectral->setChannelCount(ChannelDirectionInput, ChannelKindMIDI, 3);
    setIdentity(*spectral, "UID_2", "Spectral");
    ASSERT_TRUE(group->addTrunel(spectral));

    XMLSerializer serializer;
    std::ostringstream stream;
    serializer.writeGroup(stream, *group, 0);
    const std::vector<std::string> lines = linesOf(stream.str());
    std::vector<std::string> channels;
    // The space after "<Channel" keeps the module's ChannelConfig element out of the list. The
    // substr drops the one tab of indent.
    for (const std::string& line : lines)
        if (line.find("<Channel ") != std::string::npos)
            channels.push_back(line.substr(1));
    // Inputs come first and the index starts again at 0 for the outputs. The number in a default
    // name counts within its kind and direction, so the frequency input is "Channel 1" although
    // its index is 2.
    EXPECT_EQ(
        channels,
        (std::vector<std::string>{
            "<Channel index=\"0\" name=\"Sample Input Channel 1\" direction=\"input\" type=\"samples\"/>",
            "<Channel index=\"1\" name=\"Keys &amp; &lt;pads&gt;\" direction=\"input\" type=\"midi\"/>",
            "<Channel index=\"2\" name=\"Frequency Input Channel 1\" direction=\"input\" "
            "type=\"frequencies\"/>",
            "<Channel index=\"3\" name=\"Magnitude Input Channel 1\" direction=\"input\" "
            "type=\"magnitudes\"/>",
            "<Channel index=\"0\" name=\"Sample Output Channel 1\" direction=\"output\" "
            "type=\"samples\"/>",
            "<Channel index=\"1\" name=\"Sample Output Channel 2\" direction=\"output\" "
            "type=\"samples\"/>",
        }));
    EXPECT_TRUE(hasLine(stream.str(), "<ChannelConfig numSampleIn=\"1\" numSampleOut=\"1\" numMidiIn=\"3\" "
                                      "numMidiOut=\"0\" numFreqIn=\"1\" numFreqOut=\"0\" numMagIn=\"0\" "
                                      "numMagOut=\"2\"/>"));
}

// The adapter's start tag carries the words for its voice modes, and the wrapped voice follows as
// a nested element.
TEST_F(PatchForms, VoiceModeWords)
{
    struct Case
    {
        int32_t allocation;
        int32_t stealing;
        const char* attributes;
    };
    // The two lists of words differ in length: 4 is past the end for note protection but still
    // "newest" for stealing. A number outside its list gives an empty word, and the attribute
    // stays in the tag.
    const Case cases[] = {
        {0, 0, "retrigger=\"false\" noteProtection=\"none\" stealingPriority=\"arbitrary\""},
        {1, 1, "retrigger=\"false\" noteProtection=\"all\" stealingPriority=\"quietest\""},
        {2, 2, "retrigger=\"false\" noteProtection=\"lowest\" stealingPriority=\"closest\""},
        {3, 3, "retrigger=\"false\" noteProtection=\"highest\" stealingPriority=\"oldest\""},
        {4, 4, "retrigger=\"false\" noteProtection=\"\" stealingPriority=\"newest\""},
        {-1, 5, "retrigger=\"false\" noteProtection=\"\" stealingPriority=\"\""},
    };
    // A voice that is no group is written as a module.
    auto* voice = new GainModule;
    setIdentity(*voice, "UID_3", "Voice");
    FakePolyphonic synth(voice);
    setIdentity(synth, "UID_2", "Synth");
    // More than 32 bits can hold. Cut to 32 bits it would be written as 705032704, so the count
    // must stay 64 bits wide on its way to the text.
    synth.voiceCount = 5000000000ull;
    XMLSerializer serializer;
    for (const Case& c : cases)
    {
        synth.allocation = c.allocation;
        synth.stealing = c.stealing;
        std::ostringstream stream;
        serializer.writeTrunel(stream, synth, 0);
        const std::vector<std::string> lines = linesOf(stream.str());
        // Start tag, voice and end tag make at least three lines. The accesses by index below
        // depend on it.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), std::string("<PolyphonyAdapter id=\"UID_2\" displayName=\"Synth\" "
                                             "processingMode=\"process\" ") +
                                     c.attributes + " polyphony=\"5000000000\">");
        // The 20 characters are the tab, the element name, the id and the space after it. They
        // show that the voice is nested one level deeper than its adapter.
        EXPECT_EQ(lines[1].compare(0, 20, "\t<Trunel id=\"UID_3\" "), 0) << lines[1];
        EXPECT_EQ(lines.back(), "</PolyphonyAdapter>");
    }
}

// Four modules stand for four states: editor open, opened and then hidden, not opened so far, and
// no editor at all. The numbers in the rectangles tell which source the writer took a position
// from.
TEST_F(PatchForms, EditorStates)
{
    auto* shown = new PatchModule;
    auto* hidden = new PatchModule;
    auto* ownWindow = new PatchModule;
    auto* none = new PatchModule;
    ownWindow->setEditor(EditorKindOwnWindow);
    none->setEditor(EditorKindNone);
    TrunelGroup* root = makeGroup("UID_1", "Root");
    int n = 2;
    for (Trunel* module : {static_cast<Trunel*>(shown), static_cast<Trunel*>(hidden),
                           static_cast<Trunel*>(ownWindow), static_cast<Trunel*>(none)})
    {
        // The ids UID_2 to UID_5 follow the list order. Each module gets the same stored rectangle
        // of 1 2 3 4, so other numbers in the output must come from a live editor.
        setIdentity(*module, "UID_" + std::to_string(n++), "M");
        module->setWindowRect({1.0f, 2.0f, 3.0f, 4.0f});
        ASSERT_TRUE(root->addTrunel(module));
    }
    // The container is available once showGUI has run, so the rectangle of its host can be changed
    // just after that.
    shown->showGUI(nullptr);
    FakeEditorHost::of(shown->getEditorContainer())->rect = {5.0f, 6.0f, 7.0f, 8.0f};
    // Showing and then hiding leaves the container in place. That is why the position 9 10 11 12
    // is still written, next to hidden="true".
    hidden->showGUI(nullptr);
    hidden->hideGUI();
    FakeEditorHost::of(hidden->getEditorContainer())->rect = {9.0f, 10.0f, 11.0f, 12.0f};

    // Collects the Gui start tag and the Geometry inside it. The two leading tabs tell this
    // Geometry from one written directly under the module, which sits one level higher.
    const auto guiOf = [&](XMLSerializer& serializer, Trunel& module)
    {
        std::ostringstream stream;
        serializer.writeTrunel(stream, module, 0);
        std::string gui;
        for (const std::string& line : linesOf(stream.str()))
            if (line.find("<Gui") != std::string::npos || line.find("\t\t<Geometry") == 0)
                gui += (gui.empty() ? "" : " ") + line.substr(line.find('<'));
        return gui;
    };
    XMLSerializer serializer;
    EXPECT_EQ(guiOf(serializer, *shown), "<Gui state=\"normal\" hidden=\"false\" generic=\"true\"> <Geometry "
                                         "x=\"5\" y=\"6\" w=\"7\" h=\"8\"/>");
    EXPECT_EQ(guiOf(serializer, *hidden), "<Gui state=\"normal\" hidden=\"true\" generic=\"true\"> <Geometry "
                                          "x=\"9\" y=\"10\" w=\"11\" h=\"12\"/>");
    // This editor was not opened, so the rectangle stored with setWindowRect is written and the
    // state is hidden.
    EXPECT_EQ(guiOf(serializer, *ownWindow), "<Gui state=\"normal\" hidden=\"true\" generic=\"false\"> "
                                             "<Geometry x=\"1\" y=\"2\" w=\"3\" h=\"4\"/>");
    // A module without an editor gets no Gui element, although it has a stored rectangle as well.
    EXPECT_EQ(guiOf(serializer, *none), "");

    // With recording off the element and its live position are still written, but an open editor
    // is marked hidden. A later load then does not put it in the list of editors to open.
    serializer.setRecordEditorStates(false);
    EXPECT_EQ(guiOf(serializer, *shown), "<Gui state=\"normal\" hidden=\"true\" generic=\"true\"> <Geometry "
                                         "x=\"5\" y=\"6\" w=\"7\" h=\"8\"/>");
}

// The type attribute must repeat the type id a module carries, also for a placeholder and for an
// empty id, so that saving a patch does not lose the type of a module that could not be built.
TEST_F(PatchForms, PlaceholderTypes)
{
    TrunelGroup* root = makeGroup("UID_1", "Root");
    add<FakePlaceholder>(*root, "UID_2", "Gone", "com.zentor.Gone");
    // An ordinary module that carries the type id of the placeholder class. Its element is written
    // like the others, with that id unchanged.
    add<PatchModule>(*root, "UID_3", "Impostor", "com.zentor.UnknownTrunel");
    add<PatchModule>(*root, "UID_4", "Untyped", "");
    LogCapture log;
    const std::string patch = savePatch(*root);
    EXPECT_TRUE(hasLine(patch, "<Trunel id=\"UID_2\" type=\"com.zentor.Gone\" displayName=\"Gone\" "
                               "processingMode=\"process\">"));
    EXPECT_TRUE(hasLine(patch,
                        "<Trunel id=\"UID_3\" type=\"com.zentor.UnknownTrunel\" displayName=\"Impostor\" "
                        "processingMode=\"process\">"));
    EXPECT_TRUE(
        hasLine(patch, "<Trunel id=\"UID_4\" type=\"\" displayName=\"Untyped\" processingMode=\"process\">"));
    // Counted over the whole save, so the three modules together may cause this message just once.
    EXPECT_EQ(log.count("Smells like teen spirit. Simili unknown trunel."), 1u);
}

} // namespace
} // namespace zentor::test
