// The patch window over a running instance under the harness's X server:
// palette additions at the clicked point, the edit commands' enabling,
// hiding editors, the overview box, and the context menus on the right
// release, with the popup answered by the test or, at the end, the real
// popup driven by simulated input.

#include "WindowFixture.h"

#include "canvas/PatchbayDropTarget.h"
#include "canvas/commands/Clipboard.h"
#include "canvas/commands/ClipboardEditMenu.h"
#include "canvas/menus/PatchMenus.h"
#include "canvas/menus/WxMenuSink.h"
#include "engine/TrunelInstance.h"
#include "factory/BasicTrunelsFactory.h"
#include "factory/Factory.h"
#include "factory/FactoryEnvironment.h"
#include "factory/InstantiationException.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "foundation/Prefs.h"
#include "gui/ModalScript.h"
#include "gui/framework/TrunelGUI.h"
#include "serialization/ParserLibrary.h"
#include "support/BuildPaths.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/LogCapture.h"
#include "support/TempSettings.h"
#include "support/gui/GuiHarness.h"

#include "canvas/Connector.h"
#include "canvas/Scene.h"

#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace zentor::test
{
namespace
{

namespace MenuId = canvas::MenuId;

// The same id has to appear in the module's setTypeId, in its row and in the addTrunel calls,
// since typeIndex and the tests find the type by this string.
constexpr char kBoxType[] = "com.zentor.test.Box";
constexpr char kThrowingType[] = "com.zentor.test.Throwing";
constexpr char kReason[] = "the device is gone";

class BoxModule : public PinModule
{
public:
    BoxModule() : PinModule("Box", 1, 0, 1, 0) { setTypeId(kBoxType); }
};

class ThrowingModule : public PinModule
{
public:
    // The base part is already built when the body throws, so C++ destroys that part and no
    // ThrowingModule ever exists. The reason text is what the error box and the log must repeat.
    ThrowingModule() : PinModule("Throwing", 0, 0, 0, 0) { throw InstantiationException(kReason); }
};

// An editor window that records whether it is shown.
class FakeEditor : public TrunelGUI
{
public:
    int getWidth() override { return 0; }
    int getHeight() override { return 0; }
    int getX() override { return 0; }
    int getY() override { return 0; }
    // Writes the flag inherited from TrunelGUI, with no real window behind it, so a test can read
    // isShown() after a command has run.
    void setShown(bool show) override { shown = show; }
};

class EditorModule : public BoxModule
{
public:
    // The editor is a member, so the returned pointer is valid exactly as long as the module
    // lives.
    TrunelGUI* getGUI() override { return &editor; }
    FakeEditor editor;
};

// clang-format off
constexpr BuiltinModuleRow rows[] = {
    {"Test\tBox", kBoxType, "Box", "Gate", arguments()},
    {"Test\tThrowing", kThrowingType, "Throwing", "Change", arguments()},
};
// clang-format on

// The test's rows and classes alone.
class Environment : public BuiltinOnlyEnvironment
{
public:
    Environment()
        : BuiltinOnlyEnvironment(rows, std::size(rows),
                                 [](BuiltinModuleBinder& binder)
                                 {
                                     // The bound name is the fourth field of the matching row:
                                     // "Gate" leads kBoxType to BoxModule and "Change" leads
                                     // kThrowingType to ThrowingModule. Change a name in both
                                     // places.
                                     binder.bind<BoxModule>("Gate");
                                     binder.bind<ThrowingModule>("Change");
                                 })
    {
    }
};

class PatchWindowMenus : public WindowFixture
{
protected:
    // Order matters here. A factory left from earlier is destroyed before the environment is set,
    // so that the next Factory::instance() call is made with this test's rows in place. The
    // instance must exist before the root group, whose init takes both the instance and its DSP
    // info.
    PatchWindowMenus()
    {
        Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
        Factory::destroy();
        setFactoryEnvironment(&environment);
        Factory::instance();
        instance = std::make_unique<TrunelInstance>();
        instance->init(44100, 256, "", false);
        createRootGroup(rootHandle);
        root = rootHandle.get();
        root->setName("Root");
        root->init(instance.get(), instance->getDSPInfo());
        canvas::setClipboard(&clipboard);
    }
    // Takes things down in the reverse order of their use. The clipboard pointer goes first
    // because it points at a member, and the instance lets go of the window before the window is
    // destroyed. The root group goes before the instance it was initialised with, and the
    // environment is unset last, after the factory that was created under it.
    ~PatchWindowMenus() override
    {
        canvas::setClipboard(nullptr);
        if (window)
        {
            instance->setPatchbay(nullptr);
            window->Destroy();
            window = nullptr;
        }
        rootHandle.reset();
        instance.reset();
        Factory::destroy();
        setFactoryEnvironment(nullptr);
    }

    template <class Module = BoxModule>
    Module& add(const std::string& name, float x, TrunelGroup* into = nullptr)
    {
        // The module is named, placed and initialised with its target group's DSP info before it
        // joins the group. A null target means the root. Nothing in the fixture deletes the
        // module, and the returned reference is for the test's use alone.
        auto* made = new Module();
        made->setName(name);
        made->setGeometry(Geometry{x, 0.0f, 100.0f, 20.0f}, 0);
        TrunelGroup& target = into ? *into : *root;
        EXPECT_TRUE(made->init(instance.get(), target.getDSPInfo()));
        EXPECT_TRUE(target.addTrunel(made));
        return *made;
    }
    TrunelGroup& innerGroup(const std::string& name, TrunelGroup& parent)
    {
        auto* made = new TrunelGroup(&parent);
        made->setName(name);
        EXPECT_TRUE(made->init(instance.get(), parent.getDSPInfo()));
        EXPECT_TRUE(parent.addTrunel(made));
        return *made;
    }
    // Has to run before bodyOf, middleOf, send or answer, which all use the window. Error texts go
    // to the errors list instead of a dialog, so a failing command cannot stop the test in a modal
    // loop.
    canvas::PatchWindow& open()
    {
        show(root, instance.get());
        instance->setPatchbay(window);
        EXPECT_TRUE(waitForFrames(1));
        window->setErrorBox([this](const std::string& text) { errors.push_back(text); });
        return *window;
    }
    canvas::Body& bodyOf(Trunel& module)
    {
        std::vector<canvas::Body*> found;
        window->getScene()->collectBodiesOf(&module, found);
        return *found.at(0);
    }
    wxPoint middleOf(Trunel& module)
    {
        canvas::Body& body = bodyOf(module);
        return {screenX(body.getPosition().x + body.getWidth() / 2),
                kHeight - screenY(body.getPosition().y + body.getHeight() / 2)};
    }
    void send(wxEventType type, wxPoint at)
    {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        event.m_rightDown = type == wxEVT_RIGHT_DOWN;
        window->GetEventHandler()->ProcessEvent(event);
    }
    // Both halves are needed: the press settles what is selected and the release opens the menu
    // for that selection.
    void rightClick(wxPoint at)
    {
        send(wxEVT_RIGHT_DOWN, at);
        send(wxEVT_RIGHT_UP, at);
    }
    // The popup answers the id; shownMenus records which menu it was given.
    void answer(int id)
    {
        // The id returned is one of the window's own MenuId values, not a toolkit id. The chooser
        // stays in place until another replaces it, so one answer serves several right clicks.
        window->setPopupChooser(
            [this, id](wxMenu& menu, const wxPoint&)
            {
                shownMenus.push_back(&menu);
                return id;
            });
    }
    std::vector<Trunel*> modules() const
    {
        std::vector<Trunel*> found;
        // Collects the root's direct children, not those of inner groups. They come in the order
        // of the map's keys, so tests sort the places or search through them and do not rely on
        // the order of adding.
        for (const auto& [id, module] : root->getChildren())
            found.push_back(module);
        return found;
    }
    // The position in the factory's description list is also the offset of the type's entry in the
    // add and replace menus, as in addTypeFirst + index. Call it again after a type is registered,
    // since the list has changed by then. An unknown type gives -1.
    int typeIndex(const std::string& typeId) const
    {
        std::vector<TrunelDescription> list;
        Factory::instance().getDescriptions(list);
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].identifier == typeId)
                return static_cast<int>(k);
        return -1;
    }

    // Members are destroyed in reverse order of declaration, so the temporary settings outlive the
    // others, and the environment outlives the instance declared after it.
    TempSettings settings;
    ParserLibrary library;
    Environment environment;
    std::unique_ptr<TrunelInstance> instance;
    GroupHandle rootHandle;
    TrunelGroup* root = nullptr;
    canvas::MemoryClipboard clipboard;
    std::vector<std::string> errors;
    std::vector<wxMenu*> shownMenus;
};

TEST_F(PatchWindowMenus, PaletteAdditionsLandAtTheClickedPointThenOffsetAndAThrowingTypeLeavesThePlace)
{
    open();
    send(wxEVT_LEFT_DOWN, {100, 100});
    send(wxEVT_LEFT_UP, {100, 100});
    LogCapture log;
    window->addTrunel(kBoxType, 30, 20);
    window->addTrunel(kBoxType, 30, 20);
    window->addTrunel(kThrowingType, 30, 20);
    EXPECT_EQ(errors, (std::vector<std::string>{std::string("Cannot create trunel\n") + kReason}));
    EXPECT_TRUE(
        log.contains(std::string("addTrunel: cannot create trunel ") + kThrowingType + " " + kReason));
    // The click was at 100, 100 and two additions succeeded, each moving the point by 30 and 20:
    // 100 + 2 * 30 = 160 and 100 + 2 * 20 = 140. The type that threw moved nothing, so the next
    // box takes the place it would have had.
    EXPECT_EQ(window->getLastMouseX(), 160);
    EXPECT_EQ(window->getLastMouseY(), 140);
    window->addTrunel(kBoxType, 30, 20);

    // Window pixels (y down) from the centre at zoom 1, without pan.
    std::vector<std::pair<float, float>> places;
    for (Trunel* module : modules())
        places.emplace_back(module->getGeometry(0).x, module->getGeometry(0).y);
    std::sort(places.begin(), places.end());
    // The window's centre is pixel 320, 240, so pixel 100, 100 becomes 100 - 320 = -220 and 240 -
    // 100 = 140. The next two boxes, at pixels 130, 120 and 160, 140, give the other pairs.
    const std::vector<std::pair<float, float>> expected = {{-220, 140}, {-190, 120}, {-160, 100}};
    ASSERT_EQ(places.size(), expected.size());
    for (size_t n = 0; n < places.size(); ++n)
    {
        EXPECT_NEAR(places[n].first, expected[n].first, 1.0) << n;
        EXPECT_NEAR(places[n].second, expected[n].second, 1.0) << n;
    }
    // Three boxes were added and the failed addition left no command behind, so there is nothing
    // empty to undo.
    EXPECT_EQ(instance->getCommandProcessor()->size(), 3u);
}

TEST_F(PatchWindowMenus, CutCopyFollowTheSelectionAndPasteTheClipboardInTheMenuBarAndTheMenu)
{
    BoxModule& a = add("A", -200);
    open();
    // The bar takes ownership of the menu on Append and the frame takes the bar on SetMenuBar, so
    // neither is deleted here.
    auto* bar = new wxMenuBar();
    auto* edit = new wxMenu();
    edit->Append(canvas::EditMenuId::cut, "Cu&t");
    edit->Append(canvas::EditMenuId::copy, "&Copy");
    edit->Append(canvas::EditMenuId::paste, "&Paste");
    bar->Append(edit, "&Edit");
    frame->SetMenuBar(bar);
    wxMenu& selection = *window->getSelectionMenu();
    struct Case
    {
        bool selected;
        bool text;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        window->getScene()->unselectAll();
        bodyOf(a).setSelected(c.selected);
        // Selection and clipboard are both reset in each round, so that a case does not inherit
        // the state of the one before. The commands are then updated by an explicit call, as the
        // state was set directly and not through the window.
        clipboard.clear();
        if (c.text)
            clipboard.setText("");
        window->updateEditCommands();
        EXPECT_EQ(bar->IsEnabled(canvas::EditMenuId::cut), c.selected);
        EXPECT_EQ(bar->IsEnabled(canvas::EditMenuId::copy), c.selected);
        EXPECT_EQ(bar->IsEnabled(canvas::EditMenuId::paste), c.text) << c.selected;
        EXPECT_EQ(selection.IsEnabled(canvas::toolkitMenuId(MenuId::deleteSelection)), c.selected);
        EXPECT_EQ(selection.IsEnabled(canvas::toolkitMenuId(MenuId::paste)), c.text);
    }
}

TEST_F(PatchWindowMenus, HideAllHidesTheEditorsAtEveryDepth)
{
    EditorModule& top = add<EditorModule>("Top", -200);
    TrunelGroup& outer = innerGroup("Outer", *root);
    EditorModule& middle = add<EditorModule>("Middle", 0, &outer);
    TrunelGroup& inner = innerGroup("Inner", outer);
    EditorModule& deep = add<EditorModule>("Deep", 0, &inner);
    open();
    for (EditorModule* module : {&top, &middle, &deep})
        module->editor.setShown(true);
    answer(MenuId::hideAllWindows);
    // This pixel is scene point 280, 210, away from the boxes. The assertion below confirms that
    // the canvas menu, which holds the hide command, is the one that opened.
    rightClick({600, 30});
    ASSERT_EQ(shownMenus, (std::vector<wxMenu*>{window->getCanvasMenu()}));
    for (EditorModule* module : {&top, &middle, &deep})
        EXPECT_FALSE(module->editor.isShown()) << module->getName();
}

TEST_F(PatchWindowMenus, AClickInTheOverviewBoxPansTowardsItsCentre)
{
    add("A", -200);
    open();
    canvas::Scene& scene = *window->getScene();
    std::vector<unsigned char> unused;
    ASSERT_TRUE(window->readPixels(0, 0, 1, 1, unused));
    const canvas::SceneRect box = scene.getRadarBox();
    // Were the box empty, the fractions below would all fall on one point and the cases would test
    // nothing.
    ASSERT_GT(box.x1, box.x0);
    // Window pixels of a point of the box (scene units at zoom 1, no pan).
    auto windowPoint = [&](double fx, double fy)
    {
        const double x = box.x0 + fx * (box.x1 - box.x0);
        const double y = box.y0 + fy * (box.y1 - box.y0);
        return wxPoint(screenX(x), kHeight - screenY(y));
    };
    struct Case
    {
        double fx, fy;
        int signX, signY;
    };
    // A click right of the centre must give a negative pan, as the content moves left to bring
    // that part into view. Left of the centre gives a positive pan, and above the centre a
    // negative one in y.
    const Case cases[] = {{0.5, 0.5, 0, 0}, {0.9, 0.5, -1, 0}, {0.1, 0.5, 1, 0}, {0.5, 0.9, 0, -1}};
    for (const Case& c : cases)
    {
        scene.setPan(Vec3f());
        send(wxEVT_LEFT_DOWN, windowPoint(c.fx, c.fy));
        send(wxEVT_LEFT_UP, windowPoint(c.fx, c.fy));
        const Vec3f pan = scene.getPan();
        // Pans shorter than 20 units count as none, so the click at the centre need not land on it
        // exactly.
        auto sign = [](float v) { return std::fabs(v) < 20.0f ? 0 : (v > 0 ? 1 : -1); };
        EXPECT_EQ(sign(pan.x), c.signX) << c.fx << " " << pan.x;
        EXPECT_EQ(sign(pan.y), c.signY) << c.fy << " " << pan.y;
        EXPECT_EQ(scene.countSelected(), 0);
    }
}

TEST_F(PatchWindowMenus, TheRightReleaseShowsTheMenuOfWhatIsSelectedAndRunsTheChosenEntry)
{
    BoxModule& a = add("A", -200);
    add("B", 100);
    open();
    // On a box: the selection menu; Copy puts the selection on the clipboard.
    answer(MenuId::copy);
    // The box is not selected beforehand: the press selects it, which is why the release finds a
    // selection and Copy has something to take.
    rightClick(middleOf(a));
    ASSERT_EQ(shownMenus, (std::vector<wxMenu*>{window->getSelectionMenu()}));
    std::string text;
    ASSERT_TRUE(clipboard.getText(text));
    EXPECT_NE(text.find("TrunelSelection"), std::string::npos);
    EXPECT_EQ(window->getPasteCount(), 1);
    EXPECT_TRUE(window->getSelectionMenu()->IsEnabled(canvas::toolkitMenuId(MenuId::paste)));

    // On empty space with nothing selected: the canvas menu; the top group
    // has no parent, and a type entry adds where the menu opened.
    window->getScene()->unselectAll();
    shownMenus.clear();
    answer(MenuId::addTypeFirst + typeIndex(kBoxType));
    // The pointer leaves the box first (once the hover clock lets it through).
    for (int n = 0; n < 20 && window->getScene()->findHoveredBody(); ++n)
    {
        // Motion may be ignored until the hover clock has run, so it is repeated for up to 20
        // rounds of 10 ms and stops once no body is hovered.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        send(wxEVT_MOTION, {420, 340});
    }
    rightClick({420, 340});
    ASSERT_EQ(shownMenus, (std::vector<wxMenu*>{window->getCanvasMenu()}));
    wxMenu& canvasMenu = *window->getCanvasMenu();
    for (int id : {MenuId::saveShownGroup, MenuId::shownGroupProperties, MenuId::parentGroup,
                   MenuId::groupParameters, MenuId::expand})
        EXPECT_FALSE(canvasMenu.IsEnabled(canvas::toolkitMenuId(id))) << id;
    ASSERT_EQ(modules().size(), 3u);
    bool placed = false;
    // Pixel 420, 340 is scene point 420 - 320 = 100, 240 - 340 = -100, and B lies above it with
    // its lower edge at 0. The new box can be anywhere in the list, so the whole list is searched
    // for that place.
    for (Trunel* module : modules())
        placed = placed || (std::fabs(module->getGeometry(0).x - 100.0f) < 1.0f &&
                            std::fabs(module->getGeometry(0).y + 100.0f) < 1.0f);
    EXPECT_TRUE(placed);
    EXPECT_FALSE(window->isPopupOpen());
}

TEST_F(PatchWindowMenus, ATypesChangeDuringAPopupRebuildsOnTheFirstIdleAfterIt)
{
    open();
    const int rebuilds = window->getMenuRebuilds();
    TrunelDescription added(kBoxType + std::string("2"), "Added", "Test\tAdded", "", 0);
    window->setPopupChooser(
        [&](wxMenu&, const wxPoint&)
        {
            Factory::instance().addTrunelEntry(Factory::instance().getFactories().front(), added);
            // This idle call would normally rebuild the menus, but the menu handed to the chooser
            // is still in use. The count must therefore stay the same until the popup has
            // returned.
            instance->fireGuiIdle();
            window->onGuiIdle(0.0);
            EXPECT_EQ(window->getMenuRebuilds(), rebuilds);
            // No entry is chosen, so the rebuild checked below owes nothing to a command.
            return wxID_NONE;
        });
    rightClick({600, 30});
    EXPECT_TRUE(window->hasTypesChanged());
    window->onGuiIdle(0.0);
    EXPECT_EQ(window->getMenuRebuilds(), rebuilds + 1);
    EXPECT_FALSE(window->hasTypesChanged());
    size_t position = 0;
    ASSERT_NE(window->getSelectionMenu()->FindChildItem(canvas::toolkitMenuId(MenuId::replace), &position),
              nullptr);
    // Positions count from zero: the rebuilt replace submenu has to come back as the sixth entry
    // and not at the end of the menu.
    EXPECT_EQ(position, 5u);
    EXPECT_NE(window->getCanvasMenu()->FindItem(MenuId::addTypeFirst + typeIndex(added.identifier)), nullptr);
    wxMenu* replace =
        window->getSelectionMenu()->FindChildItem(canvas::toolkitMenuId(MenuId::replace))->GetSubMenu();
    ASSERT_NE(replace, nullptr);
    EXPECT_NE(
        replace->FindItem(canvas::toolkitMenuId(MenuId::replaceTypeFirst + typeIndex(added.identifier))),
        nullptr);
}

TEST_F(PatchWindowMenus, ARealRightClickOnABoxShowsTheSelectionMenuAndCopyFromItFillsTheClipboard)
{
    BoxModule& a = add("A", -200);
    open();
    window->Raise();
    pumpEvents(200);
    settle();
    // Keys typed into the popup once it is shown, while the window waits in
    // it: Home picks its first entry wherever the pointer rests, then Down
    // reaches Copy. Keys a loaded server lost before the menu took the
    // keyboard are typed again while the popup is still open.
    wxTimer keys;
    int typed = 0;
    bool chosen = false;
    keys.Bind(wxEVT_TIMER,
              [&](wxTimerEvent&)
              {
                  // Stops a retry that was armed before the popup answered, which would otherwise
                  // type into whatever has the keyboard by then. Three rounds are the limit, about
                  // 300, 1800 and 3300 ms after the menu opened.
                  if (chosen || typed == 3)
                      return;
                  ++typed;
                  wxUIActionSimulator typing;
                  typing.Char(WXK_HOME);
                  typing.Char(WXK_DOWN);
                  typing.Char(WXK_RETURN);
                  keys.StartOnce(1500);
              });
    int shown = 0;
    window->Bind(wxEVT_MENU_OPEN,
                 [&](wxMenuEvent& event)
                 {
                     // Submenus raise this event too, so the menu is compared before it is counted
                     // and the typing is started.
                     if (event.GetMenu() == window->getSelectionMenu())
                     {
                         ++shown;
                         keys.StartOnce(300);
                     }
                     event.Skip();
                 });
    int popups = 0;
    bool inPopup = false;
    window->setPopupChooser(
        [&](wxMenu& menu, const wxPoint& at)
        {
            // Counted before the blocking call below, so the click loop sees that the popup came
            // up and does not click again. The call runs its own event loop, in which the key
            // timer can still fire.
            ++popups;
            inPopup = &menu == window->getSelectionMenu();
            const int selected = window->GetPopupMenuSelectionFromUser(menu, at);
            chosen = true;
            // The toolkit reports the id the menu item carries, which may be a moved one, while
            // the window expects its own id from a chooser.
            return canvas::windowMenuId(selected);
        });
    // A click lost while a loaded server catches up is given again.
    wxUIActionSimulator mouse;
    for (int attempt = 0; attempt < 3 && popups == 0; ++attempt)
    {
        // The simulator moves the real pointer and needs screen coordinates, while middleOf gives
        // points within the window.
        mouse.MouseMove(window->ClientToScreen(middleOf(a)));
        settle();
        mouse.MouseClick(wxMOUSE_BTN_RIGHT);
        pumpUntil([&] { return popups > 0; }, 3000);
    }
    ASSERT_TRUE(pumpUntil([&] { return clipboard.hasText(); }, 8000))
        << popups << " popups, " << shown << " shown, " << typed << " typed, chosen " << chosen;
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(inPopup);
    EXPECT_EQ(shown, 1);
    EXPECT_GE(typed, 1);
    std::string text;
    ASSERT_TRUE(clipboard.getText(text));
    EXPECT_NE(text.find("TrunelSelection"), std::string::npos);
    EXPECT_TRUE(bodyOf(a).isSelected());
}

TEST_F(PatchWindowMenus, RenameByItsIdAsF2SendsItAsksForTheFirstSelectedBoxsName)
{
    BoxModule& a = add("A", -200);
    open();
    std::vector<std::string> asked;
    window->setRenamePrompt(
        [&](const std::string& current, std::string& entered)
        {
            asked.push_back(current);
            entered = "Renamed";
            return true;
        });
    auto rename = [&]
    {
        wxCommandEvent command(wxEVT_MENU, canvas::toolkitMenuId(MenuId::rename));
        command.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(command);
    };
    // With nothing selected the command must end without asking. The second call, with A selected,
    // must ask exactly once and offer the current name.
    rename();
    EXPECT_TRUE(asked.empty());
    bodyOf(a).setSelected(true);
    rename();
    EXPECT_EQ(asked, (std::vector<std::string>{"A"}));
    // The new name is checked after an idle call on the instance, as the dialog test below also
    // does for a box.
    instance->OnIdle(0.0);
    EXPECT_EQ(a.getName(), "Renamed");
}

// Types over the preselected text of the rename dialog once it shows, then
// Return; the dialog's caption, prompt field and what was selected.
struct RenameAnswer
{
    // Create it before the command that opens the dialog, because that command does not return
    // until the dialog is answered. The callback keeps a pointer to this object, so the object
    // must stay where it is while the watch lives.
    explicit RenameAnswer(const std::string& typed)
        : watch(
              [this, typed](wxDialog& dialog)
              {
                  caption = dialog.GetTitle().utf8_string();
                  if (auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(666)))
                  {
                      // Read before WriteText, which replaces the selected text and would leave no
                      // selection to report.
                      selected = field->GetStringSelection().utf8_string();
                      // What typing over the selection leaves.
                      field->WriteText(wxString::FromUTF8(typed));
                  }
                  // Sent even if the field was not found, so the modal loop ends and the test
                  // fails on its expectations instead of hanging.
                  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                  dialog.GetEventHandler()->ProcessEvent(ok);
              })
    {
    }
    // Both strings are declared before the watch, so they exist before its callback can write to
    // them and are destroyed after it.
    std::string caption;
    std::string selected;
    WhenModal watch;
};

TEST_F(PatchWindowMenus, WithoutAPromptBoxesAndGroupPinsAreRenamedInTheRenameDialog)
{
    BoxModule& a = add("A", -200);
    root->setChannels(2, 1, 0, 0, 0, 0, 0, 0);
    open();
    {
        // The inner block ends this watch before the second one is made, so two are not waiting
        // for a dialog at the same time.
        RenameAnswer answer("Renamed");
        bodyOf(a).setSelected(true);
        wxCommandEvent command(wxEVT_MENU, canvas::toolkitMenuId(MenuId::rename));
        command.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(command);
        EXPECT_EQ(answer.caption, "Rename");
        EXPECT_EQ(answer.selected, "A");
        instance->OnIdle(0.0);
        EXPECT_EQ(a.getName(), "Renamed");
    }
    canvas::Scene* scene = window->getScene();
    canvas::Connector* pin = nullptr;
    // A group's input feeds the modules inside it, so on the scene it appears as a connector with
    // output direction. That is why the name is looked up in the group's input list below. If
    // several match, the last one is taken.
    for (canvas::GLObject* child : scene->getChildren())
        if (auto* found = dynamic_cast<canvas::Connector*>(child);
            found && found->isSceneLevel() && found->getDirection() == ChannelDirectionOutput)
            pin = found;
    ASSERT_NE(pin, nullptr);
    const std::string before = root->getChannelList(ChannelDirectionInput)[pin->getIndex()].name;
    RenameAnswer answer("Left in");
    const Vec3f pan = scene->getPan();
    // Takes the pin's middle, shifted by the pan, to projected pixels. Dividing by the pixel scale
    // then gives the units the scene's mouse events use.
    const Vec3f at =
        scene->projectPoint(Vec3f(pin->getPosition().x + float(pin->getWidth() / 2) + pan.x,
                                  pin->getPosition().y + float(pin->getHeight() / 2) + pan.y, 0.0f));
    canvas::MouseEvent click;
    click.type = canvas::MouseEvent::LeftDouble;
    click.x = at.x / scene->getPixelScale();
    click.y = at.y / scene->getPixelScale();
    scene->onMouse(click);
    EXPECT_EQ(answer.caption, "Rename");
    EXPECT_EQ(answer.selected, before);
    EXPECT_EQ(root->getChannelList(ChannelDirectionInput)[pin->getIndex()].name, "Left in");
}

TEST(MenuIds, TheMovedIdsAreValidToolkitIdsThatNoOtherItemIsGiven)
{
    struct Case
    {
        int windowId;
        bool moved;
    };
    // Ids up to 21903 stay as they are and those from 21999 on are moved. 35000 does not fit below
    // 0x7fff (32767), while 21999 would fit but moves along with its block.
    const Case cases[] = {{1, false},    {1000, false}, {19000, false}, {21903, false},
                          {21999, true}, {34999, true}, {35000, true},  {35061, true}};
    for (const Case& c : cases)
    {
        const int id = canvas::toolkitMenuId(c.windowId);
        EXPECT_EQ(id != c.windowId, c.moved) << c.windowId;
        EXPECT_TRUE((id >= 0 && id < 0x7fff) || (id >= wxID_AUTO_LOWEST && id <= wxID_AUTO_HIGHEST))
            << c.windowId;
        EXPECT_EQ(canvas::windowMenuId(id), c.windowId);
    }
    // The block keeps its spacing of 13062 ids when it is moved, so sums such as replaceTypeFirst
    // + index still work after conversion.
    EXPECT_EQ(canvas::toolkitMenuId(35061) - canvas::toolkitMenuId(21999), 35061 - 21999);
    const int low = canvas::toolkitMenuId(21999);
    const int high = canvas::toolkitMenuId(35061);
    for (int n = 0; n < 200; ++n)
    {
        // Asks the toolkit for fresh ids, as any automatically numbered control would, and checks
        // that none falls inside the moved block. Each is given back at once so that the test
        // holds none.
        const wxWindowID other = wxWindow::NewControlId();
        EXPECT_TRUE(other < low || other > high) << other;
        wxWindow::UnreserveControlId(other);
    }
}

TEST_F(PatchWindowMenus, ModuleAndRoutingEntriesReachTheirHandlersAndAPaletteDropKeepsTheClickPoint)
{
    BoxModule& a = add("A", -200);
    a.setCustomColour(1.0f, 0.0f, 0.0f, 1.0f);
    open();
    for (const auto& [id, mode] : {std::pair{MenuId::mute, 1}, {MenuId::bypass, 2}})
    {
        answer(id);
        // The first press selects the box and later ones keep it selected, so the direct
        // setProcessingMode(0) call after the loop acts on the same box.
        rightClick(middleOf(a));
        EXPECT_EQ(a.getProcessingMode(), mode) << id;
    }
    window->setProcessingMode(0);
    EXPECT_EQ(a.getProcessingMode(), 0);
    answer(MenuId::resetColour);
    rightClick(middleOf(a));
    EXPECT_FALSE(a.hasCustomColour());
    // A worker entry with no worker pool and a sync entry with no source do nothing.
    for (int id : {MenuId::workerFirst, MenuId::syncFirst, MenuId::unsync, MenuId::oscFirst})
        window->onRoutingCommand(id);
    EXPECT_EQ(a.getWorkerNumber(), -1);

    // Taken before the drop, to show that placing a box by dragging does not shift the point where
    // the next palette addition would go.
    const int lastX = window->getLastMouseX();
    const int lastY = window->getLastMouseY();
    canvas::PatchbayDropTarget* target = window->getPatchDropTarget();
    ASSERT_NE(target, nullptr);
    target->getText().SetText(kBoxType);
    // The type id is put into the target's text first, as a drag would deliver it. The drop point
    // 420, 340 is scene point 100, -100, the place searched for below.
    EXPECT_EQ(target->handleData(420, 340, wxDragCopy), wxDragCopy);
    ASSERT_EQ(modules().size(), 2u);
    bool placed = false;
    for (Trunel* module : modules())
        placed = placed || (std::fabs(module->getGeometry(0).x - 100.0f) < 1.0f &&
                            std::fabs(module->getGeometry(0).y + 100.0f) < 1.0f);
    EXPECT_TRUE(placed);
    EXPECT_EQ(window->getLastMouseX(), lastX);
    EXPECT_EQ(window->getLastMouseY(), lastY);
}

} // namespace
} // namespace zentor::test
