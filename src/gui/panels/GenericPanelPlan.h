#pragma once
// What the generic parameter panel decides without the toolkit: the grid it
// lays out (columns, one row per shown parameter, spacers, control ids), the
// control each kind gets, what a typed entry or a chosen item sets, where a
// refresh moves a control, how a drop-down follows a changed choice list,
// and which links may be opened. The panel (GenericPanel.h) only makes the
// windows these answers name. GUI thread; nothing here is shared.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentor
{

class Parameter;
class ParameterSource;

namespace generic
{

// Grid cells a parameter of that control kind takes (0 for none).
int cellsForKind(int32_t kind);
// True for the kinds that get a row (1 to 19).
bool kindHasRow(int32_t kind);

// The number of parameter columns from the module's "Num Columns" value:
// 1 below 1, at most the number of parameters shown (and at least 1).
int parameterColumns(int numColumnsValue, int shownParameters);

struct PlannedRow
{
    Parameter* parameter = nullptr;
    int32_t parameterId = 0;
    int32_t kind = 0;
    // -1 beyond the last id: the control is bound by object alone.
    int controlId = -1;
    // Kind 1 only: the value box's id (-1 as the control's).
    int valueBoxId = -1;
    // 1x1 spacers after the row's cells.
    int spacers = 0;
};

struct PanelPlan
{
    // The largest cell count of any parameter, built-in ones included.
    int cellsPerParameter = 0;
    int parameterColumns = 1;
    // Columns of the parameter grid.
    int gridColumns = 0;
    // Ids used from the first one on: one per parameter with a kind and an
    // id >= 0 (a kind above 19 too), a second for a kind-1 value box, while
    // they last.
    int idsUsed = 0;
    // Rows in parameter id order; kinds 1 to 19 with an id >= 0 only, every
    // one of them, with an id or without.
    std::vector<PlannedRow> rows;
    // {control id, parameter id, kind} of every id given to a parameter.
    struct IdEntry
    {
        int controlId;
        int32_t parameterId;
        int32_t kind;
    };
    std::vector<IdEntry> ids;
};

// The highest window id the toolkit takes.
constexpr int kLastWindowId = 32766;

// parameters in id order; ids are handed out from firstControlId on, up to
// lastControlId (offsets from firstControlId when it is 0); the rows after
// the last id get none.
PanelPlan planPanel(const std::vector<Parameter*>& parameters, int numColumnsValue, int firstControlId,
                    int lastControlId = kLastWindowId);

// --- Per-kind decisions ---

enum class ChoiceControl
{
    // A text parameter's list, 150 pixels wide.
    TextChoice,
    CachedChoice,
    PlainChoice,
};
ChoiceControl choiceControlFor(const Parameter& parameter);
// "cachedChoiceName", else "<type id>.<name>".
std::string cacheNameFor(const Parameter& parameter, const std::string& typeId);
// The initial selection of a drop-down; -1 for none.
int initialChoiceSelection(const Parameter& parameter);

struct ToggleLabels
{
    std::string up;
    std::string down;
    // Texts of the panel's own, which go through the message catalog.
    bool translated = false;
};
ToggleLabels toggleLabelsFor(const Parameter& parameter);

// A gain shown in decibels (the Gain curve).
bool isDecibelScale(const Parameter& parameter);
// The text of a kind-1 value box: decibels on the decibel scale (-99999
// for 0 or less), otherwise the value text.
std::string valueBoxText(const Parameter& parameter);
// Slider position 0..255 of the value; reversed for a vertical slider.
int sliderPosition(const Parameter& parameter, bool reversed);
// A kind-10 label shorter than 8 characters gets a minimum size.
bool labelNeedsMinimumSize(const std::string& text);

// --- Events ---

// A typed value box entry: the value to set, none when refused.
std::optional<double> readValueBoxEntry(const Parameter& parameter, const std::string& text);

// A kind-4 box entry.
struct BoxEntry
{
    enum Action
    {
        Refuse,
        SetText,
        SetDouble,
        SetInt,
    } action = Refuse;
    double number = 0.0;
    int integer = 0;
};
BoxEntry readTextBoxEntry(const Parameter& parameter, const std::string& text);

// Sets a drop-down's choice: the item's text for a text parameter, the index
// otherwise.
void applyChoice(Parameter& parameter, int index, const std::string& itemText);

// --- Refresh ---

// Where a refresh puts a slider now at currentPosition; none when it stays
// (an integer parameter whose position already stands for its value).
std::optional<int> sliderRefreshTarget(const Parameter& parameter, int currentPosition, bool reversed);

// The changes that bring a drop-down's items in line with the choices.
struct ChoiceChanges
{
    // Indices to delete, highest first.
    std::vector<int> removeAt;
    std::vector<std::string> append;
    // An item whose text is replaced by the choice at its index (-1: none).
    int replaceAt = -1;
    std::string replaceText;
    // The item to select afterwards; -1 for none.
    int select = -1;
};
ChoiceChanges reconcileChoices(const std::vector<std::string>& items, const Parameter& parameter);
// The items after the changes, as the toolkit would hold them.
std::vector<std::string> applyChoiceChanges(std::vector<std::string> items, const ChoiceChanges& changes);

// --- Text and links ---

// "<name>: <display value>".
std::string statusLine(ParameterSource& owner, Parameter& parameter);
// A link a panel may hand to the desktop: http, https or mailto, with
// something after the scheme and no control character or blank.
bool isOpenableLink(const std::string& link);

} // namespace generic
} // namespace zentor
