#include "core/MyLog.h"

#include <cstdio>

namespace {
void writeLine(const char* level, const std::string& str) {
    std::fprintf(stderr, "%s %s\n", level, str.c_str());
}
}  // namespace

void mlog::info(const std::string& str) { writeLine("INFO", str); }
void mlog::infoForce(const std::string& str) { writeLine("INFO", str); }
void mlog::debug(const std::string& str) { writeLine("DEBUG", str); }
void mlog::error(const std::string& str) { writeLine("ERROR", str); }
void mlog::exception(const std::string& str, const std::exception& e) {
    writeLine("ERROR", str);
    writeLine("ERROR", e.what());
}
void mlog::remoteInfo(const std::string& str) { writeLine("INFO", str); }
void mlog::connectionsInfo(const std::string& str, bool) { writeLine("INFO", str); }
void mlog::connectionsDebug(const std::string& str, bool) { writeLine("DEBUG", str); }
void mlog::connectionsError(const std::string& str, bool) { writeLine("ERROR", str); }
void mlog::connectionsException(const std::string& str, const std::exception& e, bool) {
    writeLine("ERROR", str);
    writeLine("ERROR", e.what());
}
