#pragma once
// A skin over a temporary tree: the program's folder with its default skin,
// a per-user and an all-users data folder. The error box, the program's end,
// the fonts and the textures are fakes that record what they were asked.

#include "canvas/Skin.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

// Every candidate is a font of that name under /fonts.
class NamedFonts : public FontLocator
{
public:
    std::string locate(const std::string& candidate, const std::string&) const override
    {
        return "/fonts/" + candidate;
    }
};

class RecordingUploader : public TextureUploader
{
public:
    struct Upload
    {
        unsigned int texture;
        int width;
        int height;
        Format format;
        std::vector<unsigned char> bytes;
    };

    unsigned int createTexture() override { return ++created; }
    void upload(unsigned int texture, int width, int height, Format format,
                const unsigned char* bytes) override
    {
        const size_t size = static_cast<size_t>(width) * height * (format == RGBA ? 4 : 3);
        uploads.push_back({texture, width, height, format, std::vector<unsigned char>(bytes, bytes + size)});
    }

    unsigned int created = 0;
    std::vector<Upload> uploads;
};

class SkinFixture : public ::testing::Test
{
protected:
    // The program's default skin of every test, unless a test writes another.
    static constexpr const char* kDefaultSkin = "body.color.top = 200,0,0,255\n"
                                                "body.color.bottom = 100,0,0,255\n"
                                                "body.color.hover = 0,200,0,255\n"
                                                "body.color.selected = 0,0,200,255\n"
                                                "trunel.window.background.color = 10,20,30,255\n"
                                                "application.window.background.color = 40,50,60,255\n"
                                                "connector.in.spacing = 8\n"
                                                "connector.out.spacing = 5\n"
                                                "connector.hover.delta = 2\n";

    SkinFixture()
        : base(folder.path() + "/program"), user(folder.path() + "/user"), allUsers(folder.path() + "/all"),
          uploader(std::make_shared<RecordingUploader>())
    {
        writeSkin(base, "default", kDefaultSkin);
    }
    ~SkinFixture() override
    {
        Skin::destroy();
        SkinEnvironment quiet;
        quiet.showError = [](const std::string&) {};
        quiet.terminate = [](int) {};
        quiet.fonts = std::make_shared<NamedFonts>();
        quiet.textures = std::make_shared<RecordingUploader>();
        Skin::setEnvironment(quiet);
    }

    std::string writeSkin(const std::string& root, const std::string& name, const std::string& text) const
    {
        const std::string relative = root.substr(folder.path().size() + 1) + "/Skins/" + name + "/skin";
        return folder.write(relative, text);
    }

    SkinEnvironment environment(std::shared_ptr<const FontLocator> fonts = std::make_shared<NamedFonts>())
    {
        SkinEnvironment env;
        env.baseFolder = base;
        env.dataFolders = {user, allUsers, ""};
        env.showError = [this](const std::string& text) { errors.push_back(text); };
        env.terminate = [this](int status) { endStatuses.push_back(status); };
        env.fonts = std::move(fonts);
        env.textures = uploader;
        return env;
    }

    // Makes the process's skin over the tree (after the tree is written) and loads a skin.
    Skin& makeSkin(const std::string& name = "default")
    {
        Skin::destroy();
        Skin::setEnvironment(environment());
        Skin& skin = Skin::instance();
        EXPECT_TRUE(skin.load(name));
        return skin;
    }

    TempFolder folder;
    std::string base;
    std::string user;
    std::string allUsers;
    std::shared_ptr<RecordingUploader> uploader;
    std::vector<std::string> errors;
    std::vector<int> endStatuses;
};

} // namespace zentor::test
