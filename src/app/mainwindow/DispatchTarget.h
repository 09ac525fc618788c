#pragma once
// What the main dispatch queue asks of the main window and the media pool.
// The main window implements it; GUI thread only.

#include <string>

namespace zentor
{

class DispatchTarget
{
public:
    virtual ~DispatchTarget() = default;

    virtual void mediaPoolLoad(const std::string& path) = 0;
    virtual void mediaPoolUnload(const std::string& path) = 0;
    virtual void openFile(const std::string& path) = 0;
    // Starts processing when stopped, stops it when running.
    virtual void togglePlayStop() = 0;
    virtual void importFile(const std::string& path) = 0;
    // Saves the patch to path; without copy the path becomes the document's.
    virtual void saveTo(const std::string& path, bool copy) = 0;
    virtual void setOffline(bool offline) = 0;

    // The document's path: the translated "Untitled" for a patch without a
    // file, empty when there is no document.
    virtual std::string documentPath() const = 0;
    virtual bool hasUnsavedChanges() const = 0;
    // The changes question of the menu's Open; saves when the user asks for
    // it. False when the user cancels (the open does not happen).
    virtual bool askToSaveChanges() = 0;
};

} // namespace zentor
