#pragma once
// The program log. Class operations only; no logging call ever throws.
// (Skeleton: the full file output, levels and pruning follow.)

#include <exception>
#include <string>

class mlog {
public:
    static void info(const std::string& str);
    static void infoForce(const std::string& str);
    static void debug(const std::string& str);
    static void error(const std::string& str);
    static void exception(const std::string& str, const std::exception& e);
    static void remoteInfo(const std::string& str);
    static void connectionsInfo(const std::string& str, bool forceTabInfo = false);
    static void connectionsDebug(const std::string& str, bool forceTabInfo = false);
    static void connectionsError(const std::string& str, bool forceTabInfo = false);
    static void connectionsException(const std::string& str, const std::exception& e,
                                     bool forceTabInfo = false);
};
