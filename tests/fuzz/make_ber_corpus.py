#!/usr/bin/env python3
"""Writes the saved corpus of the BER decoder's fuzz target (corpus/ber/): Z39.50 requests and
responses of the shapes targets send (definite and indefinite lengths), and broken ones."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "ber")


def ident(cls, cons, tag):
    first = (cls << 6) | (0x20 if cons else 0)
    if tag < 31:
        return bytes([first | tag])
    groups = []
    while True:
        groups.insert(0, tag & 0x7F)
        tag >>= 7
        if not tag:
            break
    return bytes([first | 0x1F] + [g | 0x80 for g in groups[:-1]] + groups[-1:])


def length(n):
    if n < 128:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 + len(b)]) + b


def el(cls, cons, tag, contents=b""):
    return ident(cls, cons, tag) + length(len(contents)) + contents


def indef(cls, tag, contents):
    return ident(cls, True, tag) + b"\x80" + contents + b"\x00\x00"


def ctx(tag, contents=b""):
    return el(2, False, tag, contents)


def cons(tag, *children):
    return el(2, True, tag, b"".join(children))


def integer(tag, v):
    b = v.to_bytes(max(1, (v.bit_length() + 8) // 8), "big")
    return ctx(tag, b)


def marc_record():
    """A small USMARC record with ALA diacritics (E2 = acute, F1 = ogonek, B1 = l with stroke)."""
    fields = [("001", b"zz0001"),
              ("245", b"10\x1faKot\xb1a \xe2o\xf1a \x1fcAla")]
    directory, data, pos = b"", b"", 0
    for tag, text in fields:
        body = text + b"\x1e"
        directory += tag.encode() + b"%04d%05d" % (len(body), pos)
        data += body
        pos += len(body)
    base = 24 + len(directory) + 1
    total = base + len(data) + 1
    leader = b"%05dnam  22%05d   4500" % (total, base)
    return leader + directory + b"\x1e" + data + b"\x1d"


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    usmarc = el(0, False, 6, bytes.fromhex("2a8648ce13050a"))
    bib1 = el(0, False, 6, bytes.fromhex("2a8648ce130301"))
    attr = lambda t, v: el(0, True, 16, integer(120, t) + integer(121, v))
    apt = cons(102, cons(44, attr(1, 4), attr(3, 1), attr(4, 2)), ctx(45, b"kot"))

    write("init_request.ber", cons(20, ctx(3, b"\x00\xe0"), ctx(4, b"\x00\xe9\xa2"),
                                    integer(5, 100000), integer(6, 100000),
                                    cons(7, el(0, True, 16, ctx(1, b"user") + ctx(2, b"****"))),
                                    ctx(110, b"1"), ctx(111, b"zuva_tcp"), ctx(112, b"zuva_tcp 1.0")))
    write("init_response.ber", cons(21, ctx(3, b"\x00\xe0"), ctx(4, b"\x00\xe9\xa2"),
                                     integer(5, 100000), integer(6, 100000), ctx(12, b"\x01"),
                                     ctx(110, b"81"), ctx(111, b"test target")))
    write("search_request.ber", cons(22, integer(13, 0), integer(14, 1), integer(15, 0),
                                      ctx(16, b"\x01"), ctx(17, b"Default"),
                                      cons(18, ctx(105, b"Default")),
                                      cons(21, cons(1, bib1, cons(1, cons(0, apt), cons(0, apt),
                                                                   cons(46, ctx(0)))))))
    write("search_response.ber", cons(23, integer(23, 8), integer(24, 0), integer(25, 1),
                                       ctx(22, b"\x01"), integer(26, 1)))
    diag = cons(130, el(0, False, 6, bytes.fromhex("2a8648ce130401")), el(0, False, 2, b"\x6d"),
                el(0, False, 26, b"Bogus"))
    write("search_diagnostic.ber", cons(23, integer(23, 0), integer(24, 1), integer(25, 0),
                                         ctx(22, b"\x00"), integer(26, 3), diag))
    write("present_request.ber", cons(24, ctx(31, b"Default"), integer(30, 1), integer(29, 2),
                                       cons(19, ctx(0, b"F")), ctx(104, bytes.fromhex("2a8648ce13050a"))))
    record = indef(2, 1, indef(2, 1, indef(0, 8, usmarc + ctx(1, marc_record()))))
    surrogate = indef(2, 1, cons(2, el(0, True, 16, el(0, False, 6, b"\x2a") + el(0, False, 2, b"\x0e"))))
    records = indef(2, 28, indef(0, 16, ctx(0, b"Default") + record) +
                    indef(0, 16, ctx(0, b"Default") + surrogate))
    write("present_response_indefinite.ber",
          indef(2, 25, integer(24, 2) + integer(25, 3) + integer(27, 0) + records))
    write("scan_request.ber", cons(35, cons(3, ctx(105, b"Default")), apt, integer(6, 20), integer(7, 2)))
    term = lambda t: cons(1, ctx(45, t), integer(2, 3))
    write("scan_response.ber", cons(36, integer(3, 0), integer(4, 0), integer(5, 3), integer(6, 2),
                                     cons(7, cons(1, term(b"apple"), term(b"banana"), term(b"cherry")))))
    write("nested_too_deep.ber", b"\x30\x80" * 80 + b"\x00\x00" * 80)
    write("length_of_length_too_long.ber", b"\x04\x85\x00\x00\x00\x00\x01x")
    write("length_above_cap.ber", b"\x04\x84\x7f\xff\xff\xff")
    write("child_past_parent.ber", b"\x30\x03\x04\x05abcde")
    write("truncated_present.ber", indef(2, 25, integer(24, 2) + records)[:60])


if __name__ == "__main__":
    main()
