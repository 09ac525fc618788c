// The parameter element reader: the Parameter, CustomData and Geometry
// children of a module or group element, applied in document order.
//
// A value reaches the module as text and the parameter converts it by its
// kind. A module that keeps late parameters also records every value, to
// apply once its parameters exist. A file-path parameter whose file is
// missing asks the user for the file.

#include "serialization/XMLSerializer.h"

#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "model/module/Trunel.h"
#include "model/parameters/LateParameters.h"
#include "model/parameters/Parameter.h"
#include "serialization/DOMElements.h"
#include "serialization/LoadPrompt.h"
#include "serialization/LoadedValues.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cmath>
#include <cstdlib>

namespace zentor
{

namespace
{

// The text of the element's first child; empty when it has none.
std::string contentText(const xercesc::DOMElement* element)
{
    const xercesc::DOMNode* first = element->getFirstChild();
    return first != nullptr ? fromParserString(first->getNodeValue()) : std::string();
}

// The last component of a path, with either separator.
std::string fileNameOf(const std::string& path)
{
    const size_t separator =
        path.find('\\') != std::string::npos ? path.find_last_of("\\/") : path.find_last_of('/');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool asksForMissingFile(const Parameter& parameter, const std::string& path)
{
    if (parameter.getKind() != ParameterKind::Text || !parameter.hasAttribute("isFilename") || path.empty())
        return false;
    std::string operation;
    if (!parameter.getAttribute("fileOperation", operation) || operation != "load")
        return false;
    for (const char* key : {"isMediaPoolAudio", "isMediaPoolMIDI", "isMediaPoolPVOC"})
        if (parameter.hasAttribute(key))
            return false;
    return !fileExists(path);
}

// ZStringToDouble from 0, with the error line when the text is not a number
// as a whole; the number read from the start is used all the same.
double numberOf(const std::string& text, const char* errorLine)
{
    double value = 0.0;
    if (!ZStringToDouble(text, &value))
        logError(errorLine);
    return value;
}

// A number attribute that is finite, or nothing with the error line: the
// caller then leaves the setting alone.
bool finiteNumberOf(const std::string& text, const char* errorLine, double& out)
{
    const double value = numberOf(text, errorLine);
    if (!std::isfinite(value))
        return false;
    out = value;
    return true;
}

} // namespace

void XMLSerializer::setParams(Trunel& module, const xercesc::DOMElement* element)
{
    applyParams(module, element, nullptr);
}

void XMLSerializer::applyParams(Trunel& module, const xercesc::DOMElement* element,
                                std::vector<const xercesc::DOMElement*>* deferred)
{
    for (const xercesc::DOMNode* node = element->getFirstChild(); node != nullptr;
         node = node->getNextSibling())
        if (const xercesc::DOMElement* child = asElement(node))
            applySetting(module, child, deferred);
}

void XMLSerializer::applySetting(Trunel& module, const xercesc::DOMElement* element,
                                 std::vector<const xercesc::DOMElement*>* deferred)
{
    if (named(element, readNames[ReadParameter]))
        applyParameter(module, element, deferred);
    else if (named(element, readNames[ReadCustomData]))
    {
        if (hasAttribute(element, NameName) && element->getFirstChild() != nullptr)
            module.setCustomData(attributeText(element, NameName), contentText(element));
    }
    else if (named(element, names[NameGeometry]))
        applyGeometry(module, element);
}

void XMLSerializer::applyParameter(Trunel& module, const xercesc::DOMElement* element,
                                   std::vector<const xercesc::DOMElement*>* deferred)
{
    if (!hasAttribute(element, NameId))
        return;
    const auto id = static_cast<int32_t>(std::strtol(attributeText(element, NameId).c_str(), nullptr, 10));
    std::string text = contentText(element);

    Parameter* parameter = module.getParameter(id);
    if (parameter == nullptr && deferred != nullptr)
    {
        deferred->push_back(element);
        return;
    }
    if (parameter != nullptr && !keepLoadedValueInRange(*parameter, text))
        return;
    if (parameter != nullptr && asksForMissingFile(*parameter, text))
    {
        std::string chosen;
        if (getLoadPrompt().chooseFile("Locate file " + fileNameOf(text), "", fileNameOf(text), "", chosen))
            text = chosen;
    }

    double userMin = 0.0;
    const bool hasUserMin =
        hasAttribute(element, NameUserMin) &&
        finiteNumberOf(attributeText(element, NameUserMin), "XML ZStringToDouble uMin", userMin);
    double userMax = 0.0;
    const bool hasUserMax =
        hasAttribute(element, NameUserMax) &&
        finiteNumberOf(attributeText(element, NameUserMax), "XML ZStringToDouble uMax", userMax);
    const auto applyUserRange = [&](Parameter& target)
    {
        if (hasUserMin)
            target.setUserMin(userMin);
        if (hasUserMax)
            target.setUserMax(userMax);
        // Again: a minimum above the old maximum is taken once the maximum is set.
        if (hasUserMin)
            target.setUserMin(userMin);
    };
    // The range before the value: a bound that passes the value moves it,
    // and a stored value outside its range stays as it was stored.
    if (parameter != nullptr)
        applyUserRange(*parameter);

    auto* late = dynamic_cast<LateParameters*>(&module);
    if (!module.setParameter(id, text) && late == nullptr)
        logErrorLine() << "Failed to setParameter(" << id << ", " << text << ")";

    if (late != nullptr)
        late->setValueText(id, text);
    Parameter* const ranged = parameter;
    parameter = module.getParameter(id);
    if (parameter != nullptr && parameter != ranged)
        applyUserRange(*parameter);
    if (late != nullptr)
    {
        if (hasUserMin)
            late->setMutationMin(id, userMin);
        if (hasUserMax)
            late->setMutationMax(id, userMax);
    }
    if (hasAttribute(element, NameLockedForRandom))
    {
        const bool locked = attributeText(element, NameLockedForRandom) == "true";
        if (parameter != nullptr)
            parameter->setLockedForRandom(locked);
        if (late != nullptr)
            late->setMutationFlag(id, locked);
    }
    double factor = 0.0;
    if (hasAttribute(element, NameMutationFactor) &&
        finiteNumberOf(attributeText(element, NameMutationFactor), "XML mutationFactor", factor))
    {
        if (parameter != nullptr)
            parameter->setMutationFactor(factor);
        if (late != nullptr)
            late->setMutationFactor(id, factor);
    }
}

void XMLSerializer::applyGeometry(Trunel& module, const xercesc::DOMElement* element)
{
    float fields[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const Name keys[4] = {NameX, NameY, NameW, NameH};
    const char* letters[4] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i)
    {
        double value = 0.0;
        if (ZStringToDouble(attributeText(element, keys[i]), &value))
            fields[i] = boundedCoordinate(value);
        else
            logError(std::string("XML setparams ") + letters[i] + " ZStringToDouble");
    }
    for (int i = 2; i < 4; ++i)
        if (!(fields[i] >= 1.0f && fields[i] <= 10000.0f))
            fields[i] = 0.0f;
    Geometry box;
    box.x = fields[0];
    box.y = fields[1];
    box.w = fields[2];
    box.h = fields[3];
    module.addGeometry(box);
}

} // namespace zentor
