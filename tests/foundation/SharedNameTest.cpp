// Shared names: equal texts kept once while held, gone with the last holder,
// copies and moves keeping the count right, holders on many threads at once.

#include "foundation/SharedName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using zentor::SharedName;

TEST(SharedName, EqualTextsAreKeptOnceUntilTheLastHolderLetsGo)
{
    // Names held elsewhere in the process may already be counted, so every later count is compared
    // with this one instead of with zero.
    const size_t before = SharedName::textsHeld();
    {
        SharedName a(std::string("A channel name longer than inline"));
        SharedName b("A channel name longer than inline");
        EXPECT_EQ(&a.str(), &b.str());
        EXPECT_EQ(SharedName::textsHeld(), before + 1);
        SharedName c = a;
        // The move hands over the hold of b without adding one: b reads as empty, while a, c and
        // moved share the one text.
        SharedName moved = std::move(b);
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(b.str(), "");
        // Only a changes its text here; c and moved still hold the first one, so the count goes to
        // two.
        a = "Another";
        EXPECT_EQ(SharedName::textsHeld(), before + 2);
        EXPECT_EQ(moved, c);
        EXPECT_EQ(c.str(), "A channel name longer than inline");
        EXPECT_EQ(a, "Another");
        c = a;
        // This drops the last hold on the first text, since c left it one line earlier. Only
        // "Another" stays, held by a and c.
        moved = SharedName();
        EXPECT_EQ(SharedName::textsHeld(), before + 1) << "the first text's last holder went";
        // Assigning a name to itself must not let go of its own text.
        a = a;
        EXPECT_EQ(c, "Another");
    }
    EXPECT_EQ(SharedName::textsHeld(), before);
}

TEST(SharedName, TheEmptyTextHoldsNothingAndCompares)
{
    const size_t before = SharedName::textsHeld();
    SharedName empty(std::string{});
    SharedName name("Mode");
    EXPECT_TRUE(empty.empty());
    // The one extra text is "Mode"; the empty name takes no entry.
    EXPECT_EQ(SharedName::textsHeld(), before + 1);
    EXPECT_EQ(empty, std::string());
    EXPECT_NE(name, empty);
    EXPECT_EQ("Sample " + SharedName("Input"), "Sample Input");
    EXPECT_EQ(name.size(), 4u);
    EXPECT_STREQ(name.c_str(), "Mode");
    name = std::string();
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(SharedName::textsHeld(), before);
}

TEST(SharedName, HoldersOnManyThreadsLeaveTheTableAsTheyFoundIt)
{
    const size_t before = SharedName::textsHeld();
    const SharedName kept("Kept by the test");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&kept, t]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    SharedName copy = kept;
                    // Seven texts are built and dropped over and over by four threads, so first
                    // and last holders keep meeting. For t = 0 both names are equal, and the
                    // assignment below joins two holders of one text.
                    SharedName own("Name " + std::to_string(i % 7));
                    SharedName other("Name " + std::to_string((i + t) % 7));
                    own = other;
                    EXPECT_EQ(copy, kept);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(SharedName::textsHeld(), before + 1);
    EXPECT_EQ(kept, "Kept by the test");
}

} // namespace
