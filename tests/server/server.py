#!/usr/bin/env python3
"""Test catalogue server: the server side of the catalogue protocol over a fixture catalogue.

Written from the protocol (framing, value encodings, scrambling, login), not from the client, so
that a mistake on either side shows as a failing test. Standard library only.

  python3 server.py --port PORT --users FILE [--kind ZUVA1|ZUVA2|ZUVA3] [--catalogue DIR]
                    [--no-struktura] [--parents CHILD=PARENT,...] [--readers FILE]
                    [--missing-parent CHILD=NUMBER,...] [--broken-export ID,...]
                    [--generate N] [--marc-form] [--config NAME=VALUE ...]

The catalogue folder holds catalogue.json (configuration values, descriptors, dictionaries),
records.txt (the records), authority.txt (notes of authority headings) and forms/ (the editing
form <name>.epr and the action file <name>.act of each form of "formularze"; editing.py serves them).
The reader services (request 38) and the readers' account lists are readers.py's; their readers
come from --readers FILE, which also puts order and reservation links into the full record view.
--marc-form adds the editing form "U" ("Rekord MARC") of records taken over from Z39.50 targets
(editing.py tells how it is stored); --config NAME=VALUE sets a configuration value of the
information string (for example "format").

Listens on 127.0.0.1 only, prints "listening on PORT" when ready (--port 0 picks a free port) and
stops on SIGTERM. The users file is UTF-8 text, one "name:password:rights[:profile]" per line.
The trace (--trace FILE) never holds a password or a session key.
"""
import argparse
import bisect
import codecs
import gc
import json
import os
import random
import re
import signal
import socket
import socketserver
import struct
import sys
import threading
import time
from operator import itemgetter

import editing
import readers

ENC = "cp1250"
KEEP_ALIVE = "Podtrzymanie połączenia"
MAX_CHUNK = 10000


def _c1_error(err):
    # The five bytes the code page leaves undefined travel as the C1 controls of the same number,
    # so every byte of a string survives the server's decoding and encoding.
    if isinstance(err, UnicodeDecodeError):
        return "".join(chr(b) for b in err.object[err.start:err.end]), err.end
    if isinstance(err, UnicodeEncodeError):
        chunk = err.object[err.start:err.end]
        if all(0x80 <= ord(ch) <= 0x9F for ch in chunk):
            return bytes(ord(ch) for ch in chunk), err.end
        return b"?" * len(chunk), err.end
    raise err


codecs.register_error("c1", _c1_error)


def cp(text):
    return text.encode(ENC, errors="c1")


def up(data):
    return data.decode(ENC, errors="c1")


# --- scrambling -------------------------------------------------------------------------------

def key_bytes(key):
    """The bytes that scramble, or None when the key scrambles nothing."""
    if key is not None and len(key) > 2 and key[:2] == b"XX":
        return key[2:]
    return None


def scramble(key, data):
    k = key_bytes(key)
    if k is None:
        return bytes(data)
    out = bytearray(len(data))
    for i, b in enumerate(data):
        out[i] = 0 if b == 0 else (b + k[i % len(k)]) % 255 + 1
    return bytes(out)


def unscramble(key, data):
    k = key_bytes(key)
    if k is None:
        return bytes(data)
    out = bytearray(len(data))
    for i, c in enumerate(data):
        out[i] = 0 if c == 0 else (c - k[i % len(k)] - 2) % 255 + 1
    return bytes(out)


# --- login encoding ---------------------------------------------------------------------------

def decode_login_text(challenge, encoded):
    """The password bytes of an encoded text, or None when it is not a valid encoding."""
    m = len(encoded)
    s = [0] * m
    for j in range(m):
        if j % 2 == 0:
            s[m - 1 - j // 2] = encoded[j]
        else:
            s[(j - 1) // 2] = encoded[j]
    out = bytearray()
    i = 0
    p = 1
    while i < m:
        length = s[i] - 48
        i += 1
        if length < 1 or length > 11 or i + length > m:
            return None
        digits = bytes(s[i:i + length])
        i += length
        if not digits.isdigit():
            return None
        c = int(digits) - challenge - p
        if c < 0 or c > 255:
            return None
        out.append(c)
        p += 1
    return bytes(out)


# --- identifiers ------------------------------------------------------------------------------

def base75(n):
    s = chr(n % 75 + 48)
    q = n // 75
    while q > 0:
        if q < 91:
            s = chr(q + 32) + s
            break
        s = chr((q - 91) % 75 + 48) + s
        q = (q - 91) // 75 + 1
    return s.rjust(5)


def unbase75(text):
    t = text.lstrip(" ")
    if not t:
        return None
    if len(t) == 1:
        return ord(t) - 48
    r = ord(t[0]) - 32
    for ch in t[1:-1]:
        r = r * 75 + ord(ch) - 32
    return r * 75 + ord(t[-1]) - 48


FOLD = str.maketrans("ĄĆĘŁŃÓŚŹŻÄÖÜ", "ACELNOSZZAOU")
# The same folding over the CP1250 bytes of a text, which is many times faster than str.translate.
FOLD_1250 = bytes.maketrans("ĄĆĘŁŃÓŚŹŻÄÖÜ".encode("cp1250"), b"ACELNOSZZAOU")


def sort_form(text):
    """Upper-cased and diacritics folded, for a library-like order and for typed text."""
    upper = str(text).upper()
    if upper.isascii():
        return upper
    try:
        return upper.encode("cp1250").translate(FOLD_1250).decode("cp1250")
    except UnicodeEncodeError:
        return upper.translate(FOLD)


def read_blocks(path):
    """The blocks of a readable fixture file: "[head]" lines open a block, "name: value" lines
    fill it (in order, names may repeat); "#" lines and blank lines are skipped."""
    blocks = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if line.startswith("[") and line.rstrip().endswith("]"):
                blocks.append((line.strip()[1:-1], []))
                continue
            name, sep, value = line.partition(":")
            if not sep or not blocks:
                raise ValueError("%s:%d: expected \"name: value\"" % (path, number))
            blocks[-1][1].append((name.strip(), value.strip()))
    return blocks


def read_records(path):
    records = []
    for head, fields in read_blocks(path):
        r = {"kind": head[0], "number": int(head[1:]), "subjects": [], "copies": [], "copy_info": [],
             "attachments": [], "place": "", "publisher": "", "isbn": "", "udc": "", "language": ""}
        for name, value in fields:
            if name == "subject":
                r["subjects"].append(value)
            elif name == "copy":
                inv, branch, year = value.split()
                r["copies"].append(inv)
                r["copy_info"].append((inv, branch, int(year)))
            elif name == "attachment":
                r["attachments"].append(value)
            elif name == "code":
                # A coded field the record keeps, "NAME=value" (see editing.coded_values).
                code, _, text = value.partition("=")
                r.setdefault("codes", {})[code.strip()] = text.strip()
            elif name == "year":
                r["year"] = int(value)
            else:
                r[name] = value
        records.append(r)
    return records


def read_authority(path):
    """Authority headings: "[N Name, Forename]" or "[H Subject]" with optional notes."""
    headings = {}
    if not os.path.isfile(path):
        return headings
    for head, fields in read_blocks(path):
        letter, _, heading = head.partition(" ")
        headings[(letter, heading.strip())] = fields
    return headings


def generate_records(n, letter="A"):
    """n made-up books (kind letter, numbers 1 to n), always the same for one n, for trying the
    client on a catalogue of library size (--generate N)."""
    rnd = random.Random(n)
    surnames = ["Kowalski", "Nowak", "Wiśniewska", "Wójcik", "Kamińska", "Lewandowski", "Zieliński",
                "Szymańska", "Woźniak", "Dąbrowski", "Kozłowska", "Jankowski", "Mazur", "Kwiatkowska",
                "Krawczyk", "Piotrowski", "Grabowska", "Nowakowski", "Pawłowski", "Michalska", "Żak",
                "Łukasik", "Ślusarczyk", "Adamczyk", "Dudek", "Zając", "Wieczorek", "Jabłoński", "Król"]
    forenames = ["Jan", "Anna", "Piotr", "Maria", "Krzysztof", "Katarzyna", "Andrzej", "Małgorzata",
                 "Tomasz", "Agnieszka", "Paweł", "Barbara", "Michał", "Ewa", "Łucja", "Zbigniew"]
    words = ["historia", "miasto", "rzeka", "zima", "ogród", "świat", "dom", "droga", "noc", "morze",
             "las", "czas", "pamięć", "ludzie", "wiatr", "słońce", "kraj", "język", "szkoła", "wojna",
             "podróż", "światło", "księga", "góry", "żywot", "pieśń", "sztuka", "nauka", "dzieje", "obraz"]
    publishers = [("Ossolineum", "Wrocław"), ("Wydawnictwo Literackie", "Kraków"), ("PWN", "Warszawa"),
                  ("Znak", "Kraków"), ("Czytelnik", "Warszawa"), ("Iskry", "Warszawa"), ("Muza", "Warszawa")]
    subjects = ["Powieść polska", "Poezja polska", "Historia Polski", "Dramat", "Fizyka", "Biologia",
                "Geografia", "Filozofia", "Matematyka", "Muzyka", "Malarstwo", "Podróże", "Przyroda"]
    languages = ["pol", "pol", "pol", "eng", "ger", "fre", "rus"]
    rand = rnd.random
    # The picks are written out in the loop, in the order of the random numbers they take: calls,
    # comprehensions and formatting per record are most of the time of a big catalogue.
    ns, nf, nw, npub, nlang = len(surnames), len(forenames), len(words), len(publishers), len(languages)
    capitals = [w.capitalize() for w in words]  # a title's first word
    spaced = [" " + w for w in words]  # its other words
    # A record's subjects: one to three, five apart in the list from its first one.
    subject_lists = [[[subjects[(first + k * 5) % len(subjects)] for k in range(count)] for count in (1, 2, 3)]
                     for first in range(len(subjects))]
    records = []
    append = records.append
    for i in range(1, n + 1):
        surname = surnames[int(rand() * ns)]
        if i % 7 == 0:
            surname += "-" + surnames[int(rand() * ns)]
        author = surname + ", " + forenames[int(rand() * nf)]
        more = int(rand() * 4)  # the title's words after its second
        title = capitals[int(rand() * nw)] + spaced[int(rand() * nw)]
        for _ in range(more):
            title += spaced[int(rand() * nw)]
        title += " " + str(i)
        publisher, place = publishers[int(rand() * npub)]
        year = 1900 + int(rand() * 125)
        # One or two copies: inventory number, branch, the year acquired (not before the book's).
        two = rand() >= 0.5
        inventory = "%06d" % (10 * i)
        branch = "G" if rand() < 0.5 else "C"
        acquired = 1990 + int(rand() * 35)
        copy_info = [(inventory, branch, acquired if acquired > year else year)]
        copies = [inventory]
        if two:
            inventory = "%06d" % (10 * i + 1)
            branch = "G" if rand() < 0.5 else "C"
            acquired = 1990 + int(rand() * 35)
            copy_info.append((inventory, branch, acquired if acquired > year else year))
            copies.append(inventory)
        first = int(rand() * len(subject_lists))
        language = languages[int(rand() * nlang)]
        udc = "%03d.%d" % (int(rand() * 1000), 1 + int(rand() * 9))
        append({
            "kind": letter, "number": i, "author": author, "title": title, "publisher": publisher,
            "place": place, "year": year, "language": language, "udc": udc,
            "call": "II-" + str(100000 + i), "isbn": "83-%05d-%02d-X" % (i % 100000, i % 97) if i % 3 else "",
            "subjects": subject_lists[first][int(rand() * 3)][:], "copies": copies, "copy_info": copy_info,
            "attachments": []})
    return records


class Lazy:
    """Index data made from the records when it is first asked for: name -> what its builder
    returns. Loading a big catalogue waits for none of it. A change to the records makes new ones
    (Catalogue.build_indexes), so nothing made from the records before the change is served after
    it. Builders run under the catalogue's lock, which edits hold while they change the records."""

    def __init__(self, lock):
        self.builders = {}
        self.made = {}
        self.lock = lock

    def add(self, name, make):
        self.builders[name] = make

    def __contains__(self, name):
        return name in self.builders

    def __iter__(self):
        return iter(self.builders)

    def __getitem__(self, name):
        made = self.made.get(name)
        if made is None:
            with self.lock:
                made = self.made.get(name)
                if made is None:
                    made = self.made[name] = self.builders[name]()
        return made

    def get(self, name, default=None):
        return self[name] if name in self.builders else default


def param_values(params):
    """The values of a parameter text: name "|" value "|" pairs, a "|" inside a value written as
    ESC "1"."""
    parts = params.split("|") if params else []
    return {parts[i]: parts[i + 1].replace("\x1b1", "|") for i in range(0, len(parts) - 1, 2)}


def year_bound(text, default):
    text = (text or "").strip()
    return int(text) if text.isdigit() else default


def joined_descriptions(items):
    """Forms and action scripts of reports, criteria and programs may be written in the fixture as
    lists of lines; the descriptors carry them as one text with lines ended by CR."""
    for item in items:
        for key in ("par", "win", "act"):
            if isinstance(item.get(key), list):
                item[key] = "\r".join(item[key])
    return items


class Catalogue:
    def __init__(self, folder, kind, version, message, generate=0):
        self.folder = folder
        self.kind = kind
        with open(os.path.join(folder, "catalogue.json"), encoding="utf-8") as f:
            self.data = json.load(f)
        for group in ("reports", "criteria", "programs"):
            joined_descriptions(self.data.get(group, []))
        self.config = dict(self.data["config"])
        if version:
            self.config["wersja"] = version
        if message:
            self.config["message"] = message
        if generate:
            self.records = generate_records(generate, self.config.get("rekordy", "AB")[:1])
        else:
            self.records = read_records(os.path.join(folder, "records.txt"))
        self.authority_notes = read_authority(os.path.join(folder, "authority.txt"))
        self.letters = self.config.get("rekordy", "AB")
        self.reader_links = False
        self.broken_exports = set()  # display identifiers (--broken-export)
        if kind == "ZUVA1":
            # A classic server has one editing form, named by the empty text, for every kind of
            # record (editing.py serves it from forms/klasyczny.*).
            self.config["formularze"] = "|Opis dokumentu|"
        self.by_display = self.display_index()
        self.resolve_parents()
        self.attachments = {}
        adir = os.path.join(folder, "attachments")
        for r in self.records:
            for name in r.get("attachments", []):
                path = os.path.join(adir, "%s%d-%s" % (r["kind"], r["number"], name))
                with open(path, "rb") as f:
                    self.attachments.setdefault(self.display_id(r), {})[name] = f.read()
        self.lock = threading.RLock()
        self.build_indexes()
        # Index data that record scripts look up (references between records), kept apart from
        # the catalogue so that either can grow on its own.
        lookups = os.path.join(folder, "lookups.json")
        self.lookups = {}
        if os.path.isfile(lookups):
            with open(lookups, encoding="utf-8") as f:
                self.lookups = json.load(f)

    # identifiers
    def integer_id(self, r):
        if self.kind == "ZUVA1":
            return r["number"] if r["kind"] == self.letters[0] else 1000 + r["number"]
        return r["number"]

    def display_index(self):
        """Display identifier -> record, of every record, in the records' order."""
        if self.kind == "ZUVA1":
            return {self.display_id(r): r for r in self.records}
        return {r["kind"] + str(r["number"]): r for r in self.records}

    def display_ids(self):
        """The display identifiers of the records, in their order: the keys of the display index,
        which is made again with the indexes whenever the records change."""
        if len(self.by_display) == len(self.records):
            return list(self.by_display)
        return [self.display_id(r) for r in self.records]

    def display_id(self, r):
        if self.kind == "ZUVA1":
            return str(self.integer_id(r))
        return r["kind"] + str(r["number"])

    def record_number(self, r):
        if self.kind == "ZUVA1":
            return str(self.integer_id(r)).rjust(10)
        if self.kind == "ZUVA2":
            return r["kind"] + base75(r["number"])
        return self.display_id(r)

    def find_record(self, ident):
        """A record named by its display form or its record number (blanks trimmed)."""
        t = ident.strip()
        if t in self.by_display:
            return self.by_display[t]
        if self.kind == "ZUVA2" and len(t) > 1:
            # The letter and the number in base 75 name the record its display form names.
            number = unbase75(t[1:])
            return self.by_display.get(t[0] + str(number)) if number is not None else None
        return None

    def authority_files(self):
        files = self.data.get("authority", [])
        return files if isinstance(files, list) else [files]

    # rendering
    def render(self, r, fmt):
        a, t, y = r["author"], r["title"], r["year"]
        if fmt == 2:
            link = lambda action, text: "\x1bL" + action + "||" + text + "\x1a"
            lines = ["\x1bSB\x1a" + t + "\x1bS\x1a",
                     "Autor: " + link("Autor|" + a, a),
                     "Wydanie: " + ", ".join(x for x in (r["place"], r["publisher"], str(y)) if x),
                     "Hasła: " + "; ".join(link("Hasło przedmiotowe|" + s, s) for s in r["subjects"]),
                     "UKD: " + r["udc"]]
            if r.get("isbn"):
                lines.append("ISBN: " + r["isbn"])
            if r.get("call"):
                lines.append("Sygnatura: " + r["call"])
            if self.reader_links:
                for inv, branch, _ in r["copy_info"]:
                    lines.append("Egzemplarz %s: %s %s" % (inv, link("&op=W&sn=" + inv, "Zamów"),
                                                           link("&op=R&sn=" + inv, "Zarezerwuj")))
            lines.append(link('zapytanie"Autor" RÓWNY "%s"' % a.replace('"', '\\"'), "Inne dzieła autora"))
            if r.get("picture"):
                lines.append("\x1bLJPG " + r["picture"] + "||okładka\x1a")
            for name in self.attachments.get(self.display_id(r), {}):
                lines.append("\x1bLBLOB" + name + "||" + name + "\x1a")
            # What the librarian does from a record: its links, a spine label, a report and a
            # program over it, the program folder opened.
            did = self.display_id(r)
            lines.append(link("powiazania", "Powiązania") + " " + link("STRUKTURA " + did, "Struktura"))
            if r.get("call"):
                lines.append(link("BAR" + r["call"] + "\x1b" + t[:40] + "\x1b", "Naklejka " + r["call"]))
            # An action ends right before "||": its last value goes without its own "|".
            lines.append(link("RAPORT Wydawnictwa z lat|od|%d|do|%d" % (y, y), "Wydawnictwa z roku %d" % y))
            lines.append(link("OPERACJA Powiąż z rekordem nadrzędnym|REKORD|%s" % did, "Powiąż z nadrzędnym"))
            lines.append(link("@xdg-open", "Folder programu"))
            return "\x1b/\x1a".join(lines)
        if fmt == 3:
            return "%s / %s" % (t, a)
        if fmt == 4:
            return self.structure_text(r)
        if fmt == 5:
            # Structure rows (announced only with --format 5:...): the record and its subjects.
            rows = ["+%s|%s" % (t, self.display_id(r)), "-Autor: %s|%s" % (a, a), "-Rok: %d|%d" % (y, y), "/",
                    "+Hasła|"] + ["-%s|%s" % (s, s) for s in r["subjects"]] + ["/"]
            return "\r".join(rows)
        if fmt == 9:
            return self.export_text(r)
        return "%s. %s. %s" % (a, t, y)

    def export_text(self, r):
        """The export format: one "[DOKUMENT id]" section of KEY=VALUE lines (editing.export_values)
        on a classic server; on a letter-typed one the record's chain, parent first, a section
        each. The export of a record of --broken-export lacks its first line."""
        chain, seen = [r], {id(r)}
        if self.kind != "ZUVA1":
            while self.parent_of(chain[0]) is not None and id(self.parent_of(chain[0])) not in seen:
                chain.insert(0, self.parent_of(chain[0]))
                seen.add(id(chain[0]))
        rows = []
        for x in chain:
            rows += ["[DOKUMENT %s]" % self.display_id(x)] + ["%s=%s" % kv for kv in editing.export_values(x)]
        if self.display_id(r) in self.broken_exports:
            rows = rows[1:]
        return "\r".join(rows)

    def format_type(self, fmt):
        return next((f["typ"] for f in self.data["formats"] if f["id"] == fmt), "") if fmt else ""

    def inventory_text(self, r, inv, branch):
        """A copy's description in the "inwentarz" format (the loan slip's text)."""
        names = {"G": "wypożyczalnia", "C": "czytelnia"}
        return "\x1bSB\x1a%s\x1bS\x1a\x1b/\x1a%s\x1b/\x1a%s, %s" % (
            r["title"], r["author"], inv, names.get(branch, branch))

    # record links (the parent field DOK_IDO)
    def resolve_parents(self):
        """A fixture's "parent" line names its parent by kind letter and number (A6); the record
        keeps the parent's record number, as a stored DOK_IDO does."""
        with_parent = [r for r in self.records if r.get("parent")]
        if not with_parent:
            return
        by_number = {(r["kind"], r["number"]): r for r in self.records}
        for r in with_parent:
            m = re.fullmatch(r"([A-Z])(\d+)", r["parent"])
            if m and (m.group(1), int(m.group(2))) in by_number:
                r["parent"] = self.record_number(by_number[(m.group(1), int(m.group(2)))])

    def set_missing_parents(self, text):
        """--missing-parent: a record whose parent link names a record number the catalogue does
        not hold."""
        for pair in filter(None, text.split(",")):
            child, _, number = pair.partition("=")
            c = self.find_record(child)
            if c is not None:
                c["parent"] = number.strip().rjust(10) if self.kind == "ZUVA1" else number.strip()

    def set_parents(self, text):
        for pair in filter(None, text.split(",")):
            child, _, parent = pair.partition("=")
            c, p = self.find_record(child), self.find_record(parent)
            if c is not None and p is not None:
                c["parent"] = self.record_number(p)

    def parent_of(self, r):
        p = r.get("parent", "").strip()
        return None if p in ("", "0") else self.find_record(p)

    def children_of(self, r):
        return [c for c in self.records if self.parent_of(c) is r]

    def structure_text(self, r):
        """The links tree of a record: its top record and everything under it, one line per record,
        "|" at the line's depth, the identifier, "|" and the title."""
        top, seen = r, {id(r)}
        while self.parent_of(top) is not None and id(self.parent_of(top)) not in seen:
            top = self.parent_of(top)
            seen.add(id(top))
        lines, done = [], set()

        def add(n, depth):
            if id(n) in done:
                return
            done.add(id(n))
            lines.append(" " * (depth - 1) + "|%s|%s" % (self.display_id(n), n["title"]))
            for c in self.children_of(n):
                add(c, depth + 1)
        add(top, 1)
        return "\r".join(lines)

    def copy_text(self, r, inv, branch):
        names = {"G": "wypożyczalnia", "C": "czytelnia"}
        return "%s  %s. %s (%s)" % (inv, r["author"], r["title"], names.get(branch, branch))

    # indexes: (code, sub-type, prefix) -> ordered entries; entry = (sort key, items builder)
    def main_code(self):
        return 1 if self.kind == "ZUVA1" else 21

    def build_indexes(self):
        """Sets up the indexes of the records as they are now; each is made when first asked for.
        Called at load and after every change to the records."""
        lock = self.lock
        # Lists that several indexes are made from.
        self.derived = Lazy(lock)
        self.derived.add("dids", self.display_ids)
        # The tabs: prefix -> (entries (sort key, heading, record) in key order, their keys).
        self.tabs = Lazy(lock)
        for tab in self.data["tabs"]:
            self.tabs.add(tab["pre"], lambda tab=tab: self.build_tab(tab["pre"], tab["field"]))
        self.build_special_indexes()
        self.authority = Lazy(lock)
        for f in self.authority_files():
            self.authority.add(f["pre"], lambda pre=f["pre"]: self.build_authority_entries(pre))
        self.authority_cache = {}

    def tab_lead(self, pre):
        """What a tab's keys start with: its prefix, as the descriptors announce it. A classic
        server announces its tabs with an empty prefix (each tab has an index code of its own), so
        their keys carry none: the typed text of a search, sent behind that empty prefix, is then
        compared with the headings themselves."""
        return "" if self.kind == "ZUVA1" else pre

    def build_tab(self, pre, field):
        """A tab's entries, one per value of the field, keyed by the tab's lead (tab_lead), the
        value's sort form, a separator and the record's display identifier; and their keys, for
        bisection: requests never scan an index."""
        lead = self.tab_lead(pre)
        # Headings repeat (authors, subjects, years): each is folded once.
        folded = {}
        entries = []
        append = entries.append
        for r, did in zip(self.records, self.derived["dids"]):
            values = r[field]
            if values.__class__ is not list:
                f = folded.get(values)
                if f is None:
                    f = folded[values] = (lead + sort_form(values) + "\x01", str(values))
                append((f[0] + did, f[1], r))
                continue
            for v in values:
                f = folded.get(v)
                if f is None:
                    f = folded[v] = (lead + sort_form(v) + "\x01", str(v))
                append((f[0] + did, f[1], r))
        entries.sort(key=itemgetter(0))
        return entries, [e[0] for e in entries]

    def tab_entry_of(self, pre, r):
        """The first entry of a record in a tab (None when it has none), found by bisection on the
        smallest of its keys."""
        tab = next((t for t in reversed(self.data["tabs"]) if t["pre"] == pre), None)  # as self.tabs has it
        if tab is None or r is None:
            return None
        values = r[tab["field"]]
        keys = [self.tab_lead(pre) + sort_form(v) + "\x01" + self.display_id(r)
                for v in (values if isinstance(values, list) else [values])]
        if not keys:
            return None
        entries, tab_keys = self.tabs[pre]
        i = bisect.bisect_left(tab_keys, min(keys))
        return entries[i] if i < len(entries) and entries[i][2] is r else None

    def build_special_indexes(self):
        """The indexes served by the generic walker: (code, sub-type) -> (mode, entries, keys,
        segments), each entry (key, segment, items(fmt)), each made when first asked for. Mode
        "position": the prefix is where a 55 starts; "filter": the prefix selects the entries whose
        segment equals it ("" selects all)."""
        g = self.generic = Lazy(self.lock)
        derived = self.derived
        rn = self.record_number
        did = self.display_id

        def add(code, sub, mode, make):
            def build():
                entries = sorted(make(), key=itemgetter(0))
                segments = {}
                for e in entries:
                    segments.setdefault(e[1], []).append(e)
                segments = {k: (v, [e[0] for e in v]) for k, v in segments.items()}
                return mode, entries, [e[0] for e in entries], segments
            g.add((code, sub), build)

        def shown(r, fmt, default):
            return self.render(r, fmt) if fmt else default

        # 40: records by year of publication ("d" + year positions).
        add(40, 2, "position", lambda: [
            ("%04d" % r["year"] + sort_form(r["title"]) + "\x01" + did(r), "",
             lambda fmt, r=r: [None, rn(r), shown(r, fmt, "%d  %s. %s" % (r["year"], r["author"], r["title"]))])
            for r in self.records])
        # 41: copies by their ten-digit barcode; item 3 = branch, accession number, year acquired.
        derived.add("copies", lambda: [(r, inv, branch, year) for r in self.records
                                       for inv, branch, year in r["copy_info"]])
        def copy_items(c):
            r, inv, branch, year = c
            return lambda fmt: [None, rn(r), branch + inv[-4:] + "%04d" % year,
                                shown(r, fmt, self.copy_text(r, inv, branch))]
        add(41, 1, "filter", lambda: [(c[1].zfill(10), "", copy_items(c)) for c in derived["copies"]])
        add(41, 2, "filter", lambda: [(c[1].zfill(10), c[2], copy_items(c)) for c in derived["copies"]])
        # 42: copies by branch, year acquired and accession number.
        add(42, 5, "position", lambda: [(c[2] + "%04d" % c[3] + c[1][-4:], "", copy_items(c))
                                        for c in derived["copies"]])
        # 50: articles by year and issue of their journal ("c" + year + issue positions).
        def issue_key(r):
            digits = re.match(r"\d*", r.get("issue", "")).group(0) or "0"
            return "%04d" % r["year"] + digits.lstrip("0").rjust(5)
        add(50, 2, "position", lambda: [
            (issue_key(r) + sort_form(r["title"]) + "\x01" + did(r), "",
             lambda fmt, r=r: [None, rn(r), shown(r, fmt, "%s %d nr %s: %s. %s" % (
                 r["journal"], r["year"], r["issue"], r["author"], r["title"]))])
            for r in self.records if r.get("journal")])
        # 51: ISBNs, found exactly ("z" + digits).
        add(51, 1, "filter", lambda: [
            (re.sub(r"[^0-9X]", "", r["isbn"]), "",
             lambda fmt, r=r: [None, rn(r), shown(r, fmt, "%s  %s. %s" % (r["isbn"], r["author"], r["title"]))])
            for r in self.records if r.get("isbn")])
        # 52: call numbers ("p" or "r" + a call number positions).
        add(52, 1, "position", lambda: [
            (r["call"] + "\x01" + did(r), "",
             lambda fmt, r=r: [None, rn(r), shown(r, fmt, "%s  %s. %s" % (r["call"], r["author"], r["title"]))])
            for r in self.records if r.get("call")])
        # 80: the UDC classification; sub-type 2 by main class, sub-type 1 by record number.
        def udc_items(r):
            return lambda fmt: [None, rn(r), "", r["udc"], "", "", "", "", "", "", "",
                                shown(r, fmt, "%s  %s. %s" % (r["udc"], r["author"], r["title"]))]
        derived.add("udc", lambda: [r for r in self.records if r.get("udc")])
        add(80, 2, "filter", lambda: [(sort_form(r["udc"]) + "\x01" + did(r), r["udc"][:1], udc_items(r))
                                      for r in derived["udc"]])
        add(80, 1, "record", lambda: [(sort_form(r["udc"]) + "\x01" + did(r), rn(r).strip(), udc_items(r))
                                      for r in derived["udc"]])
        # 4: search keys of several types (ISBN "I", UDC "U"); item 3 = the type.
        def key_items(r, letter, value):
            return lambda fmt: [None, rn(r), letter, value, shown(r, fmt, "%s  %s. %s" % (value, r["author"], r["title"]))]
        derived.add("keys", lambda: [(letter, r, r[field]) for letter, field in (("I", "isbn"), ("U", "udc"))
                                     for r in self.records if r.get(field)])
        add(4, 2, "filter", lambda: [(k[0] + sort_form(k[2]) + "\x01" + did(k[1]), k[0], key_items(k[1], k[0], k[2]))
                                     for k in derived["keys"]])
        add(4, 1, "record", lambda: [(k[0] + sort_form(k[2]) + "\x01" + did(k[1]), rn(k[1]).strip(),
                                      key_items(k[1], k[0], k[2])) for k in derived["keys"]])
        # 6: copies by inventory number (sub-type 3) and by call number (sub-type 4).
        def copy6(r, inv, branch, default):
            item2 = rn(r) + "/" + inv if self.kind == "ZUVA1" else rn(r)
            return lambda fmt: [None, item2, inv, r.get("call", ""), "", "dostępny", "", "", "", "", "", "",
                                "", self.inventory_text(r, inv, branch) if self.format_type(fmt) == "inwentarz"
                                else shown(r, fmt, default)]
        add(6, 3, "exact", lambda: [(c[1], c[1], copy6(c[0], c[1], c[2], self.copy_text(c[0], c[1], c[2])))
                                    for c in derived["copies"]])
        add(6, 4, "position", lambda: [(c[0]["call"] + "\x01" + c[1], "", copy6(c[0], c[1], c[2], "%s  %s. %s" % (
            c[0]["call"], c[0]["author"], c[0]["title"]))) for c in derived["copies"] if c[0].get("call")])
        add(6, 1, "record", lambda: [(c[1], rn(c[0]).strip(), copy6(c[0], c[1], c[2], c[1]))
                                     for c in derived["copies"]])
        # 70: entries of closed order lists (prefix "P"); an entry's item 7 is its list's name,
        # and the entries of one list lie together.
        def orders():
            named = {r["kind"] + str(r["number"]): r for r in self.records}
            return [(sort_form(o["list"]) + "\x01%03d" % i, "P", lambda fmt, o=o, r=named[d]: [
                        None, rn(r), "", did(r), "", "", o["list"]])
                    for o in self.data.get("orders", []) for i, d in enumerate(o["records"]) if d in named]
        add(70, 2, "filter", orders)
        # The classic tabs: the record's entries of each (sub-type 1, for positioning).
        if self.kind == "ZUVA1":
            for code, pre in ((2, "A"), (3, "T"), (13, "H"), (7, "W")):
                add(code, 1, "record", lambda pre=pre: [(e[0], rn(e[2]).strip(), lambda fmt, e=e: self.tab_items(e, fmt))
                                        for e in self.tabs.get(pre, ([], []))[0]])
            add(1, 1, "record", lambda: [(rn(r), rn(r).strip(), lambda fmt, r=r: self.own_entry(r, fmt))
                                 for r in self.records])

    def reference_entries(self, pre):
        """Index 21/3: one entry per reference, keyed by "R", the referred record's number, a
        separator and the referring record's number; the prefix is the part before the separator."""
        out = []
        for target, sources in self.lookups.get("references", {}).items():
            t = self.by_display.get(target)
            for s in sources:
                r = self.by_display.get(s)
                if t is None or r is None:
                    continue
                key = "R" + self.record_number(t) + "\x01" + self.record_number(r)
                if key.split("\x01")[0] == pre:
                    n = self.record_number(r)
                    out.append((key, [key, n[0], n[1:], r["title"]]))
        return sorted(out, key=lambda e: e[0])

    def tab_items(self, entry, fmt):
        key, heading, r = entry
        if self.kind == "ZUVA1":
            # classic tab rows: record number item 2, display item 5, 6 or 7 by index code
            shown = self.render(r, fmt) if fmt else heading
            return [key, self.record_number(r), "", "", shown, shown, shown]
        number = self.record_number(r)
        return [key, number[0], number[1:], r["author"], "", heading,
                self.render(r, fmt) if fmt else heading + " : " + self.render(r, 1)]

    def own_entry(self, r, fmt):
        number = self.record_number(r)
        if self.kind == "ZUVA1":
            # The link as the record holds it, also when it names a record that is not here.
            parent, link = self.parent_of(r), r.get("parent", "").strip()
            up = self.record_number(parent) if parent is not None else link.rjust(10) if link else "         0"
            return [number, number, up, "", "", "", self.render(r, fmt)]
        return [number, number[0], number[1:], r["author"], "", r["title"], self.render(r, fmt)]

    def authority_entries(self, letter):
        return self.authority.get(letter, [])

    def authority_index(self, letters, lead):
        """The index entries of the authority files of those letters (key, (letter, number,
        heading, content)) in key order, and their keys; made once until the next rebuild."""
        cache_key = (tuple(letters), lead)
        if cache_key not in self.authority_cache:
            entries = []
            for l in letters:
                for i, (h, content) in enumerate(self.authority_entries(l)):
                    entries.append((l + lead + sort_form(h), (l, i + 1, h, content)))
            entries.sort(key=lambda e: e[0])
            self.authority_cache[cache_key] = (entries, [e[0] for e in entries])
        return self.authority_cache[cache_key]

    def build_authority_entries(self, letter):
        """(heading, content) of one authority file: names from the authors, subjects from the
        subject headings, with the notes of authority.txt."""
        counts = {}
        for r in self.records:
            for h in [r["author"]] if letter == "N" else set(r["subjects"]):
                counts[h] = counts.get(h, 0) + 1
        headings = set(counts) | {h for (l, h) in self.authority_notes if l == letter}
        out = []
        for h in sorted(headings, key=sort_form):
            notes = self.authority_notes.get((letter, h), [])
            count = counts.get(h, 0)
            # Notes named "&name" are hidden parameters of the heading line, not shown lines.
            lines = [h + "".join("\x1b&%s=%s\x1a" % (name[1:], value) for name, value in notes if name.startswith("&"))]
            lines += ["%s: %s" % (name, value) for name, value in notes if not name.startswith("&")]
            criterion = "Autor" if letter == "N" else "Hasło przedmiotowe"
            lines.append("\x1bLzapytanie\"%s\" RÓWNY \"%s\"||Rekordy: %d\x1a" % (criterion, h.replace('"', '\\"'), count))
            out.append((h, "\x1b/\x1a".join(lines)))
        return out


# --- the session ------------------------------------------------------------------------------

class Closed(Exception):
    pass


class Fault:
    """A test switch: CODE, or CODE#K for the K-th request of that code only, with an argument."""

    def __init__(self, switch_text):
        head, _, self.arg = switch_text.partition(":")
        code, _, nth = head.partition("#")
        self.code = int(code)
        self.nth = int(nth) if nth else None

    def hits(self, code, count):
        return code == self.code and (self.nth is None or self.nth == count)


class Session(socketserver.BaseRequestHandler):
    def setup(self):
        self.srv = self.server.app
        self.buf = b""
        self.key = None
        self.challenge = 0
        self.pending_user = None
        self.user = None
        self.sets = {}
        self.next_set = 1
        self.filters = "".join(f["state"] for f in self.srv.cat.data.get("filters", []))
        self.counts = {}

    # reading
    def fill(self, n):
        while len(self.buf) < n:
            data = self.request.recv(65536)
            if not data:
                raise Closed()
            self.buf += data

    def byte(self):
        self.fill(1)
        b = self.buf[0]
        self.buf = self.buf[1:]
        return b

    def integer(self):
        self.fill(4)
        (v,) = struct.unpack("<i", self.buf[:4])
        self.buf = self.buf[4:]
        return v

    def raw_string(self):
        while b"\x00" not in self.buf:
            data = self.request.recv(65536)
            if not data:
                raise Closed()
            self.buf += data
        i = self.buf.index(b"\x00")
        s = self.buf[:i]
        self.buf = self.buf[i + 1:]
        return unscramble(self.key, s)

    def string(self):
        return up(self.raw_string())

    def raw(self, n):
        self.fill(n)
        d = self.buf[:n]
        self.buf = self.buf[n:]
        return d

    # writing
    def S(self, text):
        data = text if isinstance(text, bytes) else cp(text)
        assert b"\x00" not in data
        return scramble(self.key, data) + b"\x00"

    @staticmethod
    def I(v):
        return struct.pack("<i", v)

    def answer(self, *texts):
        return self.I(len(texts)) + b"".join(self.S(t) for t in texts)

    def entry(self, items):
        if not items:
            return self.I(0)
        return self.I(len(items)) + b"".join(self.S(t) for t in items)

    def chunks(self, data):
        if data is None or self.srv.fail_files:
            return self.I(-1)
        if not data:
            return self.I(0) + self.I(0)
        out = b""
        sent = 0
        while sent < len(data):
            remaining = len(data) - sent
            size = min(remaining, MAX_CHUNK)
            out += self.I(remaining) + self.I(size) + scramble(self.key, data[sent:sent + size])
            sent += size
        return out

    def receive_upload(self):
        data = b""
        while True:
            remaining = self.integer()
            size = self.integer()
            if remaining < 0 or size < 0 or size > remaining:
                raise Closed()
            if remaining > 0:
                data += unscramble(self.key, self.raw(size))
            if remaining == size:
                return data

    def trace(self, text):
        self.srv.trace(text)

    def finish(self):
        # A connection that ends, with or without the closing request, gives up its locks.
        self.srv.editing.release(self)

    def handle(self):
        try:
            while True:
                code = self.byte()
                self.counts[code] = self.counts.get(code, 0) + 1
                if code == 0:
                    self.trace("0")
                    return
                reply = self.dispatch(code)
                self.send_reply(code, reply)
        except (Closed, ConnectionError, OSError):
            return

    def send_reply(self, code, reply):
        n = self.counts[code]
        for f in self.srv.silent:
            if f.hits(code, n):
                # Never answers: waits until the client goes away.
                self.trace("%d: silent" % code)
                while self.request.recv(65536):
                    pass
                raise Closed()
        for f in self.srv.big_strings:
            if f.hits(code, n):
                count, _, size = f.arg.partition(":")
                reply = self.I(int(count)) + (b"x" * int(size) + b"\x00") * int(count)
        for f in self.srv.endless:
            if f.hits(code, n):
                if f.arg:
                    # A long file that breaks off: consistent chunks of a 1 GiB file, and the
                    # connection closed after BYTES bytes.
                    data, remaining = b"", 1 << 30
                    while len(data) < int(f.arg):
                        data += self.I(remaining) + self.I(1000) + b"y" * 1000
                        remaining -= 1000
                    self.request.sendall(data[:int(f.arg)])
                    self.request.shutdown(socket.SHUT_RDWR)
                    raise Closed()
                # Chunks whose remaining never comes down to their size, for as long as the
                # client reads them.
                chunk = self.I(100000) + self.I(1000) + b"y" * 1000
                while True:
                    self.request.sendall(chunk)
        for f in self.srv.delays:
            if f.hits(code, n):
                time.sleep(int(f.arg) / 1000.0)
        for f in self.srv.counts:
            if f.hits(code, n):
                reply = self.I(int(f.arg))
        for f in self.srv.closes:
            if f.hits(code, n):
                cut = int(f.arg) if f.arg else len(reply) // 2
                self.request.sendall(reply[:cut])
                self.trace("%d: closed after %d of %d bytes" % (code, cut, len(reply)))
                self.request.shutdown(socket.SHUT_RDWR)
                raise Closed()
        self.request.sendall(reply)

    def rights(self):
        return self.user["rights"] if self.user else ""

    def refuse_without(self, right):
        if right not in self.rights():
            return self.answer("Brak uprawnień")
        return None

    # --- requests ---
    def dispatch(self, code):
        cat = self.srv.cat
        if code == 30:
            self.trace("30")
            return self.S(self.srv.info_string())
        if code == 254:
            text = self.string()
            self.trace("254 " + text)
            return self.answer(text)
        if code == 128:
            name = self.string()
            self.trace("128 user=%s" % name)
            if name == "":
                self.srv.editing.release(self)
                self.user = None
                self.challenge = 0
                self.key = None
                return self.answer()
            reply = self.login_step1(name)
            self.key = None  # every 128 reply ends the key in force
            return reply
        if code == 129:
            encoded = self.raw_string()
            self.trace("129 password=***")
            return self.login_step2(encoded)
        if code == 134:
            encoded = self.raw_string()
            self.trace("134 password=***")
            return self.change_password(encoded)
        if code == 6:
            n = self.integer()
            self.trace("6 %d" % n)
            self.sets.pop(n, None)
            return self.I(0)
        if code == 15:
            q = self.string()
            self.trace("15 " + q)
            return self.query(q)
        if code in (50, 55, 56, 57, 58):
            icode, fmt, sub = self.integer(), self.integer(), self.integer()
            a = self.string()
            b = "" if code == 50 else self.string()
            self.trace("%d %d/%d/%d %r %r" % (code, icode, fmt, sub, a, b))
            return self.entry(self.index(code, icode, fmt, sub, a, b))
        if code == 100:
            sub = self.byte()
            params, records, cset = None, None, None
            if sub in (1, 6):
                cset = self.integer()
            report = self.integer()
            if sub in (6, 7, 3):
                params = self.string()
            if sub in (2, 7):
                records = self.string()
            if sub in (2, 7):
                # The record list goes on a line of its own before the request's line, which stays last.
                self.trace("100 %d report=%d records=%s%s" % (sub, report, records,
                                                               "" if params is None else " parameters=" + params))
            self.trace("100 %d report=%d" % (sub, report))
            return self.chunks(self.report(sub, report, cset, records, params))
        if code == 120:
            sub = self.byte()
            pid = self.string()
            self.trace("120 %d %s" % (sub, pid))
            path = os.path.join(cat.folder, "pictures", os.path.basename(pid.strip()) + ".jpg")
            if sub != 1 or not os.path.isfile(path):
                return self.I(-1)
            with open(path, "rb") as f:
                return self.chunks(f.read())
        if code == 201:
            return self.program(self.byte())
        if code == 202:
            sub = self.byte()
            if sub == ord("G"):
                self.trace("202 G")
                return self.answer("", self.filters)
            states = self.string()
            self.trace("202 S " + states)
            if len(states) != len(self.filters) or any(c not in "TNtn" for c in states):
                return self.answer("Błędny stan filtrów")
            self.filters = states
            return self.answer("")
        if code == 220:
            return self.blob(self.byte())
        if code == 38:
            text = self.string()
            self.trace("38 " + readers.masked(text))
            return self.S(self.srv.readers.request(self, text))
        if code == 200:
            reply = self.srv.editing.request(self, chr(self.byte()))
            if reply is not None:
                return reply
        self.trace("unknown request %d: closing" % code)
        raise Closed()

    def login_step1(self, name):
        user = self.srv.users.get(name)
        if user is None:
            self.pending_user = None
            return self.answer()
        self.pending_user = user
        self.challenge = random.randint(1, 999999)
        return self.answer(str(self.challenge))

    def login_step2(self, encoded):
        user = self.pending_user
        self.pending_user = None
        self.key = None
        if user is None:
            return self.answer()
        password = decode_login_text(self.challenge, encoded)
        if password is None or password != cp(user["password"]):
            self.trace("129 refused")
            return self.answer()
        self.user = user
        key = self.srv.new_key()
        if key is None:
            self.trace("129 accepted, no key")
            return self.answer(user["rights"], user["profile"])
        self.trace("129 accepted, key=***")
        reply = self.answer(user["rights"], user["profile"], key)
        self.key = key
        return reply

    def change_password(self, encoded):
        if self.user is None:
            return self.answer("Użytkownik nie jest zalogowany")
        password = decode_login_text(self.challenge, encoded)
        if not password:
            return self.answer("Niedozwolone hasło")
        self.user["password"] = up(password)
        return self.answer("")

    # queries and result sets
    def query(self, text):
        try:
            ids = QueryParser(self, text).parse()
        except ValueError:
            return self.entry(["Błąd składni zapytania"])
        n = self.next_set
        self.next_set += 1
        self.sets[n] = ids
        return self.entry([str(n), str(len(ids))])

    def set_index(self, n, ids):
        """The entries of a result set (key: the position, zero-padded) and their keys, made once
        for each set and catalogue state."""
        cat = self.srv.cat
        cache = getattr(self, "set_cache", None)
        if cache is None:
            cache = self.set_cache = {}
        hit = cache.get(n)
        if hit is None or hit[0] is not ids or hit[1] is not cat.by_display:
            entries = [("%06d" % (i + 1), cat.by_display[d]) for i, d in enumerate(ids) if d in cat.by_display]
            hit = cache[n] = (ids, cat.by_display, entries, [e[0] for e in entries])
        return hit[2], hit[3]

    def index(self, req, code, fmt, sub, a, b):
        cat = self.srv.cat
        if code == 99:
            ids = self.sets.get(sub)
            if not ids:
                return None
            entries, keys = self.set_index(sub, ids)

            def items(e):
                return [e[0], cat.record_number(e[1]), cat.render(e[1], fmt or 1)]
            if req == 55 and a.strip():
                for e in entries:
                    if cat.display_id(e[1]) == a.strip() or cat.record_number(e[1]).strip() == a.strip():
                        return items(e)
                return None
            return self.walk(req, entries, a, b, items, keys=keys)
        if (code, sub) in cat.generic:
            return self.generic(req, code, sub, fmt, a, b)
        if code in (15, 16, 17) and sub == 1:
            prefix = a if req in (55, 57) else a.split("\x01")[0] if req == 50 else b
            entries = self.srv.readers.account_entries(self, code, fmt, prefix)
            return self.walk(req, entries, a, b, lambda e: e[1])
        if code == cat.main_code() and sub == 1:
            r = cat.find_record(a)
            return cat.own_entry(r, fmt) if r and req in (50, 55, 57) else None
        if code == cat.main_code() and sub == 2:
            # A record's subordinate records in record order; the prefix is the parent's number.
            parent = cat.find_record(a if req in (55, 57) else b)
            if parent is None:
                return None
            entries = [(cat.record_number(c), c) for c in cat.children_of(parent)]
            entries.sort(key=lambda e: e[0])
            return self.walk(req, entries, a, b, lambda e: [e[0], cat.record_number(e[1]), "", "", "", "",
                                                            cat.render(e[1], fmt)])
        if code == cat.main_code() and sub == 4 and req == 55:
            for pre in cat.tabs:
                if a.endswith("X" + pre):
                    e = cat.tab_entry_of(pre, cat.find_record(a[:-1 - len(pre)]))
                    if e is not None:
                        return cat.tab_items(e, fmt)
            return None
        if (cat.kind != "ZUVA1" and code == 21 and sub == 5) or (cat.kind == "ZUVA1" and code in (2, 3, 13, 7) and sub == 2):
            pre = a if req in (55, 57) else b
            if cat.kind == "ZUVA1":
                pre = {2: "A", 3: "T", 13: "H", 7: "W"}[code]
            if req == 50 and cat.kind == "ZUVA1":
                entries, keys = cat.tabs.get(pre, ([], []))
                i = bisect.bisect_left(keys, a)
                return cat.tab_items(entries[i], fmt) if i < len(keys) and keys[i] == a else None
            if req == 50:
                # Every key of a tab starts with its prefix.
                for p in cat.tabs:
                    if a.startswith(p):
                        entries, keys = cat.tabs[p]
                        i = bisect.bisect_left(keys, a)
                        if i < len(keys) and keys[i] == a:
                            return cat.tab_items(entries[i], fmt)
                return None
            entries, keys = cat.tabs.get(pre, ([], []))
            return self.walk(req, entries, a, b, lambda e: cat.tab_items(e, fmt), typed=True, keys=keys)
        if cat.kind != "ZUVA1" and code == 21 and sub == 3:
            entries = cat.reference_entries(a if req in (55, 57) else b)
            return self.walk(req, entries, a, b, lambda e: e[1])
        if code in (22, 9) and sub == 2:
            prefix = a if req in (55, 57) else b
            letter = prefix[:1]
            if req == 50:
                letters = [f["pre"] for f in cat.authority_files()]
            else:
                letters = [letter] if any(f["pre"] == letter for f in cat.authority_files()) else []
            lead = " " if code == 9 else ""
            entries, keys = cat.authority_index(letters, lead)
            heading = prefix[1 + len(lead):].strip() if req != 50 else ""
            if heading:  # a look-up of one heading
                entries, keys = [e for e in entries if e[1][2] == heading], None

            def items(e):
                l, n, h, content = e[1]
                if code == 9:
                    return [e[0], "%s%06d" % (l, n), h, content]
                return [e[0], l, "", h, content]
            # First and last start from the prefix; next and prior step from the entry's key.
            start = (letter + lead) if req in (55, 57) else a
            return self.walk(req, entries, start, b, items, typed=True, keys=keys)
        if code == 8 and sub == 1:
            pre = a if req in (55, 57) else b
            rows = cat.data.get("dictionary", {}).get(pre.strip(), [])
            # Keyed by position, so that the walk keeps the list's order (the walk needs keys in order).
            entries = [(pre + "%05d" % i, (c, name)) for i, (c, name) in enumerate(rows)]
            return self.walk(req, entries, a, b, lambda e: [e[0], e[1][0], e[1][1]])
        # The fallback descriptor indexes: item 1, their key, is the id in decimal (zero-padded, so
        # that keys keep the ids' order).
        if code == 11 and sub == 1:
            entries = [("%05d" % f["id"], f) for f in cat.data["formats"]]
            return self.walk(req, entries, a, b, lambda e: [e[0], e[1]["typ"], e[1]["nam"]])
        if code == 97 and sub == 1:
            entries = [("%05d" % r["id"], r) for r in cat.data["reports"]]
            return self.walk(req, entries, a, b, lambda e: [e[0], e[1]["nam"], e[1]["lan"], "", e[1].get("par", "")]
                             + ([e[1]["opt"]] if e[1].get("opt") else []))
        if code == 98 and sub == 1:
            entries = [("%03d" % i, c) for i, c in enumerate(cat.data["criteria"]) if c["typ"] == "INDEX"]
            return self.walk(req, entries, a, b, lambda e: [e[0], e[1]["nam"], e[1].get("khw", "")])
        if code == 20 and sub == 1:
            entries = [("%03d" % i, t) for i, t in enumerate(cat.data["tabs"])]
            return self.walk(req, entries, a, b, lambda e: [e[0], e[1]["pre"], e[1]["nam"]])
        return None

    def generic(self, req, code, sub, fmt, a, b):
        """The indexes of Catalogue.build_special_indexes."""
        cat = self.srv.cat
        mode, entries, keys, segments = cat.generic[(code, sub)]

        def items(e):
            out = e[2](fmt)
            out[0] = e[0]
            return out
        if req == 50:
            i = bisect.bisect_left(keys, a)
            if i < len(keys) and keys[i] == a:
                return items(entries[i])
            if code == 6 and sub == 4:
                # Positioning finds a record's copy by inventory number; this tab keys it by call number.
                for e in entries:
                    if e[0].endswith("\x01" + a):
                        return items(e)
            return None
        prefix, key = (a, b) if req in (55, 57) else (b, a)
        start = ""
        seg, seg_keys = entries, keys
        if mode == "position":
            start = prefix
        elif prefix.strip() == "":
            pass
        elif mode == "record":
            r = cat.find_record(prefix)
            want = cat.record_number(r).strip() if r else prefix.strip()
            seg, seg_keys = segments.get(want, ([], []))
        else:
            seg, seg_keys = segments.get(prefix.strip(), ([], []))
        if not seg:
            return None
        if req == 55:
            i = bisect.bisect_left(seg_keys, key)
            if key == "":
                target = start
            elif i < len(seg_keys) and seg_keys[i] == key:
                target = key
            else:
                target = start + (prefix.strip() if code == 4 else "") + sort_form(key)
            i = bisect.bisect_left(seg_keys, target)
            return items(seg[i]) if i < len(seg) else None
        if req == 57:
            return items(seg[-1])
        if req == 56:
            i = bisect.bisect_right(seg_keys, key)
            return items(seg[i]) if i < len(seg) else None
        if req == 58:
            i = bisect.bisect_left(seg_keys, key)
            return items(seg[i - 1]) if i > 0 else None
        return None

    @staticmethod
    def walk(req, entries, a, b, items, typed=False, keys=None):
        """55 first/at key, 56 next, 57 last, 58 prior, 50 exact; entries ordered by key (keys:
        their keys, when the caller keeps them), found by bisection."""
        if not entries:
            return None
        if keys is None:
            return Session.scan(req, entries, a, b, items, typed)

        def at(i):
            return items(entries[i]) if 0 <= i < len(entries) else None
        if req == 55:
            if b == "":
                return items(entries[0])
            # A typed text is compared in the sort form within the prefix's segment; a key that
            # came from an entry (it holds the separator) is taken as it is.
            target = a + sort_form(b) if typed and "\x01" not in b else b
            return at(bisect.bisect_left(keys, target))
        if req == 57:
            return items(entries[-1])
        if req == 50:
            i = bisect.bisect_left(keys, a)
            return at(i) if i < len(keys) and keys[i] == a else None
        if req == 56:
            return at(bisect.bisect_right(keys, a))
        if req == 58:
            return at(bisect.bisect_left(keys, a) - 1)
        return None

    @staticmethod
    def scan(req, entries, a, b, items, typed):
        """walk over a short list made for one request, in list order (a few, such as the
        dictionaries, are kept in the order they are shown, not by key)."""
        if req == 55:
            if b == "":
                return items(entries[0])
            target = a + sort_form(b) if typed and "\x01" not in b else b
            return next((items(e) for e in entries if e[0] >= target), None)
        if req == 57:
            return items(entries[-1])
        if req == 50:
            return next((items(e) for e in entries if e[0] == a), None)
        if req == 56:
            return next((items(e) for e in entries if e[0] > a), None)
        if req == 58:
            return next((items(e) for e in reversed(entries) if e[0] < a), None)
        return None

    # reports
    def report(self, sub, report, cset, records, params):
        cat = self.srv.cat
        if sub in (1, 6):
            if cset not in self.sets:
                return None
            recs = [cat.by_display[d] for d in self.sets[cset] if d in cat.by_display]
        elif sub in (2, 7):
            recs = [cat.find_record(x) for x in records.split("|") if x.strip()]
            if any(r is None for r in recs):
                return None
        else:
            recs = list(cat.records)
        values = param_values(params)
        if report == 0 and sub == 1:
            return cp("".join(cat.display_id(r) + "\r\n" for r in recs))
        rep = next((r for r in cat.data["reports"] if r["id"] == report), None)
        if rep is None:
            return None
        if "od" in values or "do" in values:
            # The years the parameter form gives; a bound that is not a number bounds nothing.
            lo, hi = year_bound(values.get("od"), 0), year_bound(values.get("do"), 9999)
            recs = [r for r in recs if lo <= r["year"] <= hi]
        if rep["lan"] == "TABELA":
            return cp(self.table(rep, recs))
        if rep["lan"] == "FORMAT":
            # The report's own text, then a paragraph per record: its lines joined by the viewer,
            # the year joined without a blank.
            lines = list(rep.get("tekst", []))
            for i, r in enumerate(recs):
                lines += ["[PARAGRAF 54 18 0]", "%d. %s." % (i + 1, r["author"]), r["title"], "\b (%d)" % r["year"]]
            return cp("".join(line + "\r\n" for line in lines))
        if rep["lan"] == "KARTA":
            return cp("".join(line + "\r\n" for r in recs for line in self.card(r, rep.get("karta") == "centralna")))
        if rep["lan"] == "ETYKIETA":
            return cp("".join("%s|%s\r\n" % (r.get("call", ""), cat.display_id(r)) for r in recs))
        lines = [rep["nam"], ""] + ["%d. %s. %s (%d)" % (i + 1, r["author"], r["title"], r["year"]) for i, r in enumerate(recs)]
        return cp("\r\n".join(lines) + "\r\n")

    def table(self, rep, recs):
        """A report file: the description named by the report ("opis", a file of the catalogue
        folder), then one data line per record ordered by year, an "&" inside a value written as
        ESC "1"; the last line of each decade starts with "*", which ends its page and section."""
        cat = self.srv.cat
        with open(os.path.join(cat.folder, rep.get("opis", "tabela.txt")), encoding="utf-8") as f:
            description = [line.rstrip("\r\n") for line in f if not line.startswith(";")]

        def field(name, value):
            return "&%s=%s" % (name, str(value).replace("&", "\x1b1"))

        recs = sorted(recs, key=lambda r: r.get("year", 0))
        lines = []
        for i, r in enumerate(recs):
            line = "".join([field("autor", r.get("author", "")), field("tytul", r.get("title", "")),
                            field("rok", r.get("year", "")), field("wydawca", r.get("publisher", "")),
                            field("id", cat.display_id(r))])
            last = i + 1 == len(recs) or recs[i + 1].get("year", 0) // 10 != r.get("year", 0) // 10
            lines.append(("*" if last else "") + line)
        return "".join(line + "\r\n" for line in description + lines)

    @staticmethod
    def card(r, central):
        """The catalogue card of a record: call number, heading, description with the notes and the
        subject tracing, UDC number, inventory numbers; a central card has the branches that hold a
        copy in place of the inventory."""
        lines = ["[KARTA_CENTRALNA]" if central else "[KARTA]", "[SYGNATURY]"]
        if r.get("call"):
            lines.append("<L>%s</X>" % r["call"])
        lines.append("[HASLO]")
        if r.get("author"):
            lines.append("<L>%s</X>" % r["author"])
        lines.append("[PARAGRAF]")
        lines.append("<A>%s / %s. - %s : %s, %s.</X>" % (r.get("title", ""), r.get("author", ""), r["place"],
                                                        r["publisher"], r.get("year", "")))
        # Line breaks of notes: "|" in the fixture, ESC "/" once the editing state holds them.
        for note in [n for n in re.split(r"\x1b/|\||\r\n|\r|\n", r.get("notes", "")) if n.strip()] + (
                [r["contents"]] if r.get("contents") else []):
            lines.append("<A>%s</X>" % note)
        if r["subjects"]:
            lines.append("<A>%s</X>" % " ".join("%d. %s." % (i + 1, s) for i, s in enumerate(r["subjects"])))
        lines.append("[UKD]")
        if r["udc"]:
            lines.append("<L>%s</X>" % r["udc"])
        if central:
            lines.append("[FILIE]")
            branches = []
            for _, branch, _ in r["copy_info"]:
                if branch not in branches:
                    branches.append(branch)
            lines += ["<L>%s</X>" % b for b in branches]
        else:
            lines.append("[INWENTARZ]")
            if r["copies"]:
                lines.append("<L>%s</X>" % ", ".join(r["copies"]))
        return lines

    # programs
    def program(self, sub):
        cat = self.srv.cat
        name = self.string()
        progs = cat.data.get("programs", [])
        prog = next((p for p in progs if name in (p["id"], p["nam"], p["cal"])), None)
        if sub == ord("D"):
            self.trace("201 D " + name)
            if prog is None:
                return self.answer("Nieznany program \"%s\"" % name)
            return self.answer(prog["start"])
        params, target = self.string(), self.string()
        # The arguments go on a line of their own before the request's line, which stays last.
        self.trace("201 X %s parameters=%s target=%s" % (name, params, target))
        self.trace("201 X " + name)
        if prog is None:
            return self.answer("Nieznany program \"%s\"" % name)
        if prog["id"] == "WIAZANIE":
            return self.link_parent(param_values(params), target)
        return self.answer("")

    def link_parent(self, values, target):
        """The linking program: the records of the target ("id|id|..."; the record REKORD when
        the program runs without one) get the record NADRZEDNY as their parent, as a stored
        DOK_IDO does. Every refusal says why, and links nothing; success answers the empty text."""
        refused = self.refuse_without("modyfikowanie")
        if refused:
            return refused
        cat = self.srv.cat
        child_ids = [t.strip() for t in target.split("|") if t.strip()] or [values.get("REKORD", "").strip()]
        parent_id = values.get("NADRZEDNY", "").strip()
        if not child_ids[0]:
            return self.answer("Podaj rekord, który ma zostać powiązany")
        if not parent_id:
            return self.answer("Podaj rekord nadrzędny")
        with cat.lock:
            parent = cat.find_record(parent_id)
            if parent is None:
                return self.answer("Nie ma rekordu %s" % parent_id)
            children = []
            for child_id in child_ids:
                child = cat.find_record(child_id)
                if child is None:
                    return self.answer("Nie ma rekordu %s" % child_id)
                up = parent
                while up is not None:
                    if up is child:
                        return self.answer("Rekord %s nie może być podrzędny wobec samego siebie" % child_id)
                    up = cat.parent_of(up)
                holder = self.srv.editing.holder(child)
                if holder is not None and holder is not self:
                    return self.answer("Rekord jest zablokowany przez innego użytkownika")
                children.append(child)
            for child in children:
                child["parent"] = cat.record_number(parent)
            self.srv.editing.rebuild()
        return self.answer("")

    # attachments
    def blob(self, sub):
        cat = self.srv.cat
        letter = chr(sub)
        ident = self.string()
        name = self.string() if letter in "GSD" else ""
        ext = self.string() if letter in "AS" else ""
        self.trace("220 %s %s %s" % (letter, ident, name))
        data = self.receive_upload() if letter in "AS" else None
        r = cat.find_record(ident)
        with cat.lock:
            stored = cat.attachments.setdefault(cat.display_id(r), {}) if r else {}
            if letter == "G":
                return self.chunks(stored.get(name) if r else None)
            if r is None:
                return self.answer("Nie ma rekordu %s" % ident.strip())
            if letter == "L":
                return self.answer("|".join(stored))
            if letter == "F":
                group = next((g for g in cat.data.get("blobs", []) if g["id"] == cat.display_id(r)[0]), None)
                return self.answer("|".join(group["nam"]) if group else "")
            refused = self.refuse_without("modyfikowanie")
            if refused:
                return refused
            if letter == "A":
                n = 1
                while "plik%d.%s" % (n, ext) in stored:
                    n += 1
                stored["plik%d.%s" % (n, ext)] = data
                return self.answer("")
            if letter == "S":
                for old in [k for k in stored if k.rsplit(".", 1)[0] == name]:
                    del stored[old]
                stored[name + ("." + ext if ext else "")] = data
                return self.answer("")
            if letter == "D":
                if name not in stored:
                    return self.answer("Nie ma załącznika %s" % name)
                del stored[name]
                return self.answer("")
        raise Closed()


class QueryParser:
    """Index conditions ("name" MODE "text"), named criteria, LUB / I / OPRÓCZ / * / + / / with
    brackets, DOWOLNY, set numbers, REKORD "ids|" and an optional SORTUJ "key" in front. A named
    criterion keeps the records of its "since" year on; one that names a "field" also keeps only
    those whose field lies within its value's pairs "od|lo|do|hi|"."""

    TOKEN = re.compile(r'\s*(?:(\()|(\))|"((?:\\.|[^"\\])*)"|(\d+)|([*+/])|([^\s()"*+/]+))')

    def __init__(self, session, text):
        self.s = session
        self.cat = session.srv.cat
        self.tokens = []
        pos = 0
        text = text.rstrip()
        while pos < len(text):
            m = self.TOKEN.match(text, pos)
            if not m or m.end() == pos:
                raise ValueError("syntax")
            pos = m.end()
            if m.group(1):
                self.tokens.append(("(", None))
            elif m.group(2):
                self.tokens.append((")", None))
            elif m.group(3) is not None:
                self.tokens.append(("str", re.sub(r"\\(.)", r"\1", m.group(3))))
            elif m.group(4):
                self.tokens.append(("num", int(m.group(4))))
            elif m.group(5):
                self.tokens.append(("op", m.group(5)))
            else:
                self.tokens.append(("word", m.group(6)))
        self.i = 0
        self.index = None

    def peek(self):
        return self.tokens[self.i] if self.i < len(self.tokens) else (None, None)

    def take(self):
        t = self.peek()
        self.i += 1
        return t

    def all_ids(self):
        return [self.cat.display_id(r) for r in self.cat.records]

    def parse(self):
        sort = None
        if self.peek() == ("word", "SORTUJ"):
            self.take()
            kind, sort = self.take()
            if kind != "str":
                raise ValueError("syntax")
        if self.peek()[0] is None:
            raise ValueError("empty")
        ids = self.expr()
        if self.peek()[0] is not None:
            raise ValueError("syntax")
        if sort:
            s = next((x for x in self.cat.data.get("sorts", []) if x["nam"] == sort), None)
            if s:
                ids = [d for d in ids if d in self.cat.by_display]
                ids.sort(key=lambda d: sort_form(self.cat.by_display[d][s["field"]]))
        return ids

    OPS = {"LUB": "or", "+": "or", "I": "and", "*": "and", "OPRÓCZ": "not", "/": "not"}

    def expr(self):
        left = self.term()
        while True:
            kind, v = self.peek()
            op = self.OPS.get(v) if kind in ("word", "op") else None
            if op is None:
                return left
            self.take()
            right = self.term()
            if op == "or":
                left = left + [d for d in right if d not in left]
            elif op == "and":
                left = [d for d in left if d in right]
            else:
                left = [d for d in left if d not in right]

    MODES = ("POCZĄTEK", "SŁOWO", "LICZBA", "RÓWNY", "WZORZEC")

    def term(self):
        kind, v = self.take()
        if kind == "(":
            ids = self.expr()
            if self.take()[0] != ")":
                raise ValueError("syntax")
            return ids
        if kind == "num":
            if v not in self.s.sets:
                raise ValueError("no such set")
            return list(self.s.sets[v])
        if kind == "word" and v == "DOWOLNY":
            return self.all_ids()
        if kind == "word" and v == "REKORD":
            k, text = self.take()
            if k != "str":
                raise ValueError("syntax")
            out = []
            for x in text.split("|"):
                r = self.cat.find_record(x) if x.strip() else None
                if r and self.cat.display_id(r) not in out:
                    out.append(self.cat.display_id(r))
            return out
        if kind == "word" and v in self.MODES:
            return self.condition(v)
        if kind == "str":
            crit = next((c for c in self.cat.data["criteria"] if c["nam"] == v), None)
            if crit is None:
                raise ValueError("unknown criterion")
            nk, nv = self.peek()
            if crit["typ"] == "INDEX":
                self.index = crit
                if nk == "word" and nv in self.MODES:
                    self.take()
                    return self.condition(nv)
                return self.expr()
            value = self.take()[1] if nk == "str" else None
            since = crit.get("since", 0)
            records = [r for r in self.cat.records if r["year"] >= since]
            if crit.get("field") and value is not None:
                records = self.in_range(records, crit["field"], value)
            return [self.cat.display_id(r) for r in records]
        raise ValueError("syntax")

    @staticmethod
    def in_range(records, field, value):
        """A special criterion's value "od|lo|do|hi|": the records whose field (any of its values)
        lies within lo..hi; a bound left out or blank does not limit."""
        pieces = value.split("|")
        pairs = {pieces[i].strip(): pieces[i + 1].strip() for i in range(0, len(pieces) - 1, 2)}
        try:
            lo = int(pairs["od"]) if pairs.get("od") else None
            hi = int(pairs["do"]) if pairs.get("do") else None
        except ValueError:
            raise ValueError("syntax")

        def inside(r):
            values = r.get(field)
            for v in values if isinstance(values, list) else [values]:
                try:
                    n = int(v)
                except (TypeError, ValueError):
                    continue
                if (lo is None or n >= lo) and (hi is None or n <= hi):
                    return True
            return False
        return [r for r in records if inside(r)]

    def condition(self, mode):
        if self.index is None:
            raise ValueError("no index")
        k, text = self.take()
        if k != "str":
            raise ValueError("syntax")
        want = sort_form(text)
        out = []
        for r in self.cat.records:
            values = r[self.index["field"]]
            for v in values if isinstance(values, list) else [values]:
                sv = sort_form(v)
                if mode == "POCZĄTEK":
                    hit = sv.startswith(want)
                elif mode == "RÓWNY":
                    hit = sv == want
                elif mode == "SŁOWO":
                    hit = any(w.startswith(want) for w in re.split(r"[\s,.:;/-]+", sv))
                elif mode == "WZORZEC":
                    pattern = "".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in want)
                    hit = re.fullmatch(pattern, sv) is not None
                else:
                    lo, _, hi = text.partition("-")
                    try:
                        hit = int(lo or 0) <= int(v) <= int(hi or lo or 0)
                    except ValueError:
                        hit = False
                if hit:
                    out.append(self.cat.display_id(r))
                    break
        return out


class App:
    def __init__(self, args):
        # A big catalogue is millions of objects: the collector would walk them again and again
        # while they are made, and at every collection after; they live as long as the server.
        gc.disable()
        self.cat = Catalogue(args.catalogue, args.kind, args.wersja, args.message, args.generate)
        gc.freeze()
        gc.enable()
        self.cat.set_parents(args.parents)
        self.cat.set_missing_parents(args.missing_parent)
        self.cat.broken_exports = set(filter(None, args.broken_export.split(",")))
        if args.more_reports:
            # Reports beyond the demo's own list, which tests of the whole list leave alone.
            with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo", "reports-more.json"),
                      encoding="utf-8") as f:
                self.cat.data["reports"] = self.cat.data["reports"] + joined_descriptions(json.load(f))
        for item in args.config:
            name, _, value = item.partition("=")
            self.cat.config[name] = value
        if args.marc_form:
            self.cat.config["formularze"] = self.cat.config.get("formularze", "") + "U|Rekord MARC|"
        self.editing = editing.Editing(self.cat, sort_form, args.marc_form)
        self.readers = readers.Readers(self.cat, args.readers)
        self.cat.reader_links = bool(args.readers)
        self.users = {}
        with open(args.users, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\r\n")
                if not line or line.startswith("#"):
                    continue
                parts = line.split(":")
                if len(parts) < 3:
                    continue
                self.users[parts[0]] = {"name": parts[0], "password": parts[1], "rights": parts[2],
                                        "profile": parts[3] if len(parts) > 3 else ""}
        self.fixed_key = bytes.fromhex(args.key) if args.key else None
        self.no_key = args.no_key
        self.no_structure = args.no_struktura
        self.no_blob_groups = args.no_blob_groups
        self.fail_files = args.fail_files
        self.delays = [Fault(x) for x in args.delay]
        self.counts = [Fault(x) for x in args.answer_count]
        self.closes = [Fault(x) for x in args.close_mid_reply]
        self.silent = [Fault(x) for x in args.silent]
        self.big_strings = [Fault(x) for x in args.big_strings]
        self.endless = [Fault(x) for x in args.endless_file]
        for extra in args.format:
            fid, typ, nam = (extra.split(":", 2) + ["", ""])[:3]
            self.cat.data["formats"].append({"id": int(fid), "typ": typ, "nam": nam or typ})
        self.trace_file = open(args.trace, "a", encoding="utf-8") if args.trace else None
        self.trace_lock = threading.Lock()

    def trace(self, text):
        if self.trace_file:
            with self.trace_lock:
                self.trace_file.write(text + "\n")
                self.trace_file.flush()

    def new_key(self):
        if self.no_key:
            return None
        if self.fixed_key is not None:
            return self.fixed_key
        alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
        return ("XX" + "".join(random.choice(alphabet) for _ in range(8))).encode()

    def info_string(self):
        cat = self.cat
        values = "".join("&%s=%s" % (k, v) for k, v in cat.config.items())
        if self.no_structure:
            return cat.kind + values
        return cat.kind + values + "&struktura=" + self.descriptors()

    def descriptors(self):
        d = self.cat.data
        kind = self.cat.kind
        g = lambda name, body: "{%s=%s}" % (name, body)
        sub = lambda **kv: "".join("{%s=%s}" % (k, v) for k, v in kv.items())

        def fields(obj, names):
            return "".join("{%s=%s}" % (n, obj[n]) for n in names if obj.get(n) not in (None, ""))
        parts = [g("blob", sub(id=b["id"]) + "".join(sub(nam=n) for n in b["nam"]))
                 for b in ([] if self.no_blob_groups else d.get("blobs", []))]
        code, ind = (21, 5) if kind != "ZUVA1" else (None, 2)
        classic = {"A": 2, "T": 3, "H": 13, "W": 7}
        for t in d["tabs"]:
            c = code if code else classic.get(t["pre"])
            if c:
                parts.append(g("x", sub(nam=t["nam"], tab=c, ind=ind, pre=t["pre"] if code else "")))
        for t in d.get("special_tabs", []):
            if kind in t.get("kinds", kind):
                parts.append(g("x", sub(nam=t["nam"], tab=t["tab"], ind=t["ind"], pre=t.get("pre", ""))
                               + fields(t, ["khw"])))
        for c in d["criteria"]:
            parts.append(g("q", sub(nam=c["nam"], typ=c["typ"]) + fields(c, ["par", "act", "khw", "opt"])))
        parts += [g("s", sub(nam=s["nam"])) for s in d.get("sorts", [])]
        parts += [g("sd", sub(nam=s["nam"])) for s in d.get("subsorts", [])]
        parts += [g("f", sub(nam=f["nam"], typ=f["typ"], id=f["id"])) for f in d["formats"]]
        for r in d["reports"]:
            parts.append(g("r", sub(nam=r["nam"], fat=r.get("fat", ""), lan=r["lan"], par=r.get("par", ""))
                           + fields(r, ["ico", "win", "act", "opt"]) + sub(id=r["id"])))
        parts += [g("p", sub(nam=p["nam"], id=p["id"], opt=p["opt"], cal=p["cal"]) + fields(p, ["par", "act"]))
                  for p in d.get("programs", [])]
        parts += [g("c", sub(nam=c["nam"], id=c["id"])) for c in d.get("filters", [])]
        for a in self.cat.authority_files():
            code22 = 22 if kind != "ZUVA1" else 9
            parts.append(g("w", sub(id=a["id"], nam=a["nam"]) + g("x", sub(nam="Hasło", tab=code22, ind=2, pre=a["pre"]))))
        return "".join(parts)


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--users", required=True)
    p.add_argument("--kind", choices=("ZUVA1", "ZUVA2", "ZUVA3"), default="ZUVA3")
    p.add_argument("--catalogue", default=os.path.join(here, "demo"))
    p.add_argument("--wersja", help="the version date the information string announces")
    p.add_argument("--message", help="a \"message\" value for the information string")
    p.add_argument("--key", help="hand out this session key (hex bytes) at every login")
    p.add_argument("--no-key", action="store_true", help="log in without a session key")
    p.add_argument("--no-struktura", action="store_true",
                   help="send no descriptor text, so that clients fall back on the descriptor indexes")
    p.add_argument("--no-blob-groups", action="store_true",
                   help="leave the attachment slot groups out of the descriptor text (220 F still names them)")
    p.add_argument("--parents", default="", metavar="CHILD=PARENT,...",
                   help="link records to parents (display identifiers), as DOK_IDO does")
    p.add_argument("--missing-parent", default="", metavar="CHILD=NUMBER,...",
                   help="link records to parent record numbers the catalogue does not hold")
    p.add_argument("--broken-export", default="", metavar="ID,...",
                   help="the export format of these records (display identifiers) lacks its [DOKUMENT line")
    p.add_argument("--format", action="append", default=[], metavar="ID:TYPE[:NAME]",
                   help="announce one more presentation format (5 renders structure rows)")
    p.add_argument("--fail-files", action="store_true", help="answer every file request with -1")
    p.add_argument("--delay", action="append", default=[], metavar="CODE[#K]:MS")
    p.add_argument("--answer-count", action="append", default=[], metavar="CODE[#K]:N",
                   help="answer with the count N alone")
    p.add_argument("--close-mid-reply", action="append", default=[], metavar="CODE[#K][:BYTES]",
                   help="send part of the reply (half by default) and close the connection")
    p.add_argument("--silent", action="append", default=[], metavar="CODE[#K]",
                   help="read the request and never answer it")
    p.add_argument("--big-strings", action="append", default=[], metavar="CODE[#K]:N:BYTES",
                   help="answer with N strings of BYTES bytes each")
    p.add_argument("--endless-file", action="append", default=[], metavar="CODE[#K][:BYTES]",
                   help="send file chunks that never end; with BYTES, a long file cut off after them")
    p.add_argument("--trace", help="append one line per request to this file")
    p.add_argument("--readers", help="the readers of request 38 (readers.py); also shows order and "
                   "reservation links in the full record view")
    p.add_argument("--generate", type=int, default=0, metavar="N",
                   help="serve N made-up books in place of the catalogue's records.txt (the rest of "
                        "the catalogue folder stays), for trying a catalogue of library size")
    p.add_argument("--marc-form", action="store_true",
                   help="offer the editing form U (\"Rekord MARC\"), stored as a book")
    p.add_argument("--more-reports", action="store_true",
                   help="offer the reports of demo/reports-more.json beside the catalogue's own")
    p.add_argument("--config", action="append", default=[], metavar="NAME=VALUE",
                   help="set a configuration value of the information string")
    args = p.parse_args()

    app = App(args)
    server = Server(("127.0.0.1", args.port), Session)
    server.app = app

    def stop(*_):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    print("listening on %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever(poll_interval=0.1)
    except (SystemExit, KeyboardInterrupt):
        server.server_close()
        # Nothing is left to write (the trace is flushed line by line): ends without taking a big
        # catalogue apart object by object, which takes seconds.
        os._exit(0)
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
