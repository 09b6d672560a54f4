/*
 * Runs the sink script as a child Python process, with pipes on its stdin and stdout. It waits up
 * to 30 seconds for a first line "PORT <n>", keeps that port and never reads the script's output
 * again. The folder is shared with the script: caFile, events, mail, body and attachments only
 * build paths inside it, so they see exactly what the script has written there. Mails are found by
 * numbered names, and mailCount stops at the first gap. Destruction closes the child's stdin,
 * sends SIGTERM and waits for the child, so each object owns one sink and cannot be copied.
 */
#pragma once

// Starts tests/support/smtp_sink.py on 127.0.0.1 for one test and stops it again: a real SMTP
// server with implicit TLS, its own CA (caFile()) and the account logs@example.org /
// sink-secret. What it received is read from its folder.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace testsupport {

class SmtpSink {
public:
    static constexpr const char* kUser = "logs@example.org";
    static constexpr const char* kPassword = "sink-secret";

    // script: the path of smtp_sink.py; folder: where it keeps certificates and mails.
    SmtpSink(const std::string& script, const std::string& folder) : folder_(folder) {
        // out carries the child's stdout back to this process; in gives the child a stdin whose
        // write end only this object keeps.
        int out[2];
        int in[2];
        if (pipe(out) != 0 || pipe(in) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child gets out's write end as fd 1 and in's read end as fd 0.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        // The child closes the ends that belong to this process, so it sees end-of-file on stdin
        // once stop() closes stdin_.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        // argv[0] is also the path posix_spawn starts, so the interpreter must be at
        // /usr/bin/python3; the script gets the folder as its only argument.
        std::vector<std::string> args = {"/usr/bin/python3", script, folder};
        std::vector<char*> argv;
        // a.data() points into args, which must therefore outlive argv and the spawn call.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends at once; a kept out[1] would stop the read loop from
        // ever seeing end-of-file when the child exits.
        close(out[1]);
        close(in[0]);
        stdin_ = in[1];
        // Close-on-exec keeps later children of the test from inheriting the write end, which
        // would keep the sink's stdin open after stop().
        fcntl(stdin_, F_SETFD, FD_CLOEXEC);
        if (rc != 0) {
            close(out[0]);
            throw std::runtime_error("cannot start the SMTP sink");
        }
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Reads until a newline arrives, the deadline passes or the pipe closes; each poll waits
        // at most 200 ms, so the deadline is checked at least that often.
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 200) > 0) {
                char buffer[64];
                const ssize_t n = read(out[0], buffer, sizeof buffer);
                // 0 means the child's stdout closed, so no port line will come and the prefix
                // check below fails.
                if (n <= 0) break;
                line.append(buffer, static_cast<std::size_t>(n));
            }
        }
        close(out[0]);
        // rfind at position 0 only tests for the prefix "PORT "; a timeout, an early exit or any
        // other first line ends the child and throws with whatever was read.
        if (line.rfind("PORT ", 0) != 0) {
            stop();
            throw std::runtime_error("the SMTP sink did not start: " + line);
        }
        // For "PORT 2525\n", substr(5) is "2525\n" and stoi stops at the newline, giving 2525.
        port_ = std::stoi(line.substr(5));
    }
    ~SmtpSink() { stop(); }
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    int port() const { return port_; }
    std::string caFile() const { return folder_ + "/ca.pem"; }
    std::string folder() const { return folder_; }

    // The lines of events.log: "CONNECT", "AUTH ok", "AUTH fail", "MAIL FROM:<a> RCPT TO:<b> Subject: s".
    std::vector<std::string> events() const {
        std::vector<std::string> lines;
        // A missing events.log reads as empty and gives no lines.
        std::string text = readFile(folder_ + "/events.log");
        std::size_t start = 0, end;
        // Only lines ended by a newline are taken; an unfinished last line is left out.
        while ((end = text.find('\n', start)) != std::string::npos) {
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    // The n-th received mail (from 1): raw, decoded HTML body, attachment folder.
    std::string mail(int n) const { return readFile(name(n) + ".eml"); }
    std::string body(int n) const { return readFile(name(n) + ".body"); }
    std::string attachments(int n) const { return name(n) + ".att"; }
    // Counts upward from mail-001.eml and stops at the first missing number, so files 1, 2 and 4
    // give 2.
    int mailCount() const {
        int n = 0;
        while (std::filesystem::exists(name(n + 1) + ".eml")) ++n;
        return n;
    }

private:
    std::string name(int n) const {
        char buffer[32];
        // %03d pads to at least three digits: n = 7 gives "/mail-007", while n = 1234 gives
        // "/mail-1234".
        std::snprintf(buffer, sizeof buffer, "/mail-%03d", n);
        return folder_ + buffer;
    }
    // Each handle is reset after use, so the failed-start path and the destructor can both call
    // this without closing or signalling twice.
    void stop() {
        // Closing stdin first lets the script see end-of-file before the signal arrives.
        if (stdin_ >= 0) close(stdin_), stdin_ = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            // Blocks until the child has exited and reaps it.
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    std::string folder_;
    // Stays -1 unless posix_spawn started a child; stop() checks it to know whether a child is
    // left to end.
    pid_t pid_ = -1;
    int stdin_ = -1;
    // Stays 0 until the port line has been parsed.
    int port_ = 0;
};

}  // namespace testsupport
