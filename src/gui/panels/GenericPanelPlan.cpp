/*
 * Turns a list of parameters into plain data that a panel can build its controls from, and turns
 * typed, chosen or refreshed values back into parameter values or control changes. planPanel runs
 * first and settles the grid, rows and control ids. The per-kind functions then answer how one
 * control starts out, and the entry readers judge what was typed without storing it. On a refresh,
 * sliderRefreshTarget and reconcileChoices compare the control's present state with the parameter
 * and return only what has to change. The functions keep no state between calls, so each answer
 * depends on its arguments and on the parameter's current values.
 */
#include "gui/panels/GenericPanelPlan.h"

#include "foundation/TextConversions.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterSource.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zentor::generic
{

namespace
{

// Slider and knob positions run over 0..255.
constexpr int kPositions = 255;

// Truncates instead of rounding, so 127.5 gives 127. The negated test also sends NaN to 0, which a
// plain "position <= 0.0" would let through to the cast.
int clampPosition(double position)
{
    if (!(position > 0.0))
        return 0;
    if (position >= kPositions)
        return kPositions;
    return static_cast<int>(position);
}

int intValueOf(const Parameter& parameter)
{
    int value = 0;
    parameter.getValue(value);
    return value;
}

// The whole text as a base-10 integer.
bool readInteger(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    // strtol reports overflow through errno but never clears it, so a value left by an earlier
    // call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The end pointer must have moved and must stand at the terminator: "12x", "12 " and "3.5" are
    // refused, while strtol itself skips leading blanks, so " 12" passes. The INT limits matter
    // where long is wider than int.
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

int indexOf(const std::vector<std::string>& list, const std::string& text)
{
    const auto found = std::find(list.begin(), list.end(), text);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// Works on the difference in count: fewer items than choices only appends, more items only
// removes, and equal counts record nothing even if the texts differ. Items {A, B} against choices
// {A, B, C} append C; items {A, B, C} against {A, C} remove index 1.
void bringInLine(const std::vector<std::string>& items, const std::vector<std::string>& choices,
                 ChoiceChanges& changes)
{
    if (items.size() < choices.size())
    {
        for (const std::string& choice : choices)
            if (indexOf(items, choice) < 0)
                changes.append.push_back(choice);
    }
    else if (items.size() > choices.size())
    {
        // Runs from the end so that each deletion leaves the indices still to be deleted
        // unchanged.
        for (int index = static_cast<int>(items.size()) - 1; index >= 0; --index)
            if (indexOf(choices, items[size_t(index)]) < 0)
                changes.removeAt.push_back(index);
    }
}

} // namespace

int cellsForKind(int32_t kind)
{
    if (kind == 1)
        return 3;
    if (kind == 14 || kind == 15)
        return 1;
    if (kind >= 2 && kind <= 19)
        return 2;
    return 0;
}

bool kindHasRow(int32_t kind)
{
    return kind >= 1 && kind <= 19;
}

// A value of 4 with 2 shown parameters gives 2, and 0 gives 1. With nothing shown the value is not
// capped, so 3 stays 3.
int parameterColumns(int numColumnsValue, int shownParameters)
{
    int columns = std::max(1, numColumnsValue);
    if (shownParameters >= 1)
        columns = std::min(columns, shownParameters);
    return columns;
}

PanelPlan planPanel(const std::vector<Parameter*>& parameters, int numColumnsValue, int firstControlId,
                    int lastControlId)
{
    // Two passes are needed: the spacers of every row depend on the largest cell count, which is
    // known only after all parameters have been seen.
    PanelPlan plan;
    int shown = 0;
    for (const Parameter* parameter : parameters)
    {
        if (!parameter)
            continue;
        // The cell count takes in parameters with a negative id too, while the shown count leaves
        // them out.
        plan.cellsPerParameter = std::max(plan.cellsPerParameter, cellsForKind(parameter->getGuiType()));
        if (parameter->getId() >= 0 && kindHasRow(parameter->getGuiType()))
            ++shown;
    }
    plan.parameterColumns = parameterColumns(numColumnsValue, shown);
    // A grid of no columns shows nothing and asserts in the toolkit.
    plan.gridColumns = std::max(1, plan.cellsPerParameter * plan.parameterColumns);

    int next = firstControlId;
    for (Parameter* parameter : parameters)
    {
        if (!parameter)
            continue;
        const int32_t kind = parameter->getGuiType();
        if (kind <= 0 || parameter->getId() < 0)
            continue;
        // A kind-1 parameter gets both of its ids or neither. If only the last id is free, it goes
        // unnumbered and next stays put, so a later parameter of another kind can still take that
        // id.
        const bool numbered = next + (kind == 1 ? 1 : 0) <= lastControlId;
        int id = -1;
        if (numbered)
        {
            // Given out before the row test below, so a kind above 19 uses up an id and gets an
            // entry in ids without a row.
            id = next++;
            plan.ids.push_back({id, parameter->getId(), kind});
        }
        if (!kindHasRow(kind))
            continue;
        PlannedRow row;
        row.parameter = parameter;
        row.parameterId = parameter->getId();
        row.kind = kind;
        row.controlId = id;
        if (kind == 1 && numbered)
            row.valueBoxId = next++;
        // Spacers fill a row up to the common cell count. With 3 cells per parameter, a one-cell
        // kind 14 gets 2 spacers and a two-cell kind gets 1; with 2 cells, kind 14 gets 1 and the
        // two-cell kinds none.
        const int cells = plan.cellsPerParameter;
        if (kind == 14 || kind == 15)
            row.spacers = (cells >= 2 ? 1 : 0) + (cells == 3 ? 1 : 0);
        else if (kind != 1)
            row.spacers = cells == 3 ? 1 : 0;
        plan.rows.push_back(row);
    }
    plan.idsUsed = next - firstControlId;
    return plan;
}

// The text kind is tested first, so a text parameter is a TextChoice even when it carries the
// "useCachedChoice" attribute.
ChoiceControl choiceControlFor(const Parameter& parameter)
{
    if (parameter.getKind() == ParameterKind::Text)
        return ChoiceControl::TextChoice;
    return parameter.hasAttribute("useCachedChoice") ? ChoiceControl::CachedChoice
                                                     : ChoiceControl::PlainChoice;
}

std::string cacheNameFor(const Parameter& parameter, const std::string& typeId)
{
    std::string name;
    if (parameter.getAttribute("cachedChoiceName", name))
        return name;
    return typeId + "." + parameter.getName();
}

// A text parameter is matched by its stored text, the others by index. Empty text, text that is
// not among the choices and an index out of range all give -1.
int initialChoiceSelection(const Parameter& parameter)
{
    const std::vector<std::string>& choices = parameter.getChoices();
    if (parameter.getKind() == ParameterKind::Text)
    {
        const std::string& stored = parameter.getTextValue();
        return stored.empty() ? -1 : indexOf(choices, stored);
    }
    const int index = intValueOf(parameter);
    return index >= 0 && index < static_cast<int>(choices.size()) ? index : -1;
}

ToggleLabels toggleLabelsFor(const Parameter& parameter)
{
    const std::vector<std::string>& choices = parameter.getChoices();
    // Exactly two choices label the button themselves, the first for up and the second for down.
    // Any other count falls back to the fixed pair, flagged for translation.
    if (choices.size() == 2)
        return {choices[0], choices[1], false};
    return {"Activate", "Deactivate", true};
}

bool isDecibelScale(const Parameter& parameter)
{
    return parameter.getDisplayCurve() == DisplayCurve::Gain;
}

std::string valueBoxText(const Parameter& parameter)
{
    if (isDecibelScale(parameter))
    {
        double value = 0.0;
        parameter.getValue(value);
        // A gain of 0.5 shows about -6.02. Zero and negative gains take the fixed number because
        // log10 has no finite result for them.
        return doubleToString(value > 0.0 ? 20.0 * std::log10(value) : -99999.0);
    }
    std::string text;
    parameter.getValue(text);
    return text;
}

int sliderPosition(const Parameter& parameter, bool reversed)
{
    const double normalized = parameter.toNormalized();
    // The subtraction is done in float, and the truncation makes that visible: a normalized 0.6
    // gives 101 here, while the same sum in double would give 102.
    if (reversed)
        return clampPosition(static_cast<double>(1.0f - static_cast<float>(normalized)) * kPositions);
    return clampPosition(normalized * kPositions);
}

bool labelNeedsMinimumSize(const std::string& text)
{
    // Characters, not bytes.
    size_t characters = 0;
    // In UTF-8 the bytes of the form 10xxxxxx continue a character, so only the others are
    // counted; a two-byte accented letter counts once.
    for (unsigned char byte : text)
        if ((byte & 0xC0) != 0x80)
            ++characters;
    return characters < 8;
}

std::optional<double> readValueBoxEntry(const Parameter& parameter, const std::string& text)
{
    double number = 0.0;
    if (!ZStringToDouble(text, &number))
        return std::nullopt;
    const double minimum = parameter.getUserMin();
    const double maximum = parameter.getUserMax();
    if (isDecibelScale(parameter))
    {
        // On the decibel scale the limits are converted to decibels and the accepted entry is
        // converted back to a gain. With limits 0 and 1 the range is -9999 to 0, and an entry of
        // -6 returns about 0.501. A minimum of 0 needs the fixed lower bound because its logarithm
        // is not finite.
        const double lower = minimum > 0.0 ? 20.0 * std::log10(minimum) : -9999.0;
        const double upper = 20.0 * std::log10(maximum);
        if (number >= lower && number <= upper)
            return std::pow(10.0, number * 0.05);
        return std::nullopt;
    }
    if (number >= minimum && number <= maximum)
        return number;
    return std::nullopt;
}

BoxEntry readTextBoxEntry(const Parameter& parameter, const std::string& text)
{
    BoxEntry entry;
    // Kinds other than Number take the entry as text with no range check. The result carries only
    // the action, so the caller has to keep the text.
    if (parameter.getKind() != ParameterKind::Number)
    {
        entry.action = BoxEntry::SetText;
        return entry;
    }
    const double minimum = parameter.getUserMin();
    const double maximum = parameter.getUserMax();
    if (parameter.getDecimals() != 0)
    {
        double number = 0.0;
        if (ZStringToDouble(text, &number) && number >= minimum && number <= maximum)
        {
            entry.action = BoxEntry::SetDouble;
            entry.number = number;
        }
        return entry;
    }
    // Without decimals the entry must be a whole number: "3.5" is refused, not rounded. A failed
    // test leaves the action at its default, Refuse.
    int integer = 0;
    if (readInteger(text, integer) && integer >= minimum && integer <= maximum)
    {
        entry.action = BoxEntry::SetInt;
        entry.integer = integer;
    }
    return entry;
}

void applyChoice(Parameter& parameter, int index, const std::string& itemText)
{
    if (parameter.getKind() == ParameterKind::Text)
        parameter.setValue(itemText);
    else
        parameter.setValue(index);
}

std::optional<int> sliderRefreshTarget(const Parameter& parameter, int currentPosition, bool reversed)
{
    // Several positions can stand for one integer, and a refresh must not pull the slider to
    // another of them. If 0..10 maps linearly, position 100 is about 3.92 and truncates to 3, so a
    // value of 3 leaves the slider there instead of moving it to 76.
    if (parameter.getKind() == ParameterKind::Int)
    {
        const double fraction = double(currentPosition) / kPositions;
        double value = 0.0;
        if (parameter.fromNormalized(reversed ? 1.0 - fraction : fraction, value) &&
            truncateToInt32(value) == intValueOf(parameter))
            return std::nullopt;
    }
    return sliderPosition(parameter, reversed);
}

ChoiceChanges reconcileChoices(const std::vector<std::string>& items, const Parameter& parameter)
{
    ChoiceChanges changes;
    const std::vector<std::string>& choices = parameter.getChoices();
    const bool text = parameter.getKind() == ParameterKind::Text;
    if (text || items.size() != choices.size())
        bringInLine(items, choices, changes);
    // The selection is an index into the list as it will be after removals and appends, so those
    // are applied to a copy first.
    const std::vector<std::string> after = applyChoiceChanges(items, changes);
    if (text)
    {
        changes.select = indexOf(after, parameter.getTextValue());
        return changes;
    }
    const int index = intValueOf(parameter);
    if (index < 0 || index >= static_cast<int>(after.size()))
        return changes;
    changes.select = index;
    // Only the selected item's text is corrected; other items that differ at an equal count stay
    // as they are. Items {A, B, C} with choices {A, X, C} and value 1 replace B with X and select
    // index 1.
    if (index < static_cast<int>(choices.size()) && after[size_t(index)] != choices[size_t(index)])
    {
        changes.replaceAt = index;
        changes.replaceText = choices[size_t(index)];
    }
    return changes;
}

// The order is part of the contract: removeAt refers to the list as passed in, and replaceAt to
// the list after removals and appends. Indices out of range are skipped.
std::vector<std::string> applyChoiceChanges(std::vector<std::string> items, const ChoiceChanges& changes)
{
    for (int index : changes.removeAt)
        if (index >= 0 && index < static_cast<int>(items.size()))
            items.erase(items.begin() + index);
    items.insert(items.end(), changes.append.begin(), changes.append.end());
    if (changes.replaceAt >= 0 && changes.replaceAt < static_cast<int>(items.size()))
        items[size_t(changes.replaceAt)] = changes.replaceText;
    return items;
}

std::string statusLine(ParameterSource& owner, Parameter& parameter)
{
    std::string display;
    owner.getDisplayValue(&parameter, display);
    return parameter.getName() + ": " + display;
}

bool isOpenableLink(const std::string& link)
{
    static const char* const schemes[] = {"http://", "https://", "mailto:"};
    std::string lower;
    for (char c : link)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
        lower.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    for (const char* scheme : schemes)
    {
        const std::string prefix(scheme);
        if (lower.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

} // namespace zentor::generic
