#pragma once
// libsndfile's entry points, bound at run time from the loaded library (it is
// never linked). attach() loads it and resolves the 33 names once; other code
// may call the slots directly after testing them for null. GUI thread for
// attach; the slots are read-only afterwards.

#include "foundation/Singleton.h"

#include <sndfile.h>

#include <string>
#include <type_traits>

namespace zentor
{

class Sndfile
{
public:
    Sndfile() = default;
    ~Sndfile();
    Sndfile(const Sndfile&) = delete;
    Sndfile& operator=(const Sndfile&) = delete;

    // Loads the library (a path or a bare soname) and binds its names; logs
    // each step. Only the first call does anything.
    bool attach(const std::string& path);
    bool isLoaded() const { return loaded; }
    bool isAttachPending() const { return attachPending; }

    decltype(&::sf_open) sf_open = nullptr;
    decltype(&::sf_open_fd) sf_open_fd = nullptr;
    decltype(&::sf_open_virtual) sf_open_virtual = nullptr;
    decltype(&::sf_error) sf_error = nullptr;
    decltype(&::sf_strerror) sf_strerror = nullptr;
    decltype(&::sf_error_number) sf_error_number = nullptr;
    decltype(&::sf_perror) sf_perror = nullptr;
    decltype(&::sf_error_str) sf_error_str = nullptr;
    decltype(&::sf_command) sf_command = nullptr;
    decltype(&::sf_format_check) sf_format_check = nullptr;
    decltype(&::sf_seek) sf_seek = nullptr;
    decltype(&::sf_set_string) sf_set_string = nullptr;
    decltype(&::sf_get_string) sf_get_string = nullptr;
    decltype(&::sf_read_raw) sf_read_raw = nullptr;
    decltype(&::sf_write_raw) sf_write_raw = nullptr;
    decltype(&::sf_readf_short) sf_readf_short = nullptr;
    decltype(&::sf_writef_short) sf_writef_short = nullptr;
    decltype(&::sf_readf_int) sf_readf_int = nullptr;
    decltype(&::sf_writef_int) sf_writef_int = nullptr;
    decltype(&::sf_readf_float) sf_readf_float = nullptr;
    decltype(&::sf_writef_float) sf_writef_float = nullptr;
    decltype(&::sf_readf_double) sf_readf_double = nullptr;
    decltype(&::sf_writef_double) sf_writef_double = nullptr;
    decltype(&::sf_read_short) sf_read_short = nullptr;
    decltype(&::sf_write_short) sf_write_short = nullptr;
    decltype(&::sf_read_int) sf_read_int = nullptr;
    decltype(&::sf_write_int) sf_write_int = nullptr;
    decltype(&::sf_read_float) sf_read_float = nullptr;
    decltype(&::sf_write_float) sf_write_float = nullptr;
    decltype(&::sf_read_double) sf_read_double = nullptr;
    decltype(&::sf_write_double) sf_write_double = nullptr;
    decltype(&::sf_close) sf_close = nullptr;
    decltype(&::sf_write_sync) sf_write_sync = nullptr;

private:
    bool attachPending = true;
    bool loaded = false;
};

} // namespace zentor
