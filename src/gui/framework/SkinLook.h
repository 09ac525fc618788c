#pragma once
// What the windows and owned-drawn controls read of the skin: colours by key,
// the colour a key has when the skin does not set it, and the two button
// images. The skin installs itself; until then a plain built-in look answers.
// GUI thread only.

#include <wx/bitmap.h>

#include <string>

namespace zentor
{

// Components in 0..1.
struct SkinColour
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    bool operator==(const SkinColour& other) const
    {
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }
    bool operator!=(const SkinColour& other) const { return !(*this == other); }
};

class SkinLook
{
public:
    // The images of the button looks.
    enum ButtonImage
    {
        ButtonUp = 0,   // "zbutton.up"
        ButtonDown = 1, // "zbutton.down"
    };

    virtual ~SkinLook() = default;
    // The colour of the key; unsetColour() when the skin does not set it.
    virtual SkinColour colour(const std::string& key) const = 0;
    virtual SkinColour unsetColour() const = 0;
    // An invalid bitmap when the skin has none.
    virtual wxBitmap buttonImage(ButtonImage image) const = 0;

    bool isUnset(const SkinColour& value) const { return value == unsetColour(); }
};

// The installed look, else the built-in one.
const SkinLook& skinLook();
// Installs a look (not owned); null goes back to the built-in one.
void setSkinLook(const SkinLook* look);

// The toolkit colour of a skin colour: each of red, green and blue times 255,
// truncated (and held to 0..255); alpha is not used.
wxColour toolkitColour(const SkinColour& colour);

} // namespace zentor
