#pragma once
// One lazily created instance per service class.
//
// instance() creates T on first use. A call made while T is being built (or
// after its construction threw) gets no second instance: get() answers null.
// destroy() deletes the instance; a later call builds a fresh one.
// No lock: first use and destruction happen on the GUI thread.

namespace zentor
{

template <class T> class Singleton
{
public:
    virtual ~Singleton() = default;

    static T* get()
    {
        if (object)
            return object;
        if (creating)
            return nullptr;
        creating = true;
        object = new T();
        return object;
    }

    static T& instance() { return *get(); }

    static bool exists() { return object != nullptr; }

    static void destroy()
    {
        T* doomed = object;
        object = nullptr;
        delete doomed;
        creating = false;
    }

private:
    inline static T* object = nullptr;
    inline static bool creating = false;
};

} // namespace zentor
