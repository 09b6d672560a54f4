#include "online/FtpUpload.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace online {

namespace {

// libcurl calls this repeatedly to fill its upload buffer; fread returns the number of whole items
// read, and a return of 0 tells libcurl the data has ended.
size_t readChunk(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}

}  // namespace

std::string ftpUpload(const FtpTarget& target, const std::string& localFile, const std::string& remoteName) {
    if (target.host.empty()) return "no FTP server set";
    // Separators and line breaks are refused so the name stays a single entry in the server's
    // current directory.
    if (remoteName.empty() || remoteName.find_first_of("/\\\r\n") != std::string::npos)
        return "invalid remote name";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(localFile.c_str(), "rb"), &std::fclose);
    if (!file) return "can't open " + localFile;
    // The size is measured before the transfer so it can be announced through INFILESIZE_LARGE;
    // the position must be rewound, or the read callback would start at the end and send nothing.
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);

    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return "no FTP client";
    // Escaping turns reserved characters into percent codes, e.g. "a b.zip" becomes "a%20b.zip",
    // so the name stays one URL path part.
    char* escaped = curl_easy_escape(curl.get(), remoteName.c_str(), static_cast<int>(remoteName.size()));
    const std::string url = "ftp://" + target.host + ":" + std::to_string(target.port) + "/" + escaped;
    curl_free(escaped);
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, target.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, target.password.c_str());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readChunk);
    curl_easy_setopt(c, CURLOPT_READDATA, file.get());
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(c, CURLOPT_FTPPORT, nullptr);  // passive
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);  // binary
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    // Keeps libcurl from using signals for its timeouts, as multithreaded programs need.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) return {};
    // The error buffer holds libcurl's detailed message when it wrote one; otherwise the generic
    // text for the code is returned.
    return error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
}

}  // namespace online
