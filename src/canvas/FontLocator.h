#pragma once
// Finds the font files the skin names. A name that is a path (absolute, or a
// file in the skin's folder) is taken as it is; a font name of the other
// desktop ("courbd.ttf") is looked up through fontconfig by the family and
// style it maps to. GUI thread.

#include <map>
#include <string>

namespace zentor
{

class FontLocator
{
public:
    virtual ~FontLocator() = default;
    // The font file for the candidate, or empty when there is none.
    virtual std::string locate(const std::string& candidate, const std::string& skinFolder) const = 0;
};

// Lower-case file name without ".ttf" to a fontconfig pattern.
using FontNameMap = std::map<std::string, std::string>;

// courbd, courbi, arial, ariali, Times, timesi, tahoma, tahomabd.
const FontNameMap& defaultFontNames();

class FontconfigLocator : public FontLocator
{
public:
    explicit FontconfigLocator(FontNameMap names = defaultFontNames());
    // A mapped name answers only when fontconfig's best match has the
    // requested family, so a missing font is not replaced by another one.
    std::string locate(const std::string& candidate, const std::string& skinFolder) const override;

private:
    FontNameMap names;
};

} // namespace zentor
