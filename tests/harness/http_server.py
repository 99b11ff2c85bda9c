#!/usr/bin/env python3
"""A small HTTP server for the tests, on 127.0.0.1 only.

Serves the files under --root (a folder by its index.html), and misbehaves on purpose under a few paths:
  /_status/CODE          answers CODE with a small HTML page
  /_empty                200 with an empty body (also /_empty/ANYTHING)
  /_never                accepts the request and never answers (also /_never/ANYTHING)
  /_drip/MS/PATH         sends PATH one byte every MS milliseconds
  /_cut/PATH             announces PATH's full length, sends half, closes
  /_redirect/N/PATH      N redirects (each with a small page), then PATH
  /_loop                 redirects to itself forever (also /_loop/ANYTHING)
  /_big/MIB              MIB mebibytes of a directory file that never ends
  /_size/N               exactly N bytes of a directory file, length announced
  /_unsized/N            the same without a length; the end of the body is the end of the connection
  /_away/SCHEME/HOST:PORT/PATH  redirects to SCHEME://HOST:PORT/PATH
  /_headers              echoes the request headers as text
  /_typed/T/S/PATH       PATH with the Content-Type T/S
  /_stream/T/S           an endless MP3-like stream with the Content-Type T/S
  /_stream/none          the same without a Content-Type
  /_icy                  an endless stream behind an "ICY 200 OK" status line
  /_nolength/PATH        PATH without Content-Length, closing the connection at its end
  /_agent/NAME/PATH      PATH for the User-Agent NAME only, else 403
  /_icytitle/PATH?title=T  PATH as an MP3 stream with ICY metadata every 16000
                         bytes, StreamTitle T (percent-encoded raw bytes); &br=B
                         announces icy-br B instead of 128
  /_requests/PATH        how many requests for PATH (query left out) came so far, as text
  /_endless/T/S/NAME     a playlist whose body never ends, with the Content-Type T/S:
                         PLS when S holds "pls", else M3U; entry after entry, each
                         refused (port 1), as fast as the client reads
  /_sending/PATH         how many answers to PATH (query left out) are being sent now
  /_gzipbomb/MIB         gzip that inflates to MIB mebibytes of a directory file
  /_encoded/E/HOW/PATH   PATH compressed with E (gzip; deflate, zlib-wrapped; rawdeflate,
                         sent as "deflate" without the wrapper), HOW: whole, half (the
                         first half of the compressed bytes), noend (everything before
                         the trailer: gzip's CRC and length, zlib's checksum; raw: the
                         data without its final block), badcheck (the CRC or checksum
                         wrong); the length announced is always the bytes sent
  /_since/PATH           PATH with its Last-Modified, and 304 when If-Modified-Since is not
                         older than the file, as Python's own server, Apache and Caddy compare
Files are sent with their Last-Modified; If-Modified-Since is ignored (200 always).
With --tls-cert and --tls-key it speaks https. Asked as a proxy (an absolute
address in the request line) it answers from its own routes.
Prints "PORT <n>" on its first line once it listens; ends when its stdin closes.
"""
import argparse
import email.utils
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
import zlib


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."
    requests = {}
    sending = {}
    requests_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def send_body(self, code, body, ctype="application/octet-stream", extra=None):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def file_bytes(self, rel):
        path = os.path.realpath(os.path.join(self.root, urllib.parse.unquote(rel).lstrip("/")))
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not path.startswith(os.path.realpath(self.root)) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def content_type(self, rel):
        rel = rel.split("?")[0]
        if rel.endswith("/") or os.path.isdir(os.path.join(self.root, rel.lstrip("/"))):
            rel += "/index.html"
        ext = os.path.splitext(rel)[1].lower()
        return {
            ".html": "text/html; charset=utf-8", ".htm": "text/html", ".txt": "text/plain",
            ".pls": "audio/x-scpls", ".m3u": "audio/x-mpegurl", ".asx": "video/x-ms-asf",
            ".xspf": "application/xspf+xml", ".mp3": "audio/mpeg",
            ".svg": "image/svg+xml", ".css": "text/css; charset=utf-8", ".png": "image/png",
        }.get(ext, "application/octet-stream")

    def last_modified(self, rel):
        path = os.path.join(self.root, urllib.parse.unquote(rel).lstrip("/"))
        return {"Last-Modified": email.utils.formatdate(os.path.getmtime(path), usegmt=True)}

    def send_gzip_bomb(self, mebibytes):
        """A correct gzip stream, made as it is read: one mebibyte of directory
        lines deflated once and repeated (a full flush makes every copy the same
        bytes), about 1000 times smaller than what it inflates to."""
        block = b"[INFO]\r\nVerzija=v1.1\r\n[BiH]\r\n"
        line = b"Radio=http://127.0.0.1/" + b"x" * 70 + b"\r\n"
        block = (block + line * (1 << 20))[: 1 << 20]
        deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
        first = deflate.compress(block) + deflate.flush(zlib.Z_FULL_FLUSH)
        rest = (line * ((1 << 20) // len(line) + 1))[: 1 << 20]
        repeat = deflate.compress(rest) + deflate.flush(zlib.Z_FULL_FLUSH)
        end = deflate.flush(zlib.Z_FINISH)
        header = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff"
        length = len(header) + len(first) + len(repeat) * (mebibytes - 1) + len(end) + 8
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(length))
        self.end_headers()
        try:
            self.wfile.write(header + first)
            crc = zlib.crc32(block)
            for _ in range(mebibytes - 1):
                self.wfile.write(repeat)
                crc = zlib.crc32(rest, crc)
            self.wfile.write(end + (crc & 0xFFFFFFFF).to_bytes(4, "little")
                             + ((mebibytes << 20) & 0xFFFFFFFF).to_bytes(4, "little"))
        except OSError:
            pass

    def send_encoded(self, encoding, how, rel):
        body = self.file_bytes(rel) or b""
        wbits = {"gzip": 31, "deflate": 15, "rawdeflate": -15}[encoding]
        trailer = {"gzip": 8, "deflate": 4, "rawdeflate": 0}[encoding]
        packer = zlib.compressobj(6, zlib.DEFLATED, wbits)
        if how == "noend" and encoding == "rawdeflate":
            data = packer.compress(body) + packer.flush(zlib.Z_SYNC_FLUSH)  # no final block
        else:
            data = packer.compress(body) + packer.flush(zlib.Z_FINISH)
        if how == "half":
            data = data[: len(data) // 2]
        elif how == "noend":
            data = data[: len(data) - trailer]
        elif how == "badcheck":
            at = len(data) - trailer
            data = data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:]
        self.send_body(200, data, "text/plain", {"Content-Encoding": "deflate" if trailer != 8 else "gzip"})

    def send_mp3_forever(self):
        """MPEG audio frame headers and silence, until the client goes."""
        self.close_connection = True
        frame = b"\xff\xfb\x90\x64" + b"\x00" * 413
        try:
            while True:
                self.wfile.write(frame * 8)
                self.wfile.flush()
                time.sleep(0.02)
        except OSError:
            pass

    def send_endless_playlist(self, path, content_type):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        pls = "pls" in content_type
        with Handler.requests_lock:
            Handler.sending[path] = Handler.sending.get(path, 0) + 1
        try:
            self.wfile.write(b"[playlist]\n" if pls else b"#EXTM3U\n")
            n = 0
            while True:
                entries = []
                for _ in range(256):
                    n += 1
                    address = b"http://127.0.0.1:1/gone/%d" % n
                    entries.append((b"File%d=%s\n" % (n, address)) if pls else address + b"\n")
                self.wfile.write(b"".join(entries))
        except OSError:
            pass
        finally:
            with Handler.requests_lock:
                Handler.sending[path] -= 1

    def send_icy_title(self, rel):
        body = self.file_bytes(rel) or b""
        query = urllib.parse.urlsplit(self.path).query
        # Raw bytes: parse_qs would decode them as UTF-8 and replace the rest.
        title = b"".join(urllib.parse.unquote_to_bytes(part[6:]) for part in query.split("&")
                         if part.startswith("title="))
        bit_rate = [urllib.parse.unquote(part[3:]) for part in query.split("&") if part.startswith("br=")]
        with_meta = self.headers.get("Icy-MetaData") == "1"
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("icy-br", bit_rate[0] if bit_rate else "128")
        if with_meta:
            self.send_header("icy-metaint", "16000")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        meta = b"StreamTitle='" + title + b"';"
        meta += b"\0" * (-len(meta) % 16)
        block = bytes([len(meta) // 16]) + meta
        try:
            for at in range(0, len(body), 16000):
                self.wfile.write(body[at:at + 16000])
                if with_meta and at + 16000 <= len(body):
                    self.wfile.write(block)
                self.wfile.flush()
                time.sleep(0.9)  # about the play time of 16000 bytes at 128 kbps
        except OSError:
            pass

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        path = self.path.split("?")[0]
        if path.startswith("http://"):
            path = "/" + path.split("/", 3)[3] if path.count("/") >= 3 else "/"
        parts = path.split("/")
        if path.startswith("/_requests/") or path.startswith("/_sending/"):
            counts = Handler.requests if path.startswith("/_requests/") else Handler.sending
            with Handler.requests_lock:
                count = counts.get("/" + "/".join(parts[2:]), 0)
            self.send_body(200, str(count).encode(), "text/plain")
            return
        with Handler.requests_lock:
            Handler.requests[path] = Handler.requests.get(path, 0) + 1
        if path.startswith("/_status/"):
            code = int(parts[2])
            self.send_body(code, b"<html><body><h1>Error %d</h1></body></html>" % code, "text/html")
        elif path == "/_empty" or path.startswith("/_empty/"):
            self.send_body(200, b"", "text/plain")
        elif path == "/_never" or path.startswith("/_never/"):
            time.sleep(3600)
        elif path.startswith("/_drip/"):
            delay = int(parts[2]) / 1000.0
            body = self.file_bytes("/".join(parts[3:])) or b"[INFO]\r\n" * 1000
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(delay)
        elif path.startswith("/_cut/"):
            body = self.file_bytes("/".join(parts[2:])) or b""
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif path.startswith("/_redirect/"):
            n = int(parts[2])
            rest = "/".join(parts[3:])
            target = "/_redirect/%d/%s" % (n - 1, rest) if n > 1 else "/" + rest
            self.send_body(302, b"<html><body>Moved</body></html>", "text/html", {"Location": target})
        elif path == "/_loop" or path.startswith("/_loop/"):
            self.send_body(302, b"<html><body>Moved</body></html>", "text/html", {"Location": path})
        elif path.startswith("/_size/") or path.startswith("/_unsized/"):
            size = int(parts[2])
            head = b"[INFO]\r\nVerzija=v1.1\r\n[BiH]\r\n"
            line = b"Radio=http://127.0.0.1/" + b"x" * 70 + b"\r\n"
            body = (head + line * (size // len(line) + 1))[:size]
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            if path.startswith("/_size/"):
                self.send_header("Content-Length", str(size))
            else:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            try:
                self.wfile.write(body)
            except OSError:
                pass
        elif path.startswith("/_big/"):
            size = int(parts[2]) * 1024 * 1024
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.send_header("Content-Type", "text/plain")
            self.end_headers()
            chunk = b"[INFO]\r\nVerzija=v1.1\r\n" + b"x=" + b"y" * 1000 + b"\r\n"
            sent = 0
            try:
                while sent < size:
                    piece = chunk[: size - sent]
                    self.wfile.write(piece)
                    sent += len(piece)
            except OSError:
                pass
        elif path.startswith("/_away/"):
            target = "%s://%s/%s" % (parts[2], parts[3], "/".join(parts[4:]))
            self.send_body(302, b"<html><body>Moved</body></html>", "text/html", {"Location": target})
        elif path.startswith("/_typed/"):
            body = self.file_bytes("/".join(parts[4:]))
            if body is None:
                self.send_body(404, b"<html><body>Not found</body></html>", "text/html")
            else:
                self.send_body(200, body, parts[2] + "/" + parts[3])
        elif path.startswith("/_endless/"):
            self.send_endless_playlist(path, parts[2] + "/" + parts[3])
        elif path.startswith("/_stream/"):
            self.send_response(200)
            if parts[2] != "none":
                self.send_header("Content-Type", parts[2] + "/" + parts[3])
            self.send_header("Connection", "close")
            self.end_headers()
            self.send_mp3_forever()
        elif path == "/_icy":
            self.wfile.write(b"ICY 200 OK\r\nicy-name:Test\r\ncontent-type:audio/mpeg\r\nicy-br:128\r\n\r\n")
            self.send_mp3_forever()
        elif path.startswith("/_nolength/"):
            body = self.file_bytes("/".join(parts[2:]))
            if body is None:
                self.send_body(404, b"<html><body>Not found</body></html>", "text/html")
                return
            self.send_response(200)
            self.send_header("Content-Type", self.content_type(path))
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            try:
                self.wfile.write(body)
            except OSError:
                pass
        elif path.startswith("/_agent/"):
            if self.headers.get("User-Agent") != urllib.parse.unquote(parts[2]):
                self.send_body(403, b"<html><body>Forbidden</body></html>", "text/html")
            else:
                rest = "/".join(parts[3:])
                body = self.file_bytes(rest)
                if body is None:
                    self.send_body(404, b"<html><body>Not found</body></html>", "text/html")
                else:
                    self.send_body(200, body, self.content_type(rest))
        elif path.startswith("/_icytitle/"):
            self.send_icy_title("/".join(parts[2:]))
        elif path == "/_headers":
            self.send_body(200, str(self.headers).encode(), "text/plain")
        elif path.startswith("/_gzipbomb/"):
            self.send_gzip_bomb(int(parts[2]))
        elif path.startswith("/_since/"):
            rel = "/".join(parts[2:])
            body = self.file_bytes(rel)
            if body is None:
                self.send_body(404, b"<html><body>Not found</body></html>", "text/html")
                return
            stamp = self.last_modified(rel)
            asked = self.headers.get("If-Modified-Since")
            try:
                asked = email.utils.parsedate_to_datetime(asked).timestamp() if asked else None
            except (TypeError, ValueError):
                asked = None
            modified = int(os.path.getmtime(os.path.join(self.root, urllib.parse.unquote(rel).lstrip("/"))))
            if asked is not None and modified <= asked:
                self.send_response(304)
                self.send_header("Last-Modified", stamp["Last-Modified"])
                self.end_headers()
            else:
                self.send_body(200, body, self.content_type(rel), stamp)
        elif path.startswith("/_encoded/"):
            self.send_encoded(parts[2], parts[3], "/".join(parts[4:]))
        else:
            body = self.file_bytes(path)
            if body is None:
                self.send_body(404, b"<html><body>Not found</body></html>", "text/html")
            else:
                self.send_body(200, body, self.content_type(path), self.last_modified(path))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that hangs up early is what several routes are for; one
        # that refuses the certificate is what the TLS cases are for.
        error = sys.exc_info()[1]
        if not isinstance(error, (BrokenPipeError, ConnectionResetError, ssl.SSLError)):
            super().handle_error(request, client_address)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=".")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--tls-cert")
    ap.add_argument("--tls-key")
    args = ap.parse_args()
    Handler.root = args.root
    server = Server(("127.0.0.1", args.port), Handler)
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        # The handshake runs in each connection's own thread, at its first
        # read: done in accept, one slow or silent client held up every other.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with its parent: stdin closes when the test process goes away.
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
