#pragma once
// A seam: an interface a lower layer declares and the program installs its
// implementation of. Each seam is declared once, at namespace scope in the
// .cpp of the layer that declares it, and so registers itself:
//
//     Seam<WaitDialog> installed{"WaitDialog"};
//     void setWaitDialog(WaitDialog* dialog) { installed.set(dialog); }
//
// The program's start-up check walks every declared seam (forEachSeam) and
// names each one left empty, so a new seam needs no list of its own. A seam
// whose state is not one pointer (a member of a service struct, a window
// per instance) is declared by a SeamCheck with a test of its own.
//
// A seam that keeps a built-in default in the program (a test hook) is not
// declared here: it is never empty.
//
// Seams are declared during static initialisation, or by a test on the GUI
// thread; set and get are atomic and may be called from any thread.

#include <atomic>
#include <functional>

namespace zentor
{

class SeamEntry
{
public:
    SeamEntry(const SeamEntry&) = delete;
    SeamEntry& operator=(const SeamEntry&) = delete;

    // The interface as the declaring layer names it.
    const char* name() const { return seamName; }
    // The declaring file, relative to src/.
    const char* declaredIn() const { return file; }
    virtual bool installed() const = 0;

protected:
    SeamEntry(const char* name, const char* file);
    ~SeamEntry();

private:
    friend void forEachSeam(const std::function<void(const SeamEntry&)>& visit);
    const char* seamName;
    const char* file;
    SeamEntry* next = nullptr;
};

// Every declared seam, in no set order.
void forEachSeam(const std::function<void(const SeamEntry&)>& visit);

template <class Interface> class Seam final : public SeamEntry
{
public:
    explicit Seam(const char* name, const char* file = __builtin_FILE()) : SeamEntry(name, file) {}

    // Not owned; null removes it.
    void set(Interface* implementation) { slot.store(implementation, std::memory_order_release); }
    Interface* get() const { return slot.load(std::memory_order_acquire); }
    bool installed() const override { return get() != nullptr; }

private:
    std::atomic<Interface*> slot{nullptr};
};

class SeamCheck final : public SeamEntry
{
public:
    using Test = bool (*)();
    SeamCheck(const char* name, Test test, const char* file = __builtin_FILE())
        : SeamEntry(name, file), test(test)
    {
    }
    bool installed() const override { return test(); }

private:
    Test test;
};

} // namespace zentor
