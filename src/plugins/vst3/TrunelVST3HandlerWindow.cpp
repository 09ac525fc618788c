// The module's side of its editor window: the setters that refresh a
// built-in parameter's control, the display text, the title, hiding and
// closing. GUI thread, but for the marks, which any thread makes.

#include "plugins/EditorMarks.h"
#include "plugins/vst3/TrunelVST3.h"

#include <thread>

namespace zentor
{

// Ties the module to its editor window and lets other threads mark controls in it. Two pointers
// name the window: _editor for the GUI thread and the atomic _markedEditor for markBuiltin, which
// the setters reach from whatever thread they run on. The setters here leave the work to Trunel,
// mark the control if the value changed and hand back Trunel's answer. forgetEditor has to run
// before the window is destroyed, because it waits for markings still under way.
void TrunelVST3::attachEditor(VST3EditorWindow* window)
{
    _editor = window;
    _markedEditor.store(window);
}

void TrunelVST3::forgetEditor()
{
    _editor = nullptr;
    // The store comes before the wait: a marking that starts later reads null, and one already
    // counted is waited for. The other way round, a new marking could take the window after the
    // count had reached 0. Calling this from inside a marking would wait for itself.
    _markedEditor.store(nullptr);
    // A marking that loaded the window before the store ends in a few stores.
    while (_markers.load() != 0)
        std::this_thread::yield();
}

void TrunelVST3::markBuiltin(bool changed, Parameter* parameter)
{
    // Only ids below 0 have a control here: a change to id -3 is marked, one to id 5 is not.
    if (!changed || !parameter || parameter->getId() >= 0)
        return;
    const int32_t id = parameter->getId();
    // The id is captured by value, so the marking itself needs no access to the parameter.
    markInSlot(_markers, _markedEditor, [id](VST3EditorWindow& window) { window.markParameter(id); });
}

bool TrunelVST3::setParameterFrom(Parameter* parameter, Parameter* source)
{
    const bool changed = Trunel::setParameterFrom(parameter, source);
    markBuiltin(changed, parameter);
    return changed;
}

bool TrunelVST3::setParameterBool(Parameter* parameter, bool value)
{
    const bool changed = Trunel::setParameterBool(parameter, value);
    markBuiltin(changed, parameter);
    return changed;
}

bool TrunelVST3::setParameterText(Parameter* parameter, const std::string& value)
{
    const bool changed = Trunel::setParameterText(parameter, value);
    markBuiltin(changed, parameter);
    return changed;
}

bool TrunelVST3::setParameterDouble(Parameter* parameter, double value)
{
    const bool changed = Trunel::setParameterDouble(parameter, value);
    markBuiltin(changed, parameter);
    return changed;
}

bool TrunelVST3::setParameterInt(Parameter* parameter, int32_t value)
{
    const bool changed = Trunel::setParameterInt(parameter, value);
    markBuiltin(changed, parameter);
    return changed;
}

bool TrunelVST3::setParameterFloat(Parameter* parameter, float value)
{
    const bool changed = Trunel::setParameterFloat(parameter, value);
    markBuiltin(changed, parameter);
    return changed;
}

bool TrunelVST3::setParameter(int32_t id, const std::string& text)
{
    const bool changed = Trunel::setParameter(id, text);
    // This setter gets only an id, so the parameter is looked up for the mark; markBuiltin ignores
    // a null.
    markBuiltin(changed, getParameter(id));
    return changed;
}

bool TrunelVST3::setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps)
{
    const bool changed = Trunel::setParameterDoubleNotify(parameter, value, steps);
    markBuiltin(changed, parameter);
    return changed;
}

bool TrunelVST3::setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps)
{
    const bool changed = Trunel::setParameterDoubleNotify2(parameter, value, steps);
    markBuiltin(changed, parameter);
    return changed;
}

// For a null parameter or an id of 0 or more, out keeps what the caller had in it.
void TrunelVST3::getDisplayValue(Parameter* parameter, std::string& out)
{
    if (parameter && parameter->getId() < 0)
        Trunel::getDisplayValue(parameter, out);
}

void TrunelVST3::applyName(const std::string& name)
{
    Trunel::applyName(name);
    if (_editor)
        _editor->retitle(name);
}

TrunelGUI* TrunelVST3::getGUI()
{
    return _editor ? _editor->asTrunelGUI() : nullptr;
}

bool TrunelVST3::ownEditorShown(Geometry& rect)
{
    return _editor && _editor->shownRect(rect);
}

// Only hides: window and view stay, and the next showGUI brings the same ones back.
void TrunelVST3::notifyGUI()
{
    if (_editor)
        _editor->show(false);
}

void TrunelVST3::closeGUI()
{
    // Closes without announcing, so "Open UI" keeps its value.
    closeView(false);
}

void TrunelVST3::channelConnectionChange(int32_t, int32_t, bool) {}

void TrunelVST3::editorClosed()
{
    // Trunel's setter is called directly, past the override, so the closing window is not marked.
    if (Parameter* openUI = getParameter(BuiltinParameter::OpenUI))
        Trunel::setParameterBool(openUI, false);
    forgetEditor();
    _editorFrame = nullptr;
    dropView();
    // Fired last, when window and view are forgotten, so a listener that opens the editor again
    // starts with none.
    if (Parameter* openUI = getParameter(BuiltinParameter::OpenUI))
        fireParameterUpdate(openUI, true);
}

} // namespace zentor
