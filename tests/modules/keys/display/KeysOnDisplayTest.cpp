// The key sender on a real X server: what a window with the focus receives,
// and what happens without a display.

#include "foundation/Prefs.h"
#include "modules/keys/KeySender.h"
#include "platform/keys/XTestKeySynth.h"
#include "support/ModuleBench.h"
#include "support/TempSettings.h"
#include "support/XKeyRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr char kAllow[] = "KeySender.allowKeystrokes";

// Gives an empty string when the variable is not set, since a std::string must not be built from a
// null pointer.
std::string displayName()
{
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

// Sets (or, for null, unsets) an environment variable for its lifetime.
class ScopedEnvironment
{
public:
    // The old value is copied before the change, because setenv or unsetenv may invalidate the
    // pointer that getenv returned.
    ScopedEnvironment(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // The optional keeps "unset" apart from "set but empty", so each of them is restored as it
        // was.
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Kept as a bare pointer, so the name must outlive the object. The callers pass string
    // literals.
    const char* name;
    std::optional<std::string> saved;
};

class KeysOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Prefs::writeInt(kAllow, 1)); }
    void TearDown() override { Prefs::writeInt(kAllow, 0); }

    // A trigger on one input of a sender, ticked and idled for one block.
    static void trigger(ModuleBench& bench, int input)
    {
        // Three frames into the block that is about to run, whatever ran before, and captured by
        // value so that the signal does not depend on this local.
        const uint64_t at = bench.samplePosition() + 3;
        bench.setAudioInput(input, [at](uint64_t frame) { return frame == at ? 1.0f : 0.0f; });
        bench.tickClock();
        bench.run(1);
        bench.guiIdle();
        bench.setAudioInput(input, 0.0f);
    }

    // As a member it exists before SetUp and until after TearDown, so both writes of the setting
    // fall within its lifetime.
    TempSettings settings;
};

// Checks the order at the receiving window and not at the synthesizer. The keysym is "A" and not
// "a" because Shift is already down when the key arrives, and it is still down when the key is
// released.
TEST_F(KeysOnDisplay, ShiftAndAArriveInOrderWithShiftHeld)
{
    XKeyRecorder recorder(displayName());
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.KeySender");
    bench.setParameter(KeySender::ParameterModifier, 3); // "SHIFT"
    bench.setParameter(KeySender::ParameterKey, 1);      // "a"
    trigger(bench, KeySender::InputKeyDown);
    trigger(bench, KeySender::InputKeyUp);

    const std::vector<RecordedKey> keys = recorder.take(4);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_TRUE(keys[0].press);
    EXPECT_EQ(keys[0].keysym, "Shift_L");
    EXPECT_TRUE(keys[1].press);
    EXPECT_EQ(keys[1].keysym, "A");
    EXPECT_TRUE(keys[1].shift);
    EXPECT_FALSE(keys[2].press);
    EXPECT_EQ(keys[2].keysym, "A");
    EXPECT_TRUE(keys[2].shift);
    EXPECT_FALSE(keys[3].press);
    EXPECT_EQ(keys[3].keysym, "Shift_L");
    // Asks for one more event and expects none, so a repeated or stray key would be noticed.
    EXPECT_TRUE(recorder.take(1, 100).empty());
}

TEST_F(KeysOnDisplay, FunctionAndTabKeysArriveAsThemselves)
{
    XKeyRecorder recorder(displayName());
    // Indices into the sender's "Key" choices with the keysym that X reports for each. No modifier
    // is chosen, so each key gives just two events.
    const std::pair<int, const char*> cases[] = {{72, "F5"}, {52, "Tab"}, {38, "Right"}, {63, "KP_Divide"}};
    for (const auto& [index, keysym] : cases)
    {
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.KeySender");
        bench.setParameter(KeySender::ParameterKey, index);
        trigger(bench, KeySender::InputKeyDown);
        trigger(bench, KeySender::InputKeyUp);
        const std::vector<RecordedKey> keys = recorder.take(2);
        ASSERT_EQ(keys.size(), 2u) << keysym;
        EXPECT_TRUE(keys[0].press);
        EXPECT_EQ(keys[0].keysym, keysym);
        EXPECT_FALSE(keys[1].press);
        EXPECT_EQ(keys[1].keysym, keysym);
    }
}

// One call of the notice callback: whether it was reported as an error, and its text.
struct Notice
{
    bool error;
    std::string line;
    bool operator==(const Notice& other) const { return error == other.error && line == other.line; }
};

TEST_F(KeysOnDisplay, WithoutADisplayItSaysSoOnceAndSendsNothing)
{
    const std::string noDisplay = "KeySender: no X display with the XTEST extension; keystrokes are not sent";
    const std::string wayland =
        "KeySender: Wayland desktop; keystrokes reach only X11 programs through XWayland";
    // Connects while DISPLAY still has its real value. The loop below changes the variable, but
    // the recorder keeps watching the same server.
    XKeyRecorder recorder(displayName());
    // A local copy, because the last case keeps a pointer to its text while the loop changes the
    // environment that getenv reads from.
    const std::string display = displayName();
    struct Case
    {
        const char* display;
        const char* wayland;
        std::vector<Notice> expected;
        size_t received;
    };
    // An unset and an empty DISPLAY count as the same thing. The Wayland line is a notice and no
    // error, since keys can still arrive: the last case has a display and receives all four
    // events.
    const Case cases[] = {{nullptr, nullptr, {{true, noDisplay}}, 0},
                          {"", nullptr, {{true, noDisplay}}, 0},
                          {nullptr, "wayland-0", {{false, wayland}, {true, noDisplay}}, 0},
                          {display.c_str(), "wayland-0", {{false, wayland}}, 4}};
    for (const Case& c : cases)
    {
        // Both variables are set before the synthesizer is built, and they are restored only after
        // it is destroyed, since locals go in reverse order.
        ScopedEnvironment displayVariable("DISPLAY", c.display);
        ScopedEnvironment waylandVariable("WAYLAND_DISPLAY", c.wayland);
        std::vector<Notice> notices;
        platform::XTestKeySynth synth(
            [&notices](bool error, const std::string& line) {
                notices.push_back({error, line});
            });
        // Sends the key twice, so a notice repeated for each stroke would appear more than once in
        // the list.
        for (int i = 0; i < 2; ++i)
        {
            synth.send(65, true);
            synth.send(65, false);
        }
        EXPECT_EQ(notices, c.expected) << (c.display ? c.display : "no DISPLAY");
        EXPECT_EQ(recorder.take(c.received, c.received ? 2000 : 150).size(), c.received);
    }
}

} // namespace
} // namespace zentor::test
