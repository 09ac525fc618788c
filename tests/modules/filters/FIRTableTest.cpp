// The FIR table: its length, the fade of the tail, a file of the media pool
// loaded into the points, the pool's files as choices, and all of it kept
// by a saved patch.

#include "modules/filters/FIRTable.h"
#include "FilterResponse.h"
#include "engine_records/DSPInfo.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// A pool file while it lives.
class PoolFile
{
public:
    // Registers one channel at 48000 Hz in the pool, which is a singleton shared by all tests in
    // the process. Create it before the code that needs the file and keep it alive as long.
    PoolFile(const std::string& path, std::vector<float> samples) : path(path)
    {
        EXPECT_TRUE(Singleton<MediaPool>::instance().addAudioFile(std::make_unique<ZxAudioFile>(
            path, 48000.0, std::vector<std::vector<float>>{std::move(samples)})));
    }
    // The pool refuses to remove a file that still has references, so a test that adds one must
    // drop it before this runs, or the file stays for later tests.
    ~PoolFile() { Singleton<MediaPool>::instance().removeFile(path); }

    std::string path;
};

TEST(FIRTable, LengthOneScalesByTheFirstPoint)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.FIRTable");
    bench.setParameter(0, 0.5);
    bench.setParameter(1, 0.25);
    // Length 1 leaves point 1 out of the sum although it is set to 0.25. The latency is then (1 -
    // 1) / 2 = 0.
    bench.setParameter(FIRTable::ParameterLength, 1.0);
    bench.setAudioInput(0, [](uint64_t n) { return float(n % 5) - 2.0f; });
    bench.run(1);
    for (size_t n = 0; n < 64; ++n)
    {
        ASSERT_EQ(bench.output(0)[n], (float(n % 5) - 2.0f) * 0.5f) << n;
        ASSERT_EQ(bench.output(1)[n], 0.0f);
    }
}

TEST(FIRTable, TheImpulseResponseIsThePointsAndTheLatencyHalfTheLength)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.FIRTable");
    const std::vector<double> points = {0.1, -0.2, 0.3, 0.0, 0.5};
    // The point's index is also its parameter id.
    for (size_t i = 0; i < points.size(); ++i)
        bench.setParameter(int32_t(i), points[i]);
    bench.setParameter(FIRTable::ParameterLength, 5.0);
    bench.setAudioSamples(0, unitImpulse(1));
    bench.run(1);
    for (size_t n = 0; n < 64; ++n)
    {
        // Past the five points the response must be exactly zero. The latency on output 1 is (5 -
        // 1) / 2 = 2.
        ASSERT_EQ(bench.output(0)[n], n < points.size() ? float(points[n]) : 0.0f) << n;
        ASSERT_EQ(bench.output(1)[n], 2.0f);
    }
}

TEST(FIRTable, ALengthOutsideTheTableIsLimited)
{
    for (int32_t set : {0, -3, 5000, 1 << 30})
    {
        ModuleBench bench(48000, 64);
        auto& table = dynamic_cast<FIRTable&>(bench.create("com.zentor.FIRTable"));
        Parameter* length = table.getParameter(FIRTable::ParameterLength);
        // Sets the integer directly and fires the update by hand, so the out-of-range value
        // reaches the table's own limiting.
        table.setParameterInt(length, set);
        table.fireParameterUpdate(length, true);
        // 0 and -3 give 1; 5000 and 1 << 30 give kPoints.
        EXPECT_EQ(table.getLength(), set < 1 ? 1 : FIRTable::kPoints) << set;
        bench.setAudioInput(0, 1.0f);
        bench.run(1);
        // No point was set here, so this also pins the table a new module starts with: at frame 63
        // a constant input of 1 must come out as 1 at either length.
        EXPECT_EQ(bench.output(0)[63], 1.0f) << set;
    }
}

TEST(FIRTable, TheFadeCoversTheLastFadeLengthPoints)
{
    ModuleBench bench(48000, 64);
    auto& table = dynamic_cast<FIRTable&>(bench.create("com.zentor.FIRTable"));
    // With all points at 1, the working points show the fade curve itself.
    for (int32_t i = 0; i < FIRTable::kPoints; ++i)
        bench.setParameter(i, 1.0);
    bench.setParameter(FIRTable::ParameterFade, 1.0);
    const uint32_t fade = bench.dsp().fadeLength;
    ASSERT_EQ(fade, 288u);
    for (int32_t i = 0; i < FIRTable::kPoints; ++i)
    {
        // j counts from the start of the fade: with 4096 points and a fade of 288 it is 0 at point
        // 3808. There the factor is 1, at j = 144 it is 1 - sin(45 degrees), about 0.293, and at
        // the last point about 0.000015, so it never quite reaches zero.
        const int32_t j = i - (FIRTable::kPoints - int32_t(fade));
        const float expected = j < 0 ? 1.0f : float(1.0 - std::sin(double(j) / fade * M_PI / 2.0));
        ASSERT_NEAR(table.getWorkingPoint(i), expected, 1e-6) << i;
    }
    bench.setParameter(FIRTable::ParameterFade, 0.0);
    // The fade must act on a working copy. If it were written into the points, switching it off
    // could not bring the 1 back.
    EXPECT_EQ(table.getWorkingPoint(FIRTable::kPoints - 1), 1.0f) << "off restores the raw points";
}

TEST(FIRTable, APoolFileSetsTheLengthAndThePoints)
{
    std::vector<float> samples(100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i) / 200.0f - 0.2f;
    // Registered before the module is created, so the list of choices is checked for files that
    // were already in the pool.
    PoolFile file("/media/impulses/short.wav", samples);
    ModuleBench bench(48000, 64);
    auto& table = dynamic_cast<FIRTable&>(bench.create("com.zentor.FIRTable"));
    Parameter* choice = table.getParameter(FIRTable::ParameterAudioFile);
    const std::vector<std::string>& choices = choice->getChoices();
    ASSERT_FALSE(choices.empty());
    // The entry for no file comes first, and its leading spaces are part of the text that is
    // compared. Files are listed by name, without their folder.
    EXPECT_EQ(choices.front(), "        None");
    EXPECT_NE(std::find(choices.begin(), choices.end(), "short.wav"), choices.end());
    // Point 5 lies within the file's 100 samples and must be overwritten; point 200 lies beyond
    // them and must be cleared to zero.
    bench.setParameter(5, 0.9);
    bench.setParameter(200, 0.9);
    bench.setParameterText(FIRTable::ParameterAudioFile, "short.wav");
    EXPECT_EQ(table.getLength(), 100);
    for (int32_t i = 0; i < FIRTable::kPoints; ++i)
    {
        // -9 occurs in neither the samples nor the cleared points, so a read that leaves value
        // untouched fails the comparison.
        double value = -9.0;
        table.getParameter(i)->getValue(value);
        ASSERT_EQ(float(value), i < 100 ? samples[size_t(i)] : 0.0f) << i;
    }
    bench.setAudioSamples(0, unitImpulse(1));
    // Two blocks give 128 frames, enough for all 100 points.
    bench.run(2);
    for (size_t n = 0; n < 100; ++n)
        ASSERT_EQ(bench.output(0)[n], samples[n]) << n;
}

TEST(FIRTable, ASavedPatchKeepsPointsLengthAndFileName)
{
    std::vector<float> samples(40);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f - float(i) / 64.0f;
    PoolFile file("/media/impulses/room.wav", samples);
    PatchRoundTrip patch;
    auto* made = new FIRTable();
    made->setTypeId("com.zentor.FIRTable");
    auto& table = dynamic_cast<FIRTable&>(patch.add(made));
    // Works for numbers and text alike. Setting the value alone is not enough: the update that
    // follows is what makes the table act on it, such as loading the chosen file.
    auto set = [&table](int32_t id, auto value)
    {
        Parameter* parameter = table.getParameter(id);
        parameter->setValue(value);
        table.fireParameterUpdate(parameter, true);
    };
    set(FIRTable::ParameterAudioFile, std::string("room.wav"));
    ASSERT_EQ(table.getLength(), 40);
    // Points edited after the load, and a shorter length.
    set(3, 0.875);
    set(300, -0.25);
    set(FIRTable::ParameterLength, 33.0);

    Trunel* reopened = patch.reopen();
    ASSERT_NE(reopened, nullptr);
    auto* copy = dynamic_cast<FIRTable*>(reopened);
    ASSERT_NE(copy, nullptr) << reopened->getTypeId();
    // 33, not the file's 40: restoring the file name must not load the file over the saved length.
    EXPECT_EQ(copy->getLength(), 33);
    std::string name;
    copy->getParameter(FIRTable::ParameterAudioFile)->getValue(name);
    EXPECT_EQ(name, "room.wav");
    // Covers the whole table, including point 300, which lies past the length and so does not
    // sound but must still be saved.
    for (int32_t i = 0; i < FIRTable::kPoints; ++i)
    {
        double saved = -9.0, read = -9.0;
        table.getParameter(i)->getValue(saved);
        copy->getParameter(i)->getValue(read);
        ASSERT_EQ(float(read), float(saved)) << "point " << i;
    }
    // Checked against the literal as well, since the loop above only shows that both tables agree.
    // The file's own sample there is 0.5 - 3 / 64 = 0.453125, so a reload over the edit would
    // show.
    double point = 0.0;
    copy->getParameter(3)->getValue(point);
    EXPECT_EQ(float(point), 0.875f);
}

TEST(FIRTable, PoolFilesComeAndGoAsChoices)
{
    ModuleBench bench(48000, 64);
    auto& table = dynamic_cast<FIRTable&>(bench.create("com.zentor.FIRTable"));
    Parameter* choice = table.getParameter(FIRTable::ParameterAudioFile);
    // Counts instead of searching, so a name listed twice fails too.
    auto has = [&](const std::string& name)
    { return std::count(choice->getChoices().begin(), choice->getChoices().end(), name) == 1; };
    {
        // The file is added while the module exists, and the end of this scope removes it while it
        // is still selected. The list has to follow both changes.
        PoolFile file("/media/later.wav", std::vector<float>(10, 0.5f));
        EXPECT_TRUE(has("later.wav"));
        bench.setParameterText(FIRTable::ParameterAudioFile, "later.wav");
        EXPECT_EQ(table.getLength(), 10);
    }
    EXPECT_FALSE(has("later.wav"));
    std::string current;
    choice->getValue(current);
    // A selection whose file has gone falls back to the first choice.
    EXPECT_EQ(current, "        None");
}

TEST(FIRTable, ItsEditorIsTheGraphOfItsPoints)
{
    // Records what the module asks for and returns no panel, so the test needs no window.
    struct Panels : ModulePanelFactory
    {
        ContainedGUI* createModulePanel(const std::string& name, Trunel& module, wxWindow*,
                                        int count) override
        {
            panel = name;
            asked = &module;
            points = count;
            return nullptr;
        }
        std::string panel;
        Trunel* asked = nullptr;
        int points = 0;
    } panels;
    ModuleBench bench(48000, 64);
    Trunel& table = bench.create("com.zentor.FIRTable");
    // The factory is set globally and points to a local object, so it is reset right after the
    // call, before the object goes out of scope.
    setModulePanelFactory(&panels);
    table.createGUI(nullptr);
    setModulePanelFactory(nullptr);
    EXPECT_EQ(panels.panel, "GraphGUI2");
    EXPECT_EQ(panels.asked, &table);
    EXPECT_EQ(panels.points, 4096);
}

TEST(MediaPool, NamesPathsAndReferences)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    PoolFile file("/media/a/kick.wav", std::vector<float>(4, 1.0f));
    EXPECT_EQ(pool.getName("/media/a/kick.wav"), "kick.wav");
    EXPECT_EQ(pool.getPathFromName("kick.wav"), "/media/a/kick.wav");
    // An unknown name gives an empty path.
    EXPECT_EQ(pool.getPathFromName("snare.wav"), "");
    ASSERT_NE(pool.getAudioFile("/media/a/kick.wav"), nullptr);
    EXPECT_EQ(pool.getAudioFile("/media/a/kick.wav")->getNumFrames(), 4u);
    // While the count is above zero, removal returns false and keeps the file.
    pool.addRef("/media/a/kick.wav");
    EXPECT_FALSE(pool.removeFile("/media/a/kick.wav")) << "a file with references stays";
    // Also needed for the cleanup: with the reference still held, the destructor of file could not
    // take the entry out of the pool.
    pool.removeRef("/media/a/kick.wav");
    EXPECT_EQ(pool.getRefCount("/media/a/kick.wav"), 0);
}

} // namespace
} // namespace zentor::test
