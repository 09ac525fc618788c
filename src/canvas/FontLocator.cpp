/*
 * Turns a font name from the skin into the path of an existing file, or an empty string. locate
 * tries an absolute path, then the skin's folder, then the name map, whose pattern goes to
 * fontconfig through matchFontFile. The first two work on the name as written; the map lookup uses
 * the lower-case key from fontKey.
 */
#include "canvas/FontLocator.h"

#include "foundation/FileUtilities.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace zentor
{

namespace
{

std::string lowerCase(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "Times.ttf" -> "times".
std::string fontKey(const std::string& candidate)
{
    std::string key = lowerCase(candidate);
    const std::string extension = ".ttf";
    // The strict comparison leaves a bare ".ttf" whole instead of making an empty key.
    if (key.size() > extension.size() &&
        key.compare(key.size() - extension.size(), extension.size(), extension) == 0)
        key.resize(key.size() - extension.size());
    return key;
}

std::string matchFontFile(const std::string& patternText)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternText.c_str()));
    if (!pattern)
        return {};
    // FcFontMatch expects both substitutions to have been applied to the pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return {};
    std::string path;
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    // The family is the part before the first colon: "Liberation Mono:bold" gives "Liberation
    // Mono". Without a colon, find returns npos and the whole text is taken.
    const std::string wanted = patternText.substr(0, patternText.find(':'));
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        strcasecmp(reinterpret_cast<const char*>(family), wanted.c_str()) == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    // The family and file strings belong to the match, so the path is copied before this call.
    FcPatternDestroy(match);
    return path;
}

} // namespace

const FontNameMap& defaultFontNames()
{
    static const FontNameMap names = {
        {"courbd", "Liberation Mono:bold"}, {"courbi", "Liberation Mono:bold:italic"},
        {"arial", "Liberation Sans"},       {"ariali", "Liberation Sans:italic"},
        {"times", "Liberation Serif"},      {"timesi", "Liberation Serif:italic"},
        {"tahoma", "DejaVu Sans"},          {"tahomabd", "DejaVu Sans:bold"},
    };
    return names;
}

FontconfigLocator::FontconfigLocator(FontNameMap names) : names(std::move(names)) {}

std::string FontconfigLocator::locate(const std::string& candidate, const std::string& skinFolder) const
{
    if (candidate.empty())
        return {};
    // An absolute path is final: when the file is absent, neither the skin's folder nor the map is
    // tried.
    if (candidate[0] == '/')
        return fileExists(candidate) ? candidate : std::string();
    if (!skinFolder.empty() && fileExists(skinFolder + "/" + candidate))
        return skinFolder + "/" + candidate;
    auto mapped = names.find(fontKey(candidate));
    if (mapped == names.end())
        return {};
    const std::string path = matchFontFile(mapped->second);
    return !path.empty() && fileExists(path) ? path : std::string();
}

} // namespace zentor
