#pragma once
// Holds the engine context of the running instance for an object that
// needs it (modules, sync sources, drivers). Shared as a virtual base, so a
// module that is also a sync source has one context.

namespace zentor
{

class TrunelContext;

class Contextual
{
public:
    virtual ~Contextual() = default;
    virtual TrunelContext* getContext() const { return context; }
    virtual void setContext(TrunelContext* newContext) { context = newContext; }

private:
    TrunelContext* context = nullptr;
};

} // namespace zentor
