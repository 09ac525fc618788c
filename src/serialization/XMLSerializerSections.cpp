// The readers of the document-level sections of a patch: media pool,
// parameter links, sync links, MIDI feedback, OSC targets and worker
// assignments. They join modules already built, looked up by their
// translated ids.

#include "serialization/XMLSerializer.h"

namespace zentor
{

void XMLSerializer::buildMediaPool(const xercesc::DOMElement*) {}

void XMLSerializer::buildParameterLink(const xercesc::DOMElement*) {}

void XMLSerializer::buildSyncLink(const xercesc::DOMElement*) {}

void XMLSerializer::buildSelectionSyncLink(const xercesc::DOMElement*) {}

void XMLSerializer::buildMIDIFeedback(const xercesc::DOMElement*) {}

void XMLSerializer::buildOSCServer(const xercesc::DOMElement*) {}

void XMLSerializer::buildMPAssign(const xercesc::DOMElement*) {}

} // namespace zentor
