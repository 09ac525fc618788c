#pragma once
// What the editor panels' drop-downs decide without the toolkit: how a
// drop-down's items follow its parameter's choices and which item it then
// selects, and which dropped files the media-pool drop-downs take. The
// drop-down controls apply these to their toolkit lists; tests apply them
// to plain lists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zentor
{

class Parameter;

// A drop-down's item list, as the reconcile reads and edits it.
class DropDownItems
{
public:
    virtual ~DropDownItems() = default;
    virtual size_t count() const = 0;
    virtual std::string text(size_t index) const = 0;
    virtual void append(const std::string& text) = 0;
    virtual void remove(size_t index) = 0;
    virtual void setText(size_t index, const std::string& text) = 0;
    // -1 selects nothing.
    virtual void select(int index) = 0;
};

// The items follow the parameter's choices: items that are no choice any
// more are removed (the others keep their order), then the choices that
// are no item yet are appended in choice order. A text parameter's list
// follows whenever it differs from the choices; another kind's when its
// length differs. Then a text parameter selects the item that equals its
// stored text (nothing when the text is empty or no item); another kind
// selects the item at its integer value (nothing outside the list) and,
// when that item's text differs from the choice at the index, the item
// takes the choice's text.
void bringItemsInLine(DropDownItems& items, const Parameter& parameter);

// The item a drop-down of the parameter starts with selected, -1 for none
// (the same rule as above over the parameter's own choices).
int initialSelection(const Parameter& parameter);

// The order in which a drop's files are loaded: sorted by byte value, or
// as they were dropped.
enum class DropOrder
{
    Sorted,
    AsDropped,
};

// The dropped names in the order, each once, passed to load; answers those
// that load took in newly (MediaPool::kLoaded), in the same order. Whatever
// else load answers leaves the name out.
std::vector<std::string> loadDroppedFiles(const std::vector<std::string>& names,
                                          const std::function<int32_t(const std::string& path)>& load,
                                          DropOrder order = DropOrder::Sorted);

// One drop-down's share of a drop: the entry (its index in the list given)
// takes the file at path.
struct DroppedFileChoice
{
    size_t entry = 0;
    std::string path;

    bool operator==(const DroppedFileChoice& other) const
    {
        return entry == other.entry && path == other.path;
    }
};

// Which newly loaded file each media-pool drop-down takes: for each media
// type in the order audio, MIDI, phase vocoder, every entry that lists the
// type (entryTypes[entry]), in entry order, takes the first path (in the
// order given) whose pool file is of that type (typeOf answers the type, -1
// for a path the pool does not hold). An entry without a match takes
// nothing; an entry of two types may take a file twice, the later type
// last. The choices come in the order they are to be made.
std::vector<DroppedFileChoice>
chooseDroppedFiles(const std::vector<std::string>& loadedPaths,
                   const std::vector<std::vector<int32_t>>& entryTypes,
                   const std::function<int32_t(const std::string& path)>& typeOf);

} // namespace zentor
