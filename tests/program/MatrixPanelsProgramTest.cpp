// The matrix panels in the running program. The matrix mixer's grid of
// knobs: four tones go into a 4 x 4 matrix; knobs turned by mouse on its
// editor route them, two to each of the first two outputs, which the test
// records through JACK.
//
//   [Constant "Loudness"] -> amplitude of the four oscillators
//   [Oscillator "Tone i"] (220, 330, 440, 550 Hz) -> in i [Matrix Mixer Mono (04)]
//   [Matrix] out 1, out 2 -> channels 1, 2 [JACK device]
//
// The matrix sequencer's grid: the cell its position inputs address shows
// its lamp lit; a knob turned, a switch clicked and a bound typed on the
// grid reach the cells' parameters and the saved patch.
//
//   [Constant "Row" 1] -> row position, [Constant "Column" 2] -> column
//   position [Matrix Sequencer (4x4)] value -> channel 1 [JACK device]
//
// The matrix sequencer at the transport's tempo: a looping transport at
// 150 BPM steps the columns of the first row once a quarter note; the
// values set on the grid come out in order, a quarter note apart, recorded
// through JACK.
//
//   [SyncTransport "Clock"] =sync=> [SyncExtractor "Beat"] position ->
//   column position [Matrix Sequencer (4x4) "Row"] value -> channel 1 [JACK device]

#include "ProgramHarness.h"

#include "../audio/DummyJackServer.h"

#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/cells/MatrixGridPanels.h"
#include "gui/framework/GUIContainer.h"
#include "gui/widgets/LED2.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZKnob.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr double kMatrixRate = 44100.0;
constexpr double kPitches[4] = {220.0, 330.0, 440.0, 550.0};

// The amplitude of the tone at `frequency` in the samples (Goertzel over a
// Hann window, so that the neighbouring tones do not leak into it).
double toneAmplitude(const std::vector<float>& samples, double frequency)
{
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / kMatrixRate);
    const double count = double(samples.size());
    double previous = 0.0, before = 0.0, weights = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double weight = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / count);
        weights += weight;
        const double now = samples[i] * weight + coefficient * previous - before;
        before = previous;
        previous = now;
    }
    const double power = previous * previous + before * before - coefficient * previous * before;
    return weights > 0.0 ? 2.0 * std::sqrt(std::max(power, 0.0)) / weights : 0.0;
}

std::string matrixPatch(const std::string& device)
{
    std::vector<std::string> modules = {
        moduleElement("UID_2", "com.zentor.Constant", "Loudness", -500, 200, parameterElement(1, "0.1")),
        moduleElement("UID_10", "com.zentor.MatrixMixer_4", "Matrix", 0, 0),
        moduleElement("UID_11", device, "Out", 250, 0)};
    std::vector<std::string> links = {linkElement("UID_10", 0, "UID_11", 0),
                                      linkElement("UID_10", 1, "UID_11", 1)};
    for (int i = 0; i < 4; ++i)
    {
        const std::string pitch = "UID_" + std::to_string(3 + i);
        const std::string tone = "UID_" + std::to_string(20 + i);
        modules.push_back(moduleElement(pitch, "com.zentor.Constant", "Pitch " + std::to_string(i + 1), -500,
                                        i * 60 - 100, parameterElement(1, std::to_string(int(kPitches[i])))));
        modules.push_back(moduleElement(tone, "com.zentor.Oscillator", "Tone " + std::to_string(i + 1), -250,
                                        i * 60 - 100));
        links.push_back(linkElement(pitch, 0, tone, 0));
        links.push_back(linkElement("UID_2", 0, tone, 1));
        links.push_back(linkElement(tone, 0, "UID_10", i));
    }
    modules.insert(modules.end(), links.begin(), links.end());
    return patchDocument("Matrix", modules);
}

// The panel of the module's editor, opened by a double-click on its box.
template <typename Panel> Panel* openGrid(Program& program, Trunel& module)
{
    Panel* grid = nullptr;
    for (int attempt = 0; attempt < 3 && !grid; ++attempt)
    {
        program.focus(program.patchWindow());
        program.moveMouse(program.screenPointOf(*program.bodyOf(module.getName())));
        wxUIActionSimulator().MouseDblClick();
        program.waitUntil(
            [&]
            {
                auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
                grid = editor ? dynamic_cast<Panel*>(editor->getPanel()) : nullptr;
                return grid && grid->IsShownOnScreen();
            },
            3000);
    }
    program.pump(300);
    return grid;
}

// A press on the knob dragged until it stands at its end: each move up, or
// more than 3 pixels right, raises it by 2.
void turnUp(Program& program, ZKnob& knob)
{
    const wxPoint centre = centreOf(&knob);
    program.moveMouse(centre);
    wxUIActionSimulator input;
    input.MouseDown();
    for (int step = 1; step <= 140; ++step)
    {
        input.MouseMove(wxPoint(centre.x + 4 * ((step + 1) / 2), centre.y - step / 2));
        program.pump(5);
    }
    input.MouseUp();
    program.pump(100);
}

std::string matrixFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProgramMatrixMixer, KnobsTurnedOnTheGridRouteEachToneToItsOutput)
{
    Program& program = Program::get();
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    const std::string server = program.jackServerName();
    ASSERT_FALSE(server.empty());
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(program.openThroughOSC("matrix-mixer.trunel", matrixPatch(device)).empty())
        << program.logText();
    program.pump(300);
    Trunel* matrix = program.findModule("Matrix");
    ASSERT_NE(matrix, nullptr);

    auto* grid = openGrid<MatrixMixerGUI>(program, *matrix);
    ASSERT_NE(grid, nullptr) << "the matrix's editor holds no knob grid";
    ASSERT_EQ(grid->rows(), 4);
    ASSERT_EQ(grid->columns(), 4);

    // Input 1 and 4 to output 2, inputs 2 and 3 to output 1, each knob
    // dragged until it stands at its end.
    const struct
    {
        int input;
        int output;
    } routes[] = {{0, 1}, {1, 0}, {2, 0}, {3, 1}};
    for (const auto& route : routes)
    {
        ZKnob* knob = grid->knobAt(route.input, route.output);
        ASSERT_NE(knob, nullptr);
        ASSERT_TRUE(knob->IsShownOnScreen()) << "the knob lies outside the editor";
        turnUp(program, *knob);
        double gain = 0.0;
        matrix->getParameter(route.output + route.input * 4)->getValue(gain);
        EXPECT_NEAR(gain, std::sqrt(10.0), 1e-6) << "In " << route.input + 1 << " Out " << route.output + 1;
    }

    const size_t capacity = size_t(kMatrixRate) * 4;
    JackRecorder first(server, capacity);
    JackRecorder second(server, capacity);
    ASSERT_TRUE(first.isActive() && second.isActive());
    std::vector<std::string> outputs;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            outputs = first.foreignPorts(JackPortIsOutput);
            return outputs.size() >= 2;
        },
        20000))
        << "the program plays on no JACK ports";
    std::sort(outputs.begin(), outputs.end());
    ASSERT_TRUE(first.connect(outputs[0], first.portName()));
    ASSERT_TRUE(second.connect(outputs[1], second.portName()));
    const size_t from = size_t(kMatrixRate / 4);
    const size_t enough = from + size_t(kMatrixRate / 2);
    ASSERT_TRUE(
        program.waitUntil([&] { return first.recorded() >= enough && second.recorded() >= enough; }, 20000))
        << "nothing recorded";
    const std::vector<float> one = first.take();
    const std::vector<float> two = second.take();
    const std::vector<float> heardOne(one.begin() + long(from), one.begin() + long(enough));
    const std::vector<float> heardTwo(two.begin() + long(from), two.begin() + long(enough));
    // Each routed tone at 0.1 times the knob's +10 dB, the others absent.
    const double routed = 0.1 * std::sqrt(10.0);
    const bool onFirst[4] = {false, true, true, false};
    for (int tone = 0; tone < 4; ++tone)
    {
        SCOPED_TRACE(kPitches[tone]);
        const double atFirst = toneAmplitude(heardOne, kPitches[tone]);
        const double atSecond = toneAmplitude(heardTwo, kPitches[tone]);
        EXPECT_NEAR(onFirst[tone] ? atFirst : atSecond, routed, routed * 0.1);
        EXPECT_LT(onFirst[tone] ? atSecond : atFirst, routed * 0.01);
    }
    matrix->closeGUI();
    program.pump(100);
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

TEST(ProgramMatrixSequencer, TheAddressedCellIsLitAndWhatIsSetOnTheGridIsSaved)
{
    Program& program = Program::get();
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    const std::string path = program.openThroughOSC(
        "matrix-sequencer.trunel",
        patchDocument(
            "Steps",
            {moduleElement("UID_2", "com.zentor.Constant", "Row", -300, 0, parameterElement(1, "1")),
             moduleElement("UID_3", "com.zentor.Constant", "Column", -300, 100, parameterElement(1, "2")),
             moduleElement("UID_4", "com.zentor.MatrixSequencer_4", "Steps", 0, 0),
             moduleElement("UID_5", device, "Out", 250, 0), linkElement("UID_2", 0, "UID_4", 0),
             linkElement("UID_3", 0, "UID_4", 1), linkElement("UID_4", 0, "UID_5", 0)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);
    Trunel* steps = program.findModule("Steps");
    ASSERT_NE(steps, nullptr);
    auto* grid = openGrid<MatrixSequencerGUI>(program, *steps);
    ASSERT_NE(grid, nullptr) << "the sequencer's editor holds no grid";
    ASSERT_EQ(grid->rows(), 4);
    ASSERT_EQ(grid->columns(), 4);

    // Row 2, column 3 (from 1) is addressed: its lamp alone is lit.
    EXPECT_TRUE(program.waitUntil([&] { return grid->lampAt(1, 2)->getMode() == LED2::Lit; }, 5000))
        << "the addressed cell's lamp stays dark";
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column)
        {
            if (row != 1 || column != 2)
                EXPECT_NE(grid->lampAt(row, column)->getMode(), LED2::Lit) << row << " " << column;
        }

    // Its knob turned to the end, the first cell switched off, "Max Value" typed.
    const int32_t cell = 20 + (1 * 4 + 2) * 10;
    turnUp(program, *grid->knobAt(1, 2));
    double value = 0.0;
    steps->getParameter(cell + 1)->getValue(value);
    EXPECT_DOUBLE_EQ(value, 1.0);
    program.click(centreOf(grid->enableBoxAt(0, 0)));
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            bool on = true;
            steps->getParameter(20)->getValue(on);
            return !on;
        }))
        << "the click left the first cell on";
    program.typeInto(grid->rangeBox(1), "0.25");
    wxUIActionSimulator().Char(WXK_RETURN);
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            double maximum = 0.0;
            steps->getParameter(1)->getValue(maximum);
            return maximum == 0.25;
        }))
        << "the box holds " << grid->rangeBox(1)->GetValue();
    program.typeInto(grid->rangeBox(0), "abc");
    wxUIActionSimulator().Char(WXK_RETURN);
    EXPECT_TRUE(program.waitUntil([&] { return grid->rangeBox(0)->GetValue() != "abc"; }))
        << "a text that is no number stays";

    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    const auto saved = [&](int id, const std::string& text)
    {
        const std::string file = matrixFileText(path);
        const size_t at =
            file.find("<Parameter id=\"" + std::to_string(id) + "\"", file.find("<Trunel id=\"UID_4\""));
        if (at == std::string::npos)
            return false;
        const size_t open = file.find('>', at) + 1;
        return file.compare(open, text.size(), text) == 0;
    };
    EXPECT_TRUE(program.waitUntil([&] { return saved(cell + 1, "1"); }, 10000)) << matrixFileText(path);
    EXPECT_TRUE(saved(1, "0.25"));
    EXPECT_TRUE(saved(20, "0") || saved(20, "false"));
    steps->closeGUI();
    program.pump(100);
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

// The changes of a recorded signal: where it takes a new level, and the level.
struct LevelChange
{
    size_t at;
    float level;
};

std::vector<LevelChange> levelChanges(const std::vector<float>& samples)
{
    std::vector<LevelChange> changes;
    for (size_t n = 1; n < samples.size(); ++n)
        if (std::fabs(samples[n] - samples[n - 1]) > 1e-4f)
            changes.push_back({n, samples[n]});
    return changes;
}

TEST(ProgramMatrixSequencer, TheCellsSetOnTheGridPlayInOrderAtTheTransportsTempo)
{
    Program& program = Program::get();
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    const std::string server = program.jackServerName();
    ASSERT_FALSE(server.empty());
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    // Looping over the first four quarter notes at 150 BPM.
    std::string document =
        patchDocument("Tempo", {moduleElement("UID_2", "com.zentor.SyncTransport", "Clock", -300, 0,
                                              parameterElement(6, "150") + parameterElement(9, "1") +
                                                  parameterElement(10, "0") + parameterElement(11, "4")),
                                moduleElement("UID_3", "com.zentor.SyncExtractor", "Beat", -300, 150),
                                moduleElement("UID_4", "com.zentor.MatrixSequencer_4", "Row", 0, 0),
                                moduleElement("UID_5", device, "Out", 250, 0),
                                linkElement("UID_3", 5, "UID_4", 1), linkElement("UID_4", 0, "UID_5", 0)});
    // The extractor follows the transport: the sync link after the group.
    const std::string groupEnd = "</TrunelGroup>\n";
    document.insert(document.find(groupEnd) + groupEnd.size(),
                    "\t<SyncLink source=\"UID_2\" destination=\"UID_3\"/>\n");
    const std::string path = program.openThroughOSC("matrix-tempo.trunel", document);
    ASSERT_FALSE(path.empty()) << program.logText();
    program.pump(300);
    Trunel* row = program.findModule("Row");
    Trunel* clock = program.findModule("Clock");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(clock, nullptr);
    auto* grid = openGrid<MatrixSequencerGUI>(program, *row);
    ASSERT_NE(grid, nullptr) << "the sequencer's editor holds no grid";

    // Column 2's knob up to 1, column 3 switched off; columns 1 and 4 keep 0.5.
    turnUp(program, *grid->knobAt(0, 1));
    program.click(centreOf(grid->enableBoxAt(0, 2)));
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            bool on = true;
            row->getParameter(20 + 2 * 10)->getValue(on);
            return !on;
        }))
        << "the click left the cell on";

    JackRecorder recorder(server, size_t(kMatrixRate) * 4);
    ASSERT_TRUE(recorder.isActive());
    std::vector<std::string> outputs;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            outputs = recorder.foreignPorts(JackPortIsOutput);
            return !outputs.empty();
        },
        20000))
        << "the program plays on no JACK ports";
    std::sort(outputs.begin(), outputs.end());
    ASSERT_TRUE(recorder.connect(outputs[0], recorder.portName()));
    clock->setParameterBool(clock->getParameter(0), true);
    clock->fireParameterUpdate(clock->getParameter(0), true);
    const size_t enough = size_t(kMatrixRate * 3.5);
    ASSERT_TRUE(program.waitUntil([&] { return recorder.recorded() >= enough; }, 20000))
        << "nothing recorded";
    const std::vector<float> heard = recorder.take();
    clock->setParameterBool(clock->getParameter(0), false);
    clock->fireParameterUpdate(clock->getParameter(0), true);

    // Somewhere in the recording: 1 (column 2), 0 (column 3, off), 0.5
    // (column 4), each a quarter note after the one before, within a block.
    const double quarter = kMatrixRate * 60.0 / 150.0;
    const double block = program.instance().getDSPInfo()->blockSize;
    const std::vector<LevelChange> changes = levelChanges(heard);
    bool found = false;
    for (size_t i = 0; i + 2 < changes.size() && !found; ++i)
    {
        if (std::fabs(changes[i].level - 1.0f) > 1e-4f || std::fabs(changes[i + 1].level) > 1e-4f ||
            std::fabs(changes[i + 2].level - 0.5f) > 1e-4f)
            continue;
        found = true;
        EXPECT_NEAR(double(changes[i + 1].at - changes[i].at), quarter, block + 1.0);
        EXPECT_NEAR(double(changes[i + 2].at - changes[i + 1].at), quarter, block + 1.0);
    }
    std::ostringstream seen;
    for (const LevelChange& change : changes)
        seen << change.at << ":" << change.level << " ";
    EXPECT_TRUE(found) << "the steps came out as " << seen.str();
    row->closeGUI();
    program.pump(100);
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

} // namespace
} // namespace zentor::test
