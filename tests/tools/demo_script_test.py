#!/usr/bin/env python3
"""scripts/demo run with a stand-in program (ZUVA_DEMO_PROGRAM) in place of zuva_tcp and
wyszuk_tcp: every server the demo started is gone once the script has ended, and its temporary
folder with it, also when the catalogue server died before the program ended and the program
failed; and what the program wrote back into its settings at exit (the sources chosen last, the
printing of loan slips) is what the next run starts with.

The stand-in notes the demo's servers (the processes the script started beside it) and the
settings file it was given, then does what the test asks: kill the catalogue server, write keys
back into the settings file as the program does at exit, end with a status. Exits 77 (skipped)
where the demo's Z39.50 peers are not installed."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PEERS = ("yaz-ztest", "zebrasrv", "zebraidx")
ZEBRA_SAMPLE = "/usr/share/doc/idzebra-2.0/examples/marc21/sample-marc.gz"

STAND_IN = r'''#!/usr/bin/env python3
import json, os, signal, sys, time

def processes_beside_me():
    """pid -> command line of every process whose parent is the script's shell (mine)."""
    out = {}
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
            with open("/proc/%s/cmdline" % name, "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except (OSError, ValueError):
            continue
        if ppid == os.getppid():
            out[int(name)] = cmdline
    return out

def gone(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
        return stat[stat.rindex(")") + 2] == "Z"
    except OSError:
        return True

settings = sys.argv[1]
servers = processes_beside_me()
with open(settings, encoding="cp1250") as f:
    text = f.read()
with open(os.environ["DEMO_TEST_OUT"], "w") as f:
    json.dump({"servers": servers, "settings": text}, f)
if os.environ.get("DEMO_TEST_KILL"):
    for pid, cmdline in servers.items():
        if os.environ["DEMO_TEST_KILL"] in cmdline:
            os.kill(pid, signal.SIGKILL)
            for _ in range(100):
                if gone(pid):
                    break
                time.sleep(0.05)
# Keys written back as "SECTION/key=value" lines, in the program's code page and line ends.
writes = [w for w in os.environ.get("DEMO_TEST_WRITE", "").split("\n") if w]
if writes:
    lines = text.splitlines()
    for w in writes:
        where, value = w.split("=", 1)
        section, key = where.split("/", 1)
        start = next(i for i, l in enumerate(lines) if l.strip().upper() == "[%s]" % section.upper())
        end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")), len(lines))
        at = next((i for i in range(start + 1, end) if lines[i].split("=", 1)[0].strip().upper() == key.upper()), None)
        if at is None:
            lines.insert(end, "%s=%s" % (key, value))
        else:
            lines[at] = "%s=%s" % (key, value)
    with open(settings, "w", encoding="cp1250", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
sys.exit(int(os.environ.get("DEMO_TEST_STATUS", "0")))
'''


def ini_value(text, section, key):
    """The value of a key of an INI text (None when it has none)."""
    current = None
    for line in text.splitlines():
        s = line.strip()
        if s.startswith("[") and s.endswith("]"):
            current = s[1:-1].upper()
        elif current == section.upper() and "=" in s and s.split("=", 1)[0].strip().upper() == key.upper():
            return s.split("=", 1)[1].strip()
    return None


def alive(pid, cmdline):
    """Whether the process still runs as the one noted (a number used again is another one)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            now = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return now == cmdline and stat[stat.rindex(")") + 2] != "Z"


class DemoScript(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="demo-script-test-")
        self.tmp = os.path.join(self.dir, "tmp")  # the script's TMPDIR: its temporary folder goes here
        self.keep = os.path.join(self.dir, "keep")  # the work folder the demo keeps
        os.mkdir(self.tmp)
        self.stand_in = os.path.join(self.dir, "stand-in")
        with open(self.stand_in, "w") as f:
            f.write(STAND_IN)
        os.chmod(self.stand_in, 0o755)
        self.noted = []  # (pid, command line) of every server seen, checked again at the end

    def tearDown(self):
        for pid, cmdline in self.noted:
            if alive(pid, cmdline):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_demo(self, args=(), kill="", write=(), status=0):
        """Runs scripts/demo with the stand-in; returns the script's status and what the stand-in
        saw (its servers, its settings text)."""
        out = os.path.join(self.dir, "seen.json")
        env = dict(os.environ, ZUVA_DEMO_PROGRAM=self.stand_in, ZUVA_DEMO_DIR=self.keep, TMPDIR=self.tmp,
                   DEMO_TEST_OUT=out, DEMO_TEST_KILL=kill, DEMO_TEST_WRITE="\n".join(write),
                   DEMO_TEST_STATUS=str(status))
        # Its output goes to a file: a server left running would hold a pipe open.
        with open(os.path.join(self.dir, "demo.out"), "w+b") as log:
            run = subprocess.run([os.path.join(ROOT, "scripts", "demo")] + list(args), env=env,
                                 stdout=log, stderr=subprocess.STDOUT, timeout=240)
            log.seek(0)
            said = log.read().decode(errors="replace")
        with open(out) as f:
            seen = json.load(f)
        servers = {int(p): c for p, c in seen["servers"].items()}
        self.noted += servers.items()
        # Gone at once: the script waits for its servers before it ends.
        left = [c for p, c in servers.items() if alive(p, c)]
        self.assertEqual(left, [], said)
        self.assertEqual(os.listdir(self.tmp), [], "the demo's temporary folder is left")
        return run.returncode, servers, seen["settings"]

    def test_a_catalogue_server_dead_before_the_program_ends_leaves_no_server_and_no_folder(self):
        status, servers, _ = self.run_demo(kill="--marc-form", status=3)
        self.assertEqual(status, 3)
        names = sorted(c.split()[0].rsplit("/", 1)[-1] for c in servers.values())
        # The catalogue server, the import window's source server and the two Z39.50 targets.
        self.assertEqual(names, ["python3", "python3", "yaz-ztest", "zebrasrv"], servers)
        self.assertEqual(len([c for c in servers.values() if "--marc-form" in c]), 1)

    def test_wyszuk_starts_on_the_source_chosen_last(self):
        status, servers, first = self.run_demo(["wyszuk"], write=["Z3950/source=3"])
        self.assertEqual(status, 0)
        self.assertEqual(len(servers), 5, servers)  # with the classic catalogue's server
        self.assertIsNone(ini_value(first, "Z3950", "source"))  # the program's default: the first
        self.assertEqual(ini_value(first, "ŹRÓDŁO4", "nazwa"), "Biblioteka demonstracyjna (UTF-8)")
        _, _, second = self.run_demo(["wyszuk"], kill="--kind ZUVA1", status=1)
        self.assertEqual(ini_value(second, "Z3950", "source"), "3")

    def test_zuva_keeps_the_import_source_and_the_slip_printing_chosen_last(self):
        _, _, first = self.run_demo(write=["KDZ/źródło=KDZ_KATALOG1b", "REZERWACJA/drukuj=0"])
        self.assertEqual(ini_value(first, "KDZ", "źródło"), "KDZ_KATALOG1a")
        self.assertEqual(ini_value(first, "REZERWACJA", "drukuj"), "1")
        _, _, second = self.run_demo()
        self.assertEqual(ini_value(second, "KDZ", "źródło"), "KDZ_KATALOG1b")
        self.assertEqual(ini_value(second, "REZERWACJA", "drukuj"), "0")
        self.assertTrue(ini_value(second, "REZERWACJA", "kwit").endswith("rewers.txt"))


if __name__ == "__main__":
    missing = [p for p in PEERS if shutil.which(p) is None] + ([] if os.path.isfile(ZEBRA_SAMPLE) else [ZEBRA_SAMPLE])
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        sys.exit(77)
    unittest.main()
