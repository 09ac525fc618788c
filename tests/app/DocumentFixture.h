#pragma once
// A running instance whose document is the real TrunelDocument, over fresh
// settings, a temporary folder and a factory that knows one test module
// type (com.zentor.test.Gain). Error boxes, the main window and OSC are
// recording doubles.

#include "app/documents/TrunelDocument.h"
#include "app/mainwindow/DocumentWindow.h"
#include "app/startup/ApplicationState.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "factory/FactoryEnvironment.h"
#include "model/parameters/ParameterServices.h"
#include "serialization/ParserLibrary.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

class DocumentServices : public InstanceServices
{
public:
    explicit DocumentServices(const ApplicationState& state) : state(state) { setInstanceServices(this); }
    ~DocumentServices() override { setInstanceServices(nullptr); }

    std::unique_ptr<InstanceDocument> createDocument(TrunelInstance& instance) override
    {
        return std::make_unique<TrunelDocument>(instance, state);
    }
    std::unique_ptr<UndoableCommand> createReplaceTrunelCommand(TrunelGroup*, Trunel*, const std::string&,
                                                                TrunelInstance&) override
    {
        return nullptr;
    }
    std::unique_ptr<UndoableCommand> createChangeGroupCommand(TrunelGroup*, TrunelGroup*,
                                                              TrunelInstance&) override
    {
        return nullptr;
    }
    void showCrashMessage(const std::string&, const std::string&) override {}
    void showError(const std::string& text, int kind, int) override
    {
        errors.push_back(text + "|" + std::to_string(kind));
    }
    void loadMediaFile(const std::string&) override {}
    bool applyIOChange(Trunel*) override { return false; }
    void setReWireAudioInfo(int, int) override {}

    const ApplicationState& state;
    std::vector<std::string> errors;
};

// The calls, in order, as short words.
class RecordingWindow : public DocumentWindow
{
public:
    void showGroup(TrunelGroup* group) override
    {
        calls.push_back(group ? "show" : "show none");
        shown = group;
    }
    void applyPatchRect(const Geometry& rect) override
    {
        calls.push_back("rect");
        rects.push_back(rect);
    }
    void relayoutCanvas() override { calls.push_back("layout"); }
    void updateTitle() override { calls.push_back("title"); }
    void refreshScene() override { calls.push_back("scene"); }

    std::vector<std::string> calls;
    std::vector<Geometry> rects;
    TrunelGroup* shown = nullptr;
};

class RecordingOsc : public OscParameterSink
{
public:
    RecordingOsc() { setOscParameterSink(this); }
    ~RecordingOsc() override { setOscParameterSink(nullptr); }
    void sendParameter(Parameter* parameter) override { sent.push_back(parameter); }
    void addParameterAddress(Parameter*) override {}
    void removeParameterAddress(Parameter*) override {}
    void addTrunelMethods(ParameterSource*) override {}
    void removeTrunelMethods(ParameterSource*) override {}
    void removeTrunel(ParameterSource*) override {}
    std::vector<Parameter*> sent;
};

// Module types that a test lists (as the plug-in scans would): each makes a
// gain module that carries the type's identifier.
class ListedTypes : public TrunelFactory
{
public:
    void getDescriptions(std::vector<TrunelDescription>& out) override
    {
        out.insert(out.end(), listed.begin(), listed.end());
    }
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override;
    // Factory::rescanPlugins takes the next list and tells the listeners.
    void rescan() override { listed = next; }
    void clear() override { listed.clear(); }

    std::vector<TrunelDescription> listed;
    std::vector<TrunelDescription> next;
};

class DocumentEnvironment : public BuiltinOnlyEnvironment
{
public:
    std::unique_ptr<BasicTrunelsFactory> makeBuiltinFactory() override;
    std::unique_ptr<TrunelFactory> makeVST3Factory() override
    {
        auto made = std::make_unique<ListedTypes>();
        types = made.get();
        return made;
    }

    // Owned by the factory front.
    ListedTypes* types = nullptr;
};

// The world of a document test, usable beside another fixture.
class DocumentWorld
{
public:
    DocumentWorld();
    ~DocumentWorld();
    DocumentWorld(const DocumentWorld&) = delete;
    DocumentWorld& operator=(const DocumentWorld&) = delete;

    TrunelDocument& document() { return *static_cast<TrunelDocument*>(instance->getDocument()); }
    TrunelGroup* root() { return document().getRootGroup(); }
    // Adds a gain module (initialised for the instance) to the root group.
    Trunel* addGain(const std::string& name);
    // Opens a missing file, so the document holds an empty patch.
    void startEmpty();
    // Saves under path with the document's flags for Save.
    bool save(const std::string& path);
    std::vector<std::string> entries() const;

    TempSettings settings;
    TempFolder folder;
    ParserLibrary library;
    DocumentEnvironment environment;
    ApplicationState application;
    DocumentServices services{application};
    std::unique_ptr<TrunelInstance> instance;
};

class DocumentTest : public ::testing::Test, public DocumentWorld
{
};

} // namespace zentor::test
