/*
 * Keeps two independent process-wide pointers, both null until installed. Each release store pairs
 * with its acquire load, so a reader that sees a pointer also sees what was written before it was
 * installed.
 */
#include "model/ParameterServices.h"

#include <atomic>

namespace zentor
{

namespace
{
std::atomic<ErrorReporter*> installedErrorReporter{nullptr};
std::atomic<OscParameterSink*> installedOscSink{nullptr};
} // namespace

void setErrorReporter(ErrorReporter* reporter)
{
    installedErrorReporter.store(reporter, std::memory_order_release);
}

ErrorReporter* getErrorReporter()
{
    return installedErrorReporter.load(std::memory_order_acquire);
}

void setOscParameterSink(OscParameterSink* sink)
{
    installedOscSink.store(sink, std::memory_order_release);
}

OscParameterSink* getOscParameterSink()
{
    return installedOscSink.load(std::memory_order_acquire);
}

} // namespace zentor
