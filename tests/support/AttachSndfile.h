#pragma once
// libsndfile attached to the audio-file front once per test program, as the
// program attaches it at start-up.

#include "foundation/Singleton.h"
#include "media/KormFactory.h"

#include <gtest/gtest.h>

namespace zentor::test
{

inline void attachSndfile()
{
    static const bool attached = Singleton<KORM::Factory>::instance().loadLibraries("libsndfile.so.1", "");
    ASSERT_TRUE(attached);
}

} // namespace zentor::test
