#pragma once
// A stand-in for the desktop's opener ("xdg-open") first on PATH, for tests
// of what a link click opens.

#include "support/TempFolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zentor::test
{

// A stand-in for the desktop's opener on PATH: it appends its argument
// count and first argument to a file, one line a call.
class FakeOpener
{
public:
    FakeOpener()
        : calls(folder.path() + "/calls"),
          script(folder.write("bin/xdg-open",
                              "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + calls + "'\n")),
          path("PATH", folder.path() + "/bin:" + std::string(getenv("PATH") ? getenv("PATH") : ""))
    {
        chmod(script.c_str(), 0755);
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::string text = readFile(calls);
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start, end - start));
        return result;
    }

    TempFolder folder;
    std::string calls;
    std::string script;
    ScopedEnv path;
};

} // namespace zentor::test
