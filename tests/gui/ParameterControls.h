/*
 * Gives tests a table of controls to loop over, each entry with a name for traces, the size of its
 * menu and a factory. A test calls make with a parent window, an id and a listener, and the
 * control asks that listener which parameter its id stands for. The listener answers from a map
 * the test fills, so one table serves bound, unbound and listener-less controls alike.
 */
#pragma once
// The five controls bound to a parameter, made the same way for the tests
// that run a case on each of them, and a listener that maps ids to
// parameters.

#include "gui/framework/ControlListener.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/ZKnob.h"

#include <functional>
#include <map>
#include <string>

namespace zentor::test
{

class BoundParameters : public ControlListener
{
public:
    Parameter* getControlParameter(int controlId) override
    {
        // An unknown id gives null, the state of a control without a parameter. find() is used
        // because operator[] would insert an entry for each id asked.
        auto found = bound.find(controlId);
        return found == bound.end() ? nullptr : found->second;
    }
    // Control id to parameter. The parameters belong to their sources, not to this map.
    std::map<int, Parameter*> bound;
};

struct ControlKind
{
    // Goes into the failure trace to tell which control failed.
    const char* name;
    // Menu entries of its layout.
    size_t entries;
    // listener may be null, for a control that has none. The control becomes a child of parent,
    // and wxWidgets deletes it with that parent.
    std::function<wxWindow*(wxWindow* parent, int id, ControlListener* listener)> make;
};

inline const std::vector<ControlKind>& controlKinds()
{
    // Built at the first call and shared afterwards; an inline function has one such static for
    // the whole program.
    static const std::vector<ControlKind> kinds = {
        {"knob", 5,
         [](wxWindow* parent, int id, ControlListener* listener) -> wxWindow*
         {
             // The range comes before the value here, while Slider below takes the value first.
             // Both start at 100 in 0 to 255.
             auto* knob = new ZKnob(parent, id, 0, 255, 100, false, wxDefaultPosition, wxSize(30, 30));
             knob->setControlListener(listener);
             return knob;
         }},
        {"slider", 5,
         [](wxWindow* parent, int id, ControlListener* listener) -> wxWindow*
         {
             auto* slider = new Slider(parent, id, 100, 0, 255, wxDefaultPosition, wxSize(160, -1));
             slider->setControlListener(listener);
             return slider;
         }},
        {"Choice", 4,
         [](wxWindow* parent, int id, ControlListener* listener) -> wxWindow*
         {
             const wxString items[] = {"one", "two", "three"};
             auto* choice = new Choice(parent, id, wxDefaultPosition, wxDefaultSize, 3, items);
             choice->setControlListener(listener);
             return choice;
         }},
        {"CachedChoice", 4,
         [](wxWindow* parent, int id, ControlListener* listener) -> wxWindow*
         {
             const wxString items[] = {"one", "two", "three"};
             auto* choice =
                 new CachedChoice("menu test", parent, id, wxDefaultPosition, wxDefaultSize, 3, items);
             choice->setControlListener(listener);
             return choice;
         }},
        {"check box", 4,
         [](wxWindow* parent, int id, ControlListener* listener) -> wxWindow*
         {
             auto* box = new CheckBox(parent, id, "on");
             box->setControlListener(listener);
             return box;
         }},
    };
    return kinds;
}

} // namespace zentor::test
