/*
 * Gives each module type its channels in its constructor and keeps feedback between devices as two
 * mirrored lists of plain pointers. The add and remove methods change one side only, so a pair is
 * formed or undone by a call on each device, while release and destruction clear both sides at
 * once. The journal is static: entries of every instance collect there, in call order, until
 * someone clears it.
 */
#include "ReplaceModules.h"

#include "factory/InstantiationException.h"

#include <algorithm>

namespace zentor::test
{

std::vector<std::string> JournalModule::journal;

MonoModule::MonoModule()
{
    addAudioInputs(1);
    addAudioOutputs(1);
}

AudioMidiModule::AudioMidiModule()
{
    addAudioInputs(1);
    addMIDIInputs(2);
    addAudioOutputs(1);
    addMIDIOutputs(1);
}

MidiAudioModule::MidiAudioModule()
{
    addAudioInputs(2);
    addMIDIInputs(1);
    addAudioOutputs(2);
    addMIDIOutputs(1);
}

TestDevice::TestDevice(int32_t firstControllerId, bool input) : firstId(firstControllerId), input(input)
{
    if (input)
        addMIDIOutputs(1);
    else
        addMIDIInputs(1);
    // The ids run on from the first one: with 300, "CC 0" gets id 300 and "CC 3" gets 303.
    for (int32_t k = 0; k < 4; ++k)
        addNumber(firstId + k, "CC " + std::to_string(k)).range(0.0, 127.0);
}

TestDevice::~TestDevice()
{
    // Covers a device destroyed without a release. After a release both lists are empty and this
    // does nothing.
    dropFeedback();
}

void TestDevice::preSave()
{
    Trunel::preSave();
    setCustomData(kControllerTypesKey, controllerTypes);
}

void TestDevice::postLoad()
{
    Trunel::postLoad();
    if (hasCustomData(kControllerTypesKey))
        controllerTypes = getCustomData(kControllerTypesKey);
}

void TestDevice::release()
{
    dropFeedback();
    Trunel::release();
}

void TestDevice::dropFeedback()
{
    // Takes this device out of a peer's list, so that no peer keeps a pointer to it once it is
    // gone.
    auto erase = [this](std::vector<TestDevice*>& list)
    { list.erase(std::remove(list.begin(), list.end(), this), list.end()); };
    for (TestDevice* other : destinations)
        erase(other->sources);
    for (TestDevice* other : sources)
        erase(other->destinations);
    destinations.clear();
    sources.clear();
}

void TestDevice::getFeedbackDestinations(std::vector<Trunel*>& out)
{
    out.insert(out.end(), destinations.begin(), destinations.end());
}

void TestDevice::getFeedbackSources(std::vector<Trunel*>& out)
{
    out.insert(out.end(), sources.begin(), sources.end());
}

void TestDevice::addFeedbackDestination(Trunel* destination)
{
    // Modules of other types cast to null and are ignored; a device already listed is not added
    // again.
    auto* device = dynamic_cast<TestDevice*>(destination);
    if (device && std::find(destinations.begin(), destinations.end(), device) == destinations.end())
        destinations.push_back(device);
}

void TestDevice::addFeedbackSource(Trunel* source)
{
    auto* device = dynamic_cast<TestDevice*>(source);
    if (device && std::find(sources.begin(), sources.end(), device) == sources.end())
        sources.push_back(device);
}

void TestDevice::removeFeedbackDestination(Trunel* destination)
{
    destinations.erase(std::remove(destinations.begin(), destinations.end(), destination),
                       destinations.end());
}

void TestDevice::removeFeedbackSource(Trunel* source)
{
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

ThrowingModule::ThrowingModule()
{
    // Thrown from the constructor, so no instance of this type ever exists.
    throw InstantiationException(kThrowReason);
}

JournalModule::JournalModule()
{
    addAudioInputs(2);
    addAudioOutputs(2);
}

void JournalModule::release()
{
    journal.push_back("release " + getUID());
    Trunel::release();
}

void JournalModule::start()
{
    journal.push_back("start " + getUID());
    Trunel::start();
}

} // namespace zentor::test
