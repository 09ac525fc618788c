/*
 * Checks the curl write callbacks, the download buffer and the proxy lookup. The transfer test
 * starts a real HTTP server as a child process, fetches a text and a random binary block from it,
 * and compares what arrives with what was served. The other two tests need no server: one calls
 * the buffer callback directly, the other changes environment variables for the length of a scope.
 */
#include "foundation/Download.h"
#include "support/TempFolder.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace zentor
{
namespace
{

// python3 -m http.server on 127.0.0.1 and a free port, serving a folder.
class LocalHttpServer
{
public:
    // Starts the server and blocks until its banner has been read or 60 seconds have passed. A
    // failure is not thrown: the port stays 0, which the test has to check before it uses a URL.
    explicit LocalHttpServer(const std::string& folder)
    {
        int output[2];
        // Close-on-exec keeps the original pipe ends out of the server; the copy made on
        // descriptor 1 does not inherit the flag and stays open there.
        if (pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0); // its request log
        // Port 0 lets the system pick a free port, and -u makes Python write the banner at once
        // instead of holding it in a buffer.
        const char* argv[] = {"/usr/bin/python3", "-u",        "-m",          "http.server",  "0",
                              "--bind",           "127.0.0.1", "--directory", folder.c_str(), nullptr};
        if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, read returns 0 if the server exits early, and the
        // loop below can stop.
        close(output[1]);
        // Kept open while the server runs: it must never write into a closed pipe.
        fromServer = output[0];
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pid > 0 && text.find(") ...\n") == std::string::npos && std::chrono::steady_clock::now() < end)
        {
            pollfd ready{fromServer, POLLIN, 0};
            // The short wait of 100 ms lets the loop look at its deadline even when the server
            // prints nothing.
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char chunk[256];
            const ssize_t got = read(fromServer, chunk, sizeof chunk);
            if (got <= 0)
                break;
            text.append(chunk, static_cast<size_t>(got));
        }
        banner = text;
        const size_t at = text.find(" port ");
        // The searched text is six characters long, hence the offset. The conversion stops at the
        // space after the digits, so "40123 (http" gives 40123.
        if (at != std::string::npos)
            port = std::atoi(text.c_str() + at + 6);
    }
    // The child is stopped and waited for before the pipe is closed, so it leaves no zombie and
    // does not lose its reader while running.
    ~LocalHttpServer()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (fromServer >= 0)
            close(fromServer);
    }
    std::string url(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + name;
    }
    int port = 0;
    std::string banner;

private:
    pid_t pid = -1;
    int fromServer = -1;
};

// An HTTP error such as 404 still gives CURLE_OK, because CURLOPT_FAILONERROR is not set; the
// status is therefore handed back separately.
CURLcode fetch(const std::string& url, curl_write_callback write, void* target, long* status)
{
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, ""); // the server is local
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, target);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
    curl_easy_cleanup(curl);
    return result;
}

TEST(Download, FetchesIntoMemoryAndIntoAFile)
{
    test::TempFolder served;
    std::mt19937 random(11);
    std::string block(300000, '\0');
    for (char& c : block)
        c = static_cast<char>(random());
    served.write("block.bin", block);
    served.write("catalog.xml", "<catalog version=\"1\"/>\n");

    LocalHttpServer server(served.path());
    ASSERT_GT(server.port, 0) << "the local HTTP server did not start";

    DownloadBuffer text;
    long status = 0;
    ASSERT_EQ(fetch(server.url("catalog.xml"), appendToDownloadBuffer, &text, &status), CURLE_OK)
        << server.banner;
    EXPECT_EQ(status, 200);
    EXPECT_STREQ(text.data, "<catalog version=\"1\"/>\n");
    EXPECT_EQ(text.size, 23u);

    DownloadBuffer binary;
    ASSERT_EQ(fetch(server.url("block.bin"), appendToDownloadBuffer, &binary, &status), CURLE_OK);
    // Must stop the test on a mismatch, or the comparison below could read past the shorter block.
    ASSERT_EQ(binary.size, block.size());
    EXPECT_EQ(std::memcmp(binary.data, block.data(), block.size()), 0);
    // The ending zero lies after the data and is not counted in the size.
    EXPECT_EQ(binary.data[binary.size], '\0');

    test::TempFolder saved;
    FILE* file = std::fopen((saved.path() + "/group.trunel").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fetch(server.url("block.bin"), appendToFile, file, &status), CURLE_OK);
    // Closing flushes what stdio still buffers; read earlier, the file could be short.
    std::fclose(file);
    EXPECT_TRUE(saved.read("group.trunel") == block);
}

TEST(Download, BufferStartsAsAnEmptyText)
{
    DownloadBuffer buffer;
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_STREQ(buffer.data, "");
    char bytes[] = "abcdef";
    // The callback returns size times count, here 2 * 3; curl treats a different result as a write
    // error.
    EXPECT_EQ(appendToDownloadBuffer(bytes, 2, 3, &buffer), 6u);
    EXPECT_EQ(appendToDownloadBuffer(bytes, 1, 0, &buffer), 0u);
    EXPECT_EQ(appendToDownloadBuffer(bytes, 1, 2, &buffer), 2u);
    EXPECT_STREQ(buffer.data, "abcdefab");
    // A size that cannot be held stops the transfer.
    EXPECT_EQ(appendToDownloadBuffer(bytes, SIZE_MAX / 2, 4, &buffer), 0u);
    // The refused call has left the eight earlier bytes in place.
    EXPECT_EQ(buffer.size, 8u);
}

TEST(Download, SystemProxyComesFromTheEnvironment)
{
    test::ScopedEnv names[] = {{"https_proxy", ""}, {"HTTPS_PROXY", ""}, {"http_proxy", ""},
                               {"HTTP_PROXY", ""},  {"all_proxy", ""},   {"ALL_PROXY", ""}};
    // Variables that are set but empty count as no proxy.
    EXPECT_EQ(getSystemProxy(), "");
    {
        test::ScopedEnv http("http_proxy", "http://proxy.lan:3128");
        EXPECT_EQ(getSystemProxy(), "http://proxy.lan:3128");
        test::ScopedEnv https("https_proxy", "http://secure.lan:8080");
        // Both variables are set at this point, and the one for https wins.
        EXPECT_EQ(getSystemProxy(), "http://secure.lan:8080");
    }
    test::ScopedEnv all("ALL_PROXY", "socks5://gate:1080");
    EXPECT_EQ(getSystemProxy(), "socks5://gate:1080");
}

} // namespace
} // namespace zentor
