// A plug-in module whose channel set changes: the patch window makes its
// box again in place and keeps the links whose channel kind and number
// still exist.
//
//   [Source] out 0..3 ---> in 0..n [Plugin]

#include "WindowFixture.h"

#include "canvas/Cable.h"
#include "canvas/menus/MenuServices.h"

namespace zentor::test
{
namespace
{

// Its audio inputs become `next` when asked to rebuild.
class PluginDouble : public PinModule, public canvas::ChannelRebuild
{
public:
    explicit PluginDouble(int inputs) : PinModule("Plugin", inputs, 0, 0, 0) {}
    void rebuildChannels() override
    {
        // The old channels go before the count changes, so none is left over when the list is made
        // again; the test expects exactly `next` inputs afterwards.
        destroyChannels();
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, next);
        EXPECT_TRUE(createChannels());
    }
    // The test sets this before each rebuild; left at 0, a rebuild would ask for no audio inputs.
    int next = 0;
};

class PatchWindowRebuild : public WindowFixture
{
};

TEST_F(PatchWindowRebuild, LinksFollowTheirChannelToTheNewSetAndTheBoxStaysInPlace)
{
    struct Case
    {
        int before;
        int after;
        // The smaller of the two counts: going from 2 to 4 inputs loses no link, going from 4 to 2
        // loses links 2 and 3.
        size_t kept;
    };
    for (const Case& c : {Case{2, 4, 2}, Case{4, 2, 2}})
    {
        TrunelGroup& shown = group("Shown");
        Trunel& source = child<PinModule>(shown, "Source", "Source", 0, 0, 4, 0);
        auto& plugin = child<PluginDouble>(shown, "Plugin", c.before);
        source.addGeometry(Geometry{-250.0f, 100.0f, 100.0f, 20.0f});
        plugin.addGeometry(Geometry{60.0f, -150.0f, 100.0f, 20.0f});
        // Output k feeds input k. The source has four outputs, so every k exists in both cases.
        for (uint32_t k = 0; k < static_cast<uint32_t>(c.before); ++k)
            ASSERT_TRUE(shown.linkTrunels(TrunelLink{source.getUID(), k, plugin.getUID(), k}, false));
        show(&shown);
        ASSERT_TRUE(waitForFrames(1));
        // Mode and fades are moved away from the values checked at the end, so those checks show
        // that the rebuild sets them back to 0 and true.
        plugin.setMode(1, false);
        plugin.setUseFades(false);

        plugin.next = c.after;
        window->rebuildTrunelConnections(&plugin);
        EXPECT_EQ(plugin.getChannelList(ChannelDirectionInput).size(), static_cast<size_t>(c.after));
        ASSERT_EQ(shown.getLinks().size(), c.kept) << c.before;
        for (const TrunelLink& link : shown.getLinks())
        {
            EXPECT_EQ(link.sourceChannel, link.destinationChannel);
            EXPECT_LT(link.destinationChannel, 2u);
            EXPECT_NE(window->getScene()->findCableForLink(link), nullptr);
        }
        std::vector<canvas::Body*> boxes;
        // Exactly one box must stand for the module: a second would be the old one left behind.
        window->getScene()->collectBodiesOf(&plugin, boxes);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->getPosition().x, 60.0f);
        EXPECT_EQ(boxes[0]->getPosition().y, -150.0f);
        EXPECT_EQ(plugin.getProcessingMode(), 0);
        EXPECT_TRUE(plugin.getUseFades());

        // The next case calls show again, so this case ends its window before its frame and clears
        // both pointers to the destroyed objects.
        window->Destroy();
        window = nullptr;
        frame->Destroy();
        frame = nullptr;
    }
}

} // namespace
} // namespace zentor::test
