"""Reader services of the test catalogue server (request 38) and the readers' account lists
(indexes 15 orders, 16 reservations, 17 loans).

The readers come from a fixture file (--readers FILE, UTF-8), one reader a line:
  name|card barcode|card number|password[|state...]
where each state item is a letter and an inventory number: "R" a reservation, "Z" an order,
"W" a loan (followed by "@" and its due date YYYY-MM-DD). Lines starting with "#" are notes.

A request is "&client=ZUVA_TCP" followed by pairs "&name=value"; in values "%25" stands for "%"
and "%26" for "&". The first pair of a name counts. Identification (op=A) names the reader by
nazwisko or bar and gives the password; every other command names the reader by karta and carries
the password again, which is checked each time. A card's account lists are served only on a
connection on which that card was identified; other connections get the end of the index.
The reply is "&wynik=Z" and the values of the operation, or "&wynik=N&err=" and a text.
"""
import datetime
import re
import threading

ESC = "\x1b"
KNOWN_OPS = "AHRrSUWwT"


def encode(value):
    return value.replace("%", "%25").replace("&", "%26")


def decode(value):
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == "%" and re.fullmatch(r"[0-9A-Fa-f]{2}", value[i + 1:i + 3]):
            out.append(chr(int(value[i + 1:i + 3], 16)))
            i += 3
        else:
            out.append(c)
            i += 1
    return "".join(out)


def pairs_of(text):
    """name -> decoded value; the first pair of a name wins."""
    values = {}
    for part in text.split("&")[1:]:
        name, sep, value = part.partition("=")
        if sep and name not in values:
            values[name] = decode(value)
    return values


def masked(text):
    """The request as the trace shows it: the passwords replaced by asterisks."""
    return re.sub(r"(&(?:haslo|nowe)=)[^&]*", r"\1***", text)


def link(action, text):
    return ESC + "L" + action + "||" + text + "\x1a"


class Readers:
    def __init__(self, cat, path=None):
        self.cat = cat
        self.lock = threading.Lock()
        self.readers = []
        if path:
            with open(path, encoding="utf-8") as f:
                for line in f:
                    line = line.rstrip("\r\n")
                    if not line.strip() or line.startswith("#"):
                        continue
                    parts = line.split("|")
                    if len(parts) < 4:
                        continue
                    r = {"name": parts[0], "bar": parts[1], "card": parts[2], "password": parts[3],
                         "reserved": [], "ordered": [], "loans": {}}
                    for item in parts[4:]:
                        kind, rest = item[:1], item[1:]
                        if kind == "R":
                            r["reserved"].append(rest)
                        elif kind == "Z":
                            r["ordered"].append(rest)
                        elif kind == "W":
                            inv, _, due = rest.partition("@")
                            r["loans"][inv] = due or "2027-01-31"
                    self.readers.append(r)

    # look-ups
    def copy(self, inv):
        for r in self.cat.records:
            for number, branch, year in r["copy_info"]:
                if number == inv:
                    return r, branch
        return None, None

    def by(self, field, value):
        value = value.strip()
        for r in self.readers:
            if field == "name" and r["name"].casefold() == value.casefold():
                return r
            if field != "name" and r[field] == value:
                return r
        return None

    def lent(self, inv):
        return any(inv in r["loans"] for r in self.readers)

    def reserved_by(self, inv):
        return next((r for r in self.readers if inv in r["reserved"]), None)

    # request 38
    @staticmethod
    def refuse(text):
        return "&wynik=N&err=" + encode(text)

    @staticmethod
    def reply(**values):
        return "&wynik=Z" + "".join("&%s=%s" % (k, encode(v)) for k, v in values.items())

    def request(self, session, text):
        # The cards identified on a connection are kept on its session, and end with it.
        cards = session.__dict__.setdefault("reader_cards", set())
        p = pairs_of(text)
        op = p.get("op", "")
        with self.lock:
            if len(op) != 1 or op not in KNOWN_OPS:
                return self.refuse("Zły kod operacji")
            if op == "A":
                if "bar" in p:
                    reader = self.by("bar", p["bar"])
                else:
                    reader = self.by("name", p.get("nazwisko", ""))
                if reader is None:
                    return self.refuse("Nieznany czytelnik")
                if p.get("haslo", "") != reader["password"]:
                    return self.refuse("Błędne hasło")
                cards.add(reader["card"])
                return self.reply(karta=reader["card"], nazwisko=reader["name"], bar=reader["bar"])
            reader = self.by("card", p.get("karta", ""))
            if reader is None:
                return self.refuse("Nieznany czytelnik")
            if p.get("haslo", "") != reader["password"]:
                return self.refuse("Błędne hasło")
            return getattr(self, "op_" + ("lower_" + op if op.islower() else op))(reader, p)

    def op_H(self, reader, p):
        if not p.get("nowe", ""):
            return self.refuse("Niedozwolone hasło")
        reader["password"] = p["nowe"]
        return self.reply()

    def reserve(self, reader, inv):
        r, _ = self.copy(inv)
        if r is None:
            return self.refuse("Nieznany egzemplarz")
        if self.reserved_by(inv) is not None:
            return self.refuse("Egzemplarz jest już zarezerwowany")
        if inv in reader["loans"]:
            return self.refuse("Egzemplarz jest wypożyczony przez tego czytelnika")
        reader["reserved"].append(inv)
        return self.reply(sn=inv, bar=reader["bar"], nazwisko=reader["name"])

    def op_R(self, reader, p):
        return self.reserve(reader, p.get("sn", ""))

    op_lower_r = op_R

    def op_W(self, reader, p):
        """A copy on loan is reserved (the reply names it); any other copy is ordered."""
        inv = p.get("sn", "")
        r, _ = self.copy(inv)
        if r is None:
            return self.refuse("Nieznany egzemplarz")
        if self.lent(inv):
            return self.reserve(reader, inv)
        if inv in reader["ordered"]:
            return self.refuse("Egzemplarz jest już zamówiony")
        reader["ordered"].append(inv)
        return self.reply()

    op_lower_w = op_W

    def op_U(self, reader, p):
        inv = p.get("sn", "")
        if inv not in reader["reserved"]:
            return self.refuse("Brak takiej rezerwacji")
        reader["reserved"].remove(inv)
        return self.reply()

    def op_S(self, reader, p):
        inv = p.get("sn", "")
        if inv not in reader["ordered"]:
            return self.refuse("Brak takiego zamówienia")
        reader["ordered"].remove(inv)
        return self.reply()

    def op_T(self, reader, p):
        inv = p.get("sn", "")
        if inv not in reader["loans"]:
            return self.refuse("Brak takiego wypożyczenia")
        if self.reserved_by(inv) is not None:
            return self.refuse("Egzemplarz jest zarezerwowany przez innego czytelnika")
        due = datetime.date.fromisoformat(reader["loans"][inv]) + datetime.timedelta(days=30)
        reader["loans"][inv] = due.isoformat()
        return self.reply(ok="Wypożyczenie przedłużono do " + due.strftime("%d.%m.%Y"))

    # The account lists: 15 orders and 16 reservations (prefix " " + card), 17 loans ("W" + card).
    # Keys are the prefix, "\x01" and the inventory number, so an exact look-up names its list.
    def account_entries(self, session, code, fmt, prefix):
        cards = session.__dict__.get("reader_cards", set())
        lead = "W" if code == 17 else " "
        if not prefix.startswith(lead) or prefix[1:] not in cards:
            return []
        reader = self.by("card", prefix[1:])
        if reader is None:
            return []
        konta = any(f["id"] == fmt and f["typ"] == "konta" for f in self.cat.data["formats"]) if fmt else False
        with self.lock:
            invs = {15: list(reader["ordered"]), 16: list(reader["reserved"]),
                    17: sorted(reader["loans"])}[code]
            dues = dict(reader["loans"])
        out = []
        for inv in invs:
            r, branch = self.copy(inv)
            if r is None:
                continue
            head = "%s / %s" % (r["title"], r["author"])
            if code == 17:
                due = datetime.date.fromisoformat(dues[inv]).strftime("%d.%m.%Y")
                line = "Egzemplarz %s, zwrot do %s" % (inv, due)
                action = link("prolongata&op=T&sn=" + inv, "Prolonguj") if konta else ""
            elif code == 16:
                line = "Egzemplarz %s, sygnatura %s" % (inv, r.get("call", ""))
                action = link("usuwanie&op=U&sn=" + inv, "Usuń rezerwację") if konta else ""
            else:
                line = "Egzemplarz %s, sygnatura %s" % (inv, r.get("call", ""))
                action = link("usuwanie&op=S&sn=" + inv, "Usuń zamówienie") if konta else ""
            if konta:
                shown = ESC + "SB\x1a" + head + ESC + "S\x1a" + ESC + "/\x1a" + line + "  " + action
            else:
                shown = head + "\r" + line
            key = prefix + "\x01" + inv
            number = self.cat.record_number(r)
            items = {15: [key, "", number, "", "", "", "", "", shown],
                     16: [key, "", "", number, "", "", shown],
                     17: [key, "", "", "", "", "", shown]}[code]
            out.append((key, items))
        return sorted(out, key=lambda e: e[0])
