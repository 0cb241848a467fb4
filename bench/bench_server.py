#!/usr/bin/env python3
"""bench_server.py [N ...]: the test catalogue server over N made-up books (server.py --generate N;
100,000 by default): the seconds it takes to load them, the server's memory, and the time of index
requests on the author tab (a seek by a typed text, the next and the prior entry), as the minimum,
median and maximum of several runs. Run by hand, never by ctest."""
import os
import random
import socket
import statistics
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "tests", "server", "server.py")
USERS = os.path.join(HERE, "..", "tests", "server", "demo", "users.txt")


def request(sock, code, a, b):
    """One index request on the author tab (index 21, sub-type 5, prefix A); the entry's items."""
    sock.sendall(bytes([code]) + struct.pack("<iii", 21, 0, 5) + a.encode("cp1250") + b"\0"
                 + b.encode("cp1250") + b"\0")
    data = b""

    def need(n):
        nonlocal data
        while len(data) < n:
            chunk = sock.recv(1 << 16)
            if not chunk:
                raise ConnectionError("closed")
            data += chunk
    need(4)
    count = struct.unpack("<i", data[:4])[0]
    items, pos = [], 4
    for _ in range(count):
        while data.find(b"\0", pos) < 0:
            need(len(data) + 1)
        end = data.find(b"\0", pos)
        items.append(data[pos:end].decode("cp1250"))
        pos = end + 1
    return items


def spread(values, scale=1.0, unit=""):
    return "%.3g / %.3g / %.3g%s" % (min(values) * scale, statistics.median(values) * scale,
                                      max(values) * scale, unit)


def run(n, rounds):
    start = time.monotonic()
    proc = subprocess.Popen([sys.executable, SERVER, "--port", "0", "--users", USERS, "--generate", str(n)],
                            stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    load = time.monotonic() - start
    port = int(line.split()[-1])
    with open("/proc/%d/status" % proc.pid) as f:
        rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:")) / 1024
    times = []
    rnd = random.Random(1)
    with socket.create_connection(("127.0.0.1", port)) as sock:
        for _ in range(rounds):
            typed = rnd.choice(["kow", "nowak", "w", "zaj", "ś", "adam", "mazur", "k"])
            t = time.monotonic()
            e = request(sock, 55, "A", typed)
            times.append(time.monotonic() - t)
            for code in (56, 58):
                t = time.monotonic()
                request(sock, code, e[0], "A")
                times.append(time.monotonic() - t)
    proc.terminate()
    proc.wait()
    return load, rss, times


def main():
    sizes = [int(a) for a in sys.argv[1:]] or [100000]
    for n in sizes:
        loads, rsses, times = [], [], []
        for _ in range(3 if n <= 100000 else 1):
            load, rss, t = run(n, 100)
            loads.append(load)
            rsses.append(rss)
            times += t
        print("%d records: load %s, memory %s, request %s (min / median / max)"
              % (n, spread(loads, unit=" s"), spread(rsses, unit=" MB"), spread(times, 1000, " ms")),
              flush=True)


if __name__ == "__main__":
    main()
