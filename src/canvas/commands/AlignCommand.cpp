/*
 * Works out new places for the selected bodies and writes each one twice: into the module's
 * geometry record and onto the body in the scene. The constructor fills savedPlaces and nothing
 * changes it afterwards, so doStep and undoStep both start from the same boxes. Each step makes a
 * fresh BodyIndex of the scene as it is then; with no scene to edit the index is empty and only
 * the records change. The mode sends doStep to alignOnLine or distribute, and both pass their
 * boxes through place.
 */
#include "canvas/commands/AlignCommand.h"

#include "canvas/Body.h"
#include "canvas/Scene.h"
#include "model/module/Trunel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace zentor::canvas
{

namespace
{

constexpr float kShiftOnOverlap = 25.0f;
constexpr float kHorizontalGap = 20.0f;
constexpr float kVerticalGap = 50.0f;

} // namespace

// The scene's bodies by module, found in one pass so that a large selection
// does not search the scene once per body.
class AlignCommand::BodyIndex
{
public:
    explicit BodyIndex(const Scene* scene)
    {
        // A null scene leaves the index empty, so every later move finds nothing and returns.
        if (!scene)
            return;
        for (GLObject* child : scene->getChildren())
            if (auto* body = dynamic_cast<Body*>(child))
                bodies[body->getTrunel()].push_back(body);
    }
    void move(const Trunel* module, unsigned index, float x, float y) const
    {
        auto found = bodies.find(module);
        if (found == bodies.end())
            return;
        for (Body* body : found->second)
            if (body->getBodyIndex() == index)
                body->moveTo(Vec3f(x, y, 0.0f));
    }

private:
    std::unordered_map<const Trunel*, std::vector<Body*>> bodies;
};

AlignCommand::AlignCommand(const ObjectList& selection, TrunelInstance& instance, int mode)
    : CommandBase("Align Selection", instance), mode(mode)
{
    for (GLObject* object : selection)
    {
        // Objects that are not bodies, and bodies without a module, get no entry and so are never
        // moved.
        auto* body = dynamic_cast<Body*>(object);
        if (!body || !body->getTrunel())
            continue;
        Trunel* module = body->getTrunel();
        const Geometry& geometry = module->getGeometry(body->getBodyIndex());
        savedPlaces.emplace(Key{module->getUID(), body->getBodyIndex()},
                            Box{geometry.x, geometry.y, static_cast<float>(body->getWidth()),
                                static_cast<float>(body->getHeight())});
    }
}

// Writes one box to the record and to the bodies, in the order the caller picks: with bodiesFirst
// the record is the last write, otherwise the body is. A module that no longer exists is skipped,
// so the rest of the selection still moves.
void AlignCommand::place(const BodyIndex& bodies, const Key& key, const Box& box, bool bodiesFirst)
{
    Trunel* module = Trunel::findTrunelById(key.first);
    if (!module)
        return;
    const Geometry record{box.x, box.y, box.width, box.height};
    if (!bodiesFirst)
        module->setGeometry(record, key.second);
    bodies.move(module, key.second, box.x, box.y);
    if (bodiesFirst)
        module->setGeometry(record, key.second);
}

void AlignCommand::alignOnLine(const BodyIndex& bodies)
{
    // Each extreme starts at the far end of the float range, so the first box replaces it whatever
    // its sign. With no saved places the second loop does not run either, and these values are
    // never used.
    float smallestX = std::numeric_limits<float>::max();
    float smallestY = std::numeric_limits<float>::max();
    float largestY = std::numeric_limits<float>::lowest();
    float largestRight = std::numeric_limits<float>::lowest();
    float largestTop = std::numeric_limits<float>::lowest();
    for (const auto& [key, box] : savedPlaces)
    {
        smallestX = std::min(smallestX, box.x);
        smallestY = std::min(smallestY, box.y);
        largestY = std::max(largestY, box.y);
        largestRight = std::max(largestRight, box.x + box.width);
        largestTop = std::max(largestTop, box.y + box.height);
    }
    // Modes 0 to 2 change y and keep x, so only there can two bodies of one module slide onto each
    // other.
    const bool vertical = mode <= AlignBottom;
    std::map<std::string, float> firstX;
    for (const auto& [key, saved] : savedPlaces)
    {
        Box box = saved;
        switch (mode)
        {
        case AlignCentreHorizontally:
            box.y = (smallestY + largestTop) / 2.0f;
            break;
        case AlignTop:
            box.y = largestY;
            break;
        case AlignBottom:
            box.y = smallestY;
            break;
        case AlignCentreVertically:
            // Centres each body on the middle of the whole extent. Boxes at x 0 with width 100 and
            // x 200 with width 50 span 0 to 250; the middle is 125, so they go to x 75 and x 100.
            box.x = (smallestX + largestRight) / 2.0f - box.width / 2.0f;
            break;
        case AlignLeft:
            box.x = smallestX;
            break;
        // Only AlignRight gets here, since doStep lets no mode but 0 to 5 into this method. With
        // the largest right edge at 250, a body 100 wide goes to x 150.
        default:
            box.x = largestRight - box.width;
            break;
        }
        if (vertical)
        {
            // Two bodies of one module brought onto one line side by side.
            auto [seen, first] = firstX.emplace(key.first, saved.x);
            // The map is ordered by body index within a module, so seen holds the x of its lowest
            // saved index, and later bodies are compared with that one, not with their neighbour.
            // With the first at x 100 and a second, 80 wide, at x 130, the distance 30 is within
            // 80 and the second goes to 155.
            if (!first && std::fabs(saved.x - seen->second) <= saved.width)
                box.x += kShiftOnOverlap;
        }
        place(bodies, key, box, vertical);
    }
}

void AlignCommand::distribute(const BodyIndex& bodies)
{
    const bool horizontal = mode == DistributeHorizontally;
    // Sorts iterators instead of copies; they stay valid because savedPlaces is not changed here.
    std::vector<PlaceMap::const_iterator> order;
    order.reserve(savedPlaces.size());
    for (auto entry = savedPlaces.cbegin(); entry != savedPlaces.cend(); ++entry)
        order.push_back(entry);
    auto truncated = [horizontal](PlaceMap::const_iterator entry)
    { return std::trunc(horizontal ? entry->second.x : entry->second.y); };
    // Positions are compared without their fractions, so 10.2 and 10.9 count as equal and the
    // stable sort leaves them in key order.
    std::stable_sort(order.begin(), order.end(),
                     [&truncated](auto a, auto b) { return truncated(a) < truncated(b); });
    // Taking front() of an empty list would be undefined, so this must come before it.
    if (order.empty())
        return;
    // The first body starts at its own truncated position. Saved at x 10.7 with width 100 it goes
    // to 10, and the next body to 10 + 100 + 20 = 130, however far away it was.
    float next = truncated(order.front());
    for (auto entry : order)
    {
        Box box = entry->second;
        if (horizontal)
        {
            box.x = next;
            next += box.width + kHorizontalGap;
        }
        else
        {
            box.y = next;
            next += box.height + kVerticalGap;
        }
        place(bodies, entry->first, box, false);
    }
}

bool AlignCommand::doStep()
{
    CommandBase::doStep();
    const BodyIndex bodies(getScene());
    if (mode >= AlignCentreHorizontally && mode <= AlignRight)
        alignOnLine(bodies);
    else if (mode == DistributeHorizontally || mode == DistributeVertically)
        distribute(bodies);
    requestRefresh();
    return true;
}

bool AlignCommand::undoStep()
{
    CommandBase::undoStep();
    const BodyIndex bodies(getScene());
    for (const auto& [key, box] : savedPlaces)
    {
        Trunel* module = Trunel::findTrunelById(key.first);
        if (!module)
            continue;
        module->setGeometry(Geometry{box.x, box.y, box.width, box.height}, key.second);
        bodies.move(module, key.second, box.x, box.y);
    }
    requestRefresh();
    return true;
}

} // namespace zentor::canvas
