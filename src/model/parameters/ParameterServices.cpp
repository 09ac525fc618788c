/*
 * Holds the installed error reporter and OSC sink in two file-local seams: a setter replaces the
 * pointer, and its getter reads it back at each call, null while nothing is installed.
 */
#include "model/parameters/ParameterServices.h"
#include "platform/seams/Seam.h"

#include <atomic>

namespace zentor
{

namespace
{
Seam<ErrorReporter> installedErrorReporter{"ErrorReporter"};
Seam<OscParameterSink> installedOscSink{"OscParameterSink"};
} // namespace

void setErrorReporter(ErrorReporter* reporter)
{
    installedErrorReporter.set(reporter);
}

ErrorReporter* getErrorReporter()
{
    return installedErrorReporter.get();
}

void setOscParameterSink(OscParameterSink* sink)
{
    installedOscSink.set(sink);
}

OscParameterSink* getOscParameterSink()
{
    return installedOscSink.get();
}

} // namespace zentor
