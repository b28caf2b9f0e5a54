"""The web game's folder served as a player meets it: by nginx, under the
game's own app/web/nginx.conf, on 127.0.0.1 over HTTPS, with a certificate
made for the run.

    with webserver.serve(folder, work) as server:
        server.url              # https://127.0.0.1:PORT
        server.plain_url        # http://127.0.0.1:PORT, which sends browsers on
        server.requests()       # what was asked for since, and how it was sent
        server.publish(other)   # another build's folder, served from now on
        with server.offline():  # no server at all: the browser finds no network
            ...
        with server.throttled("400k"):  # the program sent as slowly as that
            ...
        with server.hanging():  # a network that takes the connection and never answers
            ...
        with server.slow(3):    # every answer 3 s on its way, but sure to come
            ...

Every request is logged with the headers that the answer carried. A page may
also be handed to browsers with a script of the test's own loaded first
(`first_script`), which cannot change what the rest of the page does; the
page's service worker then keeps that page and that script as it keeps the
build's own.
"""
import contextlib
import hashlib
import http.client
import json
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import urllib.parse

from stoptest.ports import free_port, listening

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.join(HERE, "..", "..", "app", "web", "nginx.conf")
BROTLI_MODULE = "/usr/lib/nginx/modules/ngx_http_brotli_static_module.so"

LOG_FORMAT = ("escape=json '{\"request\":\"$request\",\"status\":$status,"
              "\"type\":\"$sent_http_content_type\",\"encoding\":\"$sent_http_content_encoding\","
              "\"cache\":\"$sent_http_cache_control\",\"policy\":\"$sent_http_content_security_policy\","
              "\"nosniff\":\"$sent_http_x_content_type_options\","
              "\"referrer\":\"$sent_http_referrer_policy\",\"protocol\":\"$server_protocol\","
              "\"agent\":\"$http_user_agent\"}'")


class Server:
    def __init__(self, folder, work, first_script=None):
        self.work = tempfile.mkdtemp(prefix="nginx-", dir=work)
        self.first_script = first_script
        # What is served: a link to a build's folder, which publish() points
        # at another.
        self.root = os.path.join(self.work, "root")
        os.symlink(os.path.abspath(folder), self.root)
        port, plain_port = free_port(), free_port()
        self.url = "https://127.0.0.1:%d" % port
        self.plain_url = "http://127.0.0.1:%d" % plain_port
        certificate, key = (os.path.join(self.work, n) for n in ("cert.pem", "key.pem"))
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", certificate], check=True, capture_output=True)
        # The digest of its public key, by which a browser may be told to trust it.
        self.key_digest = subprocess.run(
            "openssl x509 -in '%s' -pubkey -noout | openssl pkey -pubin -outform der"
            " | openssl dgst -sha256 -binary | base64" % certificate,
            shell=True, check=True, capture_output=True, text=True).stdout.strip()

        # The site as shipped, but for where it listens, its certificate and
        # what it serves.
        with open(SITE) as f:
            site = f.read()
        for pattern, replacement in (
                (r"\n\s*listen \[::\]:\d+[^;]*;", ""),
                (r"listen 80;", "listen 127.0.0.1:%d;" % plain_port),
                (r"listen 443 ", "listen 127.0.0.1:%d " % port),
                (r"ssl_certificate [^;]*;", "ssl_certificate %s;" % certificate),
                (r"ssl_certificate_key [^;]*;", "ssl_certificate_key %s;" % key),
                (r"root [^;]*;", "root %s;" % self.root)):
            site, found = re.subn(pattern, lambda _: replacement, site)
            if not found:
                raise RuntimeError("%s: no %s to serve the test by" % (SITE, pattern))
        if first_script:
            site = self.with_first_script(site, folder)
        self.site = site
        self.write_site(site)

        self.log = os.path.join(self.work, "access.log")
        self.read_to = 0
        temp = os.path.join(self.work, "temp")
        # Started by root, nginx would serve as nobody, who may not read the
        # run's own folders; it serves as whoever started it.
        user = "user root;\n" if os.geteuid() == 0 else ""
        with open(os.path.join(self.work, "nginx.conf"), "w") as f:
            f.write(user + """daemon off;
pid %(work)s/nginx.pid;
error_log %(work)s/error.log;
load_module %(brotli)s;
events {}
http {
    log_format stop %(format)s;
    access_log %(log)s stop;
    client_body_temp_path %(temp)s/body;
    proxy_temp_path %(temp)s/proxy;
    fastcgi_temp_path %(temp)s/fastcgi;
    uwsgi_temp_path %(temp)s/uwsgi;
    scgi_temp_path %(temp)s/scgi;
    include %(work)s/site.conf;
}
""" % {"work": self.work, "brotli": BROTLI_MODULE, "format": LOG_FORMAT, "log": self.log,
       "temp": temp})
        os.makedirs(temp)
        self.port = port
        self.start()

    def write_site(self, site):
        with open(os.path.join(self.work, "site.conf"), "w") as f:
            f.write(site)

    @contextlib.contextmanager
    def throttled(self, rate):
        """The program sent at `rate` (nginx's limit_rate: "400k" a
        second) while inside, as a slow network sends it."""
        self.stop()
        self.write_site(self.site.replace("    location / {", """    location ~ \\.wasm$ {
        limit_rate %s;
    }
    location / {""" % rate, 1))
        self.start()
        try:
            yield
        finally:
            self.stop()
            self.write_site(self.site)
            self.start()

    def start(self, port=None):
        self.process = subprocess.Popen(["nginx", "-c", os.path.join(self.work, "nginx.conf"),
                                         "-p", self.work], start_new_session=True,
                                        stderr=subprocess.PIPE, text=True)
        listening("nginx", port or self.port, self.process, self.process.stderr.read)

    def with_first_script(self, site, folder):
        """The page, with the first script loaded before anything else in
        it, and the page's service worker, keeping both."""
        self.page = os.path.join(self.work, "page")
        os.makedirs(self.page)
        shutil.copy(self.first_script, os.path.join(self.page, "first-script.js"))
        self.rewrite_page(folder)
        # Its reports come back as requests, to be read from the log.
        return site.replace("    location / {", """    location = /index.html {
        root %(page)s;
    }
    location = /service-worker.js {
        root %(page)s;
    }
    location = /first-script.js {
        root %(page)s;
    }
    location = /report {
        return 204;
    }
    location / {""" % {"page": self.page}, 1)

    def rewrite_page(self, folder):
        with open(os.path.join(folder, "index.html")) as f:
            html = f.read()
        page = os.path.join(self.page, "index.html")
        with open(page + ".new", "w") as f:
            f.write(html.replace("<head>", '<head>\n<script src="/first-script.js"></script>', 1))
        with open(os.path.join(folder, "service-worker.js")) as f:
            worker = f.read()
        if "\n    './': '" not in worker:
            raise RuntimeError("%s/service-worker.js names no page to keep" % folder)
        worker = worker_keeping(worker, {"./": page + ".new"}, {"/first-script.js": self.first_script})
        with open(os.path.join(self.page, "service-worker.js.new"), "w") as f:
            f.write(worker)
        for name in ("index.html", "service-worker.js"):
            now, served = os.path.join(self.page, name + ".new"), os.path.join(self.page, name)
            # nginx's validators are the file's size and its time in whole
            # seconds: a page of the same size rewritten within the second
            # would pass a browser's revalidation as the one it holds.
            if os.path.exists(served):
                later = max(time.time(), os.stat(served).st_mtime + 1)
                os.utime(now, (later, later))
            os.replace(now, served)

    def publish(self, folder):
        """Serves another build's folder from now on, as a host's upload
        of it does once it is whole."""
        link = self.root + ".new"
        os.symlink(os.path.abspath(folder), link)
        if self.first_script:
            self.rewrite_page(folder)
        os.replace(link, self.root)

    @contextlib.contextmanager
    def offline(self):
        """No server while inside: the browser's every request to it fails
        at once, as with no network."""
        self.stop()
        try:
            yield
        finally:
            self.start()

    @contextlib.contextmanager
    def hanging(self):
        """A network that takes every connection and never answers while
        inside, as a weak signal, a captive portal or a hung server does: no
        nginx, but a socket of the test's own on its port, which accepts and
        holds each connection without sending a byte. They all close on
        leaving."""
        self.stop()
        listening = listening_on(self.port)
        held = []

        def hold():
            while True:
                try:
                    held.append(listening.accept()[0])
                except OSError:
                    return
        holder = threading.Thread(target=hold, daemon=True)
        holder.start()
        try:
            yield
        finally:
            # Shut down, not only closed: a thread blocked in accept() keeps
            # a closed socket listening.
            with contextlib.suppress(OSError):
                listening.shutdown(socket.SHUT_RDWR)
            listening.close()
            holder.join(10)
            for connection in held:
                connection.close()
            self.start()

    @contextlib.contextmanager
    def slow(self, seconds):
        """A network that answers slowly but surely while inside: nginx
        behind a relay of the test's own on its port, which passes on at
        once what the browser sends, and what nginx sends `seconds` after
        it came, in order and in full (a long way with room to spare, as a
        satellite link or a weak mobile signal). Every answer, the
        connection's own handshake too, comes that much later."""
        self.stop()
        inner = free_port()
        self.write_site(self.site.replace("listen 127.0.0.1:%d " % self.port, "listen 127.0.0.1:%d " % inner, 1))
        self.start(inner)
        relay = Relay(self.port, inner, seconds)
        try:
            yield
        finally:
            relay.close()
            self.stop()
            self.write_site(self.site)
            self.start()

    def fetch(self, url):
        """What the server answers to one request of its own: the status,
        the headers (by lower-case name) and the body. Redirects are not
        followed."""
        address = urllib.parse.urlsplit(url)
        if address.scheme == "https":
            connection = http.client.HTTPSConnection(address.hostname, address.port, timeout=10,
                                                     context=ssl._create_unverified_context())
        else:
            connection = http.client.HTTPConnection(address.hostname, address.port, timeout=10)
        try:
            connection.request("GET", address.path + ("?" + address.query if address.query else ""))
            response = connection.getresponse()
            return response.status, {k.lower(): v for k, v in response.getheaders()}, response.read()
        finally:
            connection.close()

    def requests(self):
        """What was asked for since the last call, one dict a request. The
        log is read on from where the last call stopped, line by whole line:
        nginx goes on writing it meanwhile."""
        with open(self.log, "rb") as f:
            f.seek(self.read_to)
            said = f.read()
        said = said[:said.rfind(b"\n") + 1]
        self.read_to += len(said)
        return [json.loads(line) for line in said.decode().splitlines() if line]

    def stop(self):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self.process.pid, signal.SIGTERM)
        self.process.wait(10)


def listening_on(port):
    """A socket listening on 127.0.0.1:`port`, which nginx has just left."""
    listening = socket.socket()
    listening.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listening.bind(("127.0.0.1", port))
    listening.listen(64)
    return listening


class Relay:
    """Connections to `port` passed on to `inner`: what the client sends at
    once, what the server sends `seconds` after it came, in order."""

    def __init__(self, port, inner, seconds):
        self.inner, self.seconds = inner, seconds
        self.listening = listening_on(port)
        self.connections = []
        self.lock = threading.Lock()
        self.closed = False
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client = self.listening.accept()[0]
                server = socket.create_connection(("127.0.0.1", self.inner))
            except OSError:
                return
            with self.lock:
                if self.closed:
                    client.close()
                    server.close()
                    return
                self.connections += [client, server]
            threading.Thread(target=self.carry, args=(client, server, 0), daemon=True).start()
            threading.Thread(target=self.carry, args=(server, client, self.seconds), daemon=True).start()

    def carry(self, source, sink, seconds):
        """Passes on what `source` sends to `sink`, each piece `seconds`
        after it came: a thread of its own reads on while the pieces before
        wait their time."""
        pieces = []
        ready = threading.Condition()

        def send():
            while True:
                with ready:
                    ready.wait_for(lambda: pieces)
                    due, data = pieces.pop(0)
                time.sleep(max(0.0, due - time.monotonic()))
                try:
                    if not data:
                        sink.shutdown(socket.SHUT_WR)
                        return
                    sink.sendall(data)
                except OSError:
                    return
        threading.Thread(target=send, daemon=True).start()
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            with ready:
                pieces.append((time.monotonic() + seconds, data))
                ready.notify()
            if not data:
                return

    def close(self):
        with self.lock:
            self.closed = True
            connections = list(self.connections)
        with contextlib.suppress(OSError):
            self.listening.shutdown(socket.SHUT_RDWR)
        self.listening.close()
        for connection in connections:
            with contextlib.suppress(OSError):
                connection.shutdown(socket.SHUT_RDWR)
            connection.close()


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def worker_keeping(worker, changed, extra=None):
    """The page's service worker (its script's text), keeping the files of
    `changed` (by name, without their version; "./" for the page) as the
    paths that it gives for them are now, and the files of `extra` too (by
    their addresses): a page or a program changed for a test or a benchmark
    is kept as it is served. Every other file is kept as the build made it."""
    def anew(match):
        name = match.group(1)
        path = changed.get(name.split("?")[0])
        return "'%s': '%s'," % (name, digest(path)) if path else match.group(0)

    worker = re.sub(r"'([^']+)': '[0-9a-f]{64}',", anew, worker)
    for address, path in (extra or {}).items():
        worker = worker.replace("const FILES = {\n", "const FILES = {\n    '%s': '%s',\n" % (address, digest(path)), 1)
    return worker


@contextlib.contextmanager
def serve(folder, work, first_script=None):
    server = Server(folder, work, first_script)
    try:
        yield server
    finally:
        server.stop()
