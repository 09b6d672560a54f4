#pragma once
// The in-window browser control: a browser view in rBrowser below its toolbar. Its finished
// page loads go to the platform logins' code capture.

#include <string>

class TPedalzonF;

namespace mainform::browser {

// Creates the browser view loading the address (a login page), replacing the one shown; with
// an empty address an existing view stays as it is. The redirect sites of the platform logins
// are blocked in it: their codes reach no server.
void createBrowser(TPedalzonF& form, const std::string& address, bool keepCookies);

}  // namespace mainform::browser
