// In every test program the toolkit's failed assertions fail the test that
// caused them (the program shows them nowhere and logs them). GUI test
// programs install the same again at their start.

#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/string.h>

namespace
{

void failOnToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                         const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assert in " << function.utf8_str().data() << ": " << condition.utf8_str().data() << " "
        << message.utf8_str().data();
}

struct ToolkitAsserts
{
    ToolkitAsserts() { wxSetAssertHandler(failOnToolkitAssert); }
};

const ToolkitAsserts installed;

} // namespace
