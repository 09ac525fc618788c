#pragma once
// The name the user logged in with: the password entry of the effective
// user, else the login record of the terminal, else the environment's USER,
// else empty. Any thread.

#include <string>

namespace zentor::canvas
{

std::string loginName();

} // namespace zentor::canvas
