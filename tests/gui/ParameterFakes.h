/*
 * Replaces what editor code talks to and keeps a record a test can compare. RecordingSource logs a
 * call and then passes it to ParameterSource, so the parameters really change and the log shows
 * the order. ScriptedDialogs takes the place of the dialog runner for as long as it lives and
 * answers from a queue, so no dialog blocks the test. CountingCallback likewise adds its count to
 * the base behaviour.
 */
#pragma once
// A parameter owner that records the setters and fires the editor code
// calls, a scripted dialog runner and a learn callback that counts.

#include "gui/framework/ParameterDialogs.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterSource.h"
#include "model/parameters/ParameterUpdateCallback.h"

#include <optional>
#include <string>
#include <vector>

namespace zentor::test
{

class RecordingSource : public ParameterSource
{
public:
    // The name follows from the uid: "M" gives "module M".
    explicit RecordingSource(const std::string& uid) : uid(uid) { assignName("module " + uid); }

    const std::string& getUID() const override { return uid; }
    // Not logged, so the log holds nothing but setter and fire calls.
    void parameterUpdate(int32_t, Parameter*) override {}
    bool setParameterDouble(Parameter* parameter, double value) override
    {
        // Logged before the call is passed on, so whatever the base call triggers comes after it.
        // std::to_string writes six decimals: setting p to 2 gives "setDouble p 2.000000".
        log.push_back("setDouble " + parameter->getName() + " " + std::to_string(value));
        return ParameterSource::setParameterDouble(parameter, value);
    }
    bool setParameterText(Parameter* parameter, const std::string& value) override
    {
        log.push_back("setText " + parameter->getName() + " " + value);
        return ParameterSource::setParameterText(parameter, value);
    }
    void fireParameterUpdate(Parameter* parameter, bool notifyOrigin) override
    {
        // The parameter can be null; that is logged as "fire null" and passed on as it is.
        log.push_back(std::string("fire ") + (parameter ? parameter->getName() : "null"));
        ParameterSource::fireParameterUpdate(parameter, notifyOrigin);
    }

    // Owned from here on. exposed sets exposed and visible.
    Parameter* number(int32_t id, const std::string& name, double value, double min, double max,
                      DisplayCurve curve = DisplayCurve::Linear, bool exposed = true,
                      const std::string& defaultText = std::string())
    {
        auto* parameter = new Parameter(this, id, name, value, GuiType::Slider, exposed, std::string(),
                                        uint16_t(2), min, max, 0.1, curve, defaultText);
        // Stored straight under its id, so an id may be used only once per source; a second use
        // would replace the pointer to the first parameter.
        parameters[id] = parameter;
        return parameter;
    }

    // A text parameter of the control kind, owned from here on.
    Parameter* text(int32_t id, const std::string& name, int32_t guiType)
    {
        auto* parameter =
            new Parameter(this, id, name, std::string(), guiType, true, std::string(), DisplayCurve::Linear);
        parameters[id] = parameter;
        return parameter;
    }

    // Grows for the whole life of the source. A test that wants the effect of one action notes the
    // size before it and looks at the entries from there on.
    std::vector<std::string> log;

private:
    std::string uid;
};

// Answers each number dialog with the next scripted answer; nullopt is
// Cancel. Records what each dialog was opened with.
class ScriptedDialogs : public ParameterDialogRunner
{
public:
    // There is one global runner, so only one of these may live at a time: the end of either would
    // clear the runner for both.
    ScriptedDialogs() { setParameterDialogRunner(this); }
    ~ScriptedDialogs() override { setParameterDialogRunner(nullptr); }
    // The destructor of a copy would clear the runner while the original is still in use.
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    bool enterNumber(const std::string& message, const std::string& caption, double initial,
                     double& entered) override
    {
        // Recorded before the answer is looked at, so cancelled dialogs are listed too.
        opened.push_back(message + "|" + caption);
        initials.push_back(initial);
        // An empty queue counts as Cancel as well, and in both cases entered keeps its value. With
        // answers {nullopt, 3.0} the first dialog is cancelled, the second enters 3.0 and a third
        // is cancelled again.
        if (answers.empty() || !answers.front())
        {
            if (!answers.empty())
                answers.erase(answers.begin());
            return false;
        }
        entered = *answers.front();
        answers.erase(answers.begin());
        return true;
    }
    // Only a copy of the list is kept; no link is changed.
    void manageParameterLinks(const ParameterLinkList& links) override { linkDialogs.push_back(links); }

    std::vector<std::optional<double>> answers;
    std::vector<std::string> opened;
    std::vector<double> initials;
    std::vector<ParameterLinkList> linkDialogs;
};

class CountingCallback : public ParameterUpdateCallback
{
public:
    void parameterTouched(Parameter* parameter) override
    {
        // The base handles the touch first, so the count rises only after the callback has done
        // its work.
        ParameterUpdateCallback::parameterTouched(parameter);
        ++calls;
    }
    int calls = 0;
};

} // namespace zentor::test
