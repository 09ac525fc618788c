#pragma once
// How this process was started: the command line and the slave hand-off file
// that the device library leaves before it starts the program. Both set the
// start-up values of ApplicationState and log what they found. GUI thread,
// once, during start-up.

namespace zentor
{

struct ApplicationState;

// Options: "-s"/"--start" and "-vst"/"--vst" (accepted, no effect),
// "-rewire" (slave mode), "-sr"/"--SamplingRate" and "-bs"/"--BufferSize"
// (numbers), and at most one file to load. A long name after one hyphen is
// read as the long name. On an error the toolkit's usage text is shown and
// whatever was recognised is kept.
void parseCommandLine(int argc, char** argv, ApplicationState& state);

// Reads the hand-off file, when there is one: line 1 "rewire" turns slave
// mode on; lines 2 and 3, whatever line 1 says, replace the sample rate and
// block size (-1 for a line that is not a number). The file is left as it is.
void readHandOff(ApplicationState& state);

} // namespace zentor
