/*
 * Checks the Z39.50 request encoders by decoding their bytes back with DecodeBuffer and looking at
 * each context tag by value, and checks the response readers against hand-built BER trees and
 * stored corpus files. Hand-made responses are nested from the local ctx and cons helpers and pass
 * through decode before they reach the Read* functions. Corpus files are read from the source tree
 * at run time, so ZUVA_SOURCE_DIR must point at it.
 */
#include "retrieval/z3950_pdu.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/codepage.h"
#include "retrieval/ber_test_support.h"
#include "retrieval/z3950_query.h"

using namespace platform::literals;
using namespace retrieval;
using zuva_test::hex;
using zuva_test::toHex;

namespace {

// Records a failure with the bytes in hex when the buffer does not parse, and then returns a
// default DataElement so the caller still gets a value.
DataElement decode(const std::string& bytes) {
  std::optional<DataElement> e = DecodeBuffer(bytes);
  EXPECT_TRUE(e) << toHex(bytes);
  return e ? *e : DataElement{};
}

// Reads the corpus file as raw bytes; a missing file gives an empty string, which decode then
// reports as a parse failure.
std::string corpus(const std::string& name) {
  std::ifstream in(std::string(ZUVA_SOURCE_DIR) + "/tests/fuzz/corpus/ber/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ctx wraps a value as a primitive context-specific element and cons as a constructed one; every
// hand-made response below is nested from these two.
std::string ctx(int tag, std::string_view v) { return Encode(kContext, false, tag, v); }
std::string cons(int tag, std::string_view v) { return Encode(kContext, true, tag, v); }

TEST(Z3950Pdu, InitRequest) {
  const InitPdu pdu = EncodeInitRequest("jan", "tajne");
  const DataElement init = decode(pdu.bytes);
  EXPECT_EQ(init.tag, 20);
  EXPECT_EQ(toHex(init.child(3)->value), "00 E0");
  EXPECT_EQ(toHex(init.child(4)->value), "00 E9 A2");
  EXPECT_EQ(BerToInt(init.child(5)->value), 100000);
  EXPECT_EQ(BerToInt(init.child(6)->value), 100000);
  // The identification sits under [7] as a constructed [16] that holds the user id at [1] and the
  // password at [2].
  const DataElement* idPass = init.child(7)->child(16);
  ASSERT_TRUE(idPass);
  EXPECT_EQ(idPass->child(1)->value, "jan");
  EXPECT_EQ(idPass->child(2)->value, "tajne");
  EXPECT_EQ(init.child(111)->value, kImplementationName);
  // The [112] element must be the last child.
  EXPECT_EQ(init.children.back().tag, 112);
  // The log copy differs only in the password's octets.
  ASSERT_EQ(pdu.log_copy.size(), pdu.bytes.size());
  EXPECT_EQ(decode(pdu.log_copy).child(7)->child(16)->child(2)->value, "*****");
  EXPECT_EQ(pdu.log_copy.find("tajne"), std::string::npos);

  // With an empty user id no [7] is sent at all, even when a password is given.
  EXPECT_FALSE(decode(EncodeInitRequest("", "tajne").bytes).child(7));
  const DataElement noPassword = decode(EncodeInitRequest("jan", "").bytes);
  // An empty password drops [2] but keeps the user id, and with no password to mask, the log copy
  // equals the bytes sent.
  EXPECT_FALSE(noPassword.child(7)->child(16)->child(2));
  EXPECT_EQ(EncodeInitRequest("jan", "").log_copy, EncodeInitRequest("jan", "").bytes);
}

TEST(Z3950Pdu, SearchPresentAndScanRequests) {
  const std::string query = EncodeTerm("kot", *PrefixAttributes('!'));
  const DataElement search = decode(EncodeSearchRequest("Baza", query));
  EXPECT_EQ(search.tag, 22);
  std::vector<int> tags;
  for (const DataElement& c : search.children) tags.push_back(c.tag);
  // The children must appear in exactly this order, with no others.
  EXPECT_EQ(tags, (std::vector<int>{13, 14, 15, 16, 17, 18, 21}));
  EXPECT_EQ(toHex(search.child(13)->value), "00");
  EXPECT_EQ(toHex(search.child(14)->value), "01");
  EXPECT_EQ(toHex(search.child(16)->value), "01");
  EXPECT_EQ(search.child(17)->value, "Default");
  EXPECT_EQ(search.child(18)->child(105)->value, "Baza");
  // The length of a decoded element counts its whole encoding, header included, so search.length
  // minus the length of [21] is where [21] starts, and that tail must be the RPN query wrapped in
  // a constructed [21].
  EXPECT_EQ(toHex(Encode(kContext, true, 21, EncodeRpnQuery(query))),
            toHex(EncodeSearchRequest("Baza", query).substr(search.length - search.child(21)->length)));

  // The first argument, 10, lands in [30] and the second, 8, lands in [29].
  const DataElement present = decode(EncodePresentRequest(10, 8));
  EXPECT_EQ(present.tag, 24);
  EXPECT_EQ(present.child(31)->value, "Default");
  EXPECT_EQ(BerToInt(present.child(30)->value), 10);
  EXPECT_EQ(BerToInt(present.child(29)->value), 8);
  EXPECT_EQ(present.child(19)->child(0)->value, "F");
  EXPECT_EQ(toHex(present.child(104)->value), "2A 86 48 CE 13 05 0A");

  const std::string apt = EncodeAttributesPlusTerm("kot", *PrefixAttributes('@'));
  const std::string scanBytes = EncodeScanRequest("Baza", apt, 20);
  const DataElement scan = decode(scanBytes);
  EXPECT_EQ(scan.tag, 35);
  EXPECT_EQ(scan.child(3)->child(105)->value, "Baza");
  // The attributes-plus-term is embedded byte for byte rather than re-encoded.
  EXPECT_NE(scanBytes.find(apt), std::string::npos);
  EXPECT_EQ(BerToInt(scan.child(6)->value), 20);
  EXPECT_EQ(BerToInt(scan.child(7)->value), 2);
  EXPECT_EQ(scan.children.size(), 4u);  // no attribute set, no step size
}

TEST(Z3950Pdu, InitResponseOptions) {
  // Builds an initResponse [21] with [3] and the given option bit string in [4]; the first octet
  // of a BER bit string counts the unused bits of the last octet.
  auto options = [](const char* bits) {
    return ReadInitOptions(decode(cons(21, ctx(3, hex("00 E0")) + ctx(4, hex(bits)))));
  };
  Z3950Options ours;
  for (int f : {kOptSearch, kOptPresent, kOptDelSet, kOptTriggerResourceCtrl, kOptScan, kOptSort,
                kOptExtendedServices, kOptNamedResultSets})
    ours.set(f);
  EXPECT_EQ(*options("00 E9 A2"), ours);
  EXPECT_FALSE(options("00 E8 A2")->test(kOptScan));  // bit 7 clear
  EXPECT_TRUE(options("00 00 40")->none());           // bit 9 is no option
  Z3950Options all;
  all.set();
  EXPECT_EQ(*options("00 FF FF"), all);
  // A leading 07 leaves only the top bit of the last FF, so 07 FF FF reads the same as 00 FF 80.
  EXPECT_EQ(*options("07 FF FF"), *options("00 FF 80"));  // unused bits at the end are clear
  // to_string puts bit 0 rightmost, so the eight set bits of FF fill the low end and the six
  // higher options stay clear.
  EXPECT_EQ(options("00 FF")->to_string(), "00000011111111");  // bits past the string are clear
  EXPECT_TRUE(options("")->none());

  EXPECT_TRUE(ReadInitOptions(decode(cons(48, ctx(211, "\x01"))))->none());  // not an initResponse
  EXPECT_FALSE(ReadInitOptions(decode(cons(21, ctx(3, hex("00 E0"))))));    // options missing
  // The stored initResponse must read as the same option set as the one built above.
  EXPECT_EQ(*ReadInitOptions(decode(corpus("init_response.ber"))), ours);
}

TEST(Z3950Pdu, SearchResponses) {
  SearchOutcome ok = ReadSearchResponse(decode(corpus("search_response.ber")));
  EXPECT_EQ(ok.error, "");
  EXPECT_EQ(ok.result_count, 8);

  SearchOutcome diag = ReadSearchResponse(decode(corpus("search_diagnostic.ber")));
  EXPECT_EQ(diag.error, "Błąd - Bogus"_cp);
  EXPECT_TRUE(diag.well_formed);

  // Builds a searchResponse [23] whose [23], [24] and [22] hold 0, the returned octet and the
  // status octet, with extra appended after them.
  auto response = [](const char* returned, const char* status, const std::string& extra) {
    return decode(cons(23, ctx(23, hex("00")) + ctx(24, hex(returned)) + ctx(22, hex(status)) + extra));
  };
  // A diagnostic [130] whose only text is a universal VisibleString (tag 26).
  const std::string diagnostic = cons(130, Encode(kUniversal, false, 26, "bez tekstu"));
  // The addinfo is shown with no record returned too (as targets reject searches).
  EXPECT_EQ(ReadSearchResponse(response("00", "00", diagnostic)).error, "Błąd - bez tekstu"_cp);
  // With no diagnostic, or with an empty [130], the error is the bare prefix text.
  EXPECT_EQ(ReadSearchResponse(response("01", "00", "")).error, "Błąd"_cp);
  EXPECT_EQ(ReadSearchResponse(response("01", "00", cons(130, ""))).error, "Błąd"_cp);
  EXPECT_EQ(ReadSearchResponse(response("01", "00", diagnostic)).error, "Błąd - bez tekstu"_cp);

  // Dropping any one of the three elements makes the response malformed, and the reader gives its
  // structure-error text.
  for (int missing : {22, 23, 24}) {
    std::string c;
    for (int tag : {23, 24, 22})
      if (tag != missing) c += ctx(tag, hex("01"));
    SearchOutcome broken = ReadSearchResponse(decode(cons(23, c)));
    EXPECT_FALSE(broken.well_formed) << missing;
    EXPECT_EQ(broken.error, "Błędna struktura odpowiedzi"_cp) << missing;
  }
}

TEST(Z3950Pdu, PresentRecords) {
  std::optional<std::vector<std::string>> records =
      ReadPresentRecords(decode(corpus("present_response_indefinite.ber")));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  // The leader begins with the record's total length in five digits, which must equal the size
  // read, and the record ends with the ISO 2709 terminator 1D.
  EXPECT_EQ(std::stoul(records->at(0).substr(0, 5)), records->at(0).size());
  EXPECT_EQ(records->at(0).back(), '\x1D');
  EXPECT_EQ(records->at(1), "00000");  // a surrogate diagnostic

  // [28] is looked for only from [24] on.
  const std::string list = cons(28, "");
  // Here the [28] comes before [24], so it is not found and no records are read.
  EXPECT_FALSE(ReadPresentRecords(decode(cons(25, list + ctx(24, hex("00"))))));
  EXPECT_TRUE(ReadPresentRecords(decode(cons(25, ctx(24, hex("00")) + list))));
  // A [24] of 1 followed by a diagnostic [130] instead of a record list gives no records.
  EXPECT_FALSE(ReadPresentRecords(decode(cons(25, ctx(24, hex("01")) +
                                                    cons(130, Encode(kUniversal, false, 26, "x"))))));
}

TEST(Z3950Pdu, ScanResponses) {
  ScanOutcome ok = ReadScanResponse(decode(corpus("scan_response.ber")));
  EXPECT_EQ(ok.error, "");
  EXPECT_EQ(ok.terms, (std::vector<std::string>{"apple", "banana", "cherry"}));

  // Four entries under [7]: a term with a count, a diagnostic [2] entry, an entry whose term is in
  // [46] rather than [45], and a plain term; only the two [45] terms are read.
  const std::string entries =
      cons(7, cons(1, cons(1, ctx(45, "kot") + ctx(2, hex("03"))) +
                          cons(2, ctx(45, "diagnoza")) +
                          cons(1, ctx(46, "inny")) +
                          cons(1, ctx(45, "kotka"))));
  const std::vector<std::string> terms = {"kot", "kotka"};
  struct Row {
    int status;
    std::string error;
    bool hasTerms;
  };
  // Statuses 0 and 5 keep the terms; statuses 1 and 4 give the refusal text and status 6 gives the
  // general error, in each case with no terms.
  const Row rows[] = {
      {0, "", true},
      {5, "", true},  // fewer terms than asked for: the terms still count
      {1, "Serwer Z39.50 nie pozwala na wyświetlenie listy haseł"_cp, false},
      {4, "Serwer Z39.50 nie pozwala na wyświetlenie listy haseł"_cp, false},
      {6, "Wystąpił błąd"_cp, false},
  };
  for (const Row& r : rows) {
    ScanOutcome out = ReadScanResponse(decode(cons(36, ctx(4, IntToBer(r.status)) + entries)));
    EXPECT_EQ(out.error, r.error) << r.status;
    EXPECT_EQ(out.terms, r.hasTerms ? terms : std::vector<std::string>{}) << r.status;
  }
  // The entry list must come first under [7]; [4] and, with status 0, [7] are required.
  EXPECT_TRUE(ReadScanResponse(decode(cons(36, ctx(4, hex("00")) +
                                                   cons(7, cons(2, "") + cons(1, cons(1, ctx(45, "x")))))))
                  .terms.empty());
  // With status 0 and no [7] the response is malformed, and so is one with [7] but no [4].
  EXPECT_EQ(ReadScanResponse(decode(cons(36, ctx(4, hex("00"))))).error,
            "Błędna struktura odpowiedzi"_cp);
  EXPECT_EQ(ReadScanResponse(decode(cons(36, entries))).error, "Błędna struktura odpowiedzi"_cp);
  // A display term beside the term (Zebra keeps its index's own form in the term) is the one read.
  EXPECT_EQ(ReadScanResponse(decode(cons(36, ctx(4, hex("00")) +
                                                 cons(7, cons(1, cons(1, ctx(45, "za\xE5@@") + ctx(0, "Zażółć"_cp) +
                                                                         ctx(2, hex("01"))))))))
                .terms,
            (std::vector<std::string>{"Zażółć"_cp}));
}

}  // namespace
