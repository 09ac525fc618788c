#pragma once
// A text that every holder of the same text keeps once.
//
// Names that many objects carry alike (the built-in parameters of every
// module, the channels of every module of a kind) cost each holder one
// pointer: the text lives in a process-wide table, counted by its holders,
// and goes when the last one lets go. The empty text holds nothing.
//
// Any thread. Making one from a text and letting go of the last holder take
// the table's mutex; copying, reading and letting go of any other holder
// take nothing and allocate nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zentor
{

class SharedName
{
public:
    SharedName() noexcept = default;
    SharedName(const std::string& text) : entry(take(text)) {}
    SharedName(const char* text) : entry(take(std::string(text))) {}
    SharedName(const SharedName& other) noexcept : entry(other.entry) { hold(entry); }
    SharedName(SharedName&& other) noexcept : entry(other.entry) { other.entry = nullptr; }
    ~SharedName() { letGo(entry); }

    SharedName& operator=(const SharedName& other) noexcept;
    SharedName& operator=(SharedName&& other) noexcept;
    SharedName& operator=(const std::string& text);
    SharedName& operator=(const char* text) { return *this = std::string(text); }

    const std::string& str() const noexcept { return entry ? entry->text : emptyText(); }
    operator const std::string&() const noexcept { return str(); }
    const char* c_str() const noexcept { return str().c_str(); }
    size_t size() const noexcept { return str().size(); }
    bool empty() const noexcept { return entry == nullptr; }

    // The number of distinct texts held now (tests).
    static size_t textsHeld();

private:
    struct Entry
    {
        std::string text;
        std::atomic<uint32_t> holders{1};
    };

    static const std::string& emptyText() noexcept;
    static Entry* take(const std::string& text);
    static void hold(Entry* held) noexcept
    {
        if (held)
            held->holders.fetch_add(1, std::memory_order_relaxed);
    }
    static void letGo(Entry* held) noexcept;

    Entry* entry = nullptr;
};

inline bool operator==(const SharedName& a, const SharedName& b)
{
    return a.str() == b.str();
}
inline bool operator!=(const SharedName& a, const SharedName& b)
{
    return !(a == b);
}
inline bool operator==(const SharedName& a, const std::string& b)
{
    return a.str() == b;
}
inline bool operator==(const std::string& a, const SharedName& b)
{
    return a == b.str();
}
inline bool operator!=(const SharedName& a, const std::string& b)
{
    return a.str() != b;
}
inline bool operator!=(const std::string& a, const SharedName& b)
{
    return a != b.str();
}
inline bool operator==(const SharedName& a, const char* b)
{
    return a.str() == b;
}
inline bool operator!=(const SharedName& a, const char* b)
{
    return a.str() != b;
}
inline std::string operator+(const SharedName& a, const std::string& b)
{
    return a.str() + b;
}
inline std::string operator+(const std::string& a, const SharedName& b)
{
    return a + b.str();
}
inline std::string operator+(const SharedName& a, const char* b)
{
    return a.str() + b;
}
inline std::string operator+(const char* a, const SharedName& b)
{
    return a + b.str();
}

} // namespace zentor
