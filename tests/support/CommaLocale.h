#pragma once
// Switches the C library's locale to one whose decimal separator is a comma
// (German) for a scope, as the GUI toolkit does on such systems. When the
// system has no such locale one is compiled once with localedef into the
// build folder. available() is false when neither works; tests then skip.

#include <string>

namespace zentor::test
{

class CommaLocale
{
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool available() const { return active; }

private:
    bool active = false;
    std::string saved;
};

} // namespace zentor::test
