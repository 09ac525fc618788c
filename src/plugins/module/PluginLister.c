/* The plug-in lister: lists one module plug-in library in a process of its
 * own, so that a library that crashes or hangs ends only this process.
 *
 *   trunel-plugin-lister <library path>
 *
 * Writes one line per step on the report descriptor 3, which the library
 * itself does not write to (its own output goes where the runner sent it):
 *
 *   notloaded <reason> | noentry <reason> | beforecount | count <n>
 *   beforefill <index> | filled <index> <result> <1536 bytes in hex> | end
 *
 * Exits 0 after "end", 2 on a usage error. */

#include "factory/TrunelPluginInterface.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* The address checker, when the lister is built with it, leaves faults and
 * leaks of the library to the host. */
const char* __asan_default_options(void)
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:detect_leaks=0";
}

static FILE* out;

static void lineWithReason(const char* word, const char* reason)
{
    fprintf(out, "%s ", word);
    for (const char* c = reason ? reason : ""; *c; ++c)
        fputc(*c == '\n' || *c == '\r' ? ' ' : *c, out);
    fputc('\n', out);
    fflush(out);
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    out = fdopen(3, "w");
    if (!out)
        return 2;

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        lineWithReason("notloaded", dlerror());
        fprintf(out, "end\n");
        return 0;
    }
    GetNumTrunelsFunction getNumTrunels = (GetNumTrunelsFunction)dlsym(library, "getNumTrunels");
    FillTrunelInfoFunction fillTrunelInfo =
        getNumTrunels ? (FillTrunelInfoFunction)dlsym(library, "fillTrunelInfo") : NULL;
    if (!getNumTrunels || !fillTrunelInfo)
    {
        lineWithReason("noentry", dlerror());
        fprintf(out, "end\n");
        return 0;
    }
    fprintf(out, "beforecount\n");
    fflush(out);
    const uint32_t count = getNumTrunels();
    fprintf(out, "count %u\n", count);
    fflush(out);

    /* One record for the library's calls: only the first byte of each field
     * is cleared between them. */
    static TrunelInfo info;
    memset(&info, 0, sizeof info);
    for (uint32_t index = 0; index < count; ++index)
    {
        info.identifier[0] = 0;
        info.displayName[0] = 0;
        info.menuPath[0] = 0;
        fprintf(out, "beforefill %u\n", index);
        fflush(out);
        const int32_t result = fillTrunelInfo(index, &info);
        fprintf(out, "filled %u %d ", index, result);
        const unsigned char* bytes = (const unsigned char*)&info;
        for (size_t i = 0; i < sizeof info; ++i)
            fprintf(out, "%02x", bytes[i]);
        fputc('\n', out);
        fflush(out);
    }
    fprintf(out, "end\n");
    fflush(out);
    /* The library is not unloaded: its destructors are no concern of the scan. */
    _exit(0);
}
