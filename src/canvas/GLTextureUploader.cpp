/*
 * Creates repeating, linearly filtered textures and fills them with tightly packed 8-bit pixels;
 * both methods leave the texture bound.
 */
#include "canvas/GLTextureUploader.h"

#include <GL/gl.h>

namespace zentor
{

unsigned int GLTextureUploader::createTexture()
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return texture;
}

void GLTextureUploader::upload(unsigned int texture, int width, int height, Format format,
                               const unsigned char* bytes)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows have no padding: 5 RGB pixels take 15 bytes, while GL's default alignment of 4 would
    // read 16 and skew the rows that follow.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum layout = format == RGBA ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, layout, width, height, 0, layout, GL_UNSIGNED_BYTE, bytes);
}

} // namespace zentor
