/*
 * Replaces, loads and saves the patch that the instance runs. An open first passes its refusals,
 * then clears the old graph, loads the new one or makes an empty root, initialises it, shows it in
 * the window and registers it with the parameter pool. The handle owns the graph, while root and
 * the reopen list are plain pointers into it and must be reset whenever it goes. A save serialises
 * the same handle through savePatchFile. The loading flag is set across the whole replacement.
 */
#include "app/documents/TrunelDocument.h"

#include "app/mainwindow/DocumentWindow.h"
#include "app/startup/ApplicationState.h"
#include "engine/TrunelInstance.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/StartupOptions.h"
#include "foundation/Translation.h"
#include "model/parameters/ParameterPool.h"
#include "serialization/XMLSerializer.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLString.hpp>

namespace zentor
{

TrunelDocument::TrunelDocument(TrunelInstance& instance, const ApplicationState& application)
    : instance(instance), application(application)
{
    logInfo("TrunelDocument ctor in");
    logInfo("TrunelDocument ctor out");
}

TrunelDocument::~TrunelDocument()
{
    logInfo("TrunelDocument dtor in");
    // The graph is destroyed under the lock so that a processing cycle holding that lock cannot be
    // walking through it.
    instance.GraphLock();
    handle.reset();
    instance.GraphUnlock();
    root = nullptr;
}

// Without instance services there is nobody to show a box, so the text goes to the log instead.
void TrunelDocument::showErrorBox(const std::string& text)
{
    if (InstanceServices* services = getInstanceServices())
        services->showError(text, 0, 0);
    else
        logError(text);
}

// The window lets go of the group before the group is destroyed. The reopen list holds raw
// pointers to modules of that graph, so it is emptied along with it, and so is the undo history.
void TrunelDocument::clear()
{
    if (window)
        window->showGroup(nullptr);
    instance.GraphLock();
    handle.reset();
    root = nullptr;
    instance.GraphUnlock();
    reopenList.clear();
    name.clear();
    if (UndoHistory* history = instance.getCommandProcessor())
        history->clear();
}

// Fills only the handle. The caller must still set root from it and call init, as openDocument
// does for a loaded and an empty group alike.
void TrunelDocument::makeEmptyRoot()
{
    GroupHandle made;
    createRootGroup(made);
    handle = std::move(made);
}

namespace
{

// Whether the file is well-formed XML (a quick scan without validation or a
// document); else why not, for the user.
bool wellFormed(const std::string& path, std::string& reason)
{
    xercesc::SAXParser scanner;
    scanner.setValidationScheme(xercesc::SAXParser::Val_Never);
    scanner.setDoNamespaces(false);
    scanner.setLoadExternalDTD(false);
    // With this and the external DTD switched off, the scan reads the given file alone and does
    // not fetch external entities.
    scanner.setDisableDefaultEntityResolution(true);
    xercesc::HandlerBase handler;
    // HandlerBase throws on a fatal error, which is how malformed text reaches the catch blocks
    // below. Its handlers for warnings and plain errors do nothing.
    scanner.setErrorHandler(&handler);
    try
    {
        scanner.parse(path.c_str());
        return true;
    }
    catch (const xercesc::SAXParseException& exception)
    {
        char* message = xercesc::XMLString::transcode(exception.getMessage());
        // The message is copied into the string before the transcoded buffer, which the caller
        // owns, is released. SAXParseException is not an XMLException, so each needs its own
        // handler.
        reason = std::string(message) + " (line " + std::to_string(exception.getLineNumber()) + ")";
        xercesc::XMLString::release(&message);
    }
    catch (const xercesc::XMLException& exception)
    {
        char* message = xercesc::XMLString::transcode(exception.getMessage());
        reason = message;
        xercesc::XMLString::release(&message);
    }
    catch (...)
    {
        reason = "unreadable";
    }
    return false;
}

} // namespace

bool TrunelDocument::openDocument(const std::string& path, const std::string& documentName)
{
    // A file that is no XML document at all leaves the open patch as it is.
    std::string reason;
    // Asked only while a patch is open, since otherwise there is nothing to keep and an unreadable
    // file may go on to the empty root. A missing file passes too, and does replace the open
    // patch.
    if (root && fileExists(path) && !wellFormed(path, reason))
    {
        showErrorBox(translate("Cannot open the patch") + " " + path + "\n" + reason);
        return false;
    }
    // A cycle stuck in a module holds the graph: the open patch stays.
    if (root && !instance.graphFreeWithin(TrunelInstance::kStuckCycleWaitMs))
    {
        logError("openDocument: the graph is held by a processing cycle stuck in a module");
        showErrorBox(translate("A module has not returned from its processing: the patch cannot be closed "
                               "now. Save it and quit, or try again once the module returns."));
        return false;
    }
    // No return lies between here and setLoading(false), so a failed read also ends the loading
    // state.
    instance.setLoading(true);
    clear();

    bool read = false;
    const bool existed = fileExists(path);
    if (existed)
    {
        XMLSerializer serializer;
        std::unique_ptr<GroupHandle> loaded = serializer.load(path, &instance, &reopenList);
        if (loaded && loaded->get())
        {
            TrunelGroup* group = loaded->get();
            if (!group->getChannelList(ChannelDirectionInput).empty() ||
                !group->getChannelList(ChannelDirectionOutput).empty())
            {
                loaded.reset();
                showErrorBox(translate("Cannot open a group as main layout") + "\n" +
                             translate("Please add it as a regular trunel from the palette"));
                // The load was given the reopen list and may have put modules of the refused group
                // in it. They died with loaded, so the list is emptied again before
                // openSavedTrunelUIs can use it.
                clear();
            }
            else
            {
                handle = std::move(*loaded);
                read = true;
            }
        }
    }
    else
    {
        logError("openDocument file:" + path + " not found!");
    }

    if (!read)
        makeEmptyRoot();
    root = handle.get();
    root->init(&instance, instance.getDSPInfo());

    // A file that exists but was not read must not be saved over by name.
    if (existed && !read)
        name = translate("Untitled");
    else
        name = documentName.empty() ? path : documentName;

    if (window)
    {
        window->showGroup(root);
        // Geometry 0 of the root is the window rectangle that saveDocument stores there.
        window->applyPatchRect(root->getGeometry(0));
        window->relayoutCanvas();
        window->updateTitle();
        openSavedTrunelUIs();
    }
    root->loadCustomColour();
    // Comes after init, the window's layout and the colour, so a modified mark set by those steps
    // does not survive the open.
    instance.setModified(false);
    if (window)
    {
        window->updateTitle();
        window->refreshScene();
    }
    ParameterPool::instance().addTrunelTree(root, 0, false);
    instance.setLoading(false);

    int32_t updateOnLoad = SettingsDefaults::OSC_updateOnLoad;
    Prefs::readInt(SettingsKeys::OSC_updateOnLoad, &updateOnLoad);
    if (updateOnLoad == 1)
    {
        logInfo("OSCUpdateAll");
        root->sendParametersOSC();
    }
    return read;
}

void TrunelDocument::openDefaultDocument()
{
    logInfo("TrunelDocument looking for default.trunel");
    const std::string path = defaultLayoutPath(true);
    // Passing a name keeps the default layout's own path from becoming the document's name.
    if (!openDocument(path, translate("Untitled")))
        logError("Default document not found:" + path);
}

// For example, with no start-up option, base folder "/opt/z", data folder "/u" and mustExist true,
// a missing "/u/default.trunel" leads to "/opt/z/layouts/default.trunel". With mustExist false the
// first candidate is returned without a look at the disk. The folders are compared as plain text,
// so a trailing slash makes them differ.
std::string TrunelDocument::defaultLayoutPath(bool mustExist) const
{
    const auto accepted = [mustExist](const std::string& path) { return !mustExist || fileExists(path); };
    const std::string fileName = application.isReWireMode() ? kDefaultReWireLayoutName : kDefaultLayoutName;

    std::string option;
    if (getStartupOptionString("DefaultLayout", &option))
    {
        logInfo("Default layout for instance: " + option);
        if (accepted(option))
            return option;
    }

    std::string baseFolder;
    Prefs::readString(SettingsKeys::Application_baseDir_x64, &baseFolder);
    std::string userFolder;
    if (application.getDataDirectory(0, &userFolder) && userFolder != baseFolder)
    {
        const std::string candidate = userFolder + "/" + fileName;
        if (accepted(candidate))
            return candidate;
    }
    return baseFolder + "/layouts/" + fileName;
}

bool TrunelDocument::saveDocument(const std::string& path, const Geometry* windowRect, bool takeName,
                                  bool clearModified)
{
    bool saved = false;
    if (handle.get())
    {
        // Colour and window rectangle are put into the root before the serializer runs, or the
        // file would carry the former values.
        root->saveCustomColour();
        if (windowRect)
            root->setGeometry(*windowRect, 0);
        XMLSerializer serializer;
        // Runs inside savePatchFile on the temporary file's stream; path is handed on to the
        // serializer and is not opened here.
        const auto write = [&](std::ostream& stream)
        { return serializer.saveToStream(handle, stream, path, &instance, true); };
        switch (savePatchFile(path, write, saveStepCheck))
        {
        case SaveResult::Saved:
            saved = true;
            break;
        case SaveResult::WriteFailed:
            logError("saveDocument FAILED!");
            break;
        case SaveResult::CopyFailed:
            logError("copyFile failed!");
            showErrorBox("File saving failed when attempting to copy file to destination");
            break;
        }
    }
    // With takeName, a save that did not succeed leaves the name empty, also when no patch is
    // held. Without takeName the name stays as it was.
    if (takeName)
        name = saved ? path : std::string();
    if (clearModified && saved)
        instance.setModified(false);
    return saved;
}

void TrunelDocument::openSavedTrunelUIs()
{
    std::vector<Trunel*> modules;
    // The swap empties the member before any editor opens, so the list is used once and a second
    // call does nothing until it is filled again.
    modules.swap(reopenList);
    if (!modules.empty())
        instance.openTrunelUIs(modules);
}

// The recorded pointers belong to the current graph and hold only until clear() or the next open.
void TrunelDocument::recordOpenEditors()
{
    if (root)
        root->refreshEditors(reopenList);
}

} // namespace zentor
