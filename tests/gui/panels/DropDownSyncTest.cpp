// The drop-downs' decisions without the toolkit: items following a
// parameter's choices, the selection, and which dropped files the
// media-pool drop-downs take.

#include "gui/panels/DropDownSync.h"

#include "media/MediaPool.h"
#include "model/parameters/Parameter.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// A plain list that counts its edits.
class PlainDropDownItems : public DropDownItems
{
public:
    // The starting items bypass append(), so edits counts only what the code under test changes.
    explicit PlainDropDownItems(std::vector<std::string> start) : items(std::move(start)) {}
    size_t count() const override { return items.size(); }
    std::string text(size_t index) const override { return items.at(index); }
    void append(const std::string& text) override
    {
        items.push_back(text);
        ++edits;
    }
    // The index must be below count(): erase does not check it, whereas at() in text() and
    // setText() throws on a bad one.
    void remove(size_t index) override
    {
        items.erase(items.begin() + long(index));
        ++edits;
    }
    void setText(size_t index, const std::string& text) override
    {
        items.at(index) = text;
        ++edits;
    }
    // Selecting is not counted as an edit, so a test can demand an untouched list and a set
    // selection at the same time.
    void select(int index) override { selected = index; }

    std::vector<std::string> items;
    // Neither an index nor the -1 that stands for no selection, so a select() that was never
    // called shows up as a mismatch.
    int selected = -2;
    int edits = 0;
};

// Supplies real parameters with choices by replacing slot 0 of a gain module. The slot holds one
// parameter at a time, so a reference from text() or integer() is valid only until the next call
// of either.
class DropDownChoiceOwner : public test::GainModule
{
public:
    // An empty value is not set at all; the parameter then keeps the empty string it was
    // constructed with.
    Parameter& text(const std::vector<std::string>& choices, const std::string& value)
    {
        auto* parameter = new Parameter(this, 0, "Text", std::string(), GuiType::Choice, true, std::string(),
                                        DisplayCurve::Linear);
        install(parameter, choices);
        if (!value.empty())
            parameter->setValue(value);
        return *parameter;
    }
    // The limits 0 and 20 are wider than the short lists used here, so an index such as 7 can be
    // stored although a list of two has no such item.
    Parameter& integer(const std::vector<std::string>& choices, int value)
    {
        auto* parameter = new Parameter(this, 0, "Index", value, GuiType::Choice, true, std::string(), 0, 20,
                                        DisplayCurve::Linear);
        install(parameter, choices);
        return *parameter;
    }

private:
    // Frees the slot's former parameter before storing the new one, then adds the choices. Both
    // makers go through here, so text() can set its value once the choices exist.
    void install(Parameter* parameter, const std::vector<std::string>& choices)
    {
        delete parameters[0];
        parameters[0] = parameter;
        parameter->addChoices(choices);
    }
};

TEST(DropDownSync, ItemsFollowTheChoicesAndTheValueIsSelected)
{
    // The flag text decides which columns count: value is used only by text rows and index only by
    // integer rows; the other column is filler.
    const struct
    {
        const char* what;
        bool text;
        std::vector<std::string> items;
        std::vector<std::string> choices;
        std::string value;
        int index;
        std::vector<std::string> expected;
        // The position in the resulting items, not in the choices. In the first row "d" is the
        // third choice, but the kept order b, d, e puts it at 1.
        int selected;
    } cases[] = {
        {"five text choices become three: order kept, stored text selected",
         true,
         {"a", "b", "c", "d", "e"},
         {"e", "b", "d"},
         "d",
         0,
         {"b", "d", "e"},
         1},
        {"a new choice is appended", true, {"a", "b"}, {"a", "b", "c"}, "c", 0, {"a", "b", "c"}, 2},
        {"one choice replaced by another in a list of the same length",
         true,
         {"None", "x.wav"},
         {"None", "a.wav"},
         "a.wav",
         0,
         {"None", "a.wav"},
         1},
        {"an empty text selects nothing", true, {"a"}, {"a", "b"}, "", 0, {"a", "b"}, -1},
        {"an index follows a longer list", false, {"a"}, {"a", "b", "c"}, "", 2, {"a", "b", "c"}, 2},
        {"an index outside the list selects nothing", false, {"a", "b"}, {"a", "b"}, "", 7, {"a", "b"}, -1},
        {"the item at the index takes the choice's text",
         false,
         {"a", "old"},
         {"a", "new"},
         "",
         1,
         {"a", "new"},
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DropDownChoiceOwner owner;
        // Both branches return a reference, so the test works on the parameter held by owner and
        // not on a copy.
        Parameter& parameter = c.text ? owner.text(c.choices, c.value) : owner.integer(c.choices, c.index);
        PlainDropDownItems items(c.items);
        // One call does both jobs, editing the items and selecting, so the two checks below look
        // at the same run.
        bringItemsInLine(items, parameter);
        EXPECT_EQ(items.items, c.expected);
        EXPECT_EQ(items.selected, c.selected);
    }
}

TEST(DropDownSync, AListInLineIsNotEditedAndTheStartSelectionFollowsTheSameRule)
{
    DropDownChoiceOwner owner;
    Parameter& text = owner.text({"None", "a.wav", "b.wav"}, "b.wav");
    PlainDropDownItems items({"None", "a.wav", "b.wav"});
    bringItemsInLine(items, text);
    // Zero edits shows that matching items are left alone and not cleared and filled again; the
    // selection is still made, since it started at -2.
    EXPECT_EQ(items.edits, 0);
    EXPECT_EQ(items.selected, 2);
    EXPECT_EQ(initialSelection(text), 2);
    // This call frees the parameter that text refers to, so text must not be used from here on.
    // The same goes for each later call to owner.
    EXPECT_EQ(initialSelection(owner.text({"a"}, "")), -1);
    EXPECT_EQ(initialSelection(owner.integer({"a", "b"}, 1)), 1);
    EXPECT_EQ(initialSelection(owner.integer({"a", "b"}, 5)), -1);
}

TEST(DropDownSync, ADropIsLoadedSortedOnceAndOnlyNewFilesCount)
{
    // Every path handed to the loader lands here, whatever the result, so order and repeats can be
    // checked apart from what was loaded.
    std::vector<std::string> asked;
    // One path per outcome, with two that load. The lookup uses at(), which throws for a path that
    // is not listed, so a path the function made up would fail the test.
    const std::map<std::string, int32_t> results = {{"/d/a.wav", MediaPool::kLoaded},
                                                    {"/d/b.wav", MediaPool::kLoaded},
                                                    {"/d/held.wav", MediaPool::kAlreadyLoaded},
                                                    {"/d/gone.wav", MediaPool::kFileMissing},
                                                    {"/d/text.wav", MediaPool::kNotAudio}};
    const auto loaded =
        loadDroppedFiles({"/d/b.wav", "/d/held.wav", "/d/a.wav", "/d/gone.wav", "/d/b.wav", "/d/text.wav"},
                         [&](const std::string& path)
                         {
                             asked.push_back(path);
                             return results.at(path);
                         });
    // "/d/b.wav" was dropped twice but is asked for once, and the order is alphabetical by
    // default.
    EXPECT_EQ(asked, (std::vector<std::string>{"/d/a.wav", "/d/b.wav", "/d/gone.wav", "/d/held.wav",
                                               "/d/text.wav"}));
    // Only files reported as kLoaded are returned. The held file was asked for too, but it was
    // already in the pool and so is not new.
    EXPECT_EQ(loaded, (std::vector<std::string>{"/d/a.wav", "/d/b.wav"}));

    // In the order dropped, each once.
    asked.clear();
    const auto inOrder = loadDroppedFiles(
        {"/d/b.wav", "/d/held.wav", "/d/a.wav", "/d/b.wav", "/d/gone.wav"},
        [&](const std::string& path)
        {
            asked.push_back(path);
            return results.at(path);
        },
        DropOrder::AsDropped);
    // The first occurrence fixes a file's place: the second "/d/b.wav" is skipped and does not
    // move it behind "/d/a.wav".
    EXPECT_EQ(asked, (std::vector<std::string>{"/d/b.wav", "/d/held.wav", "/d/a.wav", "/d/gone.wav"}));
    EXPECT_EQ(inOrder, (std::vector<std::string>{"/d/b.wav", "/d/a.wav"}));
}

TEST(DropDownSync, EachDropDownTakesTheFirstNewFileOfItsType)
{
    // The -1 matches none of the types the drop-downs list, so "/d/lost.wav" has to be passed over
    // even when it comes first.
    const std::map<std::string, int32_t> types = {{"/d/a.wav", MediaPool::kAudio},
                                                  {"/d/b.wav", MediaPool::kAudio},
                                                  {"/d/song.mid", MediaPool::kMIDI},
                                                  {"/d/lost.wav", -1}};
    const auto typeOf = [&](const std::string& path) { return types.at(path); };
    const std::vector<int32_t> audio{MediaPool::kAudio};
    const std::vector<int32_t> midi{MediaPool::kMIDI};
    const std::vector<int32_t> pvoc{MediaPool::kPVOC};
    const std::vector<int32_t> both{MediaPool::kAudio, MediaPool::kMIDI};
    using Choices = std::vector<DroppedFileChoice>;
    // Each inner list of entries holds the types one drop-down accepts, and its position is the
    // index in the expected choices. A choice pairs that index with a path.
    const struct
    {
        const char* what;
        std::vector<std::string> loaded;
        std::vector<std::vector<int32_t>> entries;
        // The order matters and goes by type before drop-down. With MIDI at index 0 and audio at
        // index 1, the audio choice for 1 comes first. A drop-down of both types appears twice,
        // its MIDI file last.
        Choices expected;
    } cases[] = {
        {"one audio drop-down takes the first audio file",
         {"/d/a.wav", "/d/b.wav"},
         {audio},
         {{0, "/d/a.wav"}}},
        {"two audio drop-downs take the same file",
         {"/d/a.wav", "/d/b.wav"},
         {audio, audio},
         {{0, "/d/a.wav"}, {1, "/d/a.wav"}}},
        {"a MIDI file on audio drop-downs is taken by none", {"/d/song.mid"}, {audio}, {}},
        {"every type in turn, audio first",
         {"/d/lost.wav", "/d/song.mid", "/d/b.wav"},
         {midi, audio, pvoc},
         {{1, "/d/b.wav"}, {0, "/d/song.mid"}}},
        {"a drop-down of two types takes its MIDI file last",
         {"/d/a.wav", "/d/song.mid"},
         {both},
         {{0, "/d/a.wav"}, {0, "/d/song.mid"}}},
        {"nothing new, nothing taken", {}, {audio, midi}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The whole list is compared, so an extra choice fails as much as a missing one. A second
        // audio file, for instance, must not be handed to the second audio drop-down.
        EXPECT_EQ(chooseDroppedFiles(c.loaded, c.entries, typeOf), c.expected);
    }
}

} // namespace
} // namespace zentor
