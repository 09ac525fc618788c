/*
 * Turns a drop on the canvas into undoable commands or a media load. The toolkit enters through
 * OnData, which fetches the data and passes it to handleData; that empties the composite and sends
 * each file by extension, or the text to OnDropText when there are no files. Groups and modules
 * both end as commands submitted to the instance's command processor, aimed at the group its
 * canvas shows at that moment. Objects made here are held by raw pointer until a command receives
 * them.
 */
#include "canvas/PatchbayDropTarget.h"

#include "canvas/Scene.h"
#include "canvas/commands/AddTrunelCommand.h"
#include "canvas/commands/MergeGroupCommand.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "factory/InstantiationException.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/PlaceholderModule.h"
#include "model/module/Trunel.h"
#include "serialization/XMLSerializer.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace zentor::canvas
{

namespace
{

// The extension in lower case without its dot, so "Song.TGRP" gives "tgrp". A dot before the last
// slash belongs to a folder: "/tmp/v1.2/kick" gives an empty string, as does a name ending in a
// dot.
std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot + 1);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // UTF-8 bytes have where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

PatchbayDropTarget::PatchbayDropTarget(TrunelInstance* instance, std::function<void()> makeCurrent,
                                       ErrorBox errorBox)
    : instance(instance), makeCurrent(std::move(makeCurrent)), errorBox(std::move(errorBox))
{
    resetData();
}

// SetDataObject deletes the previous composite along with its two parts, so both member pointers
// are replaced in the same step. References obtained earlier from getFiles or getText dangle after
// this call.
void PatchbayDropTarget::resetData()
{
    auto* composite = new wxDataObjectComposite();
    files = new wxFileDataObject();
    text = new wxTextDataObject();
    composite->Add(files, true);
    composite->Add(text);
    SetDataObject(composite);
}

wxDragResult PatchbayDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult suggested)
{
    if (!GetData())
        return wxDragNone;
    return handleData(x, y, suggested);
}

wxDragResult PatchbayDropTarget::handleData(int x, int y, wxDragResult suggested)
{
    // Paths and text are copied out before resetData, which destroys the objects they are read
    // from. Starting each drop with fresh objects keeps one drop's files from reappearing in the
    // next.
    std::vector<std::string> paths;
    for (const wxString& path : files->GetFilenames())
        paths.push_back(path.utf8_string());
    const std::string dropped = text->GetText().utf8_string();
    resetData();
    if (paths.empty())
    {
        if (dropped.empty())
            return wxDragNone;
        return OnDropText(x, y, dropped) ? suggested : wxDragNone;
    }
    // Files win over text when both are present. Each path is handled on its own, so one that
    // cannot be loaded does not stop the rest, and the suggested result is returned either way.
    for (const std::string& path : paths)
    {
        const std::string extension = lowerExtension(path);
        if (extension == "trunel")
            insertGroupFile(path, false);
        else if (extension == "tgrp")
            insertGroupFile(path, true);
        else if (InstanceServices* services = getInstanceServices())
            services->loadMediaFile(path);
    }
    return suggested;
}

void PatchbayDropTarget::insertGroupFile(const std::string& path, bool asModule)
{
    if (!instance || !fileExists(path))
        return;
    // The destination and the history are checked before the file is read, so nothing is loaded
    // that would have no command to go to.
    PatchCanvas* canvas = instance->getPatchbay();
    TrunelGroup* shown = canvas ? canvas->currentGroup() : nullptr;
    UndoHistory* history = instance->getCommandProcessor();
    if (!shown || !history)
        return;
    std::vector<Trunel*> openEditors;
    XMLSerializer reader;
    reader.setWholeDocument(false);
    std::unique_ptr<GroupHandle> handle = reader.load(path, instance, &openEditors);
    if (!handle || !handle->get())
        return;
    // The pointer is taken before the handle is cleared; from here on it is what carries the group
    // to the command.
    TrunelGroup* loaded = handle->get();
    handle->assign(nullptr, false);
    if (!openEditors.empty())
        instance->openTrunelUIs(openEditors);
    loaded->loadCustomColour();
    if (asModule)
        history->submit(std::make_unique<AddTrunelCommand>(*shown, loaded, *instance), true);
    else
        history->submit(std::make_unique<MergeGroupCommand>(std::unique_ptr<TrunelGroup>(loaded), *instance),
                        true);
}

bool PatchbayDropTarget::OnDropText(int x, int y, const std::string& typeId)
{
    // Only shows the message; the callers write their own log line.
    auto refuse = [this](const std::string& reason)
    {
        const std::string message = translate("Cannot create trunel") + "\n" + reason;
        if (errorBox)
            errorBox(message);
        else if (InstanceServices* services = getInstanceServices())
            services->showError(message, 1, 0);
    };
    Trunel* module = nullptr;
    try
    {
        module = Factory::instance().createTrunel(instance, typeId, std::string());
    }
    catch (const InstantiationException& e)
    {
        refuse(e.what());
        logError("OnDropText: cannot create trunel " + typeId + " " + e.what());
        return false;
    }
    if (!module)
    {
        logError("OnDropText: cannot create trunel 0 : " + typeId);
        return false;
    }
    // The factory stands a placeholder in for a type it does not know; a
    // drop of such a text makes nothing.
    if (dynamic_cast<PlaceholderModule*>(module))
    {
        delete module;
        refuse(translate("Unknown module type") + ": " + typeId);
        logError("OnDropText: cannot create trunel " + typeId);
        return false;
    }
    PatchCanvas* canvas = instance ? instance->getPatchbay() : nullptr;
    Scene* scene = canvas ? canvas->getScene() : nullptr;
    TrunelGroup* shown = canvas ? canvas->currentGroup() : nullptr;
    UndoHistory* history = instance ? instance->getCommandProcessor() : nullptr;
    // No command has received the module yet, so it must be deleted here.
    if (!scene || !shown || !history)
    {
        delete module;
        return false;
    }
    // Submitting the command can make scene objects, which need the window's GL context to be
    // current.
    if (makeCurrent)
        makeCurrent();
    // Window pixels are scaled to the scene's pixels, unprojected, then freed of the pan. With
    // scale 2, a drop at (100, 50) unprojects (200, 100); if that gives (30, 10) and the pan is
    // (5, -2), the module is placed at (25, 12).
    const float scale = scene->getPixelScale();
    const Vec3f at = scene->unprojectPoint(x * scale, y * scale);
    const Vec3f pan = scene->getPan();
    module->setGeometry(Geometry{at.x - pan.x, at.y - pan.y, 0.0f, 0.0f}, 0);
    scene->unselectAll();
    history->submit(std::make_unique<AddTrunelCommand>(*shown, module, *instance), true);
    return true;
}

} // namespace zentor::canvas
