#pragma once
// A value that one side replaces as a whole and other threads read without
// a lock: the processing thread can read it every block while the GUI or a
// network thread replaces it, and never sees a half-replaced value.
//
// replace publishes the new value with one atomic swap, then waits until no
// read that may still see the old value is running and frees it. Reads are
// counted in one of two slots chosen by an epoch; a replacement flips the
// epoch twice and each time waits for the slot that new reads no longer
// enter, so back-to-back reads never starve it. A read takes no lock and
// allocates nothing. Replacements must come one at a time (the owner keeps
// them under a lock of its own), and never from a thread that holds a read
// of the same value (it would wait for its own read).

#include <atomic>
#include <chrono>
#include <thread>

namespace zentor
{

template <class T> class EpochPublication
{
public:
    // Owns initial, which may be null.
    explicit EpochPublication(T* initial = nullptr) : current(initial) {}
    ~EpochPublication() { delete current.load(); }
    EpochPublication(const EpochPublication&) = delete;
    EpochPublication& operator=(const EpochPublication&) = delete;

    // Publishes next (owned from here, may be null) and frees the value it
    // replaces once no read can see it.
    void replace(T* next)
    {
        const T* old = current.exchange(next);
        for (int flip = 0; flip < 2; ++flip)
        {
            std::atomic<int>& draining = readers[epoch.fetch_add(1) & 1u];
            for (int spins = 0; draining.load() != 0; ++spins)
            {
                if (spins < 64)
                    std::this_thread::yield();
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
        delete old;
    }

    // The value as the replacing side last published it; for that side only
    // (between its own replacements), since nothing keeps it alive.
    const T* latest() const { return current.load(); }

    // The value as it stands while the read lives (null when none was
    // published). Lock-free and allocation-free.
    class Read
    {
    public:
        explicit Read(const EpochPublication& publication)
            : count(publication.readers[publication.epoch.load() & 1u]),
              value((count.fetch_add(1), publication.current.load()))
        {
        }
        ~Read() { count.fetch_sub(1); }
        Read(const Read&) = delete;
        Read& operator=(const Read&) = delete;

        const T* get() const { return value; }
        const T& operator*() const { return *value; }
        const T* operator->() const { return value; }

    private:
        std::atomic<int>& count;
        const T* value;
    };

private:
    std::atomic<T*> current;
    std::atomic<unsigned> epoch{0};
    mutable std::atomic<int> readers[2] = {{0}, {0}};
};

} // namespace zentor
