#pragma once
// The error handler of every read: warnings pass, the first error or fatal
// error is logged ("Error at file ...") and ends the parse by throwing a copy
// of its SAXParseException. Made per read; GUI thread.

#include <xercesc/sax/ErrorHandler.hpp>

#include <string>

namespace zentor
{

class DOMTreeErrorReporter : public xercesc::ErrorHandler
{
public:
    void warning(const xercesc::SAXParseException& exception) override;
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
    void resetErrors() override;

    // The log text of an error: "Error at file \"<id>\", line <l>, column <c>\n Message: <m>".
    static std::string describe(const xercesc::SAXParseException& exception);
};

} // namespace zentor
