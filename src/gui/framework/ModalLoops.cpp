#include "gui/framework/ModalLoops.h"

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <dlfcn.h>

#include <algorithm>
#include <utility>

namespace zentor
{

namespace
{

// GTK's own calls, found in the toolkit's libraries already loaded: a native
// box runs GTK's loop, which only a response ends; a pop-up menu ends when it
// pops down.
void callGtk(const char* name, void* widget, int argument, bool withArgument)
{
    if (!widget)
        return;
    if (withArgument)
    {
        using Call = void (*)(void*, int);
        if (auto call = reinterpret_cast<Call>(dlsym(RTLD_DEFAULT, name)))
            call(widget, argument);
        return;
    }
    using Call = void (*)(void*);
    if (auto call = reinterpret_cast<Call>(dlsym(RTLD_DEFAULT, name)))
        call(widget);
}

// What the box's close box answers.
constexpr int kResponseDeleteEvent = -4;

} // namespace

class ModalLoops::Tick : public wxTimer
{
public:
    explicit Tick(ModalLoops& owner) : owner(owner) {}
    void Notify() override { owner.runDeferred(); }

private:
    ModalLoops& owner;
};

ModalLoops::ModalLoops() = default;

ModalLoops::~ModalLoops()
{
    if (tick)
        tick->Stop();
    unwatch();
}

void ModalLoops::watch()
{
    if (watching)
        return;
    Register();
    watching = true;
}

void ModalLoops::unwatch()
{
    if (!watching)
        return;
    Unregister();
    watching = false;
}

int ModalLoops::Enter(wxDialog* dialog)
{
    Loop loop;
    loop.key = nextKey++;
    loop.dialog = dialog;
    loop.end = [dialog]
    {
        // The toolkit's own loop (the program's dialogs, file choosers), or
        // the native box's; a dialog whose loop is ending already is left.
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        else if (dynamic_cast<wxMessageDialog*>(dialog))
            callGtk("gtk_dialog_response", dialog->GetHandle(), kResponseDeleteEvent, true);
    };
    loops.push_back(std::move(loop));
    return wxID_NONE;
}

void ModalLoops::Exit(wxDialog* dialog)
{
    // A dialog whose ShowModal calls its base's enters twice: one exit each.
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
        if (it->dialog == dialog)
        {
            loops.erase(std::next(it).base());
            return;
        }
}

ModalLoops::Scope::Scope(std::function<void()> end)
{
    ModalLoops& all = ModalLoops::instance();
    key = all.nextKey++;
    Loop loop;
    loop.key = key;
    loop.end = std::move(end);
    all.loops.push_back(std::move(loop));
}

ModalLoops::Scope::~Scope()
{
    if (ModalLoops::exists())
        ModalLoops::instance().removeLoop(key);
}

void ModalLoops::removeLoop(size_t key)
{
    loops.erase(
        std::remove_if(loops.begin(), loops.end(), [key](const Loop& loop) { return loop.key == key; }),
        loops.end());
}

std::function<void()> ModalLoops::popDown(wxMenu& menu)
{
    wxMenu* shown = &menu;
    return [shown] { callGtk("gtk_menu_popdown", shown->m_menu, 0, false); };
}

void ModalLoops::endAll()
{
    // Copied: ending a loop may run code that opens or closes others.
    std::vector<std::function<void()>> ends;
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
        ends.push_back(it->end);
    for (const auto& end : ends)
        if (end)
            end();
}

void ModalLoops::runOutsideLoops(std::function<void()> action)
{
    if (!anyOpen() && deferred.empty())
    {
        action();
        return;
    }
    deferred.push_back(std::move(action));
    endAll();
    if (!tick)
        tick = std::make_unique<Tick>(*this);
    if (!tick->IsRunning())
        tick->Start(20);
}

void ModalLoops::runDeferred()
{
    if (anyOpen())
    {
        // Loops opened since (a box after the dialog) end too.
        endAll();
        return;
    }
    tick->Stop();
    std::vector<std::function<void()>> actions;
    actions.swap(deferred);
    for (auto& action : actions)
        action();
}

} // namespace zentor
