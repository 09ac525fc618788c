/*
 * Builds info rows of three kinds: a shared helper fills the common fields, then each public
 * function sets the value field its kind uses and leaves the others at their defaults.
 */
#include "media/MediaFile.h"

#include "foundation/Translation.h"

namespace zentor
{

namespace
{

MediaInfoRow labelledRow(int32_t column, const char* label, int32_t kind, const std::string& text)
{
    MediaInfoRow row;
    row.column = column;
    // Translation happens here, so callers pass the untranslated label.
    row.label = translate(label);
    row.kind = kind;
    row.text = text;
    return row;
}

} // namespace

MediaInfoRow mediaTextRow(int32_t column, const char* label, const std::string& text)
{
    MediaInfoRow row = labelledRow(column, label, MediaInfoRow::kText, text);
    row.sortText = text;
    return row;
}

MediaInfoRow mediaIntegerRow(int32_t column, const char* label, int64_t number, const std::string& text)
{
    MediaInfoRow row = labelledRow(column, label, MediaInfoRow::kInteger, text);
    row.intValue = number;
    return row;
}

MediaInfoRow mediaRealRow(int32_t column, const char* label, double number, const std::string& text)
{
    MediaInfoRow row = labelledRow(column, label, MediaInfoRow::kReal, text);
    row.realValue = number;
    return row;
}

} // namespace zentor
