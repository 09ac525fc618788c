#pragma once
// The attribute list of an OpenGL canvas. A list whose first entry is
// softwareRendererRequest asks for the software renderer: the toolkit would
// reject that entry, so it is stripped here, and the request becomes the
// environment variable LIBGL_ALWAYS_SOFTWARE=1, which only takes effect when
// set before the process's first GL context. The formats the display offers
// come through an enumerator so the choice can be tested with fake formats.
// GUI thread only.

#include <string>
#include <vector>

namespace zentor::canvas
{

constexpr int softwareRendererRequest = 51914;

// One framebuffer format the display offers.
struct GLFormat
{
    int number = 0;
    bool drawToWindow = false;
    bool supportsOpenGL = false;
    bool doubleBuffer = false;
    bool software = false;
    bool rgba = false;
    int level = 0;
    int visualId = 0;
    int bufferBits = 0;
    int redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    int depthBits = 0, stencilBits = 0, auxBuffers = 0;
};

class GLFormatEnumerator
{
public:
    virtual ~GLFormatEnumerator() = default;
    // Formats numbered 1..count, in the display's order.
    virtual std::vector<GLFormat> formats() = 0;
};

// The GLX framebuffer configurations of the default screen.
class GlxFormatEnumerator : public GLFormatEnumerator
{
public:
    std::vector<GLFormat> formats() override;
};

struct GLAttributeChoice
{
    // The list to give the toolkit, request stripped; ends with 0 when not empty.
    std::vector<int> attributes;
    bool softwareRequested = false;
    // The lowest acceptable software format, 0 for the default choice.
    int chosenFormat = 0;
};

// Acceptable for the software renderer: window, OpenGL, double buffer,
// software, RGBA, main plane.
bool isAcceptableSoftwareFormat(const GLFormat& format);
// "wxGLCanvas pixelFormat: <n> ..." with the format's attributes.
std::string describeFormat(const GLFormat& format);

// Chooses and logs; the enumerator is asked only when software is requested.
GLAttributeChoice chooseGLAttributes(const std::vector<int>& requested, GLFormatEnumerator& enumerator);

// The list the main window passes: {softwareRendererRequest, 0} when
// "GL.accelerated" is 0 (its default), else empty.
std::vector<int> requestedGLAttributes(int accelerated);

// Once per process, before the first GL context: sets LIBGL_ALWAYS_SOFTWARE=1
// when the choice asks for software. Later calls do nothing; true when the
// variable was set by this call.
bool applySoftwareRendererOnce(const GLAttributeChoice& choice);

} // namespace zentor::canvas
