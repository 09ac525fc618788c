#pragma once
// What the edits that move parts of a patch as text share: the modules and
// links a canvas selection stands for, the selection document of modules
// and links written into memory, building a document into a group with
// what the build added, and the scene's side of adding and removing
// modules. Nothing here keeps a module pointer beyond the call. GUI thread.

#include "canvas/GLObject.h"
#include "canvas/commands/LinkCommands.h"

#include <functional>
#include <string>
#include <vector>

namespace zentor
{
class Trunel;
class TrunelGroup;
class TrunelInstance;
} // namespace zentor

namespace zentor::canvas
{

class Scene;

bool containsLink(const LinkBundle& links, const TrunelLink& link);

// The modules (each once, in the order first met) and links of a selection.
struct SelectionContents
{
    std::vector<std::string> moduleIds;
    LinkBundle links;
};

// Bodies give their module, cables their link; other objects are passed
// over. With moduleLinks every link of the group with a selected module at
// either end comes too (cut, delete, grouping); without, only the links of
// selected cables (copy).
SelectionContents collectSelection(const TrunelGroup& group, const ObjectList& selection, bool moduleLinks);

// The selection document of the live modules of ids and of the links, as
// the serializer writes it; empty when nothing was written.
std::string writeSelectionDocument(const std::vector<std::string>& moduleIds, const LinkBundle& links);
using SelectionWriter = std::function<std::string(const std::vector<std::string>&, const LinkBundle&)>;

// What a build added to its group.
struct BuiltSelection
{
    std::vector<std::string> idsBefore;
    std::vector<std::string> idsAfter;
    LinkBundle linksBefore;
    LinkBundle linksAfter;
    // In ids-after order.
    std::vector<std::string> newIds;
    LinkBundle newLinks;
    // The modules the document stored with an open editor.
    std::vector<Trunel*> editors;
};

// Builds the document into the group; false when the text could not be
// parsed (the serializer told the user).
bool buildSelectionDocument(const std::string& document, TrunelGroup& group, TrunelInstance& instance,
                            BuiltSelection& built);

// Registers the module's parameters with the pool, a group's with
// everything inside it.
void registerParameters(Trunel& module);

// The links (with their cables), then the modules of ids that are children
// of the group (with their bodies): released, taken out of the group with
// their exported parameters, deleted.
void removeFromGroup(PatchCanvas* canvas, TrunelGroup& group, const std::vector<std::string>& moduleIds,
                     const LinkBundle& links);

// When the scene shows the group: bodies of the modules of ids at their
// first stored geometry (width, and height 20 times the pixel scale), and a
// cable per link; with select the first body of each module and every
// cable are selected.
void showOnScene(Scene* scene, const TrunelGroup& group, const std::vector<std::string>& moduleIds,
                 const LinkBundle& links, double width, bool select);

// Every selected object of the scene is unselected.
void unselectAll(Scene& scene);

} // namespace zentor::canvas
