# A pyftpdlib server for the FTP tests: binds 127.0.0.1 (or ::1) on a free port, prints the port
# on its first line, and serves one folder to one user until it is killed.
#   pyftpd.py ROOT USER PASSWORD [--no-mlst] [--no-epsv] [--no-help] [--rate BYTES] [--v6]
#             [--masquerade ADDR] [--port N] [--max-per-ip N] [--read-only] [--no-rename]
#             [--refuse-cwd-once NAME] [--tls CERT_AND_KEY_PEM] [--tls-required]
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
import logging


def main():
    root, user, password = sys.argv[1:4]
    options = sys.argv[4:]
    authorizer = DummyAuthorizer()
    perm = "elr" if "--read-only" in options else "elradmwMT" if "--no-rename" in options else "elradfmwMT"
    authorizer.add_user(user, password, root, perm=perm)
    refuse = options[options.index("--refuse-cwd-once") + 1] if "--refuse-cwd-once" in options else None
    refused = []

    base = FTPHandler
    if "--tls" in options:
        from pyftpdlib.handlers import TLS_FTPHandler

        base = TLS_FTPHandler
        base.certfile = options[options.index("--tls") + 1]
        base.tls_control_required = "--tls-required" in options
        base.tls_data_required = "--tls-required" in options

    class Handler(base):
        # A refused login is answered at once (the tests try again).
        auth_failed_timeout = 0

        def ftp_CWD(self, path):
            # The first CWD into a folder of that name fails, as on a server with a passing fault.
            if refuse and path.rstrip("/").endswith("/" + refuse) and not refused:
                refused.append(path)
                self.respond("550 Cannot enter the folder just now.")
                return
            return base.ftp_CWD(self, path)

    Handler.authorizer = authorizer
    Handler.banner = "pyftpdlib ready."
    if "--no-mlst" in options:
        Handler.proto_cmds = {k: v for k, v in base.proto_cmds.items() if k not in ("MLST", "MLSD")}
    if "--no-help" in options:
        Handler.proto_cmds = {k: v for k, v in Handler.proto_cmds.items() if k != "HELP"}
    if "--no-epsv" in options:
        Handler.proto_cmds = {k: v for k, v in Handler.proto_cmds.items() if k != "EPSV"}
    if "--rate" in options:
        rate = int(options[options.index("--rate") + 1])

        class Throttled(ThrottledDTPHandler):
            read_limit = rate
            write_limit = rate

        Handler.dtp_handler = Throttled
    if "--masquerade" in options:
        Handler.masquerade_address = options[options.index("--masquerade") + 1]
    host = "::1" if "--v6" in options else "127.0.0.1"
    # A given port: a server started again where the last one was killed.
    port = int(options[options.index("--port") + 1]) if "--port" in options else 0
    logging.basicConfig(level=logging.WARNING)
    server = FTPServer((host, port), Handler)
    if "--max-per-ip" in options:
        server.max_cons_per_ip = int(options[options.index("--max-per-ip") + 1])
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


main()
