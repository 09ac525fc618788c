// The generic panel's media-pool lists and wave-view windows, in a real
// editor window: a pool list is the media-pool drop-down and makes the
// panel take dropped files, and a wave-view window still open when the
// panel goes is closed with it.

#include "GuiFixtures.h"
#include "PanelFixtures.h"

#include "foundation/Singleton.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/GenericPanel.h"
#include "gui/panels/MediaPoolChoice.h"
#include "gui/panels/PanelFactories.h"
#include "gui/panels/WaveViewWindows.h"
#include "media/AudioDataProvider.h"
#include "media/MediaPool.h"
#include "modules/audiofile/MediaPoolFileChoice.h"
#include "support/AttachSndfile.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/scrolwin.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Follows the pool in its pool lists, as the file players do.
class PoolPanelModule : public PanelModule, public MediaPoolUser
{
public:
    // Registers for audio files only. The callbacks below then hear of each load and unload, and
    // the destructor has to take the registration back.
    PoolPanelModule() { Singleton<MediaPool>::instance().addUser(this, MediaPool::kAudio); }
    ~PoolPanelModule() override
    {
        // The GUI goes first, while the lists it shows are still complete; the base class closes
        // it too, but only after this part of the object is gone.
        closeGUI();
        // The pool can be gone before the module, and then there is nothing to leave.
        if (Singleton<MediaPool>::exists())
            Singleton<MediaPool>::instance().removeUser(this, MediaPool::kAudio);
    }
    Parameter& poolList(const std::string& name)
    {
        Parameter& list = text(name, GuiType::Choice, MediaPoolFileChoice::kNone);
        // The preparation turns an ordinary choice into a pool list. The value is set to kNone
        // again afterwards, so the list starts without a file whatever the preparation did to it.
        MediaPoolFileChoice::prepareParameter(list);
        list.setValue(std::string(MediaPoolFileChoice::kNone));
        // From here on the two pool callbacks reach this parameter. The module owns it, so the
        // pointer lasts as long as the module keeps it.
        lists.push_back(&list);
        return list;
    }
    void mediaFileLoaded(const std::string&, const std::string& name) override
    {
        // Each list gets the name, so several pool lists of one module offer the same files.
        for (Parameter* list : lists)
            MediaPoolFileChoice::fileLoaded(list, name);
    }
    void mediaFileUnloaded(const std::string&, const std::string& name) override
    {
        for (Parameter* list : lists)
            MediaPoolFileChoice::fileUnloaded(list, name);
    }

private:
    std::vector<Parameter*> lists;
};

// A provider without frames or data, enough for a wave view that is only opened, raised and
// closed.
class EmptyWave : public AudioDataProvider
{
public:
    uint32_t getNumFrames() const override { return 0; }
    uint32_t getNumChannels() const override { return 1; }
    const float* getChannelData(uint32_t) const override { return nullptr; }
};

// Wave-view windows that record what is done to them.
class PanelWaveViewRecorder : public WaveViewOpener
{
public:
    // One object plays both the window and the view inside it, so view() can return the object
    // itself.
    struct Window : WaveViewWindow, WaveViewBase
    {
        explicit Window(std::vector<std::string>& log) : log(log) {}
        WaveViewBase* view() override { return this; }
        void raise() override { log.push_back("raise"); }
        void close() override
        {
            // A second close of the same window fails at the call itself, not only later when the
            // logs are compared.
            EXPECT_FALSE(closed);
            closed = true;
            log.push_back("close");
        }
        // Refers to the recorder's log, so the calls on every window and the opens form one
        // sequence.
        std::vector<std::string>& log;
        bool closed = false;
    };
    WaveViewWindow* open(wxWindow* parent, AudioDataProvider&, WaveViewParent&) override
    {
        parents.push_back(parent);
        log.push_back("open");
        // Each window has its own allocation, so the pointer handed out stays valid when the
        // vector grows. Windows are kept after close(), so a repeated close still meets a live
        // object and is caught.
        windows.push_back(std::make_unique<Window>(log));
        return windows.back().get();
    }
    std::vector<wxWindow*> parents;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Window>> windows;
};

class PanelPoolAndWaveViews : public ::testing::Test
{
public:
    void SetUp() override
    {
        attachSndfile();
        Singleton<MediaPool>::instance().buildFileTypeList();
        setEditorHost(&host);
        setGenericPanelFactory(&panels);
        setWaveViewOpener(&opener);
    }
    void TearDown() override
    {
        // The module goes first: its destructor closes the GUI and leaves the pool, and the host,
        // factory, opener and pool are still there for that. The pumped events let windows that
        // wait for deferred deletion go before the hooks are cleared.
        module.reset();
        pumpEvents(20);
        setWaveViewOpener(nullptr);
        setGenericPanelFactory(nullptr);
        setEditorHost(nullptr);
        Singleton<MediaPool>::destroy();
    }
    // Shows the module's GUI and digs out the generic panel. The result is null when the GUI is no
    // GUIContainer or holds another kind of panel, so the tests assert on it. They add their
    // parameters before this call.
    GUIGeneric* open()
    {
        module->showGUI(nullptr);
        auto* container = dynamic_cast<GUIContainer*>(module->getGUI());
        settle();
        return container ? dynamic_cast<GUIGeneric*>(container->getPanel()) : nullptr;
    }

    ContainerEditorHost host{EditorWindowServices{}};
    GenericPanelMaker panels;
    PanelWaveViewRecorder opener;
    // Made with the fixture, so it registers with the pool before SetUp runs. Being the last
    // member, it would also be destroyed before the host, the factory and the opener.
    std::unique_ptr<PoolPanelModule> module = std::make_unique<PoolPanelModule>();
};

TEST_F(PanelPoolAndWaveViews, APoolListIsTheMediaPoolDropDownAndThePanelTakesDrops)
{
    TempFolder folder;
    const std::vector<float> samples(64, 0.5f);
    ASSERT_TRUE(ModuleBench::writeWav(folder.path() + "/a.wav", samples, 44100));
    ASSERT_TRUE(ModuleBench::writeWav(folder.path() + "/b.wav", samples, 44100));
    Parameter& file = module->poolList("Audio File");
    // The same control kind without the pool preparation. It shows that the kind alone does not
    // make a media-pool drop-down.
    Parameter& plain = module->text("Shape", GuiType::Choice, "one", {"one", "two"});
    GUIGeneric* panel = open();
    ASSERT_NE(panel, nullptr);
    auto* list = dynamic_cast<MediaPoolChoice*>(panel->controlOf(file.getId()).window);
    ASSERT_NE(list, nullptr) << "the pool list is no media-pool drop-down";
    EXPECT_EQ(dynamic_cast<MediaPoolChoice*>(panel->controlOf(plain.getId()).window), nullptr);
    // The drop target sits on the scrolled window inside the panel, so that is where it is looked
    // up.
    auto* target = dynamic_cast<wxFileDropTarget*>(panel->scrolled()->GetDropTarget());
    ASSERT_NE(target, nullptr) << "a panel with a pool list takes no drops";
    wxArrayString dropped;
    dropped.Add(wxString::FromUTF8(folder.path() + "/b.wav"));
    dropped.Add(wxString::FromUTF8(folder.path() + "/a.wav"));
    // Calling the target directly spares a real drag. The files come as b, then a, and a.wav ends
    // up selected, so the last file dropped wins. The count of 3 is the two files and the entry
    // for no file.
    EXPECT_TRUE(target->OnDropFiles(5, 5, dropped));
    EXPECT_EQ(file.getTextValue(), "a.wav");
    EXPECT_EQ(list->GetStringSelection(), "a.wav");
    EXPECT_EQ(list->GetCount(), 3u);
}

TEST_F(PanelPoolAndWaveViews, APanelWithoutPoolListsTakesNoDrops)
{
    module->text("Shape", GuiType::Choice, "one", {"one", "two"});
    GUIGeneric* panel = open();
    ASSERT_NE(panel, nullptr);
    // An ordinary choice list is not enough to make the panel accept files.
    EXPECT_EQ(panel->scrolled()->GetDropTarget(), nullptr);
}

TEST_F(PanelPoolAndWaveViews, AWaveViewStillOpenIsClosedWithThePanel)
{
    EmptyWave wave;
    Parameter& show = module->integer("Show", 12, 0, 0, 1);
    // These two attributes turn a plain integer into a wave-view button: one names the command,
    // the other gives the data to show.
    show.setAttribute("commandType", "WaveView");
    show.setObjectAttribute("AudioDataProvider", &wave);
    GUIGeneric* panel = open();
    ASSERT_NE(panel, nullptr);
    wxWindow* button = panel->controlOf(show.getId()).window;
    ASSERT_NE(button, nullptr);
    // The first press opens the view, the second finds it open and only raises it. The log then
    // reads open, raise, with a single recorded parent.
    for (int press = 0; press < 2; ++press)
    {
        wxCommandEvent click(wxEVT_MENU, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    EXPECT_EQ(opener.log, (std::vector<std::string>{"open", "raise"}));
    ASSERT_EQ(opener.parents.size(), 1u);
    // The parent has to be the module's outer GUI window, not the panel or the button inside it.
    EXPECT_EQ(opener.parents[0], module->getGUI() ? dynamic_cast<wxWindow*>(module->getGUI()) : nullptr);
    module->closeGUI();
    pumpEvents(20);
    EXPECT_EQ(opener.log, (std::vector<std::string>{"open", "raise", "close"}));
}

} // namespace
} // namespace zentor::test
