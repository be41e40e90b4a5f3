#pragma once
// The login account the program runs under, from the password database.
#include <string>

namespace platform {

// The account's home folder; empty when the database does not name one.
std::string AccountHome();

// The account's full name (the first field of its comment), else its login name; empty when
// the database does not know the account.
std::string AccountPersonName();

// The computer's host name; empty when it cannot be told.
std::string HostName();

}  // namespace platform
