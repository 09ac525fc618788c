/*
 * Writes a module's presets as an XML document and reads them back, either as a file of their own
 * or as a compressed Base64 block inside a larger document. Both forms share savePresetsToStream
 * for writing and loadPresetsFromElement for reading; the block adds deflate, a size and a
 * checksum, which are tested in turn before anything is parsed. Reading collects the whole list
 * before it touches the module. Modules whose block fails are gathered in droppedPresets until
 * tellDroppedPresets reports them together, so that call belongs after the last block.
 */
#include "serialization/PresetSerializer.h"

#include "foundation/Base64.h"
#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/ReplacingFile.h"
#include "foundation/TextConversions.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "platform/seams/Seam.h"
#include "serialization/DOMElements.h"
#include "serialization/DocumentParser.h"
#include "serialization/DocumentScanner.h"
#include "serialization/LoadPrompt.h"
#include "serialization/LoadedValues.h"
#include "serialization/ReadLimits.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zentor
{

namespace
{

const char kRootElement[] = "TrunelPresets";
const char kPresetsElement[] = "Presets";
const char kUnknownTrunelType[] = "com.zentor.UnknownTrunel";
const char kNotForThisType[] = "Presets are not for this type of trunel";
const char kOutOfMemory[] = "There is not enough memory to read the presets.";

// Deflate never packs more than 1032 raw bytes into one compressed byte, so a
// larger stored size cannot be genuine.
constexpr uint64_t kMaxInflateRatio = 1032;

Seam<bool(const Trunel&)> trunelVSTTest{"PresetSerializer::TrunelVSTTest"};

// Inflates a zlib stream in pieces, keeping the bytes before the first zero
// byte (the end of the document); more than `limit` bytes in all is an
// error. zlib's result: Z_STREAM_END when the whole stream fits. The scanner
// sees each piece as it comes, so a document past its bounds is refused
// (DocumentRefused) after no more than it took to tell.
int inflateDocument(const unsigned char* data, size_t length, uint64_t limit, std::string& document)
{
    DocumentScanner scanner;
    z_stream stream = {};
    int result = inflateInit(&stream);
    if (result != Z_OK)
        return result;
    // zlib takes a non-const pointer here but does not write to the input. It is set once: inflate
    // moves it forward, so the refills below change avail_in alone.
    stream.next_in = const_cast<Bytef*>(data);
    size_t unread = length;
    uint64_t total = 0;
    bool ended = false;
    unsigned char piece[1 << 16];
    do
    {
        // avail_in is a uInt and may be narrower than size_t, so long input is handed over in
        // portions. It starts at zero, which makes the first round fill it.
        if (stream.avail_in == 0 && unread > 0)
        {
            stream.avail_in = static_cast<uInt>(std::min<size_t>(unread, std::numeric_limits<uInt>::max()));
            unread -= stream.avail_in;
        }
        stream.next_out = piece;
        stream.avail_out = sizeof piece;
        // A stream cut short ends the loop too: with no input left and nothing more to write,
        // inflate returns Z_BUF_ERROR.
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        const size_t produced = sizeof piece - stream.avail_out;
        total += produced;
        // The total includes the bytes after the first zero, because the limit is the size of all
        // the raw data. The test follows each piece, so at most one piece beyond the limit is
        // unpacked, and that piece is neither scanned nor kept.
        if (total > limit)
        {
            result = Z_BUF_ERROR;
            break;
        }
        // Once the zero byte is found the rest is still inflated, so the limit and zlib's own
        // check at the end of the stream cover it, but it reaches neither the scanner nor the
        // document.
        if (!ended)
        {
            const void* zero = std::memchr(piece, 0, produced);
            const size_t kept = zero != nullptr
                                    ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - piece)
                                    : produced;
            try
            {
                // A refusal leaves through here, and zlib's state has to be released first. The
                // append below needs no such guard: loadPresetsCompressed has reserved the full
                // limit, so the string does not grow.
                scanner.feed(reinterpret_cast<const char*>(piece), kept);
            }
            catch (...)
            {
                inflateEnd(&stream);
                throw;
            }
            document.append(reinterpret_cast<const char*>(piece), kept);
            ended = zero != nullptr;
        }
    } while (result != Z_STREAM_END);
    inflateEnd(&stream);
    return result;
}

bool hasAttribute(const xercesc::DOMElement* element, const char* name)
{
    const ParserString key = toParserString(name);
    return element->hasAttribute(key.c_str());
}

// The value of the first child node, empty when there is none.
std::string firstChildValue(const xercesc::DOMNode* node)
{
    const xercesc::DOMNode* child = node->getFirstChild();
    return child != nullptr ? fromParserString(child->getNodeValue()) : std::string();
}

// Whether a preset entry of the parameter is written: a disabled parameter's
// entries only when they were stored while it was enabled.
bool entryIsWritten(const Parameter& parameter, const PresetValue& entry)
{
    std::string disabled;
    if (!parameter.getAttribute(ParameterAttributes::isDisabled, disabled))
        return true;
    // With this attribute the entry's own saved flag decides, even when isDisabled is "0". Without
    // it the parameter's present state decides for all its entries.
    if (parameter.hasAttribute(ParameterAttributes::isMutableSaveable))
        return entry.saved;
    return disabled == "0";
}

// A parameter element of a disabled parameter without "isMutableSaveable" is passed over.
bool entryIsRead(const Parameter* parameter)
{
    // An entry whose parameter the module does not have is still read and goes to setPresetEntry
    // with a null parameter, while savePresetsToStream leaves such entries out.
    if (parameter == nullptr)
        return true;
    std::string disabled;
    if (!parameter->getAttribute(ParameterAttributes::isDisabled, disabled) || disabled == "0")
        return true;
    return parameter->hasAttribute(ParameterAttributes::isMutableSaveable);
}

// A number attribute of a Parameter element, or the parameter's own value
// with the error lines when it cannot be read.
double readNumber(const xercesc::DOMElement* element, const char* name, const Parameter* parameter,
                  double (Parameter::*fallback)() const, const char* errorLine, const char* noParameterLine)
{
    // The fallback is the live parameter's current value, not a default, so a missing number in a
    // preset takes whatever the module holds at the time of loading. Without a parameter it is 0,
    // and both error lines are logged.
    double value = 0.0;
    if (ZStringToDouble(attributeOf(element, name), &value))
        return value;
    logError(errorLine);
    if (parameter != nullptr)
        return (parameter->*fallback)();
    logError(noParameterLine);
    return 0.0;
}

bool isTrunelVST(const Trunel& module)
{
    // With no test installed no module counts as a VST, so loadPresetsCompressed then reports a
    // type mismatch for these modules as well.
    const PresetSerializer::ModuleClassTest test = trunelVSTTest.get();
    return test != nullptr && test(module);
}

} // namespace

// The names are converted to the parser's characters once, so the loops over nodes compare them
// directly instead of converting each node's name.
PresetSerializer::PresetSerializer()
    : presetElementName(toParserString("Preset")), parameterElementName(toParserString("Parameter")),
      customDataElementName(toParserString("CustomData")), yesValue(toParserString("yes")),
      trueValue(toParserString("true"))
{
}

void PresetSerializer::setTrunelVSTTest(ModuleClassTest test)
{
    trunelVSTTest.set(test);
}

bool PresetSerializer::isVSTModule(const Trunel& module)
{
    return isTrunelVST(module);
}

void PresetSerializer::savePresetsToStream(std::ostream& stream, Trunel& module)
{
    stream << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    stream << "<" << kRootElement
           << " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation='"
           << kPresetsSchemaName << "' type=\"";
    std::string type;
    escapeText(type, presetTypeOf(module));
    stream << type << "\">\n";

    const Trunel::PresetList& presets = module.getPresets();
    for (size_t index = 0; index < presets.size(); ++index)
    {
        // The id written is the position in the list. Reading ignores it and numbers the presets
        // by their order in the document, so the order of elements is what counts.
        const Preset& preset = *presets[index];
        stream << "\t<Preset id=\"" << index << "\" name=\"";
        writeEscaped(stream, preset.name);
        stream << "\" readonly=\"" << (preset.readOnly ? "yes" : "no") << "\">\n";

        for (const auto& [id, entry] : preset.values)
        {
            const Parameter* parameter = module.getParameter(id);
            if (parameter == nullptr || !entryIsWritten(*parameter, entry))
                continue;
            // A copy, because the number may have to be changed for writing and the stored entry
            // must stay as it is.
            PresetValue written = entry;
            written.doubleValue = writableNumber(entry.doubleValue);
            std::string value;
            // A value that cannot be turned into text is written as an empty one. The element
            // still appears, since it also carries the range, the lock and the mutation factor.
            if (!parameter->getSerializedValue(written, value))
                value.clear();
            // An entry without a range of its own takes the default range
            // when selected, so that is what it holds.
            const double userMin =
                writableNumber(entry.hasUserMin ? entry.userMin : parameter->getDefaultUserMin());
            const double userMax =
                writableNumber(entry.hasUserMax ? entry.userMax : parameter->getDefaultUserMax());
            stream << "\t\t<Parameter id=\"" << parameter->getId() << "\" userMin=\"" << numberToText(userMin)
                   << "\" userMax=\"" << numberToText(userMax) << "\" lockedForRandom=\""
                   << (entry.lockedForRandom ? "true" : "false") << "\" mutationFactor=\""
                   << numberToText(writableNumber(entry.mutationFactor)) << "\">";
            writeEscaped(stream, value);
            stream << "</Parameter>\n";
        }

        for (const auto& [name, text] : preset.customData)
        {
            // loadPresetsFromElement passes over a CustomData element without a child, so an empty
            // text would not come back anyway.
            if (text.empty())
                continue;
            std::string escapedName;
            escapeText(escapedName, name);
            stream << "\t\t<CustomData name=\"" << escapedName << "\">";
            writeEscaped(stream, text);
            stream << "</CustomData>\n";
        }
        stream << "\t</Preset>\n";
    }
    stream << "</" << kRootElement << ">\n";
    stream.flush();
}

bool PresetSerializer::savePresetsToFile(Trunel& module, const std::string& path)
{
    ReplacingFile file(path);
    if (!file.isOpen())
        return false;
    std::ostream& stream = file.stream();
    // Preset and parameter ids are streamed directly, and a global locale with digit grouping
    // would write 1000 as "1,000", which strtol reads back as 1.
    stream.imbue(std::locale::classic());
    savePresetsToStream(stream, module);
    // The result is whatever commit reports. An exception thrown while writing skips the commit.
    return file.commit();
}

void PresetSerializer::tellDroppedPresets()
{
    if (droppedPresets.empty())
        return;
    // One message names all the modules, as in "a, b", instead of one box for each block. The list
    // is emptied afterwards, so a second call stays silent and the next document starts afresh.
    std::string modules;
    for (const std::string& uid : droppedPresets)
        modules += (modules.empty() ? "" : ", ") + uid;
    showError("The presets of " + modules + " could not be read and are left out; the log tells why.");
    droppedPresets.clear();
}

bool PresetSerializer::presetsBelongsToTrunel(Trunel& module, const std::string& path)
{
    // An unreadable file counts as not belonging, just like one of another type; presetsFileFits
    // tells the two apart.
    return presetsFileFits(module, path) == PresetFileService::FileFit::Fits;
}

PresetFileService::FileFit PresetSerializer::presetsFileFits(Trunel& module, const std::string& path)
{
    logInfo("PresetSerializer::presetsBelongsToTrunel " + path);
    // Stays Unreadable when the document is refused, memory runs out or there is no root element
    // of the expected name. Otherwise the root's type attribute alone decides; the presets
    // themselves are not looked at.
    PresetFileService::FileFit fit = PresetFileService::FileFit::Unreadable;
    try
    {
        DocumentParser parser(kPresetsSchemaName);
        parser.parseFile(path);
        if (const xercesc::DOMElement* root = parser.getDocumentElement(kRootElement))
            fit = presetsFitModule(module, attributeOf(root, "type")) ? PresetFileService::FileFit::Fits
                                                                      : PresetFileService::FileFit::OtherType;
    }
    catch (const DocumentRefused& refusal)
    {
        // The returned text is not used here, whereas loadPresetsFromFile hands it to showError. A
        // caller that wants to tell the user has to go by the result.
        loadFailureReport(path, refusal.what());
    }
    catch (const xercesc::OutOfMemoryException&)
    {
        // The library's exception for exhausted memory derives from neither std::bad_alloc nor
        // std::exception, so it needs a handler of its own beside the one below.
        loadFailureReport(path, kOutOfMemory);
    }
    catch (const std::bad_alloc&)
    {
        loadFailureReport(path, kOutOfMemory);
    }
    logInfo("PresetSerializer::presetsBelongsToTrunel " + path + " done!");
    return fit;
}

bool PresetSerializer::loadPresetsFromFile(Trunel& module, const std::string& path)
{
    logInfo("PresetSerializer::loadPresetsFromFile " + path);
    bool loaded = false;
    try
    {
        DocumentParser parser(kPresetsSchemaName);
        parser.parseFile(path);
        // Without the expected root the result stays false, and no message is shown from here.
        if (const xercesc::DOMElement* root = parser.getDocumentElement(kRootElement))
        {
            if (presetsFitModule(module, attributeOf(root, "type")))
            {
                loadPresetsFromElement(root, module);
                // Reached after the whole list has been applied. A document with too many presets
                // throws out of the call above, which leaves this false and the module's presets
                // as they were.
                loaded = true;
            }
            else
            {
                showError(kNotForThisType);
            }
        }
    }
    catch (const DocumentRefused& refusal)
    {
        showError(loadFailureReport(path, refusal.what()));
    }
    catch (const xercesc::OutOfMemoryException&)
    {
        showError(loadFailureReport(path, kOutOfMemory));
    }
    catch (const std::bad_alloc&)
    {
        showError(loadFailureReport(path, kOutOfMemory));
    }
    logInfo("PresetSerializer::loadPresetsFromFile " + path + " done!");
    return loaded;
}

void PresetSerializer::loadPresetsFromElement(const xercesc::DOMElement* element, Trunel& module)
{
    if (element == nullptr || fromParserString(element->getNodeName()) != kRootElement)
        return;

    // The whole list is read first; the module's presets change only once it is.
    struct Entry
    {
        int32_t id;
        Parameter* parameter;
        std::string value;
        double userMin;
        double userMax;
        double mutationFactor;
        bool locked;
    };
    struct ReadPreset
    {
        std::string name;
        bool readOnly = false;
        std::vector<Entry> entries;
        std::vector<std::pair<std::string, std::string>> customData;
    };
    std::vector<ReadPreset> read;
    const ParserString readonlyKey = toParserString("readonly");
    const ParserString lockedKey = toParserString("lockedForRandom");
    for (const xercesc::DOMNode* presetNode = element->getFirstChild(); presetNode != nullptr;
         presetNode = presetNode->getNextSibling())
    {
        // Line breaks and tabs between the elements are nodes as well; this passes over them and
        // over elements of other names, which the cast below relies on.
        if (!named(asElement(presetNode), presetElementName))
            continue;
        // Tested before the new preset is added, so exactly kMaxPresets are accepted and the next
        // one throws. The module has not been changed by then, and the callers in this class turn
        // the exception into a report.
        if (read.size() == kMaxPresets)
            throw DocumentRefused("The document holds more than " + std::to_string(kMaxPresets) +
                                  " presets, the most a module may keep.");
        const auto* presetElement = static_cast<const xercesc::DOMElement*>(presetNode);
        // The reference holds for this round, as nothing else is added to the list until the next
        // Preset element; that addition may move the presets already read.
        ReadPreset& preset = read.emplace_back();
        // Just the exact text "yes" makes a preset read-only; a missing attribute or another
        // spelling leaves it writable.
        preset.readOnly = hasAttribute(presetElement, "readonly") &&
                          yesValue == presetElement->getAttribute(readonlyKey.c_str());
        preset.name = attributeOf(presetElement, "name");

        for (const xercesc::DOMNode* node = presetElement->getFirstChild(); node != nullptr;
             node = node->getNextSibling())
        {
            if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
                continue;
            const auto* entry = static_cast<const xercesc::DOMElement*>(node);
            if (named(asElement(node), parameterElementName))
            {
                const std::string idText = attributeOf(entry, "id");
                const auto id = static_cast<int32_t>(std::strtol(idText.c_str(), nullptr, 10));
                std::string value = firstChildValue(entry);
                Parameter* parameter = module.getParameter(id);
                // These reads come before the entry is accepted, so an unreadable number is logged
                // even for an entry that is then passed over.
                double userMin = readNumber(entry, "userMin", parameter, &Parameter::getUserMin,
                                            "PresetSerializer uMin can't read data", "and not param!");
                double userMax = readNumber(entry, "userMax", parameter, &Parameter::getUserMax,
                                            "PresetSerializer uMax can't read data", "and no param!");
                const double mutationFactor =
                    readNumber(entry, "mutationFactor", parameter, &Parameter::getMutationFactor,
                               "PresetSerializer mutationFactor can't read data", "and no param!");
                const bool locked = trueValue == entry->getAttribute(lockedKey.c_str());
                if (!entryIsRead(parameter))
                    continue;
                // May rewrite the value: in a range from 0 to 1, "1.5" becomes "1". A number that
                // is not finite drops the whole entry, including its range and lock, so the preset
                // holds nothing for that parameter.
                if (parameter != nullptr && !keepLoadedValueInRange(*parameter, value))
                    continue;
                // clamp is undefined when its lower bound is above its upper one, so bounds are
                // limited just where the parameter has a real range. With a range from 0 to 1, a
                // userMax of 5 becomes 1.
                if (parameter != nullptr && parameter->getMin() < parameter->getMax())
                {
                    // Recalled as they are: bounds outside the range would move the value out too.
                    const auto inRange = [&](double bound)
                    { return std::clamp(bound, parameter->getMin(), parameter->getMax()); };
                    userMin = inRange(userMin);
                    userMax = inRange(userMax);
                }
                preset.entries.push_back(
                    {id, parameter, std::move(value), userMin, userMax, mutationFactor, locked});
            }
            else if (named(asElement(node), customDataElementName))
            {
                if (entry->getFirstChild() != nullptr)
                    preset.customData.emplace_back(attributeOf(entry, "name"), firstChildValue(entry));
            }
        }
    }

    // From here on the old presets are gone. What can refuse the document has to stay above this
    // line.
    module.clearPresets();
    for (const ReadPreset& preset : read)
    {
        // addPreset's result less one is the index the calls below use: a result of 3 addresses
        // preset 2. The preset has to exist before its name, entries and custom data can be set.
        const int32_t index = module.addPreset(preset.readOnly, false) - 1;
        module.renamePreset(index, preset.name);
        for (const Entry& entry : preset.entries)
            module.setPresetEntry(index, entry.id, entry.parameter, entry.value, entry.userMin, entry.userMax,
                                  entry.mutationFactor, entry.locked);
        for (const auto& [key, text] : preset.customData)
            module.setPresetCustomData(index, key, text);
    }
}

void PresetSerializer::savePresetsToStreamCompressed(std::ostream& stream, Trunel& module, int depth)
{
    // No element is written for an empty list, so a document does not tell "no presets" from
    // presets that were never stored.
    if (module.getPresets().empty())
        return;

    // The raw data: the document, then one zero byte per line break, which
    // is the size the block has always stored (that of CR LF line breaks).
    std::ostringstream document;
    savePresetsToStream(document, module);
    std::string raw = document.str();
    // A document of 1000 bytes with 20 line breaks gives 1020 raw bytes, and uSize says 1020.
    // inflateDocument cuts at the first of these zeros and returns the 1000.
    raw.append(static_cast<size_t>(std::count(raw.begin(), raw.end(), '\n')), '\0');
    if (raw.empty())
        return;

    // Goes in as the room available and comes back as the length used. The vector keeps its full
    // size, so the encoding below must go by this variable and not by compressed.size().
    uLongf compressedLength = static_cast<uLongf>(compressedSizeBound(raw.size()));
    std::vector<unsigned char> compressed(compressedLength);
    const int result = compress(compressed.data(), &compressedLength,
                                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    if (result != Z_OK)
    {
        // Writing the element without its presets would lose them: the
        // document's writer fails the save instead.
        const std::string line =
            "PresetSerializer::savePresetsToStreamCompressed compress error: " + std::to_string(result);
        logError(line);
        throw std::runtime_error(line + " for " + module.getUID());
    }

    std::string text;
    // Encoded into a string first because the checksum is a result of the encoding, yet stands in
    // the start tag ahead of the text.
    const int64_t checkSum = encodeBase64(compressed.data(), compressedLength, text);
    // A negative depth is taken as 0; converted to size_t it would ask for an enormous number of
    // tabs.
    stream << std::string(static_cast<size_t>(std::max(depth, 0)), '\t') << "<" << kPresetsElement
           << " uSize=\"" << raw.size() << "\" checkSum=\"" << checkSum << "\">";
    writeEscaped(stream, text);
    stream << "</" << kPresetsElement << ">\n";
    stream.flush();
}

void PresetSerializer::loadPresetsCompressed(const xercesc::DOMNode* node, Trunel& module)
{
    if (node == nullptr || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return;
    std::string name;
    transcodeToString(node->getNodeName(), name);
    if (name != kPresetsElement)
        return;
    const auto* element = static_cast<const xercesc::DOMElement*>(node);
    const std::string& uid = module.getUID();
    // A block that cannot be read costs only its presets: logged, and told
    // once the document is read.
    const auto drop = [this, &uid](const std::string& line)
    {
        logError(line);
        droppedPresets.push_back(uid);
    };

    // uSize is an unsigned 32-bit number; a larger text counts as its largest value.
    const unsigned long long sizeRead = std::strtoull(attributeOf(element, "uSize").c_str(), nullptr, 10);
    const uint64_t storedSize = std::min<unsigned long long>(sizeRead, std::numeric_limits<uint32_t>::max());
    const int64_t storedSum = std::strtoll(attributeOf(element, "checkSum").c_str(), nullptr, 10);
    const std::string text = firstChildValue(element);

    // Four Base64 characters carry three bytes, and ten more leave room for rounding: 1000
    // characters give a buffer of 760. The decoder is told this capacity.
    const size_t capacity = static_cast<size_t>(static_cast<double>(text.size()) * 0.75) + 10;
    std::vector<unsigned char> compressed(capacity);
    size_t compressedLength = 0;
    int64_t sum = 0;
    decodeBase64(text, &compressedLength, &sum, compressed.data(), capacity);
    // The decoder's outcome is judged by this sum alone, and before zlib sees the data.
    if (sum != storedSum)
    {
        drop("Presets checksum mismatch for " + uid);
        return;
    }

    // With 100 compressed bytes a stored size up to 103200 is believed. When nothing was decoded
    // the product is 0, so every size is refused.
    if (storedSize == 0 || storedSize > compressedLength * kMaxInflateRatio)
    {
        drop("PresetSerializer::loadPresetsCompressed size " + std::to_string(storedSize) +
             " does not fit the data of " + uid);
        return;
    }
    const size_t largest = maxDocumentSize();
    // Has to come before the reserve below, which takes its size from the attribute. A size equal
    // to the bound is still accepted.
    if (storedSize > largest)
    {
        drop("PresetSerializer::loadPresetsCompressed size " + std::to_string(storedSize) + " is above the " +
             std::to_string(largest >> 20) + " MiB a document may have, the presets of " + uid +
             " are not read");
        return;
    }
    std::string document;
    // Grown once: the stored size is checked against the data and the bound above.
    document.reserve(static_cast<size_t>(storedSize));
    int result = Z_OK;
    try
    {
        // The stored size is an upper limit, not an exact match: a stream that ends earlier is
        // accepted, one that runs past it fails.
        result = inflateDocument(compressed.data(), compressedLength, storedSize, document);
    }
    catch (const DocumentRefused& refusal)
    {
        loadFailureReport("presets of " + uid, refusal.what());
        droppedPresets.push_back(uid);
        return;
    }
    // In the logged number, Z_BUF_ERROR (-5) stands for data that is cut short or longer than
    // uSize says, and Z_DATA_ERROR (-3) for data that is not a valid zlib stream.
    if (result != Z_STREAM_END)
    {
        drop("PresetSerializer::loadPresetsCompressed uncompress error: " + std::to_string(result) + " for " +
             uid);
        return;
    }

    try
    {
        DocumentParser parser(kPresetsSchemaName);
        // The buffer ends before the first zero byte, so the parser does not meet the padding that
        // the writer added.
        parser.parseBuffer(document.data(), document.size(), "presets");
        const xercesc::DOMElement* root = parser.getDocumentElement(kRootElement);
        if (root == nullptr)
            return;
        // On a mismatch the module keeps the presets it has and is not added to droppedPresets.
        // The message is shown at once, except for the type named by kUnknownTrunelType and for
        // modules that pass the VST test.
        if (presetsFitModule(module, attributeOf(root, "type")))
            loadPresetsFromElement(root, module);
        else if (module.getTypeId() != kUnknownTrunelType && !isTrunelVST(module))
            showError(kNotForThisType);
    }
    catch (const DocumentRefused& refusal)
    {
        // Also reached when loadPresetsFromElement finds too many presets. It throws before
        // clearing, so the module keeps its own.
        loadFailureReport("presets of " + uid, refusal.what());
        droppedPresets.push_back(uid);
    }
    catch (const xercesc::OutOfMemoryException&)
    {
        loadFailureReport("presets of " + uid, kOutOfMemory);
        droppedPresets.push_back(uid);
    }
    catch (const std::bad_alloc&)
    {
        loadFailureReport("presets of " + uid, kOutOfMemory);
        droppedPresets.push_back(uid);
    }
}

} // namespace zentor
