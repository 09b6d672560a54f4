#pragma once
// Stores one local file on an FTP server: passive mode, binary transfer, replacing a file of
// the same name.

#include <string>

namespace online {

struct FtpTarget {
    std::string host;  // name or address, no scheme
    int port = 21;
    std::string user;
    std::string password;
};

// Empty when stored, else the error text (never holding the password).
std::string ftpUpload(const FtpTarget& target, const std::string& localFile, const std::string& remoteName);

}  // namespace online
