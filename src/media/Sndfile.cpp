/*
 * Loads the sndfile library at run time and fills a function pointer for each name bound below.
 * attach makes the attempt and keeps the outcome in loaded; the pointers are ready for use only
 * when it has returned true.
 */
#include "media/Sndfile.h"

#include "foundation/Log.h"
#include "platform/library/SharedLibrary.h"

namespace zentor
{

Sndfile::~Sndfile() = default;

bool Sndfile::attach(const std::string& path)
{
    if (!attachPending)
        return loaded;
    // Cleared before the attempt, so after a failure the next call returns loaded at once instead
    // of trying again, even with another path.
    attachPending = false;
    // The library stays loaded for the life of the process.
    platform::SharedLibrary library;
    if (!library.open(path))
    {
        logErrorLine() << "LoadLibrary(" << path << ") failed!, error=" << library.lastError();
        return false;
    }
    logInfoLine() << "sndfile path:" << library.loadedPath();

    bool complete = true;
    auto bind = [&](auto& slot, const char* name)
    {
        // After the first missing name the rest are skipped, so one error line is logged and the
        // later slots stay as they were.
        if (!complete)
            return;
        void* address = library.symbol(name);
        if (!address)
        {
            logErrorLine() << "GetProcAddr failed for " << name;
            complete = false;
            return;
        }
        // The cast takes the slot's own declared type, so the compiler cannot tell whether a name
        // is paired with the right member.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
    };
    bind(sf_open, "sf_open");
    bind(sf_open_fd, "sf_open_fd");
    bind(sf_open_virtual, "sf_open_virtual");
    bind(sf_error, "sf_error");
    bind(sf_strerror, "sf_strerror");
    bind(sf_error_number, "sf_error_number");
    bind(sf_perror, "sf_perror");
    bind(sf_error_str, "sf_error_str");
    bind(sf_command, "sf_command");
    bind(sf_format_check, "sf_format_check");
    bind(sf_seek, "sf_seek");
    bind(sf_set_string, "sf_set_string");
    bind(sf_get_string, "sf_get_string");
    bind(sf_read_raw, "sf_read_raw");
    bind(sf_write_raw, "sf_write_raw");
    bind(sf_readf_short, "sf_readf_short");
    bind(sf_writef_short, "sf_writef_short");
    bind(sf_readf_int, "sf_readf_int");
    bind(sf_writef_int, "sf_writef_int");
    bind(sf_readf_float, "sf_readf_float");
    bind(sf_writef_float, "sf_writef_float");
    bind(sf_readf_double, "sf_readf_double");
    bind(sf_writef_double, "sf_writef_double");
    bind(sf_read_short, "sf_read_short");
    bind(sf_write_short, "sf_write_short");
    bind(sf_read_int, "sf_read_int");
    bind(sf_write_int, "sf_write_int");
    bind(sf_read_float, "sf_read_float");
    bind(sf_write_float, "sf_write_float");
    bind(sf_read_double, "sf_read_double");
    bind(sf_write_double, "sf_write_double");
    bind(sf_close, "sf_close");
    bind(sf_write_sync, "sf_write_sync");
    // Comes before the test of complete, as slots filled before a failure also point into the
    // library.
    library.release();
    if (!complete)
        return false;

    char version[1024] = {};
    // This command asks about the library, not an open file, so it takes a null handle.
    sf_command(nullptr, SFC_GET_LIB_VERSION, version, sizeof(version));
    logInfoLine() << "Success attaching to " << version;
    loaded = true;
    return true;
}

} // namespace zentor
