#pragma once
// Where the VST 3 libraries lie: the folders ($VST3_PATH, ':'-separated,
// when set; else those of $HOME/.vst3, /usr/lib/vst3, /usr/local/lib/vst3
// that exist) and the walk that finds the libraries below them. A bundle
// folder "<Name>.vst3" holds its library at
// "Contents/x86_64-linux/<Name>.so" (a bundle without it gives nothing); a
// plain file "*.vst3" that is a shared library is taken as it is. Folders
// whose names begin with "." are not entered; links are followed, each
// real folder once. The walk stats each library it takes once, and gives
// its size and time texts as the file list keeps them. Plain functions;
// GUI thread.

#include "plugins/vst3/VST3ClassRecord.h"

#include <map>
#include <string>
#include <vector>

namespace zentor
{

std::vector<std::string> vst3Folders();

// The file's size and time texts (st_size, st_mtime in seconds, decimal);
// false when stat fails.
bool statVST3Stamp(const std::string& path, VST3FileStamp& stamp);

// Adds the libraries found below the folder with their stamps; nothing for
// a folder that cannot be listed.
void findVST3Libraries(const std::string& folder, std::map<std::string, VST3FileStamp>& libraries);

} // namespace zentor
