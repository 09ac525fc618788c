#pragma once
// The skin's textures on the current OpenGL context. GUI thread, with the
// patch window's context current.

#include "canvas/Skin.h"

namespace zentor
{

class GLTextureUploader : public TextureUploader
{
public:
    unsigned int createTexture() override;
    void upload(unsigned int texture, int width, int height, Format format,
                const unsigned char* bytes) override;
};

} // namespace zentor
