#pragma once
// Lining up or spreading out the selected bodies as one undoable step. The
// command records each body's place when it is made (its module's geometry
// record and the body's size, keyed by module id and body index); doCommand
// computes the new places from those records, so a redo repeats the first
// result, and undoCommand puts every body back on its record. GUI thread.

#include "canvas/GLObject.h"
#include "canvas/commands/CommandBase.h"

#include <map>
#include <string>
#include <utility>

namespace zentor::canvas
{

enum AlignMode : int
{
    AlignCentreHorizontally = 0,
    AlignTop = 1,
    AlignBottom = 2,
    AlignCentreVertically = 3,
    AlignLeft = 4,
    AlignRight = 5,
    DistributeHorizontally = 6,
    DistributeVertically = 7
};

class AlignCommand : public CommandBase
{
public:
    struct Box
    {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };
    // Module id (compared byte by byte), then body index.
    using Key = std::pair<std::string, unsigned>;
    using PlaceMap = std::map<Key, Box>;

    // The bodies among the objects, in order; a key seen again keeps its
    // first box. A mode outside 0..7 moves nothing.
    AlignCommand(const ObjectList& selection, TrunelInstance& instance, int mode);

    const PlaceMap& getSavedPlaces() const { return savedPlaces; }

protected:
    // Always true, also when nothing moved.
    bool doStep() override;
    bool undoStep() override;

private:
    class BodyIndex;
    void place(const BodyIndex& bodies, const Key& key, const Box& box, bool bodiesFirst);
    void alignOnLine(const BodyIndex& bodies);
    void distribute(const BodyIndex& bodies);

    int mode;
    PlaceMap savedPlaces;
};

} // namespace zentor::canvas
