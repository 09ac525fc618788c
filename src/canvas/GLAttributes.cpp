/*
 * Decides whether the process draws with the software renderer and which attribute list the canvas
 * gets. requestedGLAttributes builds the request, chooseGLAttributes strips it and looks for a
 * matching format, and applySoftwareRendererOnce turns the resulting choice into an environment
 * variable. The format search affects the log and chosenFormat only; the variable depends on
 * softwareRequested alone.
 */
#include "canvas/GLAttributes.h"

#include "foundation/Log.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

namespace zentor::canvas
{

bool isAcceptableSoftwareFormat(const GLFormat& format)
{
    return format.drawToWindow && format.supportsOpenGL && format.doubleBuffer && format.software &&
           format.rgba && format.level == 0;
}

std::string describeFormat(const GLFormat& format)
{
    std::ostringstream line;
    // The stream must return to decimal after the visual id, or a colour depth of 32 would print
    // as 20.
    line << "wxGLCanvas pixelFormat: " << format.number << " visual:0x" << std::hex << format.visualId
         << std::dec << ",doublebuffer:" << format.doubleBuffer << ",rgba:" << format.rgba
         << ",color:" << format.bufferBits << "," << format.redBits << "," << format.greenBits << ","
         << format.blueBits << "," << format.alphaBits << ",depth:" << format.depthBits << ","
         << format.stencilBits << "," << format.auxBuffers << ",level:" << format.level;
    return line.str();
}

GLAttributeChoice chooseGLAttributes(const std::vector<int>& requested, GLFormatEnumerator& enumerator)
{
    GLAttributeChoice choice;
    if (requested.empty() || requested.front() != softwareRendererRequest)
    {
        choice.attributes = requested;
        return choice;
    }
    choice.softwareRequested = true;
    choice.attributes.assign(requested.begin() + 1, requested.end());
    // A lone terminator counts as no attributes: {51914, 0} becomes {0} and then an empty list,
    // while {51914, 5, 0} becomes {5, 0}.
    if (choice.attributes.size() == 1 && choice.attributes.front() == 0)
        choice.attributes.clear();
    logInfo("wxGLCanvas requested software renderer");
    for (const GLFormat& format : enumerator.formats())
    {
        if (!isAcceptableSoftwareFormat(format))
            continue;
        logInfo(describeFormat(format));
        // The first acceptable format wins, but the loop goes on so that the others are logged
        // too. Zero can mean "none yet" because numbering starts at 1.
        if (choice.chosenFormat == 0)
            choice.chosenFormat = format.number;
    }
    if (choice.chosenFormat != 0)
    {
        logInfo("wxGLCanvas found a suitable software renderer : " + std::to_string(choice.chosenFormat) +
                " setting it");
        return choice;
    }
    logError("wxGLCanvas did NOT find a valid software renderer!!");
    // softwareRequested stays true here, so applySoftwareRendererOnce still sets the variable.
    return choice;
}

std::vector<int> requestedGLAttributes(int accelerated)
{
    if (accelerated != 0)
        return {};
    return {softwareRendererRequest, 0};
}

bool applySoftwareRendererOnce(const GLAttributeChoice& choice)
{
    static std::atomic<bool> decided{false};
    // The first call settles the matter even when its choice asks for no software; a later choice
    // that does ask is refused.
    if (decided.exchange(true))
        return false;
    if (!choice.softwareRequested)
        return false;
    // The last argument makes setenv replace a value already in the environment; a failure returns
    // false, and the call is not repeated.
    return setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1) == 0;
}

std::vector<GLFormat> GlxFormatEnumerator::formats()
{
    std::vector<GLFormat> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return found;
    // The software renderer is what the request turns on for the process.
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // One flag taken from the environment serves every configuration; unset or "0" means not
    // software.
    const bool software = forced && std::string(forced) != "0";
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
    for (int i = 0; i < count; ++i)
    {
        auto get = [&](int attribute)
        {
            // Starting from 0 makes an attribute the query cannot supply read as zero or false.
            int value = 0;
            glXGetFBConfigAttrib(display, configs[i], attribute, &value);
            return value;
        };
        GLFormat format;
        format.number = i + 1;
        // The drawable and render types are bit masks, so a configuration that also supports
        // pixmaps still passes the window test.
        format.drawToWindow = (get(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) != 0;
        format.supportsOpenGL = get(GLX_X_RENDERABLE) != 0;
        format.doubleBuffer = get(GLX_DOUBLEBUFFER) != 0;
        format.software = software;
        format.rgba = (get(GLX_RENDER_TYPE) & GLX_RGBA_BIT) != 0;
        format.level = get(GLX_LEVEL);
        format.visualId = get(GLX_VISUAL_ID);
        format.bufferBits = get(GLX_BUFFER_SIZE);
        format.redBits = get(GLX_RED_SIZE);
        format.greenBits = get(GLX_GREEN_SIZE);
        format.blueBits = get(GLX_BLUE_SIZE);
        format.alphaBits = get(GLX_ALPHA_SIZE);
        format.depthBits = get(GLX_DEPTH_SIZE);
        format.stencilBits = get(GLX_STENCIL_SIZE);
        format.auxBuffers = get(GLX_AUX_BUFFERS);
        found.push_back(format);
    }
    // glXGetFBConfigs allocates the array and leaves it to the caller to free; the results were
    // copied into found by value.
    if (configs)
        XFree(configs);
    XCloseDisplay(display);
    return found;
}

} // namespace zentor::canvas
