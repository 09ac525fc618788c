#pragma once
// A fresh folder under the temporary folder, removed with everything in it.

#include <string>

namespace zentor::test
{

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return folder; }
    // Writes a file below the folder (making its parents) and returns its path.
    std::string write(const std::string& relativePath, const std::string& content) const;
    std::string read(const std::string& relativePath) const;

private:
    std::string folder;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

// Sets an environment variable for a scope, restoring the old value after.
class ScopedEnv
{
public:
    ScopedEnv(const std::string& name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    std::string oldValue;
    bool hadValue;
};

} // namespace zentor::test
