#pragma once
// The start-up option store: a few settings overridden for one run by the
// options file beside the program (named after the program file with ".ini").
//
// Lines of the file are "name = value"; empty lines, lines that begin with
// "#" and lines without "=" are skipped; a later line replaces an earlier one
// of the same name. The application fills the store once at start-up, before
// the running instance is made, and empties it at exit; in between it is only
// read. Option names are in SettingsKeys.h (StartupOptionNames).

#include <string>

namespace zentor
{

// Fills the store from "<program folder>/<program file name>.ini", where the
// program folder is "Application.baseDir_x64" when set and otherwise the
// folder of the running program (/proc/self/exe). False, store left empty,
// when the program's path is unknown or the file cannot be read.
bool loadStartupOptions();
// The same reading of a given file.
bool loadStartupOptionsFile(const std::string& path);
// The options file that loadStartupOptions reads; empty when it has none.
std::string startupOptionsFilePath();

// When the option exists: its value read as a decimal integer (leading blanks
// and a sign accepted, no digits give 0, values beyond the int range give its
// nearest end) into value, and true. Otherwise value is untouched and false.
bool getStartupOptionInt(const std::string& name, int* value);
// The same with the value as text.
bool getStartupOptionString(const std::string& name, std::string* value);

void clearStartupOptions();

} // namespace zentor
