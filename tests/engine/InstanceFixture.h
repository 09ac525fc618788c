#pragma once
// A running instance made over the empty settings store, with recording
// application services installed and no start-up options.

#include "InstanceFakes.h"
#include "foundation/StartupOptions.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace zentor::test
{

class InstanceTest : public ::testing::Test
{
protected:
    InstanceTest() { clearStartupOptions(); }
    ~InstanceTest() override
    {
        instance.reset();
        clearStartupOptions();
    }

    TrunelInstance& make(int sampleRate = 44100, int blockSize = 256)
    {
        instance = std::make_unique<TrunelInstance>();
        instance->init(sampleRate, blockSize, "", false);
        return *instance;
    }
    TrunelInstance* get() { return instance.get(); }

    FakeServices services;
    std::unique_ptr<TrunelInstance> instance;
};

} // namespace zentor::test
