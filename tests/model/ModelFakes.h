/*
 * Takes the place of what parameters talk to and writes down each recorded call as a short text.
 * FakeSource and RecordingOsc append to a list that the test passes in, so giving both the same
 * list shows their calls in one order; that list has to outlive them. RecordingWindow and
 * RecordingErrorReporter keep lists of their own. Most overrides in FakeSource record first and
 * then run the ParameterSource version, so calls made from inside it appear after the one that
 * caused them.
 */
#pragma once
// Recording fakes for the parameter tests: a parameter source, the OSC sink,
// a pool window and the error box. They all write into one event list so a
// test can check the order in which things happen.

#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterServices.h"
#include "model/parameters/ParameterSource.h"

#include <string>
#include <vector>

namespace zentor::test
{

using EventLog = std::vector<std::string>;

// A null parameter becomes the text "null", so a call made without one is recorded too.
inline std::string nameOf(const Parameter* parameter)
{
    return parameter ? parameter->getName() : std::string("null");
}

// Stands for a module: asTrunel() answers a pointer that nothing may
// dereference (the module class comes later).
inline Trunel* moduleSentinel()
{
    // The storage is static, so every call gives the same address: it can be compared and tested
    // for null, but there is no Trunel behind it.
    alignas(64) static unsigned char storage[64];
    return reinterpret_cast<Trunel*>(storage);
}

class FakeSource : public ParameterSource
{
public:
    // With a null log the source records nothing and otherwise behaves the same. module decides
    // whether asTrunel() gives the sentinel or null, and so whether the code under test takes this
    // source for a module.
    FakeSource(const std::string& uid, const std::string& name, EventLog* log = nullptr, bool module = false)
        : uid(uid), log(log), module(module)
    {
        assignName(name);
    }

    const std::string& getUID() const override { return uid; }
    void changeUID(const std::string& newUid) { uid = newUid; }
    Trunel* asTrunel() override { return module ? moduleSentinel() : nullptr; }

    // Recorded only; unlike the setters below, it does not go on to ParameterSource.
    void parameterUpdate(int32_t, Parameter* parameter) override { record("update " + nameOf(parameter)); }
    bool setParameterFrom(Parameter* parameter, Parameter* source) override
    {
        record("set " + nameOf(parameter));
        return ParameterSource::setParameterFrom(parameter, source);
    }
    bool setParameterDouble(Parameter* parameter, double value) override
    {
        record("setDouble " + nameOf(parameter));
        return ParameterSource::setParameterDouble(parameter, value);
    }
    bool setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps) override
    {
        record("notifyUp " + nameOf(parameter));
        return ParameterSource::setParameterDoubleNotify(parameter, value, steps);
    }
    void setParameterState(Parameter* parameter, bool enabled) override
    {
        record("state " + nameOf(parameter) + (enabled ? " on" : " off"));
        ParameterSource::setParameterState(parameter, enabled);
    }
    void resetChoices(Parameter* parameter) override
    {
        record("resetChoices " + nameOf(parameter));
        ParameterSource::resetChoices(parameter);
    }

    // Owned from here on.
    template <class... Args> Parameter* add(Args&&... args)
    {
        // The map is keyed by id, so ids have to differ within one source: a second parameter with
        // the same id would take the first one's place.
        auto* parameter = new Parameter(this, std::forward<Args>(args)...);
        parameters[parameter->getId()] = parameter;
        return parameter;
    }
    // A Number with the user range equal to the range.
    Parameter* number(int32_t id, const std::string& name, double value, double min = 0.0, double max = 1.0,
                      double step = 0.1, DisplayCurve curve = DisplayCurve::Linear)
    {
        return add(id, name, value, GuiType::Slider, true, std::string(), uint16_t(2), min, max, step, curve,
                   std::string());
    }
    // For a parameter the test has made itself. It goes into the same map as those from add(), so
    // it is owned in the same way.
    void insert(Parameter* parameter) { parameters[parameter->getId()] = parameter; }

private:
    void record(const std::string& event)
    {
        if (log)
            log->push_back(event);
    }

    std::string uid;
    EventLog* log;
    bool module;
};

class RecordingOsc : public OscParameterSink
{
public:
    explicit RecordingOsc(EventLog& log) : log(log) {}
    void sendParameter(Parameter* parameter) override { log.push_back("osc " + nameOf(parameter)); }
    void addParameterAddress(Parameter* parameter) override { log.push_back("address " + nameOf(parameter)); }
    void removeParameterAddress(Parameter* parameter) override
    {
        log.push_back("unaddress " + nameOf(parameter));
    }
    void addTrunelMethods(ParameterSource* module) override { log.push_back("methods " + module->getName()); }
    void removeTrunelMethods(ParameterSource* module) override
    {
        log.push_back("unmethods " + module->getName());
    }
    // Recorded as "container", which keeps it apart from the "unmethods" of the call above when
    // both name the same module.
    void removeTrunel(ParameterSource* module) override { log.push_back("container " + module->getName()); }

private:
    EventLog& log;
};

class RecordingWindow : public ParameterPoolWindow
{
public:
    // As a real window does, it leaves the pool when it goes.
    ~RecordingWindow() override
    {
        // A window may be destroyed after the pool; the check keeps it from reaching for a pool
        // that is gone.
        if (ParameterPool::exists())
            ParameterPool::instance().removeWindow(this);
    }
    void addLinkRow(Parameter* producer, Parameter* listener) override
    {
        events.push_back("row " + nameOf(producer) + ">" + nameOf(listener));
    }
    // Answers true whether or not such a row was added before, since the window keeps events and
    // no rows.
    bool removeLinkRow(Parameter* producer, Parameter* listener) override
    {
        events.push_back("unrow " + nameOf(producer) + ">" + nameOf(listener));
        return true;
    }
    void addParameterToTrees(Parameter* parameter, bool flag) override
    {
        events.push_back("tree " + nameOf(parameter) + (flag ? " 1" : " 0"));
    }
    void removeParameterFromTrees(Parameter* parameter, bool flag) override
    {
        events.push_back("untree " + nameOf(parameter) + (flag ? " 1" : " 0"));
    }
    void removeTrunelFromTrees(ParameterSource* module) override
    {
        events.push_back("untrunel " + (module ? module->getName() : std::string("null")));
    }
    // The source is not read, not even for its name, so the call can also be recorded for one that
    // is being destroyed.
    void forgetSource(const ParameterSource*) override { events.push_back("forget"); }

    EventLog events;
};

class RecordingErrorReporter : public ErrorReporter
{
public:
    // kind and style are kept as the numbers passed in, so a test can check them along with the
    // text, and no box opens to wait for an answer.
    struct Shown
    {
        std::string text;
        int kind;
        int style;
    };
    void showError(const std::string& text, int kind, int style) override
    {
        shown.push_back({text, kind, style});
    }

    std::vector<Shown> shown;
};

} // namespace zentor::test
