/*
 * Lets a test create modules, give them bodies on one scene and read back what the canvas made of
 * them. A test calls module(), group() or child() first, sets channel names and stored geometries,
 * then calls body() and inspects the result through pins() and bodiesOf(). The modules share one
 * dsp and context and belong to the fixture or to a group, so they live on while their bodies come
 * and go. Hover texts collect in statusTexts in the order they are sent.
 */
#pragma once
// Canvas objects over the test skin: a scene with a fixed-advance text
// measure (7 units a character) and a recording status line, and modules
// whose channels are given by count.

#include "SkinFixture.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Connector.h"
#include "canvas/Scene.h"
#include "engine_records/DSPInfo.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/services/RecordingModule.h"
#include "support/RecordingContext.h"

#include <memory>

namespace zentor::test
{

class PinModule : public Trunel
{
public:
    PinModule(const std::string& type, int audioIn, int midiIn, int audioOut, int midiOut)
    {
        setTypeId("com.zentor." + type);
        setTypeName(type);
        // Audio goes in before MIDI in each direction, which is the order the tests expect of the
        // pins: with two audio inputs, the first MIDI input has index 2.
        addAudioInputs(audioIn);
        addMIDIInputs(midiIn);
        addAudioOutputs(audioOut);
        addMIDIOutputs(midiOut);
    }
    void process() override {}
};

class RecorderModule : public PinModule, public RecordingModule
{
public:
    RecorderModule() : PinModule("Recorder", 1, 0, 0, 0) {}
    bool isRecording() const override { return recording; }
    bool recording = false;
};

class CanvasFixture : public SkinFixture
{
protected:
    static constexpr float kAdvance = 7.0f;

    CanvasFixture() : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        canvas::Cable::setSegmentCount(30);
        makeSkin();
        scene = std::make_unique<canvas::Scene>();
        scene->setTextMeasure([](const std::string& text)
                              { return kAdvance * static_cast<float>(text.size()); });
        scene->setStatusLine([this](const std::string& text) { statusTexts.push_back(text); });
    }
    ~CanvasFixture() override
    {
        // The scene has to go while statusTexts still exists: its status line writes there, and
        // members declared later are destroyed earlier.
        scene.reset();
        canvas::Cable::setSegmentCount(30);
    }

    // The extra arguments go to the module's constructor: a type and four channel counts for
    // PinModule, none for RecorderModule. The returned reference survives later calls, as the
    // vector holds pointers.
    template <class Module = PinModule, class... Arguments>
    Module& module(const std::string& name, Arguments&&... arguments)
    {
        auto made = std::make_unique<Module>(std::forward<Arguments>(arguments)...);
        // Before init: without a context the name applies at once.
        made->setName(name);
        EXPECT_TRUE(made->init(&context, &dsp));
        Module& result = *made;
        modules.push_back(std::move(made));
        return result;
    }

    // A group with that many audio inputs and outputs, inside parent when given.
    TrunelGroup& group(const std::string& name, int inputs = 0, int outputs = 0,
                       TrunelGroup* parent = nullptr)
    {
        auto* made = new TrunelGroup();
        made->setName(name);
        EXPECT_TRUE(made->init(&context, &dsp));
        // Channels are set after init. Only the first two counts, audio in and out, are used; the
        // rest stay 0.
        made->setChannels(inputs, outputs, 0, 0, 0, 0, 0, 0);
        if (parent)
            EXPECT_TRUE(parent->addTrunel(made));
        else
            groups.emplace_back(made);
        return *made;
    }

    // A module made, initialised and added to the group, which owns it.
    template <class Module = PinModule, class... Arguments>
    Module& child(TrunelGroup& parent, const std::string& name, Arguments&&... arguments)
    {
        // Not added to modules, since the parent deletes it and a second owner would delete it
        // again.
        auto* made = new Module(std::forward<Arguments>(arguments)...);
        made->setName(name);
        EXPECT_TRUE(made->init(&context, &dsp));
        EXPECT_TRUE(parent.addTrunel(made));
        return *made;
    }

    // The position counts only when the module has no stored geometry. For a duplex module the
    // result is body 0.
    canvas::Body* body(Trunel& module, const Vec3f& at, double height = 20.0)
    {
        return canvas::createTrunelBodies(scene.get(), &module, 100.0, height, at);
    }

    // Looks at direct children only and keeps their order, inputs before outputs, which the tests
    // rely on when they index the result.
    static std::vector<canvas::Connector*> pins(const canvas::GLObject& object)
    {
        std::vector<canvas::Connector*> found;
        for (canvas::GLObject* child : object.getChildren())
            if (auto* pin = dynamic_cast<canvas::Connector*>(child))
                found.push_back(pin);
        return found;
    }

    std::vector<canvas::Body*> bodiesOf(const Trunel& module) const
    {
        std::vector<canvas::Body*> found;
        scene->collectBodiesOf(&module, found);
        return found;
    }

    // Declared before the context, which takes its address, and before the modules, so that both
    // outlive them.
    DSPInfo dsp;
    RecordingContext context;
    // Before the scene, so that they outlive its bodies.
    std::vector<std::unique_ptr<Trunel>> modules;
    std::vector<std::unique_ptr<TrunelGroup>> groups;
    std::unique_ptr<canvas::Scene> scene;
    std::vector<std::string> statusTexts;
};

} // namespace zentor::test
