#!/usr/bin/env python3
"""bench_server.py [N ...]: the test catalogue server over N made-up books (server.py --generate N;
100,000 by default): the seconds it takes to load them, the server's memory when loaded and after
the requests, the first request on the author tab (which makes that index), and the time of the
index requests after it (a seek by a typed text, the next and the prior entry), as the minimum,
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


def resident(pid):
    """A process's resident memory in MB."""
    with open("/proc/%d/status" % pid) as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmRSS:")) / 1024


def run(n, rounds):
    start = time.monotonic()
    proc = subprocess.Popen([sys.executable, SERVER, "--port", "0", "--users", USERS, "--generate", str(n)],
                            stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    load = time.monotonic() - start
    port = int(line.split()[-1])
    rss = [resident(proc.pid)]
    times = []
    rnd = random.Random(1)
    with socket.create_connection(("127.0.0.1", port)) as sock:
        t = time.monotonic()
        request(sock, 55, "A", "")
        first = time.monotonic() - t
        for _ in range(rounds):
            typed = rnd.choice(["kow", "nowak", "w", "zaj", "ś", "adam", "mazur", "k"])
            t = time.monotonic()
            e = request(sock, 55, "A", typed)
            times.append(time.monotonic() - t)
            for code in (56, 58):
                t = time.monotonic()
                request(sock, code, e[0], "A")
                times.append(time.monotonic() - t)
    rss.append(resident(proc.pid))
    proc.terminate()
    proc.wait()
    return load, rss, first, times


def main():
    sizes = [int(a) for a in sys.argv[1:]] or [100000]
    for n in sizes:
        loads, loaded, used, firsts, times = [], [], [], [], []
        for _ in range(3 if n <= 100000 else 1):
            load, rss, first, t = run(n, 100)
            loads.append(load)
            loaded.append(rss[0])
            used.append(rss[1])
            firsts.append(first)
            times += t
        print("%d records (min / median / max): load %s, memory %s loaded and %s after the requests, "
              "first request %s, request %s"
              % (n, spread(loads, unit=" s"), spread(loaded, unit=" MB"), spread(used, unit=" MB"),
                 spread(firsts, unit=" s"), spread(times, 1000, " ms")), flush=True)


if __name__ == "__main__":
    main()
