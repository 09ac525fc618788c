/*
 * Gives tests files and environment variables that are undone at the end of a scope. Relative
 * paths are resolved below a uniquely named folder made in the constructor.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zentor::test
{

TempFolder::TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trunel-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    folder = pattern;
}

TempFolder::~TempFolder()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string TempFolder::write(const std::string& relativePath, const std::string& content) const
{
    // The path must be relative: joining an absolute one would drop the folder.
    std::filesystem::path full = std::filesystem::path(folder) / relativePath;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full.string();
}

std::string TempFolder::read(const std::string& relativePath) const
{
    return readFile((std::filesystem::path(folder) / relativePath).string());
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ScopedEnv::ScopedEnv(const std::string& name, const std::string& value) : name(name)
{
    const char* old = std::getenv(name.c_str());
    hadValue = old != nullptr;
    if (old)
        oldValue = old;
    setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    // A variable that was set but empty is restored as empty, not removed.
    if (hadValue)
        setenv(name.c_str(), oldValue.c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace zentor::test
