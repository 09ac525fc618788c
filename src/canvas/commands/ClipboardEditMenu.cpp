/*
 * Turns a menu choice into a command on the group the canvas shows and keeps the paste count in
 * step. Cut, Copy and Paste go to the history as one command each, while CopyPaste runs its copy
 * directly and submits only the paste. Either function of the counter may be empty.
 */
#include "canvas/commands/ClipboardEditMenu.h"

#include "canvas/PatchWindow.h"
#include "canvas/Scene.h"
#include "canvas/commands/CutSelectionCommand.h"
#include "canvas/commands/PasteSelectionCommand.h"
#include "engine/TrunelInstance.h"

#include <memory>

namespace zentor::canvas
{

PasteCounter patchWindowPasteCounter(TrunelInstance& instance)
{
    // Both functions capture this pointer, so the instance must outlive the counter. When the
    // patchbay is no PatchWindow, a read gives 0 and a write does nothing.
    TrunelInstance* owner = &instance;
    return PasteCounter{[owner]
                        {
                            auto* window = dynamic_cast<PatchWindow*>(owner->getPatchbay());
                            return window ? window->getPasteCount() : 0;
                        },
                        [owner](int count)
                        {
                            if (auto* window = dynamic_cast<PatchWindow*>(owner->getPatchbay()))
                                window->setPasteCount(count);
                        }};
}

bool runClipboardEdit(ClipboardEdit edit, TrunelInstance& instance, UndoHistory& history,
                      const PasteCounter& counter)
{
    PatchCanvas* canvas = instance.getPatchbay();
    TrunelGroup* shown = canvas ? canvas->currentGroup() : nullptr;
    Scene* scene = canvas ? canvas->getScene() : nullptr;
    if (!shown)
        return false;
    const auto write = [&counter](int count)
    {
        if (counter.write)
            counter.write(count);
    };

    if (edit == ClipboardEdit::CopyPaste)
    {
        // Without a scene the selection stays empty.
        ObjectList selection;
        if (scene)
            scene->collectSelected(selection);
        CutSelectionCommand copy(*shown, selection, instance, CutSelectionCommand::Copy, "Copy Selection");
        copy.doCommand();
        // Written before the submit, so a paste that reads the count while it runs finds 1 and not
        // the count left by earlier pastes.
        write(1);
        return history.submit(std::make_unique<PasteSelectionCommand>(*shown, instance, counter.read), true);
    }
    if (edit == ClipboardEdit::Paste)
    {
        const bool done =
            history.submit(std::make_unique<PasteSelectionCommand>(*shown, instance, counter.read), true);
        // Raised only after the submit, so the paste sees the old count: after a copy the count is
        // 1, the first paste can read 1, and 2 is left for the next.
        write((counter.read ? counter.read() : 0) + 1);
        return done;
    }
    ObjectList selection;
    if (scene)
        scene->collectSelected(selection);
    const bool cut = edit == ClipboardEdit::Cut;
    const bool done = history.submit(
        std::make_unique<CutSelectionCommand>(*shown, selection, instance,
                                              cut ? CutSelectionCommand::Cut : CutSelectionCommand::Copy,
                                              cut ? "Cut Selection" : "Copy Selection"),
        true);
    write(cut ? 0 : 1);
    return done;
}

} // namespace zentor::canvas
