#!/usr/bin/python3
"""SMTP sink for tests: implicit TLS on 127.0.0.1, AUTH LOGIN with one test account.

Usage: smtp_sink.py DIR [--user U] [--password P]

Makes a CA and a server certificate for 127.0.0.1 in DIR (DIR/ca.pem is the CA to trust),
listens on a free port and prints "PORT n" once it accepts connections. Each received
message is saved as DIR/mail-NNN.eml, its decoded HTML body as DIR/mail-NNN.body and its
attachments in DIR/mail-NNN.att/; every command and the envelope of each message are
appended to DIR/events.log as lines ("CONNECT", "AUTH ok", "AUTH fail",
"MAIL FROM:<a> RCPT TO:<b> Subject: s"). Ends on SIGTERM or when stdin closes.
"""

import argparse
import asyncio
import email
import email.header
import logging
import os
import signal
import ssl
import subprocess
import sys

sys.path.insert(0, "/usr/lib/python3/dist-packages")

import warnings  # noqa: E402
warnings.filterwarnings("ignore", category=DeprecationWarning)
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword  # noqa: E402


def make_certificates(folder):
    def run(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
        "-days", "2", "-subj", "/CN=Test Mail CA")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
        "-subj", "/CN=127.0.0.1")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    def event(self, line):
        with open(os.path.join(self.folder, "events.log"), "a", encoding="utf-8") as f:
            f.write(line + "\n")

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        # As a real server: a receiver without a domain is refused.
        if "@" not in address:
            self.event("RCPT refused:<%s>" % address)
            return "553 5.1.3 Error: malformed address"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.folder, "mail-%03d.eml" % self.count)
        with open(path, "wb") as f:
            f.write(envelope.original_content or envelope.content)
        message = email.message_from_bytes(envelope.original_content or envelope.content)
        # The decoded body and the attachments beside the mail, for the tests to read.
        for part in message.walk():
            if part.is_multipart():
                continue
            name = part.get_filename()
            data = part.get_payload(decode=True) or b""
            if name:
                folder = path[:-4] + ".att"
                os.makedirs(folder, exist_ok=True)
                with open(os.path.join(folder, os.path.basename(name)), "wb") as f:
                    f.write(data)
            elif part.get_content_type() == "text/html":
                with open(path[:-4] + ".body", "ab") as f:
                    f.write(data)
        subject = str(email.header.make_header(email.header.decode_header(message.get("Subject", ""))))
        self.event("MAIL FROM:<%s> RCPT TO:<%s> Subject: %s"
                   % (envelope.mail_from, ",".join(envelope.rcpt_tos), subject))
        return "250 OK"


class LoggingSMTP(SMTP):
    def __init__(self, sink, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.sink = sink

    def connection_made(self, transport):
        self.sink.event("CONNECT")
        super().connection_made(transport)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--user", default="logs@example.org")
    parser.add_argument("--password", default="sink-secret")
    args = parser.parse_args()
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    os.makedirs(args.folder, exist_ok=True)
    make_certificates(args.folder)
    sink = Sink(args.folder)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (mechanism == "LOGIN" and isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.user and auth_data.password.decode() == args.password)
        sink.event("AUTH ok" if ok else "AUTH fail")
        return AuthResult(success=ok, handled=False)

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(args.folder, "server.pem"),
                            os.path.join(args.folder, "server.key"))

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        return LoggingSMTP(sink, sink, hostname="sink.test", authenticator=authenticator,
                           auth_require_tls=False, auth_exclude_mechanism=["PLAIN"], loop=loop)

    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0, ssl=context))
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)

    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, lambda: stop.done() or stop.set_result(None))
    loop.add_signal_handler(signal.SIGINT, lambda: stop.done() or stop.set_result(None))

    def stdin_closed():
        if not sys.stdin.buffer.read1(4096) and not stop.done():
            stop.set_result(None)

    if not sys.stdin.isatty():
        loop.add_reader(sys.stdin.fileno(), stdin_closed)
    loop.run_until_complete(stop)
    server.close()
    loop.run_until_complete(server.wait_closed())


if __name__ == "__main__":
    main()
