#pragma once
// The base of every file the media pool holds: its media type (0 audio,
// 1 MIDI, 2 phase-vocoder) and its info rows, one fact a row, which the
// media pool window shows as one line of its list.

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

struct MediaInfoRow
{
    static constexpr int32_t kText = 0;
    static constexpr int32_t kInteger = 1;
    static constexpr int32_t kReal = 2;

    int32_t column = 0;
    // Translated.
    std::string label;
    int32_t kind = kText;
    int64_t intValue = 0;
    double realValue = 0.0;
    // The text of a text fact, empty for the numeric kinds.
    std::string sortText;
    std::string text;
};

// Rows of each kind, the label translated; a text row sorts by its text.
MediaInfoRow mediaTextRow(int32_t column, const char* label, const std::string& text);
MediaInfoRow mediaIntegerRow(int32_t column, const char* label, int64_t number, const std::string& text);
MediaInfoRow mediaRealRow(int32_t column, const char* label, double number, const std::string& text);

class MediaFile
{
public:
    // Appends the file's rows.
    virtual void getInfo(std::vector<MediaInfoRow>& rows) = 0;
    virtual ~MediaFile() = default;
    virtual int32_t getType() const = 0;
};

} // namespace zentor
