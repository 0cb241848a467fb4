#!/usr/bin/env python3
"""Writes the saved corpus of the ISO 2709 reader's fuzz target (corpus/marc/): records of the
shapes targets send, in ALA and UTF-8, and broken ones (bad leader, wrong lengths, a directory
without its terminator, entries out of range, an ALA escape cut off)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "marc")
FT, RT, SF = b"\x1e", b"\x1d", b"\x1f"


def record(fields, kind=b"nam a22", tail=b" i 4500"):
    data, directory = b"", b""
    for tag, body in fields:
        f = body + FT
        directory += tag + b"%04d%05d" % (len(f), len(data))
        data += f
    base = 24 + len(directory) + 1
    return b"%05d" % (base + len(data) + 1) + kind + b"%05d" % base + tail + directory + FT + data + RT


BIB = [
    (b"001", b"pl000123"),
    (b"008", b"240101s2024    pl            000 0 pol d"),
    (b"100", b"1 " + SF + b"a\xe7Z\xe2o\xb1kiewski, Stanis\xb1aw" + SF + b"d1938-"),
    (b"245", b"10" + SF + b"aZa\xe7z\xe2o\xb1\xe2c g\xf1e\xe2sl\xf1a ja\xe2z\xe2n" + SF + b"cAla"),
    (b"650", b" 4" + SF + b"aKoty"),
    (b"650", b" 4" + SF + b"aPsy"),
    (b"110", b"2 " + SF + b"aPAN"),
]
UTF = [
    (b"001", b"u1"),
    (b"245", b"10" + SF + "aZażółć gęślą jaźń".encode() + SF + b"cAla"),
    (b"007", b"  " + SF + b"a12" + SF),
]


def put(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def patch(data, pos, new):
    return data[:pos] + new + data[pos + len(new):]


os.makedirs(OUT, exist_ok=True)
bib = record(BIB)
put("bibliographic_ala.mrc", bib)
put("utf8.mrc", record(UTF, b"nam a22"))
put("authority.mrc", record([(b"001", b"a1"), (b"150", b"  " + SF + b"a\xe2Zr\xe2od\xb1a")], b"nzx  22", b"n  4500"))
put("two_records.mrc", bib + b"\r\n" + record(UTF))
put("placeholder.mrc", b"00000")
put("cut_in_directory.mrc", bib[:40])
put("cut_in_escape.mrc", bib[:bib.index(b"\xe2o")] + b"\xe2")
put("non_numeric_leader.mrc", patch(bib, 0, b"ab de") [:60])
put("field_past_data.mrc", patch(bib, 24 + 12 * 3 + 3, b"9999"))
put("negative_length.mrc", patch(bib, 24 + 3, b"-001"))
put("no_directory_terminator.mrc", bib[:24 + 12 * len(BIB)] + bib[24 + 12 * len(BIB) + 1:])
put("entries_out_of_range.mrc", patch(bib, 12, b"99999"))
put("escape_at_field_end.mrc", record([(b"245", b"10" + SF + b"aKot\xe2"), (b"500", b"  " + SF + b"a\xe2")]))
put("wildcard_tags.mrc", record([(b"345", b"10" + SF + b"aA"), (b"3*5", b"  " + SF + b"aB"),
                                 (b"3?5", b"  " + SF + b"aC"), (b"345", b"  " + SF + b"aD")]))
