/*
 * Runs the command-line tools csvmidi and midicsv for the MIDI tests and turns their results into
 * values that can be compared. csvToMidi makes a MIDI file from CSV text, and readWithMidicsv goes
 * the other way, parsing what commandOutput caught from midicsv into a CsvFile. Failures come back
 * as empty texts, so a CsvFile whose format is still -1 means that no header was read. Paths go to
 * the shell in single quotes and must not contain one.
 */
#include "MIDITestFiles.h"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

namespace zentor::test
{

bool CsvEvent::operator==(const CsvEvent& other) const
{
    return track == other.track && tick == other.tick && status == other.status && data1 == other.data1 &&
           data2 == other.data2;
}

std::ostream& operator<<(std::ostream& out, const CsvEvent& event)
{
    // std::hex stays set on a stream, so std::dec has to follow the status or later numbers would
    // print in hexadecimal too.
    return out << "{track " << event.track << " tick " << event.tick << " status " << std::hex << event.status
               << std::dec << " " << event.data1 << " " << event.data2 << "}";
}

std::string commandOutput(const std::string& command)
{
    // Error output is dropped, so only what the command prints as its result is compared.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return "";
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    // pclose waits for the command and gives its exit status. On any other status than 0 the text
    // read so far is thrown away.
    return pclose(pipe) == 0 ? text : "";
}

std::string csvToMidi(const std::string& folder, const std::string& name, const std::string& csv,
                      bool expanded)
{
    const std::string csvPath = folder + "/" + name + ".csv";
    // The -x variant gets its own file name, so both forms of one song can lie in the same folder.
    const std::string midiPath = folder + "/" + name + (expanded ? "-x" : "") + ".mid";
    // The temporary stream is closed at the end of this statement, so the CSV is completely
    // written before csvmidi reads it.
    std::ofstream(csvPath) << csv;
    const std::string command =
        std::string("csvmidi ") + (expanded ? "-x " : "") + "'" + csvPath + "' '" + midiPath + "'";
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0 ? midiPath : "";
}

CsvFile readWithMidicsv(const std::string& path)
{
    CsvFile file;
    std::istringstream lines(commandOutput("midicsv '" + path + "'"));
    std::string line;
    while (std::getline(lines, line))
    {
        std::vector<std::string> fields;
        std::istringstream split(line);
        std::string field;
        // midicsv puts a space after each comma; it is cut off so that the kinds compare equal.
        while (std::getline(split, field, ','))
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        if (fields.size() < 3)
            continue;
        const std::string& kind = fields[2];
        const auto number = [&](size_t index)
        { return index < fields.size() ? std::stoll(fields[index]) : 0; };
        if (kind == "Header")
        {
            file.format = int32_t(number(3));
            file.tracks = int32_t(number(4));
            file.division = int32_t(number(5));
            continue;
        }
        if (kind == "Tempo")
        {
            file.tempos.push_back(number(3));
            continue;
        }
        // The names of channel events end in _c. Other records, such as Start_track or
        // Time_signature, are passed over.
        if (kind.size() < 2 || kind.compare(kind.size() - 2, 2, "_c") != 0)
            continue;
        CsvEvent event;
        // midicsv counts tracks from 1 and keeps 0 for the file's own records.
        event.track = int32_t(number(0)) - 1;
        event.tick = number(1);
        // The status is the event's high four bits plus this channel. A pitch bend is one 14-bit
        // number in the CSV: 8208 splits into low 0x10 and high 0x40.
        const int32_t channel = int32_t(number(3));
        if (kind == "Note_on_c")
        {
            const bool off = number(5) == 0;
            event = {event.track, event.tick, (off ? 0x80 : 0x90) + channel, int32_t(number(4)),
                     int32_t(number(5))};
        }
        else if (kind == "Note_off_c")
            event = {event.track, event.tick, 0x80 + channel, int32_t(number(4)), int32_t(number(5))};
        else if (kind == "Poly_aftertouch_c")
            event = {event.track, event.tick, 0xA0 + channel, int32_t(number(4)), int32_t(number(5))};
        else if (kind == "Control_c")
            event = {event.track, event.tick, 0xB0 + channel, int32_t(number(4)), int32_t(number(5))};
        else if (kind == "Program_c")
            event = {event.track, event.tick, 0xC0 + channel, int32_t(number(4)), 0};
        else if (kind == "Channel_aftertouch_c")
            event = {event.track, event.tick, 0xD0 + channel, int32_t(number(4)), 0};
        else if (kind == "Pitch_bend_c")
            event = {event.track, event.tick, 0xE0 + channel, int32_t(number(4) & 0x7F),
                     int32_t(number(4) >> 7)};
        else
            continue;
        file.events.push_back(event);
    }
    return file;
}

} // namespace zentor::test
