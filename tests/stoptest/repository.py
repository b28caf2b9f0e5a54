"""A release's folder served as its APT repository is: static files, by
nginx, over plain HTTP on 127.0.0.1 (apt checks the signature, not the
connection), which the Debian roots on this machine reach too.

    with repository.serve(folder, work) as server:
        server.url                # http://127.0.0.1:PORT/
        server.publish(newer)     # another release's folder, served from now on
        server.requests()         # the paths asked for since the start
"""
import contextlib
import os
import tempfile

from stoptest.ports import free_port, listening
from stoptest.processes import Processes


class Server:
    def __init__(self, folder, work):
        self.work = tempfile.mkdtemp(prefix="nginx-apt-", dir=work)
        # What is served: a link to a release's folder, which publish() points at another.
        self.root = os.path.join(self.work, "root")
        os.symlink(os.path.abspath(folder), self.root)
        self.port = free_port()
        self.url = "http://127.0.0.1:%d/" % self.port
        self.log = os.path.join(self.work, "access.log")
        user = "user root;\n" if os.geteuid() == 0 else ""
        temp = os.path.join(self.work, "temp")
        os.makedirs(temp)
        with open(os.path.join(self.work, "nginx.conf"), "w") as f:
            f.write(user + """daemon off;
pid %(work)s/nginx.pid;
error_log %(work)s/error.log;
events {}
http {
    include /etc/nginx/mime.types;
    access_log %(log)s;
    client_body_temp_path %(temp)s/body;
    proxy_temp_path %(temp)s/proxy;
    fastcgi_temp_path %(temp)s/fastcgi;
    uwsgi_temp_path %(temp)s/uwsgi;
    scgi_temp_path %(temp)s/scgi;
    # The folder as it stands when asked: a release published anew is served at once.
    open_file_cache off;
    server {
        listen 127.0.0.1:%(port)d;
        root %(root)s;
        autoindex on;
    }
}
""" % {"work": self.work, "log": self.log, "temp": temp, "port": self.port, "root": self.root})
        self.processes = Processes(self.work)
        self.process = self.processes.start(["nginx", "-c", os.path.join(self.work, "nginx.conf"), "-p", self.work],
                                            log="nginx.log")
        listening("nginx", self.port, self.process, lambda: self.processes.log("nginx.log"))

    def publish(self, folder):
        """Serves `folder` from now on, as a host that copies a new release in."""
        link = self.root + ".new"
        os.symlink(os.path.abspath(folder), link)
        os.replace(link, self.root)

    def requests(self):
        try:
            with open(self.log) as f:
                return [line.split('"')[1].split()[1] for line in f if line.count('"') >= 2]
        except FileNotFoundError:
            return []

    def close(self):
        self.processes.close()


@contextlib.contextmanager
def serve(folder, work):
    server = Server(folder, work)
    try:
        yield server
    finally:
        server.close()
