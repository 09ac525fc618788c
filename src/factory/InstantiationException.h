#pragma once
// A module could not be made for a reason the user must read; the patch
// window shows the message after "Cannot create trunel" and a newline.

#include <exception>
#include <string>
#include <utility>

namespace zentor
{

class InstantiationException : public std::exception
{
public:
    explicit InstantiationException(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

} // namespace zentor
