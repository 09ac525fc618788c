// Peak summaries shared by waveform views, their holders and refreshes, and
// the listener protocol of data and context providers.

#include "MediaTestFiles.h"

#include "media/AudioDataProvider.h"
#include "media/ZxAudioFile.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Runs the peak summary first on plain sample arrays, then through a provider whose samples a test
// can swap. SampleProvider answers its three queries straight from the public channels vector, so
// assigning to it changes the source behind a model that is already held. Holder counts decide
// when the model reads that source again, so the order of getPeaksModel and releasePeaksModel
// calls matters. The listener test funnels data and context events into one shared list, compared
// as a whole to fix both content and order.
class SampleProvider : public AudioDataProvider
{
public:
    explicit SampleProvider(std::vector<std::vector<float>> channels) : channels(std::move(channels)) {}
    uint32_t getNumFrames() const override { return channels.empty() ? 0 : uint32_t(channels[0].size()); }
    uint32_t getNumChannels() const override { return uint32_t(channels.size()); }
    const float* getChannelData(uint32_t channel) const override
    {
        // A channel past the end answers nullptr, which is how the request for channel 5 further
        // down comes to have no data.
        return channel < channels.size() ? channels[channel].data() : nullptr;
    }
    std::vector<std::vector<float>> channels;
};

std::vector<float> ramp(float from, float to, size_t count)
{
    // Both ends are included: sample k is from + (to - from) * k / (count - 1), so count must be
    // at least 2.
    std::vector<float> samples;
    for (size_t k = 0; k < count; ++k)
        samples.push_back(from + (to - from) * float(k) / float(count - 1));
    return samples;
}

TEST(PeaksModel, ExtremesInTheirOrderScaledAndClamped)
{
    // The maximum stands before the minimum here and after it in the second array, so only the
    // order within the pair tells the two clamped cases apart.
    std::vector<float> extremes(32, 0.0f);
    extremes[5] = 2.0f;
    extremes[20] = -3.0f;
    std::vector<float> reversed(32, 0.0f);
    reversed[3] = -3.0f;
    reversed[9] = 2.0f;
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        uint32_t blocks, leftover;
        // The extreme that occurs first comes first. The values fit sample * 127 with halves
        // rounded upward: 0.5 gives 63.5 and so 64, -0.5 gives -63.5 and so -63, 0.25 gives 31.75
        // and so 32.
        std::vector<int8_t> firstPair;
    };
    const std::vector<Case> cases = {
        {"rise", ramp(-0.5f, 0.5f, 32), 1, 0, {-63, 64}},
        {"fall", ramp(0.5f, -0.5f, 32), 1, 0, {64, -63}},
        {"clamped", extremes, 1, 0, {127, -127}},
        {"clamped, minimum first", reversed, 1, 0, {-127, 127}},
        {"silence", std::vector<float>(32, 0.0f), 1, 0, {0, 0}},
        {"100 frames", std::vector<float>(100, 0.25f), 3, 4, {32, 32}},
    };
    for (const Case& c : cases)
    {
        const PeaksModel model(c.samples.data(), uint32_t(c.samples.size()), 32);
        EXPECT_EQ(model.getBlocks(), c.blocks) << c.name;
        EXPECT_EQ(model.getLeftover(), c.leftover) << c.name;
        // Two values per whole block: 100 frames make 3 blocks of 32, hence 6 values, and the 4
        // left over add none. A wrong size stops here, before the indexed reads.
        ASSERT_EQ(model.getPeaks().size(), size_t(2 * c.blocks)) << c.name;
        EXPECT_EQ(model.getPeaks()[0], c.firstPair[0]) << c.name;
        EXPECT_EQ(model.getPeaks()[1], c.firstPair[1]) << c.name;
    }
    const auto pair = findExtremes(extremes.data(), 32);
    EXPECT_EQ(pair.first, 2.0f);
    EXPECT_EQ(pair.second, -3.0f);
}

TEST(PeaksModel, TheAlsaSampleHas2142BlocksAndOneFrameLeft)
{
    loadStandardLibraries();
    ZxAudioFile file(kFrontCenter);
    ASSERT_TRUE(file.openForReading());
    // False means success here, the reverse of openForReading.
    ASSERT_FALSE(file.loadIntoMemory());
    const PeaksModel* model = file.getPeaksModel(0);
    ASSERT_NE(model, nullptr);
    // 2142 * 32 = 68544, one short of the 68545 frames.
    EXPECT_EQ(model->getBlocks(), 2142u);
    EXPECT_EQ(model->getLeftover(), 1u);
    EXPECT_EQ(model->getFrames(), 68545u);
    file.releasePeaksModel(0);
}

TEST(AudioDataProvider, HoldersShareAModelThatIsRebuiltOnceReleased)
{
    SampleProvider provider({ramp(-0.5f, 0.5f, 64)});
    PeaksModel* first = provider.getPeaksModel(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(provider.getPeaksHolders(0), 1);
    EXPECT_EQ(provider.getPeaksModel(0), first) << "the second view shares it";
    EXPECT_EQ(provider.getPeaksHolders(0), 2);

    // The length stays 64, so what follows depends on the holders alone and not on a change of
    // size.
    provider.channels[0] = ramp(0.5f, -0.5f, 64);
    EXPECT_EQ(provider.getPeaksModel(0)->getPeaks()[0], -63) << "held: not refreshed";
    // Three holds are open by now, since the call inside the check above took one as well.
    for (int k = 0; k < 3; ++k)
        provider.releasePeaksModel(0);
    EXPECT_EQ(provider.getPeaksHolders(0), 0);
    EXPECT_EQ(provider.getPeaksModel(0)->getPeaks()[0], 64) << "released: refreshed from the new samples";
    provider.releasePeaksModel(0);

    provider.channels[0] = std::vector<float>(100, 0.5f);
    const PeaksModel* longer = provider.getPeaksModel(0);
    EXPECT_EQ(longer->getBlocks(), 3u) << "a new length builds a new model";
    EXPECT_EQ(longer->getLeftover(), 4u);
    // Index 5 is the second value of the third and last block.
    EXPECT_EQ(longer->getPeaks()[5], 64);
}

TEST(AudioDataProvider, ReleasesAndMissingChannelsWriteTheirErrorLines)
{
    SampleProvider provider({std::vector<float>(32, 0.0f)});
    LogCapture log;
    provider.releasePeaksModel(3);
    EXPECT_TRUE(log.contains("AudioDataProvider::releasePeaksModel - invalid channel request: 3"));
    provider.getPeaksModel(0);
    provider.releasePeaksModel(0);
    // One release too many: it is logged, and the count stays at 0 instead of going negative.
    provider.releasePeaksModel(0);
    EXPECT_EQ(log.count("AudioDataProvider::releasePeaksModel - ref count is below 0?!?"), 1u);
    EXPECT_EQ(provider.getPeaksHolders(0), 0);
    EXPECT_EQ(provider.getPeaksModel(5), nullptr);
    EXPECT_TRUE(log.contains("AudioDataProvider::getPeaksModel - no data for channel: 5"));
}

struct Heard
{
    int listener;
    int32_t kind;
    const void* provider;
    bool operator==(const Heard& other) const
    {
        return listener == other.listener && kind == other.kind && provider == other.provider;
    }
};

class Listener : public AudioDataProviderListener, public AudioContextProviderListener
{
public:
    Listener(int number, std::vector<Heard>& heard) : number(number), heard(heard) {}
    void audioDataEvent(const AudioProviderEvent& event) override
    {
        heard.push_back({number, event.kind, event.provider});
    }
    void audioContextEvent(const AudioProviderEvent& event) override
    {
        // The offset of 10 keeps context events apart from data events in the shared list.
        heard.push_back({number, 10 + event.kind, event.provider});
    }

private:
    int number;
    std::vector<Heard>& heard;
};

TEST(AudioDataProvider, ListenersHearEachPassInOrderAndTheEnd)
{
    std::vector<Heard> heard;
    // The listeners are declared before the providers and outlive them, because a provider still
    // calls them while it is being destroyed.
    Listener one(1, heard), two(2, heard), three(3, heard);
    auto provider = std::make_unique<SampleProvider>(std::vector<std::vector<float>>{{0.0f}});
    // The cast to the base comes before the conversion to void*, so the address is that of the
    // AudioDataProvider part. After the reset it is only compared, never followed.
    const void* sender = static_cast<AudioDataProvider*>(provider.get());
    provider->addListener(&one);
    provider->addListener(nullptr);
    provider->addListener(&two);
    provider->addListener(&three);
    EXPECT_TRUE(provider->removeListener(&three));
    EXPECT_FALSE(provider->removeListener(&three));
    EXPECT_FALSE(provider->removeListener(nullptr));
    provider->notifyDataChanged();
    // Kind 0 reaches both listeners before kind 1 reaches either. The null entry and the removed
    // third listener leave no trace.
    EXPECT_EQ(heard, (std::vector<Heard>{{1, 0, sender}, {2, 0, sender}, {1, 1, sender}, {2, 1, sender}}));
    heard.clear();
    provider.reset();
    EXPECT_EQ(heard, (std::vector<Heard>{{1, 2, sender}, {2, 2, sender}})) << "kind 2 once per listener";

    auto context = std::make_unique<AudioContextProvider>();
    const void* contextSender = context.get();
    context->addListener(&one);
    context->addListener(&two);
    EXPECT_EQ(context->getNumCursors(), 0u);
    heard.clear();
    context->notifyContextChanged();
    context.reset();
    EXPECT_EQ(
        heard,
        (std::vector<Heard>{
            {1, 11, contextSender}, {2, 11, contextSender}, {1, 10, contextSender}, {2, 10, contextSender}}));
}

} // namespace
} // namespace zentor::test
