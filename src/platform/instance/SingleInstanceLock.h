#pragma once
// A lock that tells whether another process already holds the same name:
// an advisory file lock on "<folder>/<name>.lock".

#include <string>

namespace zentor::platform
{

class SingleInstanceLock
{
public:
    SingleInstanceLock(const std::string& folder, const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when another holder had the lock when this one was made.
    bool isAnotherRunning() const { return anotherRunning; }

private:
    int fd = -1;
    bool anotherRunning = false;
};

} // namespace zentor::platform
