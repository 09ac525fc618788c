#pragma once
// Mutex: a recursive lock that does not enter the kernel when uncontended.
// It guards lists and queues in one process and is the lock of the audio
// path, where it is only ever try-locked.

#include "foundation/Lockable.h"

#include <pthread.h>
#include <string>

namespace zentor
{

class Mutex : public Lockable
{
public:
    explicit Mutex(const std::string& name);
    ~Mutex() override;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    bool isValid() const override { return valid == 1; }
    bool lock() override;
    bool tryLock() override;
    bool unlock() override;
    const std::string& getName() const { return name; }

private:
    std::string name;
    int valid = 0;
    pthread_mutex_t mutex;
};

} // namespace zentor
