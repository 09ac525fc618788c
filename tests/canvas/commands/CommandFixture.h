#pragma once
// The editing commands over a running instance, a real scene of the test
// skin and a recording canvas: a root group shown on the scene, a history,
// an empty settings store, and a factory that knows the box module (so that
// an undone module can be built again from its document) and the module
// types of the replacement tests.

#include "../SkinFixture.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "engine/CommandHistory.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "factory/FactoryEnvironment.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "serialization/ParserLibrary.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/TempSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

inline constexpr char kBoxType[] = "com.zentor.test.Box";
// A box that cannot run offline: the factory refuses it while the
// environment says the instance is offline.
inline constexpr char kOnlineBoxType[] = "com.zentor.test.OnlineBox";

// Two audio inputs and outputs, parameter 0 "Level" (0..10, default 5).
class BoxModule : public Trunel
{
public:
    explicit BoxModule(const std::string& typeId = kBoxType);
    void process() override {}
    void start() override;
    int starts = 0;
};

class OnlineBoxModule : public BoxModule
{
public:
    OnlineBoxModule();
};

// Every module can follow a source; the flag offers it.
class Follower : public BoxModule
{
public:
    Follower() { setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync); }
};

// Fails its initialisation; counts its deletions.
class FailingModule : public BoxModule
{
public:
    explicit FailingModule(int* deletions) : deletions(deletions) {}
    ~FailingModule() override { ++*deletions; }
    bool init(TrunelContext*, DSPInfo*) override { return false; }

private:
    int* deletions;
};

class CommandEnvironment : public BuiltinOnlyEnvironment
{
public:
    // While set the instance counts as offline, so the factory refuses
    // the online box.
    bool isOfflineInstance(TrunelContext*) override { return offline; }
    bool offline = false;
    std::unique_ptr<BasicTrunelsFactory> makeBuiltinFactory() override;
};

class RecordingCanvas : public PatchCanvas
{
public:
    TrunelGroup* currentGroup() override { return shown; }
    void rebuildTrunelConnections(Trunel*) override {}
    void setGroup(TrunelGroup* group) override
    {
        shown = group;
        shownGroups.push_back(group);
        if (scene)
            scene->setGroup(group);
    }
    void requestRefresh() override { ++refreshes; }
    canvas::Scene* getScene() const override { return scene; }

    TrunelGroup* shown = nullptr;
    canvas::Scene* scene = nullptr;
    std::vector<TrunelGroup*> shownGroups;
    int refreshes = 0;
};

class CommandTest : public SkinFixture
{
protected:
    CommandTest();
    ~CommandTest() override;

    // A box in the group, named, at the place, with its bodies on the scene
    // when the scene shows the group.
    BoxModule& box(const std::string& name, float x = 0.0f, float y = 0.0f, TrunelGroup* group = nullptr,
                   const std::string& typeId = kBoxType);
    // A group inside the parent (root when null).
    TrunelGroup& group(const std::string& name, TrunelGroup* parent = nullptr);
    // A box made and named but in no group.
    BoxModule* looseBox(const std::string& name, float x = 0.0f, float y = 0.0f,
                        const std::string& typeId = kBoxType);

    std::vector<canvas::Body*> bodiesOf(const Trunel& module) const;
    size_t cableCount() const;
    canvas::ObjectList selectionOf(std::initializer_list<const Trunel*> modules) const;

    // An empty settings store for the instance, and the document schemas.
    TempSettings settings;
    ParserLibrary library;
    CommandEnvironment environment;
    TrunelInstance instance;
    GroupHandle rootHandle;
    TrunelGroup* root = nullptr;
    RecordingCanvas canvas;
    std::unique_ptr<canvas::Scene> scene;
    CommandHistory history;
};

} // namespace zentor::test
