#pragma once
// What the menu handlers reach outside the canvas, each behind a small
// interface: the dialogs they open (one runner for all of them), the media
// pool's list of files, the group factory's catalog, and the channel
// rebuild of a plug-in module. The window installs the real ones; tests
// install doubles. GUI thread.

#include "canvas/commands/ColourCommands.h"
#include "model/module/ChannelRebuild.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{
class CatalogEntry;
class MIDIParamsSource;
class Parameter;
class Trunel;
class TrunelGroup;
} // namespace zentor

namespace zentor::canvas
{

// The results the dialogs answer.
namespace DialogResult
{
constexpr int ok = 5100;
constexpr int cancel = 5101;
// The polyphony dialog's "UnPolyphonize" button.
constexpr int unpolyphonize = 1000;
} // namespace DialogResult

struct PolyphonySettings
{
    int32_t voices = 0;
    int32_t noteProtection = 0;
    int32_t stealingPriority = 0;
    bool retrigger = false;
};

class CanvasDialogs
{
public:
    virtual ~CanvasDialogs() = default;
    // The "Polyphonic Adapter" dialog for the module, modal; fills settings
    // and answers its result.
    virtual int runPolyphony(Trunel& module, PolyphonySettings& settings) = 0;
    // The virtual-parameters dialog of the group, modal.
    virtual void runVirtualParameters(TrunelGroup& group) = 0;
    // The controller-source choice among the names; on ok, chosen is a position.
    virtual int runControllerChoice(const std::vector<std::string>& names, int& chosen) = 0;
    // The learn dialog linking the parameter to the source, modal.
    virtual void runLearn(Parameter& parameter, MIDIParamsSource& source) = 0;
    // The colour dialog opened on start; true on OK with chosen set.
    virtual bool chooseColour(const ByteColour& start, ByteColour& chosen) = 0;
    // A Yes/No question box with the question icon; true for Yes.
    virtual bool askYesNo(const std::string& title, const std::string& question) = 0;
    // The main window's group-file chooser in save mode; false when cancelled.
    virtual bool chooseGroupFile(const std::string& defaultName, std::string& path) = 0;
};

class MediaPoolPaths
{
public:
    virtual ~MediaPoolPaths() = default;
    // The paths of the files the pool holds.
    virtual void getAllPaths(std::vector<std::string>& paths) = 0;
};

class GroupCatalog
{
public:
    virtual ~GroupCatalog() = default;
    // Puts the group file into the catalog and the palette.
    virtual void addGroupFile(const std::string& path, CatalogEntry& entry) = 0;
};

using zentor::ChannelRebuild;

// Installed services, not owned; null removes one. Without a media pool
// the pool counts as empty; without a catalog the group factory's
// singleton takes the file when it exists.
void setMediaPoolPaths(MediaPoolPaths* pool);
MediaPoolPaths* getMediaPoolPaths();
void setGroupCatalog(GroupCatalog* catalog);
GroupCatalog* getGroupCatalog();

} // namespace zentor::canvas
