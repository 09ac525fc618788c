#pragma once
// The file and folder dialogs a VST 2 plug-in opens through the host
// (audioMasterOpenFileSelector and audioMasterCloseFileSelector). What the
// host allocates for a request is kept by the request's record and freed
// only by closing that record, so a stale request of one plug-in never
// decides what another's close frees, and a buffer the plug-in supplied is
// never freed. The dialogs are modal and shown only on the GUI thread: a
// request from any other thread answers 0 and opens nothing.

#include "plugins/vst2/Vst2Abi.h"

#include <cstdint>
#include <string>

namespace zentor
{

// The dialog's filter: "name (*.ext)|*.ext" for each file type, joined by '|'.
std::string vstFileFilter(const VstFileSelect& request);

// 1 when the user chose something, else 0. onGuiThread: the caller runs on
// the GUI thread.
intptr_t openVstFileSelector(VstFileSelect* request, bool onGuiThread);
// Frees what the host allocated for this record; 1, or 0 off the GUI thread
// (nothing is freed then).
intptr_t closeVstFileSelector(VstFileSelect* request, bool onGuiThread);

// The thread that loads plug-ins: the GUI thread, for requests of a
// plug-in that no module holds yet.
void noteVstGuiThread();
bool isVstGuiThread();

} // namespace zentor
