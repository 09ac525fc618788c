#pragma once
// What the parameter code needs of other subsystems, as small interfaces.
//
// The application's error box, the parameter-pool windows and the OSC
// client and server live in the GUI and OSC code. They implement these
// interfaces; the application installs the error reporter and the OSC sink
// at start-up (and removes them before it destroys them), the pool windows
// register themselves with ParameterPool::addWindow. Tests install
// recording fakes. With nothing installed, errors still reach the log and
// OSC is silent. Texts are translated through the one catalog hook of
// foundation/Translation.h.

#include <string>

namespace zentor
{

class Parameter;
class ParameterSource;

// The application's modal error box.
class ErrorReporter
{
public:
    virtual ~ErrorReporter() = default;
    // With kind 0 writes the text as an error line to the log, then shows a
    // modal box with it and returns when the box is closed. GUI thread.
    virtual void showError(const std::string& text, int kind, int style) = 0;
};

// A parameter-pool window: the list of every parameter and link. GUI thread.
class ParameterPoolWindow
{
public:
    virtual ~ParameterPoolWindow() = default;
    // Adds one row naming both ends to the list of links.
    virtual void addLinkRow(Parameter* producer, Parameter* listener) = 0;
    // Removes the row of that link; returns whether one was found.
    virtual bool removeLinkRow(Parameter* producer, Parameter* listener) = 0;
    // Adds the parameter under its module to the source and target trees,
    // or refreshes it when it is there.
    virtual void addParameterToTrees(Parameter* parameter, bool flag) = 0;
    // With the flag set removes the parameter from both trees; in any case
    // removes the rows of the links with the parameter at an end.
    virtual void removeParameterFromTrees(Parameter* parameter, bool flag) = 0;
    // Removes the module (and for a group each module inside it) from the
    // trees; null does nothing.
    virtual void removeTrunelFromTrees(ParameterSource* module) = 0;
    // The source is being destroyed: drops what the window holds of it,
    // found by the source's address, without calling the source.
    virtual void forgetSource(const ParameterSource* source) = 0;
};

// The OSC client (sending) and server (address space) as the parameter code
// sees them. Each operation does nothing when OSC is not active or the
// source is not a module (ParameterSource::asTrunel is null).
class OscParameterSink
{
public:
    virtual ~OscParameterSink() = default;
    // Sends the parameter's current value to every OSC target of its module.
    // Called on the thread that fired the update, the audio thread too.
    virtual void sendParameter(Parameter* parameter) = 0;
    // Registers an address for the parameter under its module's container.
    virtual void addParameterAddress(Parameter* parameter) = 0;
    virtual void removeParameterAddress(Parameter* parameter) = 0;
    // Registers, under the module's id and with the module as the callback,
    // each of the module's OSC methods; removes them again.
    virtual void addTrunelMethods(ParameterSource* module) = 0;
    virtual void removeTrunelMethods(ParameterSource* module) = 0;
    // Removes the module's OSC container.
    virtual void removeTrunel(ParameterSource* module) = 0;
};

// The installed services; null when none is installed. Install before other
// threads use parameters and remove after they stopped; reading is safe from
// any thread.
void setErrorReporter(ErrorReporter* reporter);
ErrorReporter* getErrorReporter();
void setOscParameterSink(OscParameterSink* sink);
OscParameterSink* getOscParameterSink();

} // namespace zentor
