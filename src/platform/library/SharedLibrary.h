#pragma once
// A shared library loaded by full path or by bare soname (found on the
// loader's search path), its exported entry points looked up by name, and
// unloaded again. Loads resolve every symbol at once and keep the
// library's own symbols to itself (RTLD_NOW | RTLD_LOCAL). GUI thread.

#include <string>

namespace zentor::platform
{

class SharedLibrary
{
public:
    // The file-name ending of a library on this system (".so").
    static const char* suffix();

    SharedLibrary() = default;
    // Unloads the library if it is still loaded.
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Unloads any library held, then loads the one at the path; false, with
    // the loader's reason in lastError(), when it cannot be loaded. The
    // library's initialisation runs under the fault guard: one that throws
    // or faults is reported so and refused from then on (the loader keeps
    // it half made, and its own lock stays with this thread).
    bool open(const std::string& path);
    bool isOpen() const { return handle != nullptr; }
    // The address of an exported entry point; null, with the reason in
    // lastError(), when the library has none of that name.
    void* symbol(const char* name);
    // As symbol, but null as well when the address the loader found lies
    // outside this library (in the program or another library it reaches).
    void* ownSymbol(const char* name);
    void close();
    // The full path of the file the loader took; empty when none is loaded.
    std::string loadedPath() const;
    // Forgets the library without unloading it: it stays in the process.
    void release() { handle = nullptr; }
    // The loader's own handle of the library (what dlopen gave), or null.
    void* nativeHandle() const { return handle; }

    // The loader's text for the last failure of open or symbol.
    const std::string& lastError() const { return error; }

private:
    void* handle = nullptr;
    std::string error;
};

} // namespace zentor::platform
