#!/usr/bin/python3
"""Local mail and web servers for the network tests, all on 127.0.0.1 at ephemeral ports.

Usage: net_test_servers.py WORKDIR
Makes a test certificate authority with openssl in WORKDIR (and a foreign one), starts the
servers, prints one JSON line naming their ports and files, and runs until standard input closes.

Mail servers (aiosmtpd; account "inapp@test.invalid" / PASSWORD):
  starttls   STARTTLS required before AUTH, certificate of the test CA for localhost
  implicit   TLS from the first byte (port 465 style)
  plain      offers no STARTTLS (and would take AUTH in the clear)
  foreign    STARTTLS with a certificate of another CA
  wronghost  STARTTLS with a certificate for another host name
  expired    STARTTLS with an expired certificate
  slowdata   as starttls, but holds every DATA for 3 s
  silent     accepts connections and never says a word
Every message delivered goes to WORKDIR/mail/<server>-<n>.eml; every command a server reads
(the verb only, never its argument) to WORKDIR/mail/<server>.log.

The web server (https, test CA) serves WORKDIR/www, plus /special/silent (never answers),
/special/truncated (promises more than it sends), /special/slow (a byte every 50 ms),
/special/to-http... and /special/to-file... (redirects), /special/to-www/PATH (an https redirect);
each special path also answers with anything after it.
"""
import asyncio
import warnings
import datetime
import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult

warnings.simplefilter("ignore")
USER = "inapp@test.invalid"
PASSWORD = "Pw-7x!q9Lr"

work = os.path.abspath(sys.argv[1])
os.makedirs(os.path.join(work, "mail"), exist_ok=True)
os.makedirs(os.path.join(work, "www"), exist_ok=True)


def run(*args):
    subprocess.run(args, check=True, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(name):
    run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.pem",
        "-days", "2", "-subj", f"/CN={name} test authority", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def make_cert(name, ca, san, start=None, end=None):
    run("openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.csr",
        "-subj", f"/CN={name}")
    with open(os.path.join(work, f"{name}.ext"), "w") as f:
        f.write(f"subjectAltName={san}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    if start is None:
        run("openssl", "x509", "-req", "-in", f"{name}.csr", "-CA", f"{ca}.pem", "-CAkey", f"{ca}.key",
            "-CAcreateserial", "-out", f"{name}.pem", "-days", "2", "-extfile", f"{name}.ext")
        return
    # A certificate of dates in the past: through "openssl ca", which takes explicit dates.
    db = os.path.join(work, f"{name}-db")
    os.makedirs(db, exist_ok=True)
    open(os.path.join(db, "index.txt"), "w").close()
    with open(os.path.join(db, "ca.cnf"), "w") as f:
        f.write(f"[ca]\ndefault_ca=x\n[x]\ndatabase={db}/index.txt\nnew_certs_dir={db}\nserial={db}/serial\n"
                f"default_md=sha256\npolicy=p\ncopy_extensions=none\n[p]\ncommonName=supplied\n")
    with open(os.path.join(db, "serial"), "w") as f:
        f.write("1000\n")
    run("openssl", "ca", "-batch", "-config", f"{db}/ca.cnf", "-in", f"{name}.csr", "-cert", f"{ca}.pem",
        "-keyfile", f"{ca}.key", "-out", f"{name}.pem", "-startdate", start, "-enddate", end,
        "-extfile", f"{name}.ext", "-notext")


make_ca("ca")
make_ca("foreign")
LOCAL = "DNS:localhost,IP:127.0.0.1"
make_cert("good", "ca", LOCAL)
make_cert("wronghost", "ca", "DNS:wrong.example")
make_cert("expired", "ca", LOCAL, start="20200101000000Z", end="20200201000000Z")
make_cert("foreignsigned", "foreign", LOCAL)


def context(cert):
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(os.path.join(work, f"{cert}.pem"), os.path.join(work, f"{cert}.key"))
    return ctx


log_lock = threading.Lock()


def note(server, line):
    with log_lock:
        with open(os.path.join(work, "mail", f"{server}.log"), "a") as f:
            f.write(line + "\n")


class Handler:
    def __init__(self, name, delay=0):
        self.name = name
        self.delay = delay
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.delay:
            await asyncio.sleep(self.delay)
        self.count += 1
        path = os.path.join(work, "mail", f"{self.name}-{self.count}.eml")
        with open(path + ".part", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(path + ".part", path)
        note(self.name, "DELIVERED")
        return "250 Message accepted for delivery"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = getattr(auth_data, "login", None) == USER.encode() and getattr(auth_data, "password", None) == PASSWORD.encode()
    return AuthResult(success=ok, handled=False)


class LoggingSMTP(SMTP):
    async def _call_handler_hook(self, command, *args):
        return await super()._call_handler_hook(command, *args)

    def _log_verb(self, verb):
        note(self.event_handler.name, verb)

    async def smtp_EHLO(self, arg):
        self._log_verb("EHLO")
        return await super().smtp_EHLO(arg)

    async def smtp_STARTTLS(self, arg):
        self._log_verb("STARTTLS")
        return await super().smtp_STARTTLS(arg)

    async def smtp_AUTH(self, arg):
        self._log_verb("AUTH")
        return await super().smtp_AUTH(arg)

    async def smtp_MAIL(self, arg):
        self._log_verb("MAIL")
        return await super().smtp_MAIL(arg)

    async def smtp_DATA(self, arg):
        self._log_verb("DATA")
        return await super().smtp_DATA(arg)


class Mail(Controller):
    def __init__(self, name, cert=None, implicit=False, delay=0):
        self.mode = (cert, implicit)
        super().__init__(Handler(name, delay), hostname="127.0.0.1", port=0,
                         ssl_context=context(cert) if implicit else None, server_hostname="localhost")

    def factory(self):
        cert, implicit = self.mode
        tls = context(cert) if cert and not implicit else None
        return LoggingSMTP(self.handler, tls_context=tls, require_starttls=tls is not None,
                           auth_require_tls=tls is not None or implicit, authenticator=authenticator,
                           auth_exclude_mechanism=[], hostname="localhost")

    def _trigger_server(self):
        # The controller's readiness check: one connection that reads the greeting.
        with socket.create_connection(("127.0.0.1", self.port), timeout=5) as sock:
            if self.mode[1]:
                client = ssl.create_default_context()
                client.check_hostname = False
                client.verify_mode = ssl.CERT_NONE
                with client.wrap_socket(sock) as tls:
                    tls.recv(1024)
            else:
                sock.recv(1024)

    def start(self):
        # Binds to an ephemeral port first so that the port is known before clients come.
        sock = socket.socket()
        sock.bind(("127.0.0.1", 0))
        self.port = sock.getsockname()[1]
        sock.close()
        super().start()


mail = {
    "starttls": Mail("starttls", "good"),
    "implicit": Mail("implicit", "good", implicit=True),
    "plain": Mail("plain"),
    "foreign": Mail("foreign", "foreignsigned"),
    "wronghost": Mail("wronghost", "wronghost"),
    "expired": Mail("expired", "expired"),
    "slowdata": Mail("slowdata", "good", delay=3),
}
for m in mail.values():
    m.start()

silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(16)
held = []


def hold():
    while True:
        try:
            conn, _ = silent.accept()
        except OSError:
            return
        held.append(conn)


threading.Thread(target=hold, daemon=True).start()


class Web(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=os.path.join(work, "www"), **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        p = self.path
        if p.startswith("/special/silent"):
            time.sleep(30)
            return
        if p.startswith("/special/truncated"):
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"x" * 1000)
            return
        if p.startswith("/special/slow"):
            self.send_response(200)
            self.send_header("Content-Length", "2000")
            self.end_headers()
            try:
                for _ in range(2000):
                    self.wfile.write(b"y")
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
            return
        target = None
        if p.startswith("/special/to-http"):
            target = f"http://localhost:{web.server_port}/"
        elif p.startswith("/special/to-file"):
            target = "file:///etc/hostname"
        elif p.startswith("/special/to-www/"):
            target = f"https://localhost:{web.server_port}/" + p[len("/special/to-www/"):]
        if target:
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()


web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Web)
web.daemon_threads = True
web.socket = context("good").wrap_socket(web.socket, server_side=True)
threading.Thread(target=web.serve_forever, daemon=True).start()

info = {name: m.port for name, m in mail.items()}
info.update({"silent": silent.getsockname()[1], "https": web.server_port, "ca": os.path.join(work, "ca.pem"),
             "user": USER, "password": PASSWORD, "mail": os.path.join(work, "mail"), "www": os.path.join(work, "www")})
# The FTP servers of the cloud-storage tests, where pyftpdlib is installed.
try:
    import ftp_test_servers
except ImportError:
    ftp_test_servers = None
if ftp_test_servers:
    info.update(ftp_test_servers.start(work, USER, PASSWORD))
print(json.dumps(info), flush=True)
sys.stdin.read()
for m in mail.values():
    m.stop()
os._exit(0)
