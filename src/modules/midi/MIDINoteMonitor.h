#pragma once
// The tracker of sounding notes lives with the model, where the media
// layer's MIDI file writer reaches it too.

#include "model/MIDINoteMonitor.h"
