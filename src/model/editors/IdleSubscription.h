#pragma once
// A module's place in the idle listeners of its engine context: join (from
// initialize) adds the listener to the owner's context once, leave (or the
// end of the subscription) takes it out of the context the owner has then,
// so the module keeps no flag of its own. A module whose idle call reads
// what its destructor tears down calls leave() first there. GUI thread.

#include "engine_records/TrunelContext.h"
#include "foundation/IdleListeners.h"
#include "model/module/Contextual.h"

namespace zentor
{

template <class Listener> class IdleSubscription
{
public:
    IdleSubscription() = default;
    ~IdleSubscription() { leave(); }
    IdleSubscription(const IdleSubscription&) = delete;
    IdleSubscription& operator=(const IdleSubscription&) = delete;

    // Nothing when already joined or while the owner has no context. owner
    // and listener (usually the module itself, twice) outlive the
    // subscription.
    void join(const Contextual& owner, Listener* listener)
    {
        TrunelContext* context = owner.getContext();
        if (joinedBy || !context || !listener)
            return;
        add(*context, listener);
        joinedBy = &owner;
        member = listener;
    }

    void leave()
    {
        if (!joinedBy)
            return;
        if (TrunelContext* context = joinedBy->getContext())
            remove(*context, member);
        joinedBy = nullptr;
        member = nullptr;
    }

    // The usual form: the module is both the owner and the listener.
    template <class Owner> void join(Owner& module) { join(static_cast<const Contextual&>(module), &module); }

    bool joined() const { return joinedBy != nullptr; }

private:
    static void add(TrunelContext& context, GuiIdleListener* listener)
    {
        context.addGuiIdleListener(listener);
    }
    static void add(TrunelContext& context, NonGuiIdleListener* listener)
    {
        context.addNonGuiIdleListener(listener);
    }
    static void remove(TrunelContext& context, GuiIdleListener* listener)
    {
        context.removeGuiIdleListener(listener);
    }
    static void remove(TrunelContext& context, NonGuiIdleListener* listener)
    {
        context.removeNonGuiIdleListener(listener);
    }

    const Contextual* joinedBy = nullptr;
    Listener* member = nullptr;
};

using GuiIdleSubscription = IdleSubscription<GuiIdleListener>;
using NonGuiIdleSubscription = IdleSubscription<NonGuiIdleListener>;

} // namespace zentor
