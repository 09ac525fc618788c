// Every test of this program starts with an empty media pool: takes and
// captures join the process-wide pool, and a later test that lists the
// pool's files must not see them. Files still referenced stay (their
// test reports that itself).

#include "foundation/Singleton.h"
#include "media/MediaPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class PoolEmptier : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!zentor::Singleton<zentor::MediaPool>::exists())
            return;
        zentor::MediaPool& pool = zentor::Singleton<zentor::MediaPool>::instance();
        std::vector<std::string> paths;
        pool.getAllPaths(paths);
        for (const std::string& path : paths)
            if (pool.getRefCount(path) <= 0)
                pool.unload(path);
    }
};

[[maybe_unused]] const bool installed = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new PoolEmptier);
    return true;
}();

} // namespace
