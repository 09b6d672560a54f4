#pragma once
// An FTP server on 127.0.0.1 for tests: pyftpdlib with one user whose home is a temporary
// folder, on a free port. Unavailable (ok() false) when python3 or pyftpdlib is missing.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

class FtpSink {
public:
    FtpSink(const std::string& folder, const std::string& user, const std::string& password) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test, and never holds the test's own output open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(fds[1], 1);
            if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, 2);
            close(fds[0]);
            const std::string script =
                "import sys,logging\n"
                "from pyftpdlib.authorizers import DummyAuthorizer\n"
                "from pyftpdlib.handlers import FTPHandler\n"
                "from pyftpdlib.servers import FTPServer\n"
                "logging.disable(logging.CRITICAL)\n"
                "a=DummyAuthorizer()\n"
                "a.add_user(sys.argv[2],sys.argv[3],sys.argv[1],perm='elradfmw')\n"
                "h=FTPHandler\nh.authorizer=a\nh.passive_ports=None\n"
                "s=FTPServer(('127.0.0.1',0),h)\n"
                "print(s.socket.getsockname()[1],flush=True)\n"
                "s.serve_forever()\n";
            // Debian's interpreter first: the package is installed for it.
            execl("/usr/bin/python3", "python3", "-c", script.c_str(), folder.c_str(), user.c_str(), password.c_str(),
                  static_cast<char*>(nullptr));
            execlp("python3", "python3", "-c", script.c_str(), folder.c_str(), user.c_str(), password.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        std::FILE* in = fdopen(fds[0], "r");
        if (!in) return;
        char line[32] = {};
        if (std::fgets(line, sizeof line, in)) port_ = std::atoi(line);
        std::fclose(in);
    }
    ~FtpSink() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    FtpSink(const FtpSink&) = delete;
    FtpSink& operator=(const FtpSink&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace testsupport
