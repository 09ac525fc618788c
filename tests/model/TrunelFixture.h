#pragma once
// The settings most tests of the module base run under: 44100 Hz, blocks of
// 256 frames, FFT 512 with overlap 2 (fade length 264, 256 bins, one
// spectral frame per block), a recording engine context.

#include "engine_records/DSPInfo.h"
#include "model/module/Trunel.h"
#include "support/RecordingContext.h"
#include "support/TempSettings.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <memory>

namespace zentor::test
{

class TrunelTest : public ::testing::Test
{
protected:
    TrunelTest() : dsp(44100, 256, 512, 2, 0, false), context(&dsp) {}

    // Constructs and initialises a module under the fixture's context.
    template <class Module, class... Arguments> std::unique_ptr<Module> make(Arguments&&... arguments)
    {
        auto module = std::make_unique<Module>(std::forward<Arguments>(arguments)...);
        EXPECT_TRUE(module->init(&context, &dsp));
        return module;
    }

    TempSettings settings;
    DSPInfo dsp;
    RecordingContext context;
};

} // namespace zentor::test
