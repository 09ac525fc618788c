/*
 * Runs AlignCommand in modes 0 to 7 over a table of box layouts and compares the places after do,
 * undo and redo. Each row adds its own modules and boxes, submits one command for them and reads
 * the places back through placesOf, which also requires a box and its module's geometry record to
 * agree. A last test covers an empty selection and a mode outside the table.
 */
#include "CommandFixture.h"

#include "canvas/commands/AlignCommand.h"

#include <gtest/gtest.h>

namespace zentor::test
{

namespace
{

using canvas::AlignCommand;

struct Place
{
    float x;
    float y;
};

struct AlignCase
{
    const char* entry;
    int mode;
    // Boxes: x, y and height (width 100), one module each.
    std::vector<std::array<float, 3>> boxes;
    // The first module has a second body 100 above its first.
    bool twoBodies;
    // Where each body ends, modules in order, the second body last.
    std::vector<Place> expected;
};

class AlignCommands : public CommandTest
{
protected:
    // Fills `modules` in table order and returns the boxes in the same order, with a second box of
    // the first module at the end, as the expected places list them.
    std::vector<canvas::Body*> placeBoxes(const AlignCase& c, std::vector<Trunel*>& modules)
    {
        std::vector<canvas::Body*> bodies;
        for (const auto& [x, y, height] : c.boxes)
        {
            BoxModule* made = looseBox("Box", x, y);
            EXPECT_TRUE(made->init(&instance, root->getDSPInfo()));
            EXPECT_TRUE(root->addTrunel(made));
            modules.push_back(made);
            bodies.push_back(canvas::createTrunelBodies(scene.get(), made, 100.0, height, Vec3f(x, y, 0.0f)));
        }
        if (c.twoBodies)
        {
            Trunel* first = modules.front();
            const Geometry second{c.boxes[0][0], c.boxes[0][1] + 100.0f, 0.0f, 0.0f};
            // The record with index 1 and the second box get the same place, as placesOf demands.
            first->setGeometry(second, 1);
            bodies.push_back(
                new canvas::Body(scene.get(), first, 100.0, 20.0, Vec3f(second.x, second.y, 0.0f), 1));
        }
        return bodies;
    }

    // Reads the boxes, but fails when a command has moved a box without its record or the other
    // way round.
    static std::vector<Place> placesOf(const std::vector<canvas::Body*>& bodies)
    {
        std::vector<Place> places;
        for (canvas::Body* body : bodies)
        {
            const Geometry& record = body->getTrunel()->getGeometry(body->getBodyIndex());
            EXPECT_FLOAT_EQ(record.x, body->getPosition().x);
            EXPECT_FLOAT_EQ(record.y, body->getPosition().y);
            places.push_back({body->getPosition().x, body->getPosition().y});
        }
        return places;
    }

    static void expectPlaces(const std::vector<Place>& actual, const std::vector<Place>& expected)
    {
        // A failed ASSERT leaves only this function, which keeps the loop from reading past the
        // shorter list; the calling test goes on.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t k = 0; k < actual.size(); ++k)
        {
            SCOPED_TRACE(k);
            EXPECT_FLOAT_EQ(actual[k].x, expected[k].x);
            EXPECT_FLOAT_EQ(actual[k].y, expected[k].y);
        }
    }
};

TEST_F(AlignCommands, EveryModePlacesRedoesAndUndoes)
{
    // Distributing horizontally leaves gaps of 20 between boxes 100 wide: 10, 10 + 120 = 130, 250.
    // Distributing vertically leaves gaps of 50 and goes upwards from the lowest box: 0.5
    // truncates to 0, then 0 + 30 + 50 = 80 and 80 + 20 + 50 = 150. Centring vertically takes the
    // middle between the outermost boxes, (0 + 400) / 2 = 200, not the average of the three.
    const AlignCase cases[] = {
        // Lower edges on one line: (-30 + (10 + 40)) / 2.
        {"Center &horizontally",
         0,
         {{0, 0, 20}, {200, 10, 40}, {400, -30, 20}},
         false,
         {{0, 10}, {200, 10}, {400, 10}}},
        {"&Top",
         1,
         {{0, -50, 20}, {200, -10, 20}, {400, -30, 20}},
         false,
         {{0, -10}, {200, -10}, {400, -10}}},
        // Both bodies of the first module on one line, the second 25 to the right.
        {"&Bottom", 2, {{0, 0, 20}, {300, -40, 20}}, true, {{0, -40}, {300, -40}, {25, -40}}},
        {"Center &vertically",
         3,
         {{0, 0, 20}, {150, 50, 20}, {400, 100, 20}},
         false,
         {{200, 0}, {200, 50}, {200, 100}}},
        {"&Left", 4, {{30, 0, 20}, {-20, 50, 20}, {400, 100, 20}}, false, {{-20, 0}, {-20, 50}, {-20, 100}}},
        {"&Right", 5, {{30, 0, 20}, {-20, 50, 20}, {400, 100, 20}}, false, {{400, 0}, {400, 50}, {400, 100}}},
        // 10.7 and 10.2 both truncate to 10: key order, not x order.
        {"&Distribute horizontally",
         6,
         {{10.7f, 0, 20}, {10.2f, 5, 20}, {50, 9, 20}},
         false,
         {{10, 0}, {130, 5}, {250, 9}}},
        {"D&istribute vertically",
         7,
         {{0, 300, 20}, {5, 0.5f, 30}, {9, 100, 20}},
         false,
         {{0, 150}, {5, 0}, {9, 80}}},
    };
    for (const AlignCase& c : cases)
    {
        SCOPED_TRACE(c.entry);
        std::vector<Trunel*> modules;
        const std::vector<canvas::Body*> bodies = placeBoxes(c, modules);
        // Key order is the id text; the table lists modules in that order.
        for (size_t k = 1; k < modules.size(); ++k)
            ASSERT_LT(modules[k - 1]->getUID(), modules[k]->getUID());
        const std::vector<Place> before = placesOf(bodies);

        // Modules of earlier rows stay in the root, so the selection holds just this row's boxes.
        canvas::ObjectList selection(bodies.begin(), bodies.end());
        ASSERT_TRUE(history.submit(std::make_unique<AlignCommand>(selection, instance, c.mode), true));
        expectPlaces(placesOf(bodies), c.expected);

        // Moved by hand afterwards: undo still goes back to the records.
        for (canvas::Body* body : bodies)
            body->moveBy(7.0, -3.0, 0.0);
        ASSERT_TRUE(history.undo());
        expectPlaces(placesOf(bodies), before);
        ASSERT_TRUE(history.redo());
        expectPlaces(placesOf(bodies), c.expected);
    }
    EXPECT_EQ(history.undoLabel(), "Undo Align Selection");
}

TEST_F(AlignCommands, AnEmptySelectionOrAnUnknownModeMovesNothingButIsKept)
{
    BoxModule& a = box("A", 10, 20);
    // Cleared after the box is made, so that the check below sees only what the two commands do to
    // the flag.
    instance.setModified(false);
    ASSERT_TRUE(history.submit(std::make_unique<AlignCommand>(canvas::ObjectList{}, instance, 1), true));
    // Mode 8 is the first number past the table's last mode, 7.
    ASSERT_TRUE(history.submit(std::make_unique<AlignCommand>(selectionOf({&a}), instance, 8), true));
    EXPECT_EQ(history.size(), 2u);
    EXPECT_TRUE(instance.isModified());
    EXPECT_FLOAT_EQ(bodiesOf(a)[0]->getPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(bodiesOf(a)[0]->getPosition().y, 20.0f);
}

} // namespace

} // namespace zentor::test
