/*
 * Wraps a recursive pthread mutex, reporting to noteBlockingLock before a lock that may wait but
 * not before a try.
 */
#include "foundation/Mutex.h"

#include "foundation/RealtimeSection.h"

namespace zentor
{

Mutex::Mutex(const std::string& name) : name(name)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // A thread holding the lock may take it again, and must unlock once for each time.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    valid = 1;
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&mutex);
}

bool Mutex::lock()
{
    noteBlockingLock("Mutex::lock", name);
    pthread_mutex_lock(&mutex);
    return true;
}

bool Mutex::tryLock()
{
    return pthread_mutex_trylock(&mutex) == 0;
}

bool Mutex::unlock()
{
    pthread_mutex_unlock(&mutex);
    return true;
}

} // namespace zentor
