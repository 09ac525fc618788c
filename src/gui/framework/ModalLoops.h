#pragma once
// The modal loops the GUI runs: dialogs, file choosers, message boxes and
// pop-up menus. Whatever replaces the patch ends them first, because the
// editors, modules and canvas items they work on must outlive them: a loop
// is ended as its close box or Escape ends it (Cancel, no choice made), and
// the caller's code after the loop then changes nothing.
//
// Dialogs shown through ShowModal are seen through the toolkit's modal hook
// (watch() installs it); loops of other kinds (the program's own message
// box, pop-up menus) join with a Scope that says how to end them.
// GUI thread only.

#include "foundation/Singleton.h"

#include <wx/modalhook.h>

#include <functional>
#include <memory>
#include <vector>

class wxDialog;
class wxMenu;

namespace zentor
{

class ModalLoops : public Singleton<ModalLoops>, private wxModalDialogHook
{
public:
    ModalLoops();
    ~ModalLoops() override;

    // Starts and stops seeing the dialogs shown through ShowModal.
    void watch();
    void unwatch();

    // A loop that the hook does not see, for the Scope's life; end() asks
    // it to end (it may be called again while the loop has not ended yet).
    class Scope
    {
    public:
        explicit Scope(std::function<void()> end);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        size_t key;
    };
    // The end of a pop-up menu: it pops down with nothing chosen.
    static std::function<void()> popDown(wxMenu& menu);

    // Whether any loop is running now.
    bool anyOpen() const { return !loops.empty(); }
    size_t openCount() const { return loops.size(); }

    // Asks every running loop to end as cancelled, the innermost first.
    // Each ends once control comes back to it.
    void endAll();

    // Runs the action at once when no loop runs; else ends the loops and
    // runs it (in order with other actions deferred so) on the first timer
    // tick that finds none running.
    void runOutsideLoops(std::function<void()> action);

private:
    class Tick;

    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;
    void removeLoop(size_t key);
    void runDeferred();

    struct Loop
    {
        size_t key = 0;
        wxDialog* dialog = nullptr;
        std::function<void()> end;
    };
    std::vector<Loop> loops;
    size_t nextKey = 1;
    bool watching = false;
    std::vector<std::function<void()>> deferred;
    std::unique_ptr<Tick> tick;
};

} // namespace zentor
