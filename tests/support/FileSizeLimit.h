#pragma once
// A write that the disk refuses, staged with a file size limit in a child
// process, so that the test's own process keeps writing freely.

#include <functional>

namespace zentor::test
{

// Forks; the child ignores SIGXFSZ (a write beyond the limit fails instead),
// limits the size of its files to `bytes` and runs `body`, which ends the
// child with _exit(0) when it saw what it expected. A test failure when the
// fork fails or the child does not exit with 0.
void runInChildWithFileSizeLimit(long bytes, const std::function<void()>& body);

} // namespace zentor::test
