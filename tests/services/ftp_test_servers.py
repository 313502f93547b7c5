"""Local FTP servers for the cloud-storage tests (pyftpdlib), started by net_test_servers.py.

All on 127.0.0.1 at ephemeral ports, passive data ports, the same account as the mail servers:
  ftps       AUTH TLS and PROT P required (certificate of the run's test CA); home WORKDIR/ftp/home
             with the folders "art" and "empty"
  ftpslow    as ftps, data throttled to 256 KiB/s (a transfer is under way for seconds)
  ftphostile as ftps, but MLSD of any folder lists "../evil", "a/b", "..", "/abs/x", a name with
             a control character, and the plain "good.jpg" (whose bytes are in its home)
  ftpplain   offers no TLS at all (and would take USER and PASS in the clear)
Every command line a server reads goes to WORKDIR/ftp/<server>.log ("PASS" without its argument).
"""
import os
import threading

from OpenSSL import SSL

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, TLS_DTPHandler, ThrottledDTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

HOSTILE_NAMES = ["../evil", "a/b", "..", "/abs/x", "bad\x07name.jpg", "good.jpg"]


def start(work, user, password):
    root = os.path.join(work, "ftp")
    home = os.path.join(root, "home")
    hostile_home = os.path.join(root, "hostile")
    for d in (os.path.join(home, "art"), os.path.join(home, "empty"), hostile_home):
        os.makedirs(d, exist_ok=True)
    with open(os.path.join(hostile_home, "good.jpg"), "wb") as f:
        f.write(b"good bytes")
    lock = threading.Lock()
    # A session id context lets clients resume the control connection's TLS session on the data
    # connections, as FTPS clients do.
    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    context.use_certificate_chain_file(os.path.join(work, "good.pem"))
    context.use_privatekey_file(os.path.join(work, "good.key"))
    context.set_session_id(b"quillora-ftp-test")

    def note(name, line):
        with lock:
            with open(os.path.join(root, f"{name}.log"), "a") as f:
                f.write(line + "\n")

    class DataTLS(TLS_DTPHandler):
        # A client may start the data connection's handshake before its command arrives; the
        # handler would take that early data for a disconnect.
        def readable(self):
            return True if self._ssl_accepting else super().readable()

    class SlowDTP(DataTLS, ThrottledDTPHandler):
        read_limit = 256 * 1024
        write_limit = 256 * 1024

    def handler(name, base, folder, **extra):
        authorizer = DummyAuthorizer()
        authorizer.add_user(user, password, folder, perm="elradfmwMT")

        def pre_process_command(self, line, cmd, arg):
            note(name, "PASS" if cmd == "PASS" else line)
            return base.pre_process_command(self, line, cmd, arg)

        attrs = dict(authorizer=authorizer, passive_ports=None, pre_process_command=pre_process_command,
                     banner="test server ready")
        if issubclass(base, TLS_FTPHandler):
            attrs.update(ssl_context=context, tls_control_required=True, tls_data_required=True, dtp_handler=DataTLS)
        attrs.update(extra)
        return type(f"Handler_{name}", (base,), attrs)

    def hostile_mlsd(self, path):
        lines = "".join(f"type=file;size=10;modify=20240101000000; {n}\r\n" for n in HOSTILE_NAMES)
        self.push_dtp_data(lines.encode("utf-8", "surrogateescape"), cmd="MLSD")
        return path

    handlers = {
        "ftps": handler("ftps", TLS_FTPHandler, home),
        "ftpslow": handler("ftpslow", TLS_FTPHandler, home, dtp_handler=SlowDTP),
        "ftphostile": handler("ftphostile", TLS_FTPHandler, hostile_home, ftp_MLSD=hostile_mlsd),
        "ftpplain": handler("ftpplain", FTPHandler, home),
    }
    ports = {}
    for name, h in handlers.items():
        server = FTPServer(("127.0.0.1", 0), h, ioloop=IOLoop())
        ports[name] = server.socket.getsockname()[1]
        threading.Thread(target=server.serve_forever, kwargs={"handle_exit": False}, daemon=True).start()
    ports["ftproot"] = root
    return ports
