#pragma once
// A module's presets as an XML document: the ".tprs" files, and the same
// document compressed into the Presets element that patches keep with each
// module.
//
// The document holds the module's whole preset list:
//
//   <?xml version="1.0" encoding="ISO-8859-1"?>
//   <TrunelPresets xmlns:xsi="..." xsi:noNamespaceSchemaLocation='TrunelPresets.xsd' type="com.zentor.X">
//   	<Preset id="0" name="Preset 1" readonly="no">
//   		<Parameter id="-2" userMin="0" userMax="2" lockedForRandom="false"
//   mutationFactor="0">0</Parameter> 		<CustomData name="key">text</CustomData>
//   	</Preset>
//   </TrunelPresets>
//
// Lines end in one line feed; files are read with any line end. Loading
// replaces the module's whole list through the module's own preset
// operations. Readers validate against "TrunelPresets.xsd" in the program's
// "layouts" folder (old DOCTYPE files without validation).
//
// In a patch the block is one line:
//   <Presets uSize="n" checkSum="s">base64 of the zlib stream</Presets>
// where the raw data is the document followed by one zero byte per line break
// (so uSize is the length the document has with CR LF line breaks) and the
// check sum is the sum of the compressed bytes as signed 8-bit values.
//
// A serializer lives on the stack for one operation. GUI thread only; no lock.

#include "model/parameters/PresetFileService.h"
#include "serialization/SerializerBase.h"

#include <xercesc/util/XercesDefs.hpp>

#include <ostream>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace zentor
{

class Trunel;

inline constexpr char kPresetsSchemaName[] = "TrunelPresets.xsd";

class PresetSerializer : public SerializerBase
{
public:
    PresetSerializer();

    // Writes the module's preset document and flushes the stream.
    void savePresetsToStream(std::ostream& stream, Trunel& module);
    // Writes the document into the file through a replacing file, so that
    // the previous file stays whole until the new one is. False, the old
    // file untouched, when it could not be written; nothing is reported.
    bool savePresetsToFile(Trunel& module, const std::string& path);
    // Whether the file is a preset document whose type fits the module. A
    // file that fails to parse answers false and is only logged.
    bool presetsBelongsToTrunel(Trunel& module, const std::string& path);
    // Fits, of another type, or no presets document at all.
    PresetFileService::FileFit presetsFileFits(Trunel& module, const std::string& path);
    // Replaces the module's presets with the file's when its type fits; tells
    // the user otherwise or when the file fails to parse. True when loaded.
    bool loadPresetsFromFile(Trunel& module, const std::string& path);
    // Replaces the module's presets with those of a parsed TrunelPresets
    // element. The whole list is read before the module's presets change:
    // more than kMaxPresets throws DocumentRefused, the presets as they were.
    void loadPresetsFromElement(const xercesc::DOMElement* element, Trunel& module);

    // The Presets element of the module at depth tabs; nothing when the
    // module has no presets. Throws std::runtime_error, nothing written,
    // when the presets cannot be compressed.
    void savePresetsToStreamCompressed(std::ostream& stream, Trunel& module, int depth);
    // Loads a Presets element into the module; other nodes are passed over.
    // A block that does not check, inflate or parse is logged and costs only
    // this module's presets, which stay as they were; the module is noted
    // for tellDroppedPresets.
    void loadPresetsCompressed(const xercesc::DOMNode* node, Trunel& module);
    // One warning for the modules whose presets blocks were left out since
    // the last call; nothing when there are none.
    void tellDroppedPresets();

    // Type match between a module and a document's type attribute: the same
    // identifier, the one renamed type, or the same family.
    static bool presetTypeFits(const std::string& moduleType, const std::string& documentType);
    static bool isRenamedType(const std::string& moduleType, const std::string& documentType);
    static bool isSameTypeFamily(const std::string& moduleType, const std::string& documentType);
    // The type a module's presets are written under: for a placeholder the
    // type it stands for, so the module reads them when its type is back.
    static const std::string& presetTypeOf(const Trunel& module);
    // presetTypeFits for the module's preset type; a placeholder also takes
    // a document written under the placeholder's own type.
    static bool presetsFitModule(const Trunel& module, const std::string& documentType);

    // Modules whose class keeps presets of another type without a word (the
    // VST 2 module): the plug-in hosting code installs the test of its class.
    using ModuleClassTest = bool (*)(const Trunel& module);
    static void setTrunelVSTTest(ModuleClassTest test);
    // Whether the installed test takes the module for a VST 2 module.
    static bool isVSTModule(const Trunel& module);

protected:
    std::vector<std::string> droppedPresets;
    ParserString presetElementName;
    ParserString parameterElementName;
    ParserString customDataElementName;
    ParserString yesValue;
    ParserString trueValue;
};

// "<per-user data folder>/presets" and "<program folder>/presets".
void getPresetsDirectory(std::string& out);
void getBasePresetsDirectory(std::string& out);

} // namespace zentor
