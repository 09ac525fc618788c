#pragma once
// A module that plays one audio file of the media pool, chosen by its
// "Audio File" parameter (id 0) beside the "MediaPool Shortcut" (id 1): the
// declarations of both, the pool's news kept in the choices, and the idle
// hand-over of a choice the processing has not taken over.
//
// Threads: as MediaPoolFileChoice; the news and onIdle on the GUI thread.

#include "foundation/IdleListeners.h"
#include "media/MediaPool.h"
#include "model/module/Trunel.h"
#include "modules/audiofile/MediaPoolFileChoice.h"

#include <cstdint>
#include <string>

namespace zentor
{

class ZxAudioFile;

class PoolFileModule : public Trunel, public MediaPoolUser, public NonGuiIdleListener
{
public:
    static constexpr int32_t kFileParameter = 0;
    static constexpr int32_t kShortcutParameter = 1;

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;
    // GUI thread: a choice the processing has not taken over is taken here.
    void onIdle() override;

protected:
    PoolFileModule();
    // Declares "Audio File" with the pool's choices and the shortcut, not
    // exposed.
    void declareFileParameters();
    // With the choice's claim: the file taken over (or none) is set up for playing.
    virtual void setUp(const ZxAudioFile* file) = 0;

    MediaPoolFileChoice choice;
};

} // namespace zentor
