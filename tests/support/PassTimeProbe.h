#pragma once

#include "model/sync/SyncSource.h"
#include "model/sync/SyncSourceManager.h"

#include <string>

namespace zentor::test
{

// A source registered after the module under test: the time the registry's
// pass hands out when it reaches this source.
class PassTimeProbe : public SyncSource
{
public:
    void connectListeners() override { seconds = SyncSourceManager::passSeconds(); }
    const std::string& getUID() const override { return uid; }
    double seconds = -1.0;
    std::string uid = "UID_PROBE";
};

} // namespace zentor::test
