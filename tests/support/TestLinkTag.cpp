// Every test program publishes host links under a tag of its own, so that
// no test makes or meets the blocks a user's program uses ("-<uid>" alone),
// and the programs a test starts inherit it. A tag given from outside (a
// test mixer, a script) stays. The blocks made under the program's own tag
// go when it ends.

#include "platform/hostlink/LinkLayout.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace
{

class TestLinkTag
{
public:
    TestLinkTag()
    {
        const char* given = std::getenv("TRUNEL_LINK_TAG");
        if (given != nullptr && *given != '\0')
            return;
        owner = getpid();
        setenv("TRUNEL_LINK_TAG", ("test-" + std::to_string(owner)).c_str(), 1);
        dataBlock = zentor::hostlink::linkDataBlockName();
        controlBlock = zentor::hostlink::linkControlBlockName();
    }
    ~TestLinkTag()
    {
        // A forked child that ends through exit() leaves its parent's blocks.
        if (owner == 0 || getpid() != owner)
            return;
        shm_unlink(dataBlock.c_str());
        shm_unlink(controlBlock.c_str());
    }

private:
    pid_t owner = 0;
    std::string dataBlock;
    std::string controlBlock;
};

const TestLinkTag testLinkTag;

} // namespace
