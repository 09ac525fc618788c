#pragma once
// A program instance whose MIDI goes through the JACK backend to a JACK
// server of the test's own (dummy driver, 48000 Hz, 256 frames), with the
// settings, processing details and context that modules of the test are
// made with. Nothing is set up when the server does not come up; a test
// asserts `jack.running` first.

#include "audio/DummyJackServer.h"
#include "devices/MIDIDevice.h"
#include "devices/MIDIDriver.h"
#include "engine/DeviceManager.h"
#include "engine/InstanceFixture.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "support/RecordingContext.h"
#include "support/TempSettings.h"

#include <vector>

namespace zentor::test
{

class JackMIDIInstanceTest : public InstanceTest
{
protected:
    JackMIDIInstanceTest() : jack(48000, 256), dsp(48000, 256, 512, 2, 0, false), context(&dsp)
    {
        if (!jack.running)
            return;
        // The setting chooses the backend that the first query makes.
        Prefs::writeString("MIDI.backend", "jack");
        MIDIDriver::setBackend(nullptr);
        installMIDIDriver();
        make(48000, 256);
    }
    // A test's modules are gone before this runs.
    ~JackMIDIInstanceTest() override
    {
        removeListedMIDIDevices();
        instance.reset();
        devices().setMIDIDriver(nullptr);
        MIDIDriver::setBackend(nullptr);
    }

    // Every port the device manager lists, removed as when it is unplugged.
    static void removeListedMIDIDevices()
    {
        std::vector<MIDIDeviceRecord*> records;
        devices().listMIDIDevices(records);
        std::vector<int> ids;
        for (MIDIDeviceRecord* record : records)
            ids.push_back(record->deviceIndex);
        for (int id : ids)
            devices().midiDeviceRemoved(id);
    }

    TempSettings settings;
    DummyJackServer jack;
    DSPInfo dsp;
    RecordingContext context;
};

} // namespace zentor::test
