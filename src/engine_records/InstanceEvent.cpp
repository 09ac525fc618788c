/*
 * Packs requests for the GUI thread into a fixed-size record and reads them back. The integers,
 * the single text, the text pair and the integer with text all lie over the same payload bytes, so
 * a record holds one form at a time and is read with the getters that match its setters. Text
 * getters return views into the record, valid only while it lives unchanged.
 */
#include "engine_records/InstanceEvent.h"

#include <algorithm>
#include <cstring>

namespace zentor
{

namespace
{

// Writes text into room bytes (cut to room - 1) and zeroes the rest of the room.
void writeText(char* out, size_t room, std::string_view text)
{
    // One byte stays free for the terminator, so room must be at least 1: a 70-character id in 64
    // bytes keeps 63 characters and a zero.
    const size_t length = std::min(text.size(), room - 1);
    std::memcpy(out, text.data(), length);
    std::memset(out + length, 0, room - length);
}

std::string_view readText(const char* in, size_t room)
{
    return std::string_view(in, strnlen(in, room - 1));
}

constexpr size_t intSize = sizeof(int32_t);

} // namespace

void InstanceEvent::clear()
{
    std::memset(trunelId, 0, sizeof(trunelId));
    std::memset(payload, 0, sizeof(payload));
}

void InstanceEvent::setTrunelId(std::string_view id)
{
    writeText(trunelId, idSize, id);
}

std::string_view InstanceEvent::getTrunelId() const
{
    return readText(trunelId, idSize);
}

void InstanceEvent::setText(std::string_view text)
{
    writeText(payload, payloadSize, text);
}

std::string_view InstanceEvent::getText() const
{
    return readText(payload, payloadSize);
}

void InstanceEvent::setTexts(std::string_view first, std::string_view second)
{
    writeText(payload, secondTextOffset, first);
    writeText(payload + secondTextOffset, payloadSize - secondTextOffset, second);
}

std::string_view InstanceEvent::getFirstText() const
{
    return readText(payload, secondTextOffset);
}

std::string_view InstanceEvent::getSecondText() const
{
    return readText(payload + secondTextOffset, payloadSize - secondTextOffset);
}

void InstanceEvent::setInt(size_t index, int32_t value)
{
    if (index < intCount)
        std::memcpy(payload + index * intSize, &value, intSize);
}

int32_t InstanceEvent::getInt(size_t index) const
{
    int32_t value = 0;
    if (index < intCount)
        std::memcpy(&value, payload + index * intSize, intSize);
    return value;
}

void InstanceEvent::setIntAndText(int32_t value, std::string_view text)
{
    // The text takes bytes 4 to 259, over integers 1 to 3 and past the start of a second text.
    setInt(0, value);
    writeText(payload + intSize, secondTextOffset, text);
}

std::string_view InstanceEvent::getTextAfterInt() const
{
    return readText(payload + intSize, secondTextOffset);
}

} // namespace zentor
