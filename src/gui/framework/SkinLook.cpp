/*
 * Supplies the look that controls draw with and turns its float colours into toolkit colours.
 * skinLook() reads one shared pointer, set through setSkinLook(), and falls back to a grey look
 * built at first use, so it has an answer before a skin is installed. Callers that keep the
 * reference go on using the old look after a swap.
 */
#include "gui/framework/SkinLook.h"

#include <wx/image.h>

#include <map>

namespace zentor
{

namespace
{

// Grey buttons with a one-pixel bevel, 40 x 17 like the skin's, and the
// button and tool-bar colours; every other key is unset.
class BuiltinLook : public SkinLook
{
public:
    SkinColour colour(const std::string& key) const override
    {
        static const std::map<std::string, SkinColour> colours = {
            {"zbutton.color.up", {0.86f, 0.86f, 0.86f, 1.0f}},
            {"zbutton.color.down", {0.70f, 0.70f, 0.70f, 1.0f}},
            {"zbar.color", {0.80f, 0.80f, 0.80f, 1.0f}},
        };
        auto found = colours.find(key);
        return found == colours.end() ? unsetColour() : found->second;
    }

    SkinColour unsetColour() const override { return SkinColour{-1.0f, -1.0f, -1.0f, -1.0f}; }

    wxBitmap buttonImage(ButtonImage which) const override
    {
        const int width = 40;
        const int height = 17;
        const bool down = which == ButtonDown;
        // 0.70 and 0.86 times 255, truncated: the same greys toolkitColour() makes of the two
        // button colours above.
        const unsigned char fill = down ? 178 : 219;
        const unsigned char light = 250;
        const unsigned char dark = 96;
        wxImage image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                unsigned char grey = fill;
                const bool topLeft = x == 0 || y == 0;
                const bool bottomRight = x == width - 1 || y == height - 1;
                // Tested first, so the corners (39, 0) and (0, 16) belong to the top-left edge.
                // Light and dark swap when the button is down.
                if (topLeft)
                    grey = down ? dark : light;
                else if (bottomRight)
                    grey = down ? light : dark;
                image.SetRGB(x, y, grey, grey, grey);
            }
        return wxBitmap(image);
    }
};

// The owner passes null to setSkinLook() before destroying an installed look, or this pointer
// dangles.
const SkinLook* installedLook = nullptr;

} // namespace

const SkinLook& skinLook()
{
    static const BuiltinLook builtin;
    return installedLook ? *installedLook : builtin;
}

void setSkinLook(const SkinLook* look)
{
    installedLook = look;
}

namespace
{

// A skin file is outside input: components beyond 0..1 (or NaN) are held to it.
unsigned char channel(float component)
{
    const float scaled = component * 255.0f;
    // Written as a negation because NaN fails every comparison and so ends here as 0. Both limits
    // come before the cast, which is undefined for floats out of range; 0.5 gives 127.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<unsigned char>(static_cast<int>(scaled));
}

} // namespace

wxColour toolkitColour(const SkinColour& colour)
{
    return wxColour(channel(colour.red), channel(colour.green), channel(colour.blue));
}

} // namespace zentor
