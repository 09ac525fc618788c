#pragma once
// What the patch document asks of the main window while it opens a patch.
// The main window implements it and hands itself to the document; tests
// record the calls. GUI thread.

#include "model/module/Geometry.h"

namespace zentor
{

class TrunelGroup;

class DocumentWindow
{
public:
    virtual ~DocumentWindow() = default;
    // The patch window shows the group; null shows nothing (before the
    // group shown is destroyed).
    virtual void showGroup(TrunelGroup* group) = 0;
    // The main-window rectangle stored with the patch; the window takes it
    // only when it is usable.
    virtual void applyPatchRect(const Geometry& rect) = 0;
    // The patch window lays its scene out again for its size and repaints.
    virtual void relayoutCanvas() = 0;
    virtual void updateTitle() = 0;
    virtual void refreshScene() = 0;
};

} // namespace zentor
