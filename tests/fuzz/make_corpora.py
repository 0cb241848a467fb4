#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets of the script compiler, the form compiler, display markup,
edit masks, the settings readers, the protocol client's replies and the card text (corpus/<name>/),
taken from the test fixtures and the demo catalogue; texts are CP1250 as the programs read them.
Inputs that once failed are kept beside the seeds under names of their own."""
import glob
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
FIX = os.path.join(TESTS, "fixtures")
DEMO = os.path.join(TESTS, "server", "demo")
ESC, SUB = "\x1b", "\x1a"


def cp(text):
    return text.encode("cp1250", errors="replace")


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1250")


def write(corpus, name, data):
    folder = os.path.join(HERE, "corpus", corpus)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else cp(data))


# Scripts: display programs and the programs of action files (without their header lines).
for path in sorted(glob.glob(os.path.join(FIX, "scripts", "*.scr"))):
    write("script", os.path.basename(path), read_text(path))
for path in sorted(glob.glob(os.path.join(FIX, "scripts", "*.act")) + glob.glob(os.path.join(DEMO, "forms", "*.act"))):
    text = read_text(path)
    programs = [p for p in re.split(r"(?m)^\[.*\]\s*$", text) if "BEGIN" in p]
    base = os.path.splitext(os.path.basename(path))[0]
    write("script", base + "_act.scr", "\r\n".join(programs))
    for i, p in enumerate(programs[:6]):
        write("script", "%s_%d.scr" % (base, i + 1), p)
write("script", "display.scr",
      "BEGIN PRINT('[' + REKORD + ']') GRUPA('245Z') WHILE OK PRINT(POZYCJA + ' ' + POLE) SKIP ENDDO BACK END")

# Form descriptions.
for path in sorted(glob.glob(os.path.join(FIX, "forms", "*.epr")) + glob.glob(os.path.join(DEMO, "forms", "*.epr"))):
    folder = os.path.basename(os.path.dirname(os.path.dirname(path)))
    write("form", folder + "_" + os.path.basename(path), read_text(path))

# Display markup: the first byte is the width (times 4), then lines.
def link(action, text):
    return ESC + "L" + action + "||" + text + SUB


with open(os.path.join(FIX, "cmyk_red.jpg"), "rb") as f:
    jpeg = f.read()
escaped = (jpeg.replace(b"\x1b", b"\x1b\x03").replace(b"\x00", b"\x1b\x01").replace(b"\x1a", b"\x1b\x02")
           .replace(b"\r", b"\x1b\x04").replace(b"|", b"\x1b\x05"))
markups = {
    "record_view": "\n".join([ESC + "SB" + SUB + "Pan Tadeusz" + ESC + "S" + SUB,
                              "Autor: " + link("Autor|Mickiewicz, Adam", "Mickiewicz, Adam"),
                              "Hasła: " + link("Hasło przedmiotowe|Poezja", "Poezja"),
                              link('zapytanie"Autor" RÓWNY "Mickiewicz, Adam"', "Inne dzieła autora"),
                              ESC + "LJPG okladka1.jpg||okładka" + SUB,
                              link("BARIII 123" + ESC + "Pan Tadeusz" + ESC, "Naklejka III 123")]),
    "colours": ESC + "C$0000FF" + SUB + "czerwony " + ESC + "CB" + SUB + "niebieski " + ESC + "R$E0E0E0" + SUB + "tło",
    "positions": "a" + ESC + "X120" + SUB + "b" + ESC + "Y-3" + SUB + "c" + ESC + "/" + SUB + "d" + ESC + "X$zz" + SUB,
    "pictures": ESC + "B?|" + "kolekcja|" + "|kolekcja.bmp" + SUB + " " + ESC + "Bobraz.bmp" + SUB + " tekst " + ESC + "?kolekcja|A1||kolekcja.bmp",
    "fonts": ESC + "F-14" + SUB + "duży " + ESC + "SBIU" + SUB + "styl" + ESC + "S" + SUB + " & && &amp;",
}
for name, text in markups.items():
    write("markup", name, b"\x50" + cp(text))
write("markup", "inline_jpeg", b"\x60" + b"obraz: " + ESC.encode() + b"I" + escaped + SUB.encode() + b" koniec")

# Edit masks: the mask, then editing steps.
masks = ["9999;0; ", "!90/90/0000;1;_", ">LL-000;0;*", "00:00;1", "\\A999\\-aa;1", "!99999;0; ",
         "<>cccc;0", "#9,99;1;_", "l>Ll<l;0;."]
for i, m in enumerate(masks):
    write("mask", "mask_%d" % (i + 1), cp(m) + b"\n" + b"12ab\x01\x08\x07" + cp("Żółw") + b"2024")

# Settings: the main file, then "#==" and the included file (no folder separators: the target
# refuses names that could leave its folder).
with open(os.path.join(FIX, "settings", "ZUVA_TCP.INI"), "rb") as f:
    main = f.read().replace(b"/", b"").replace(b"\\", b"")
with open(os.path.join(FIX, "settings", "z3950.ini"), "rb") as f:
    inc = f.read().replace(b"/", b"").replace(b"\\", b"")
write("settings", "zuva_tcp", main + b"\n#==" + inc)
write("settings", "plain", cp("; komentarz\r\n[A]\r\nklucz = wartość\r\n\r\n[a]\r\nKLUCZ=inna\r\nport=21x\r\nskala=1,24\r\n"))
write("settings", "macros", cp("[GLOBAL]\nDANE=%INI%dane\nB=%DANE%x%HOME%\n[PLIK P_|z3950.ini]\n[X]\nf=%B%%brak\n#==[P_X]\ng=%DANE%\n"))

# Protocol replies: the request chosen by the first byte, then the server's bytes.
def i32(v):
    return struct.pack("<i", v)


def strings(*texts):
    return b"".join(cp(t) + b"\0" for t in texts)


write("reply", "greeting", b"\x00" + strings("&serwer=ZUVA&wersja=2010.01.01&edycja=1&message=Witaj"))
write("reply", "query", b"\x01" + i32(2) + strings("7", "12"))
write("reply", "seek", b"\x02" + i32(3) + strings("kot", "A1", "Kot w butach"))
write("reply", "login", b"\x03" + i32(3) + strings("", "E|W|R", "1234"))
write("reply", "program", b"\x04" + i32(2) + strings("", "wynik"))
write("reply", "filters", b"\x05" + i32(2) + strings("", "NT"))
write("reply", "blobs", b"\x06" + i32(1) + strings("okładka|spis treści|"))
write("reply", "blob_file", b"\x07" + i32(10) + i32(6) + b"abcdef" + i32(4) + i32(4) + b"ghij")
write("reply", "report_file", b"\x08" + i32(3) + i32(3) + b"a\r\n")
write("reply", "report_refused", b"\x08" + i32(-1))
write("reply", "parameters", b"\x09" + i32(1) + strings("od|2000|do|2010|"))
write("reply", "bad_count", b"\x0a" + i32(-5))

# Card text as KARTA reports return it.
card = ["[KARTA]", "[SYGNATURY]", "<L>III 123</X>", "<L>Cz. 45</X>", "[HASLO]", "<L>Mickiewicz, Adam</X>",
        "[PARAGRAF]", "<A>Pan Tadeusz / Adam Mickiewicz. - Warszawa : Czytelnik, 1999.</X>",
        "<L>" + "Bardzo_długi opis " * 30 + "</X>", "[UKD]", "<L>821.162.1-1</X>", "[INWENTARZ]",
        "<L>12345, 12346</X>", "[FILIE]", "<L>G 2</X>", "<L>C 1</X>", "", "[KARTA_CENTRALNA]", "[HASLO]",
        "<L>Słowacki, Juliusz</X>", "[PARAGRAF]", "<A>Kordian.</X>"]
write("card", "two_cards", "\r\n".join(card) + "\r\n")
write("card", "split", "a::b:c, d. e..f\n[KARTA]\n[PARAGRAF]\n<A>" + "x" * 300 + "</X>\n")
# Settings before "%%", then the card: the drawing with hand-edited extremes.
write("card", "settings_extremes",
      "[Filie]\r\nLiczba wierszy=100000\r\nWysokosc wierszy=100000\r\nLiczba kolumn=0\r\n"
      "[Marginesy]\r\nGórny=-2147483648\r\nLewy=2147483647\r\n[Paragraf]\r\nWielkosc Czcionki=1\r\n"
      "\n%%\n" + "\r\n".join(card) + "\r\n")
# Fonts far beyond what the font dialog offers, and a piece too wide for a line with its neighbours.
write("card", "font_extremes",
      "[Paragraf]\r\nWielkosc Czcionki=2000000000\r\n[Hasło]\r\nWielkosc Czcionki=-5\r\n"
      "[Sygnatury]\r\nWielkosc Czcionki=50000\r\n\n%%\n" + "\r\n".join(card) + "\r\n[KARTA]\r\n[PARAGRAF]\r\n<A>przed "
      + "http://example.org/" + "a" * 257 + " po</X>\r\n")
# Inputs of a few hundred KB, so that faults that grow with the length are in reach: a paragraph of
# short words, one long word, and a long UDC line of "::" tokens.
words = " ".join("w%d" % i for i in range(60000))
write("card", "long_paragraph", "[KARTA]\n[HASLO]\n<L>Nowak</X>\n[PARAGRAF]\n<A>" + words + "</X>\n")
write("card", "long_word", "%%\n[KARTA]\n[PARAGRAF]\n<A>" + "x" * 300000 + "</X>\n[UKD]\n<L>" +
      "::".join("8%d" % i for i in range(40000)) + "</X>\n")

# Table reports as report files: the fixture, and texts of a few hundred KB in a field without
# LIMIT, in a literal and in a JUST block.
write("table", "tabela.kwt", open(os.path.join(FIX, "tabela.kwt"), "rb").read())
big = "x" * 300000
write("table", "long_texts",
      "[REPORT 1000 LEFT=0 RIGHT=0 TOP=0 BOTTOM=0]\r\n[LINE 100]\r\nTEXT &opis 0 0\r\nTEXT &opis 0 20 LIMIT 60\r\n"
      "TEXT &opis 0 40 JUST 48 50\r\nTEXT #" + big + " 0 60 RIGHT\r\n[END]\r\n&opis=" + " ".join(["slowo"] * 50000) +
      "\r\n&opis=" + big + "\r\n")
