// The reader's DSP adapter and polyphonic elements made into the module
// model's own wrapper modules (voices cloned through voice documents), and
// saved again as they were read.

#include "ReaderFixture.h"

#include "model/polyphony/DSPAdapter.h"
#include "model/polyphony/PolyphonicTrunel.h"

#include <gtest/gtest.h>

#include <set>

namespace zentor::test
{
namespace
{

// Each wrapper holds one template group with a single inner module, so a voice cloned from it
// brings exactly two ids: its group's and its module's.
const char* const kBody =
    "<DSPAdapter id=\"UID_D\" displayName=\"Over\" sampleRateMultiplier=\"2\">\n"
    "<TrunelGroup id=\"UID_DG\">\n"
    "<Trunel id=\"UID_DI\" type=\"com.zentor.test.Patch\"/>\n"
    "</TrunelGroup>\n"
    "</DSPAdapter>\n"
    "<PolyphonyAdapter id=\"UID_P\" displayName=\"Voices\" polyphony=\"3\" stealingPriority=\"closest\" "
    "noteProtection=\"lowest\" retrigger=\"true\">\n"
    "<TrunelGroup id=\"UID_PG\">\n"
    "<Trunel id=\"UID_PI\" type=\"com.zentor.test.Patch\"/>\n"
    "</TrunelGroup>\n"
    "</PolyphonyAdapter>\n";

using WrapperModules = RealWrappersReaderTest;

// Loads kBody, checks both wrappers as built, then saves, loads the saved text and saves once
// more. The two saved texts must match, which shows up a value that is lost or altered between
// reading and writing.
TEST_F(WrapperModules, TheReaderMakesTheRealAdapterAndPolyphonicModule)
{
    TrunelGroup* root = loadBody(kBody);
    ASSERT_NE(root, nullptr);
    applyRenames();

    auto* adapter = dynamic_cast<DSPAdapter*>(root->findTrunel("UID_D"));
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->getName(), "Over");
    EXPECT_TRUE(adapter->usesSampleRateFactor());
    EXPECT_EQ(adapter->getSampleRateFactor(), 2.0);
    // The inner rate is the outer rate times the multiplier: 88200 with a multiplier of 2 means
    // 44100 outside. The block size is not scaled and is expected as 512.
    EXPECT_EQ(adapter->getInnerDSPInfo().sampleRateInt, 88200u);
    EXPECT_EQ(adapter->getInnerDSPInfo().blockSize, 512u);
    ASSERT_NE(adapter->getWrappedGroup(), nullptr);
    EXPECT_NE(adapter->getWrappedGroup()->findTrunel("UID_DI"), nullptr);

    auto* polyphonic = dynamic_cast<PolyphonicTrunel*>(root->findTrunel("UID_P"));
    ASSERT_NE(polyphonic, nullptr);
    EXPECT_EQ(polyphonic->getVoiceCount(), 3u);
    // Every voice is a copy of the template with ids of its own.
    const auto& voices = polyphonic->getVoices();
    // The list holds one group more than getVoiceCount() reports, 4 for a polyphony of 3, so its
    // size must not be taken for the polyphony.
    ASSERT_EQ(voices.size(), 4u);
    std::set<std::string> ids;
    for (TrunelGroup* voice : voices)
    {
        // Fatal, because the lines below dereference begin(), which is not allowed on an empty
        // container.
        ASSERT_EQ(voice->getChildren().size(), 1u);
        ids.insert(voice->getUID());
        ids.insert(voice->getChildren().begin()->second->getUID());
        EXPECT_EQ(voice->getChildren().begin()->second->getTypeId(), "com.zentor.test.Patch");
    }
    // Four groups with two ids each make 8. The set drops duplicates, so a single id shared
    // between voices would bring the count down to 7.
    EXPECT_EQ(ids.size(), 8u);
    // The document's words arrive as numbers: "closest" and "lowest" are both expected as 2.
    EXPECT_EQ(polyphonic->getVoiceStealingMode(), 2);
    EXPECT_EQ(polyphonic->getVoiceAllocationMode(), 2);
    EXPECT_TRUE(polyphonic->getRetrigger());

    // Saved and read again, the wrappers come back the same.
    const std::string saved = savePatch(*root);
    // The writer spells out attributes that kBody leaves unset, such as processingMode and
    // fftOverlap, so the saved text is not compared with kBody itself.
    EXPECT_TRUE(hasLine(saved, "<DSPAdapter id=\"UID_D\" processingMode=\"process\" displayName=\"Over\" "
                               "bufferSize=\"512\" sampleRate=\"88200\" sampleRateMultiplier=\"2\" "
                               "fftWindowSize=\"512\" fftOverlap=\"2\" resamplingAlgorithm=\"default\">"))
        << saved;
    // From here on only the saved text is used; root, adapter and polyphonic came from the first
    // load and are not touched again.
    loaded.clear();
    TrunelGroup* again = load(folder.write("again.trunel", saved));
    ASSERT_NE(again, nullptr);
    applyRenames();
    EXPECT_EQ(savePatch(*again), saved);
}

} // namespace
} // namespace zentor::test
