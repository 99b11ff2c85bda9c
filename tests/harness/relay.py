#!/usr/bin/env python3
"""A relay on 127.0.0.1 in front of a server that can play a dead network path.

Loopback never stalls; a real path dies without a word (suspend and resume,
a Wi-Fi hand-over, a router restart): no FIN, no RST, the bytes just stop.
`freeze` does that to every connection open through the relay, for good:
nothing more is forwarded either way and the sockets stay open. While frozen,
new connections are accepted and never served (their SYN went nowhere).
`thaw` brings the path back: new connections are served again; the frozen
ones stay frozen until the relay ends.

Command line:
  relay.py --target PORT        (the server on 127.0.0.1:PORT)
Prints "PORT <n>" once it listens, then reads commands from stdin, one a
line, answering each on stdout:
  freeze            OK
  thaw              OK
  stats             STATS <connections accepted> <bytes sent to clients>
  quit              (ends)
It ends when its input closes.

Python use (PYTHONPATH=tests):
  from harness.relay import FreezingRelay
  with FreezingRelay(ice.port) as relay:
      url = relay.url("/a.mp3")
      relay.freeze(); relay.thaw(); relay.connections
"""
import argparse
import select
import socket
import sys
import threading


class FreezingRelay:
    """See the module comment."""

    def __init__(self, target_port, target_host="127.0.0.1"):
        self.target = (target_host, target_port)
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.frozen = False
        self.generation = 0  # each freeze ends the forwarding of what is open
        self.connections = 0
        self.bytes_sent = 0
        self.held = []  # sockets kept open, unserved or frozen
        self.closed = False
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def freeze(self):
        with self.lock:
            self.frozen = True
            self.generation += 1

    def thaw(self):
        with self.lock:
            self.frozen = False

    def stats(self):
        with self.lock:
            return self.connections, self.bytes_sent

    def close(self):
        self.closed = True
        try:
            self.listener.close()
        except OSError:
            pass
        with self.lock:
            held, self.held = self.held, []
        for s in held:
            try:
                s.close()
            except OSError:
                pass

    def _hold(self, *sockets):
        with self.lock:
            self.held.extend(s for s in sockets if s is not None)

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            with self.lock:
                self.connections += 1
                frozen = self.frozen
                generation = self.generation
            if frozen:
                self._hold(client)  # accepted, never answered
                continue
            threading.Thread(target=self._serve, args=(client, generation), daemon=True).start()

    def _serve(self, client, generation):
        try:
            upstream = socket.create_connection(self.target, timeout=5)
            upstream.settimeout(None)
        except OSError:
            client.close()  # the server refused: so does the relay
            return
        ends = [client, upstream]
        while not self.closed:
            with self.lock:
                alive = self.generation == generation
            if not alive:
                # The path died: neither end hears of it.
                self._hold(client, upstream)
                return
            try:
                readable, _, _ = select.select(ends, [], [], 0.05)
            except (OSError, ValueError):
                break
            done = False
            for source in readable:
                try:
                    data = source.recv(65536)
                except OSError:
                    data = b""
                with self.lock:
                    alive = self.generation == generation
                if not alive:
                    break  # what came in after the freeze is not passed on
                if not data:
                    done = True
                    break
                other = upstream if source is client else client
                try:
                    other.sendall(data)
                except OSError:
                    done = True
                    break
                if other is client:
                    with self.lock:
                        self.bytes_sent += len(data)
            if done:
                break
        for s in ends:
            try:
                s.close()
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", type=int, required=True)
    args = parser.parse_args()
    relay = FreezingRelay(args.target)
    print("PORT %d" % relay.port, flush=True)
    for line in sys.stdin:
        word = line.strip()
        if word == "freeze":
            relay.freeze()
            print("OK", flush=True)
        elif word == "thaw":
            relay.thaw()
            print("OK", flush=True)
        elif word == "stats":
            print("STATS %d %d" % relay.stats(), flush=True)
        elif word == "quit":
            break
        elif word:
            print("ERROR unknown command", flush=True)
    relay.close()


if __name__ == "__main__":
    main()
