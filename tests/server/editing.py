"""Record editing of the test catalogue server (request 200): editing forms and action files,
templates of new records, record locks, field validation, duplicate detection, deletion, field
help, global modification programs and the re-sorting of subordinate records.

Record texts are "NAME=value" lines separated by CR; "*" in front marks a read-only field;
multi-line values carry their line breaks as ESC "/". The fields of each record kind:
  A (Książka): AUTOR TYTUL MIEJSCE WYDAWCA ROK JEZYK UKD SYGNATURA ISBN, H.n (subject headings),
               E.n (copies: inventory number, branch G or C, year acquired), UWAGI (notes)
  B (Artykuł): AUTOR TYTUL CZASOPISMO NUMER ZRODLO ROK JEZYK UKD, H.n, UWAGI
and the read-only DOK_TYP (kind letter) and DOK_ID (identifier) in front. A record also keeps
coded fields, each checked against a list of the catalogue's code dictionary: JEZ_JEZYK.n (101,
languages), JEZ_TYP.n (102, language roles), WYD_KRAJ.n (KRA, countries), KLU_TYP.n (051,
search-key types) and KON_RODZAJ.n (KON, event types). A new record saved or checked with the
empty key (a classic server's single form) takes its kind from the DOK_TYP it sends, which must be
a record type of the dictionary ("021", and a type followed by "22"); a book when it sends none.

With --marc-form the server also offers the form "U" ("Rekord MARC") for records taken over from
Z39.50 targets: its template holds L.1, 020Z.1.1.1.1, 100Z.1.1.1.1, 245Z.1.1.1.1, 260Z.1.1.1.1 and
650Z.1.1.1.1 (values "^a... ^b..."); other MARC paths (tag + A/B/R/Z + ".1.1.n.1") are accepted and
ignored. A U record is checked and stored as a book (A): AUTOR 100 ^a, TYTUL 245 ^a ^b ^c with the
record's punctuation (as the sample converter writes it: " : " before ^b, " / " before ^c where the
record has no mark of its own), MIEJSCE,
WYDAWCA, ROK 260 ^a ^b ^c (ROK its first four digits), ISBN 020 ^a (its first word), H.n each 650 ^a,
JEZYK the language code of 008/35-37 (lower-cased, as the sample converter reads it) when the
dictionary of languages (101) holds it, else none: the book forms' language list offers every
code of that dictionary and "none", so a book stored from a U record opens in its form unchanged.
The form's own field ROK, when filled in, gives the year in place of 260 ^c (records of Z39.50
targets often carry none).

Locks belong to one connection; they are released by X, a successful U or D, logout and
disconnect. Every letter needs the right "modyfikowanie"; G and L need "administrowanie".
"""
import os
import re

EDIT_RIGHT = "modyfikowanie"
ADMIN_RIGHT = "administrowanie"
LOCKED = "Rekord jest zablokowany przez innego użytkownika"
ESC = "\x1b"

# (field name, record key) per kind, in the order of the record text.
FIELDS = {
    "A": [("AUTOR", "author"), ("TYTUL", "title"), ("MIEJSCE", "place"), ("WYDAWCA", "publisher"),
          ("ROK", "year"), ("JEZYK", "language"), ("UKD", "udc"), ("SYGNATURA", "call"),
          ("ISBN", "isbn")],
    "B": [("AUTOR", "author"), ("TYTUL", "title"), ("CZASOPISMO", "journal"), ("NUMER", "issue"),
          ("ZRODLO", "publisher"), ("ROK", "year"), ("JEZYK", "language"), ("UKD", "udc")],
}
COPIES = {"A"}  # kinds whose records hold copies (E.n)
READ_ONLY = ("DOK_TYP", "DOK_ID")
LINK = "DOK_IDO"
TRANSFER = "DOK_IDT"  # a classic record's place in a chain taken over by wyszuk_tcp: kept as sent
MARC_FORM = "U"
MARC_TEMPLATE = ["L.1", "020Z.1.1.1.1", "100Z.1.1.1.1", "245Z.1.1.1.1", "260Z.1.1.1.1", "650Z.1.1.1.1"]
MARC_PATH = re.compile(r"L\.1|\d{3}[ABRZ]\.1\.1\.\d+\.1")  # a record's parent record number (classic servers); "0" or empty: none
# Coded fields: the dictionary list each one's codes come from, and the word of its error.
CODED = {"JEZ_JEZYK": ("101", "języka"), "JEZ_TYP": ("102", "roli języka"), "WYD_KRAJ": ("KRA", "kraju"),
         "KLU_TYP": ("051", "typu klucza"), "KON_RODZAJ": ("KON", "rodzaju imprezy")}
CODED_NAME = re.compile(r"(%s)\.(\d+)" % "|".join(CODED))

HELP = {
    "AUTOR": ["Autor: nazwisko, przecinek i imię, np. Mickiewicz, Adam.",
              "Przycisk obok pola otwiera kartotekę haseł osobowych."],
    "TYTUL": ["Tytuł właściwy; dodatki do tytułu po dwukropku."],
    "MIEJSCE": ["Miejsce wydania, w formie z karty tytułowej."],
    "WYDAWCA": ["Nazwa wydawcy, bez formy prawnej."],
    "ROK": ["Rok wydania: cztery cyfry, od 1450 do 2100."],
    "UKD": ["Symbol Uniwersalnej Klasyfikacji Dziesiętnej, np. 821.162.1-3."],
    "SYGNATURA": ["Sygnatura: dział, łącznik i numer, np. II-1000."],
    "ISBN": ["ISBN: 10 albo 13 cyfr (ostatnia może być X); łączniki i odstępy są pomijane."],
    "CZASOPISMO": ["Tytuł czasopisma, w którym ukazał się artykuł."],
    "NUMER": ["Numer zeszytu w roczniku, np. 3 albo 7/8."],
    "ZRODLO": ["Opis źródła: rocznik, rok, numer i strony."],
    "UWAGI": ["Uwagi katalogowe; każda uwaga w osobnym wierszu."],
    "H": ["Hasło przedmiotowe z kartoteki haseł przedmiotowych; jedno hasło w wierszu.",
          "Puste hasło zostanie usunięte przy zapisie."],
    "E": ["Egzemplarz: numer inwentarzowy (6 cyfr), filia (G - wypożyczalnia, C - czytelnia)",
          "i rok wpływu, oddzielone odstępami, np. 000100 G 1999."],
}


def _lines_of(text):
    return [line for line in text.split("\r") if line]


def _by_occurrence(names):
    return sorted(names, key=lambda n: (n.split(".")[0], int(n.split(".")[1])))


def coded_values(r):
    """A record's coded fields: those it keeps (from "code" lines of the fixture, or stored by a
    save) over the ones its data implies: its language as text language, its country, ISBN and
    UKD as search keys, the kind of its event."""
    values = {}
    if r.get("language"):
        values["JEZ_JEZYK.1"], values["JEZ_TYP.1"] = r["language"], "a"
    if r.get("country"):
        values["WYD_KRAJ.1"] = r["country"]
    keys = [t for t, present in (("I", r.get("isbn")), ("U", r.get("udc"))) if present]
    for i, t in enumerate(keys):
        values["KLU_TYP.%d" % (i + 1)] = t
    if r.get("conference"):
        values["KON_RODZAJ.1"] = r["conference"]
    values.update(r.get("codes", {}))
    return [(n, values[n]) for n in _by_occurrence(values)]


def export_values(r):
    """The fields of a record's export: DOK_TYP, its editable values (not its copies, call number
    or parent link) and its coded fields; empty values left out."""
    kind = r["kind"]
    out = [("DOK_TYP", kind)]
    for name, key in FIELDS[kind]:
        v = r.get(key, "")
        if key != "call" and v:
            out.append((name, str(v)))
    out += [("H.%d" % (i + 1), s) for i, s in enumerate(r["subjects"])]
    if r.get("notes"):
        out.append(("UWAGI", r["notes"]))
    return out + coded_values(r)


class Editing:
    """The editing state shared by every connection of one server."""

    def __init__(self, cat, sort_form, marc_form=False):
        self.cat = cat
        self.marc_form = marc_form  # the form "U" of MARC records is offered
        self.sort_form = sort_form  # the server's sort form, for comparing headings
        self.locks = {}  # display identifier -> session
        self.forms_dir = os.path.join(cat.folder, "forms")
        for r in cat.records:  # the fixture writes the line breaks of notes as "|"
            r["notes"] = r.get("notes", "").replace("|", ESC + "/")

    # --- forms --------------------------------------------------------------------------------

    def form_names(self):
        items = self.cat.config.get("formularze", "").split("|")
        return [items[i] for i in range(0, len(items) - 1, 2)]

    def form_file(self, name, ext):
        """The text of a form's file (CR-separated lines), or None. The form with the empty name
        (a classic server's only one) lives in klasyczny.*."""
        if name not in self.form_names() or not re.fullmatch(r"[A-Za-z0-9]*", name):
            return None
        path = os.path.join(self.forms_dir, (name or "klasyczny") + ext)
        if not os.path.isfile(path):
            return None
        with open(path, encoding="utf-8") as f:
            return "\r".join(f.read().splitlines())

    def kind_of_key(self, key):
        """The kind a new record's key asks for, or None when the key names a record."""
        if key == MARC_FORM and self.marc_form and key in self.form_names():
            return MARC_FORM
        if key in self.form_names():
            return key if key in FIELDS else self.cat.letters[0]
        if key == "":
            return self.cat.letters[0]
        return None

    # --- record texts -------------------------------------------------------------------------

    def values_of(self, r):
        """The editable values of a record, in record-text order."""
        kind = r["kind"]
        values = {}
        for name, key in FIELDS[kind]:
            v = r.get(key, "")
            values[name] = (str(v) if v else "") if key == "year" else v
        for i, s in enumerate(r["subjects"]):
            values["H.%d" % (i + 1)] = s
        if kind in COPIES:
            for i, (inv, branch, year) in enumerate(r["copy_info"]):
                values["E.%d" % (i + 1)] = "%s %s %d" % (inv, branch, year)
        values["UWAGI"] = r.get("notes", "")
        for name, value in r.get("codes", {}).items():
            values[name] = value
        if r.get("parent"):
            values[LINK] = r["parent"]
        if r.get("transfer"):
            values[TRANSFER] = r["transfer"]
        return values

    def record_text(self, r):
        lines = ["*DOK_TYP=" + r["kind"], "*DOK_ID=" + self.cat.display_id(r)]
        lines += ["%s=%s" % kv for kv in self.values_of(r).items()]
        return "\r".join(lines)

    def template_values(self, kind):
        values = {name: "" for name, _ in FIELDS[kind]}
        values["JEZYK"] = "pol"
        values["H.1"] = ""
        if kind in COPIES:
            values["E.1"] = ""
        values["UWAGI"] = ""
        return values

    def template_text(self, kind):
        if kind == MARC_FORM:
            return "\r".join(["*DOK_TYP=" + MARC_FORM, "*DOK_ID="] + [n + "=" for n in MARC_TEMPLATE])
        lines = ["*DOK_TYP=" + kind, "*DOK_ID="]
        lines += ["%s=%s" % kv for kv in self.template_values(kind).items()]
        return "\r".join(lines)

    @staticmethod
    def apply(values, changes):
        values = dict(values)
        for line in _lines_of(changes):
            name, sep, value = line.partition("=")
            if sep and name not in READ_ONLY:
                values[name] = value
        return values

    @staticmethod
    def subfields(text):
        """The subfields of a MARC field text ("^aKot ^cAla") as (code, text) pairs."""
        return [(m.group(1), m.group(2).strip()) for m in re.finditer(r"\^(.)(.*?)(?= \^|$)", text)]

    @classmethod
    def marc_title(cls, text):
        """The title statement of a 245 text: its ^a, ^b and ^c in order as the record writes them,
        a blank between, and " : " before ^b or " / " before ^c where the record has no mark."""
        title = ""
        for code, part in cls.subfields(text):
            if code not in "abc" or not part:
                continue
            if title:
                title += " " if title[-1] in ":;=/,." or code == "a" else (" : " if code == "b" else " / ")
            title += part
        return title

    def marc_to_book(self, values):
        """The book values of a U record's MARC values; field errors of names that are no MARC
        paths."""
        def sub(tag, code, n=1):
            found = [t for c, t in self.subfields(values.get("%sZ.1.1.%d.1" % (tag, n), "")) if c == code]
            return found[0].rstrip(" :;,/").strip() if found else ""
        errors = [("Nieznane pole " + n, n) for n in values if not MARC_PATH.fullmatch(n) and n != "ROK"]
        year = re.search(r"\d{4}", sub("260", "c"))
        fixed = values.get("008Z.1.1.1.1", "")
        language = fixed[35:38].lower() if re.fullmatch(r"[A-Za-z]{3}", fixed[35:38]) else ""
        languages = [c for c, _ in self.cat.data.get("dictionary", {}).get("101", [])]
        book = {"AUTOR": sub("100", "a"), "TYTUL": self.marc_title(values.get("245Z.1.1.1.1", "")),
                "MIEJSCE": sub("260", "a"), "WYDAWCA": sub("260", "b"),
                "ROK": values.get("ROK", "").strip() or (year.group(0) if year else ""),
                "ISBN": (sub("020", "a").split() or [""])[0],
                "JEZYK": language if language in languages else ""}
        occurrences = sorted({int(m.group(1)) for n in values for m in [re.fullmatch(r"650Z\.1\.1\.(\d+)\.1", n)] if m})
        for i, n in enumerate([n for n in occurrences if sub("650", "a", n)]):
            book["H.%d" % (i + 1)] = sub("650", "a", n)
        return book, errors

    # --- validation ---------------------------------------------------------------------------

    def known(self, kind, name):
        if name in dict(FIELDS[kind]) or name in ("UWAGI", LINK):
            return True
        if name == TRANSFER and self.cat.kind == "ZUVA1":
            return True
        if re.fullmatch(r"H\.\d+", name) or CODED_NAME.fullmatch(name):
            return True
        return kind in COPIES and re.fullmatch(r"E\.\d+", name) is not None

    def validate(self, kind, values, own):
        """Field errors (message, pattern) of a record's values; own is the record itself or None."""
        sort_form = self.sort_form
        cat = self.cat
        errors = []
        for name in values:
            if not self.known(kind, name):
                errors.append(("Nieznane pole " + name, name))
        parent = values.get(LINK, "").strip()
        if parent not in ("", "0") and cat.find_record(parent) is None:
            errors.append(("Nie ma rekordu nadrzędnego " + parent, LINK))
        if not values.get("TYTUL", "").strip():
            errors.append(("Tytuł jest wymagany", "TYTUL"))
        year = values.get("ROK", "").strip()
        if not year:
            errors.append(("Rok wydania jest wymagany", "ROK"))
        elif not re.fullmatch(r"\d{4}", year):
            errors.append(("Rok wydania musi mieć cztery cyfry", "ROK"))
        elif not 1450 <= int(year) <= 2100:
            errors.append(("Rok wydania spoza zakresu 1450-2100", "ROK"))
        language = values.get("JEZYK", "").strip()
        codes = [c for c, _ in cat.data.get("dictionary", {}).get("101", [])]
        if language and language not in codes:
            errors.append(('Nieznany kod języka "%s"' % language, "JEZYK"))
        dictionary = cat.data.get("dictionary", {})
        for name in _by_occurrence(n for n in values if CODED_NAME.fullmatch(n)):
            code = values[name].strip()
            prefix, word = CODED[name.split(".")[0]]
            if code and code not in [c for c, _ in dictionary.get(prefix, [])]:
                errors.append(('Nieznany kod %s "%s"' % (word, code), name))
        isbn = values.get("ISBN", "").strip()
        if isbn and not re.fullmatch(r"\d{9}[\dX]|\d{13}", re.sub(r"[-\s]", "", isbn).upper()):
            errors.append(("Błędny numer ISBN", "ISBN"))
        if kind in COPIES:
            seen = {}
            for name in sorted((n for n in values if re.fullmatch(r"E\.\d+", n)), key=lambda n: int(n[2:])):
                text = values[name].strip()
                if not text:
                    continue
                m = re.fullmatch(r"(\d{6}) ([GC]) (\d{4})", text)
                if not m:
                    errors.append(("Egzemplarz: numer inwentarzowy (6 cyfr), filia (G lub C) i rok wpływu", name))
                    continue
                inv = m.group(1)
                other = next((r for r in cat.records if r is not own and inv in r["copies"]), None)
                if other is not None:
                    errors.append(("Numer inwentarzowy %s jest już w rekordzie %s" % (inv, cat.display_id(other)), name))
                elif inv in seen:
                    errors.append(("Numer inwentarzowy %s powtarza się" % inv, name + "|" + seen[inv]))
                seen[inv] = name
        if kind == "B" and not (values.get("CZASOPISMO", "").strip() and values.get("NUMER", "").strip()):
            errors.append(("Artykuł musi mieć tytuł czasopisma i numer zeszytu", "CZASOPISMO|NUMER"))
        if year.isdigit():
            author, title = sort_form(values.get("AUTOR", "").strip()), sort_form(values.get("TYTUL", "").strip())
            for r in cat.records:
                if (r is not own and r["kind"] == kind and r["year"] == int(year)
                        and sort_form(r["author"]) == author and sort_form(r["title"]) == title):
                    errors.append(("Taki rekord już jest w katalogu" + ESC + "D" + cat.display_id(r), "*"))
                    break
        return errors

    @staticmethod
    def errors_text(errors):
        return "\r".join(m + "\r" + p for m, p in errors)

    # --- storing ------------------------------------------------------------------------------

    @staticmethod
    def numbered(values, letter):
        names = [n for n in values if re.fullmatch(re.escape(letter) + r"\.\d+", n)]
        return [values[n].strip() for n in sorted(names, key=lambda n: int(n.split(".")[1]))
                if values[n].strip()]

    def store(self, r, values):
        kind = r["kind"]
        for name, key in FIELDS[kind]:
            v = values.get(name, "").strip()
            r[key] = int(v) if key == "year" and v.isdigit() else (0 if key == "year" else v)
        r["subjects"] = self.numbered(values, "H")
        if kind in COPIES:
            r["copy_info"] = []
            for text in self.numbered(values, "E"):
                inv, branch, year = text.split()
                r["copy_info"].append((inv, branch, int(year)))
            r["copies"] = [c[0] for c in r["copy_info"]]
        r["notes"] = values.get("UWAGI", "")
        r["codes"] = {n: values[n].strip() for n in _by_occurrence(n for n in values if CODED_NAME.fullmatch(n))
                      if values[n].strip()}
        if TRANSFER in values and self.cat.kind == "ZUVA1":
            r["transfer"] = values[TRANSFER]
        if LINK in values:
            parent = values[LINK].strip()
            r["parent"] = "" if parent in ("", "0") else values[LINK]

    def new_record(self, kind):
        cat = self.cat
        number = max([r["number"] for r in cat.records if r["kind"] == kind] + [0]) + 1
        r = {"kind": kind, "number": number, "subjects": [], "copies": [], "copy_info": [],
             "attachments": [], "place": "", "publisher": "", "isbn": "", "udc": "", "language": "",
             "author": "", "title": "", "year": 0, "call": "", "notes": ""}
        if kind == "B":
            r.update(journal="", issue="")
        cat.records.append(r)
        return r

    def rebuild(self):
        cat = self.cat
        cat.by_display = cat.display_index()
        cat.build_indexes()  # every index is made again from the changed records when next asked for

    # --- locks --------------------------------------------------------------------------------

    def holder(self, r):
        return self.locks.get(self.cat.display_id(r))

    def release(self, session, r=None):
        """Releases one record's lock held by the session, or all of them."""
        with self.cat.lock:
            for did in [d for d, s in self.locks.items() if s is session]:
                if r is None or did == self.cat.display_id(r):
                    del self.locks[did]

    # --- requests -----------------------------------------------------------------------------

    def request(self, s, letter):
        """Reads the arguments of request 200 letter from the session s and returns the reply."""
        cat = self.cat
        if letter == "G":
            args = [s.integer(), s.string()]
        elif letter in "UTHLS":
            args = [s.string(), s.string()]
        elif letter in "FANOXD":
            args = [s.string()]
        else:
            s.trace("unknown request 200 %r: closing" % letter)
            return None
        s.trace("200 %s %s" % (letter, args[0]))
        refused = s.refuse_without(EDIT_RIGHT)
        if refused:
            return refused
        if letter in "GL" and ADMIN_RIGHT not in s.rights():
            return s.answer("Operacja dostępna jedynie dla administratora")
        with cat.lock:
            return getattr(self, "do_" + letter)(s, *args)

    def do_F(self, s, name):
        text = self.form_file(name, ".epr")
        if text is None:
            return s.answer('Nieznany formularz "%s"' % name)
        return s.answer("", text)

    def do_A(self, s, name):
        if name not in self.form_names():
            return s.answer('Nieznany formularz "%s"' % name)
        return s.answer("", self.form_file(name, ".act") or "")

    def do_N(self, s, name):
        kind = self.kind_of_key(name)
        if name not in self.form_names() or kind is None:
            return s.answer('Nieznany formularz "%s"' % name)
        return s.answer("", self.template_text(kind))

    def do_O(self, s, ident):
        r = self.cat.find_record(ident)
        if r is None:
            return s.answer("Nie ma rekordu %s" % ident.strip())
        if self.holder(r) is not None:
            return s.answer(LOCKED)
        self.locks[self.cat.display_id(r)] = s
        return s.answer("", self.record_text(r))

    def do_X(self, s, ident):
        r = self.cat.find_record(ident)
        did = self.cat.display_id(r) if r else None
        if did and self.locks.get(did) is s:
            del self.locks[did]
        return s.answer("")

    def do_U(self, s, key, changes):
        return self.save_or_check(s, key, changes, store=True)

    def do_T(self, s, key, changes):
        return self.save_or_check(s, key, changes, store=False)

    def save_or_check(self, s, key, changes, store):
        cat = self.cat
        kind = self.kind_of_key(key)
        if kind is not None:
            own = None
            lines = _lines_of(changes)
            if store and all(line.startswith(LINK + "=") for line in lines):
                # An empty record of that kind, on a classic server with its parent (the links
                # window creates subordinate records so).
                parent = lines[-1][len(LINK) + 1:] if lines else ""
                if parent.strip() not in ("", "0") and cat.find_record(parent) is None:
                    return s.answer("Nie ma rekordu nadrzędnego %s" % parent.strip())
                r = self.new_record(kind)
                r["parent"] = "" if parent.strip() in ("", "0") else parent
                self.rebuild()
                return s.answer("", cat.display_id(r))
            if kind == MARC_FORM:
                marc = self.apply({n: "" for n in MARC_TEMPLATE}, changes)
                kind = "A"
                values, path_errors = self.marc_to_book(marc)
                errors = path_errors + self.validate(kind, values, None)
                if not store:
                    return s.answer("Rekord zawiera błędy", self.errors_text(errors)) if errors else s.answer("")
                if errors:
                    return s.answer("Rekord zawiera błędy i nie został zapisany", self.errors_text(errors))
                r = self.new_record(kind)
                self.store(r, values)
                self.rebuild()
                return s.answer("", cat.display_id(r))
            type_errors = []
            if key == "":
                kind, type_errors = self.kind_of_type(changes, kind)
            values = self.apply(self.template_values(kind), changes)
        else:
            type_errors = []
            own = cat.find_record(key)
            if own is None:
                return s.answer("Nie ma rekordu %s" % key.strip())
            holder = self.holder(own)
            if holder is not None and holder is not s:
                return s.answer(LOCKED)
            kind = own["kind"]
            values = self.apply(self.values_of(own), changes)
        errors = type_errors + self.validate(kind, values, own) if (_lines_of(changes) or not store) else []
        if not store:
            return s.answer("Rekord zawiera błędy", self.errors_text(errors)) if errors else s.answer("")
        if errors:
            return s.answer("Rekord zawiera błędy i nie został zapisany", self.errors_text(errors))
        r = own if own is not None else self.new_record(kind)
        self.store(r, values)
        self.locks.pop(cat.display_id(r), None)
        self.rebuild()
        return s.answer("", cat.display_id(r))

    def record_types(self):
        """The record types of the dictionary: each "021" code c, or c followed by each code of
        the list c + "22" when that list has any."""
        dictionary = self.cat.data.get("dictionary", {})
        types = []
        for c, _ in dictionary.get("021", []):
            subtypes = dictionary.get(c + "22", [])
            types += [c + d for d, _ in subtypes] if subtypes else [c]
        return types

    def kind_of_type(self, changes, kind):
        """The kind a new record of the empty key takes from the DOK_TYP it sends (read before
        apply drops the read-only field) and its errors; the given kind when none is sent."""
        typ = ""
        for line in _lines_of(changes):
            name, sep, value = line.partition("=")
            if sep and name == "DOK_TYP":
                typ = value.strip()
        if not typ:
            return kind, []
        if typ not in self.record_types():
            return kind, [('Nieznany kod typu rekordu "%s"' % typ, "DOK_TYP")]
        return (typ[0] if typ[0] in FIELDS else kind), []

    def do_D(self, s, ident):
        cat = self.cat
        r = cat.find_record(ident)
        if r is None:
            return s.answer("Nie ma rekordu %s" % ident.strip())
        holder = self.holder(r)
        if holder is not None and holder is not s:
            return s.answer(LOCKED)
        if r["copies"]:
            return s.answer("Nie można usunąć rekordu, do którego należą egzemplarze")
        did = cat.display_id(r)
        cat.records.remove(r)
        cat.attachments.pop(did, None)
        self.locks.pop(did, None)
        self.rebuild()
        return s.answer("")

    def do_H(self, s, form, field):
        lines = HELP.get(field) or HELP.get(field.split(".")[0] if re.fullmatch(r"[HE]\.\d+", field) else "")
        if field == "JEZYK":
            lines = ["Kod języka tekstu:"] + ["%s - %s" % (c, n) for c, n in self.cat.data.get("dictionary", {}).get("101", [])]
        if not lines:
            return s.answer("Brak pomocy dla pola %s" % field)
        return s.answer("", "".join(line + "\r" for line in lines))

    def do_G(self, s, number, program):
        ids = s.sets.get(number)
        if ids is None:
            return s.answer("Nie ma zbioru wyników %d" % number)
        return self.run_program(s, [self.cat.by_display[d] for d in ids if d in self.cat.by_display], program)

    def do_L(self, s, idents, program):
        records = []
        for ident in idents.split("|"):
            if not ident.strip():
                continue
            r = self.cat.find_record(ident)
            if r is None:
                return s.answer("Nie ma rekordu %s" % ident.strip())
            if r not in records:
                records.append(r)
        return self.run_program(s, records, program)

    def run_program(self, s, records, program):
        """A global modification program: "begin", then "NAME=value" lines, then "end"."""
        lines = [line.strip() for line in program.replace("\n", "\r").split("\r")]
        numbered = [(i + 1, line) for i, line in enumerate(lines) if line]
        if len(numbered) < 2 or numbered[0][1].lower() != "begin" or numbered[-1][1].lower() != "end":
            return s.answer("Program musi zaczynać się od begin i kończyć na end")
        changes = []
        for number, line in numbered[1:-1]:
            name, sep, value = line.partition("=")
            if not sep or not re.fullmatch(r"[A-Z_]+(\.\d+)?", name.strip()) or name.strip() in READ_ONLY:
                return s.answer("Błąd w programie, wiersz %d" % number)
            changes.append("%s=%s" % (name.strip(), value.strip()))
        changes = "\r".join(changes)
        new_values = []
        for r in records:
            holder = self.holder(r)
            if holder is not None and holder is not s:
                return s.answer("Rekord %s: %s" % (self.cat.display_id(r), LOCKED))
            values = self.apply(self.values_of(r), changes)
            errors = self.validate(r["kind"], values, r)
            if errors:
                return s.answer("Rekord %s: %s" % (self.cat.display_id(r), errors[0][0].split(ESC)[0]))
            new_values.append(values)
        for r, values in zip(records, new_values):
            self.store(r, values)
        if records:
            self.rebuild()
        return s.answer("")

    def do_S(self, s, ident, sort_name):
        r = self.cat.find_record(ident)
        if r is None:
            return s.answer("Nie ma rekordu %s" % ident.strip())
        if sort_name not in [x["nam"] for x in self.cat.data.get("subsorts", [])]:
            return s.answer('Nieznany porządek sortowania "%s"' % sort_name)
        return s.answer("")
