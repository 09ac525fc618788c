// Runs a whole test program over an empty settings store of its own, so the
// modules, the device manager and the instance read no real user settings.

#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

class SettingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { settings = std::make_unique<zentor::test::TempSettings>(); }
    void TearDown() override { settings.reset(); }

private:
    std::unique_ptr<zentor::test::TempSettings> settings;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new SettingsEnvironment);

} // namespace
