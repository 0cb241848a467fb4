#include "retrieval/z3950_pdu.h"

#include "platform/codepage.h"
#include "retrieval/z3950_query.h"
#include "retrieval/z3950_transport.h"

using namespace platform::literals;

namespace retrieval {

const char* const kImplementationId = "1";
const char* const kImplementationName = "zuva_tcp";
const char* const kImplementationVersion = "zuva_tcp 1.0";

namespace {

std::string ctx(int32_t tag, std::string_view contents) {
  return Encode(kContext, false, tag, contents);
}
std::string ctxCons(int32_t tag, std::string_view contents) {
  return Encode(kContext, true, tag, contents);
}
std::string ctxInt(int32_t tag, int32_t v) { return ctx(tag, IntToBer(v)); }

std::string initRequest(std::string_view user, std::string_view password) {
  std::string c;
  c += ctx(3, std::string("\x00\xE0", 2));      // protocol versions 1, 2 and 3
  c += ctx(4, std::string("\x00\xE9\xA2", 3));  // search present delSet triggerResourceCtrl
                                                // scan sort extendedServices namedResultSets
  c += ctxInt(5, kZ3950BufferSize);             // preferredMessageSize
  c += ctxInt(6, kZ3950BufferSize);             // exceptionalRecordSize
  if (!user.empty()) {
    std::string idPass = ctx(1, user);
    if (!password.empty()) idPass += ctx(2, password);
    c += ctxCons(7, Encode(kUniversal, true, 16, idPass));
  }
  c += ctx(110, kImplementationId);
  c += ctx(111, kImplementationName);
  c += ctx(112, kImplementationVersion);
  return ctxCons(20, c);
}

}  // namespace

InitPdu EncodeInitRequest(std::string_view user, std::string_view password) {
  // The masked copy has the same length, so the log keeps the byte stream's shape.
  return {initRequest(user, password), initRequest(user, std::string(password.size(), '*'))};
}

std::string EncodeSearchRequest(std::string_view database, std::string_view encodedQuery) {
  std::string c;
  c += ctxInt(13, 0);  // smallSetUpperBound
  c += ctxInt(14, 1);  // largeSetLowerBound
  c += ctxInt(15, 0);  // mediumSetPresentNumber
  c += ctx(16, std::string("\x01", 1));  // replaceIndicator
  c += ctx(17, "Default");
  c += ctxCons(18, ctx(105, database));
  c += ctxCons(21, EncodeRpnQuery(encodedQuery));
  return ctxCons(22, c);
}

std::string EncodePresentRequest(int32_t start, int32_t count) {
  std::string c;
  c += ctx(31, "Default");
  c += ctxInt(30, start);
  c += ctxInt(29, count);
  c += ctxCons(19, ctx(0, "F"));
  c += ctx(104, EncodeOid("1.2.840.10003.5.10"));  // USMARC
  return ctxCons(24, c);
}

std::string EncodeScanRequest(std::string_view database, std::string_view attributesPlusTerm,
                              int32_t n) {
  std::string c;
  c += ctxCons(3, ctx(105, database));
  c.append(attributesPlusTerm);
  c += ctxInt(6, n);  // numberOfTermsRequested
  c += ctxInt(7, 2);  // preferredPositionInResponse
  return ctxCons(35, c);
}

std::optional<Z3950Options> ReadInitOptions(const DataElement& root) {
  Z3950Options options;
  if (root.tag != 21) return options;
  const DataElement* bits = root.child(4);
  if (!bits) return std::nullopt;
  const std::string& v = bits->value;
  if (v.empty()) return options;
  // The first octet counts the unused bits at the end of the last one.
  const int unused = (unsigned char)v[0] & 7;
  const int total = int(v.size() - 1) * 8 - (v.size() > 1 ? unused : 0);
  auto bit = [&](int i) {
    return i < total && (((unsigned char)v[1 + i / 8] >> (7 - i % 8)) & 1) != 0;
  };
  for (int i = 0; i <= 8; ++i) options[i] = bit(i);  // search .. sort
  for (int i = 10; i <= 14; ++i) options[i - 1] = bit(i);  // extendedServices .. namedResultSets
  return options;
}

SearchOutcome ReadSearchResponse(const DataElement& root) {
  SearchOutcome out;
  const DataElement* returned = root.child(24);
  const DataElement* status = root.child(22);
  const DataElement* count = root.child(23);
  if (!returned || !status || !count) {
    out.well_formed = false;
    out.error = TextBadResponse();
    return out;
  }
  out.result_count = BerToInt(count->value);
  if (BerToInt(status->value) != 0) return out;
  out.error = "Błąd"_cp;
  // The target says why in the addinfo of its diagnostic, whatever number of records it counts:
  // a rejected search usually returns none.
  if (const DataElement* diag = root.child(130)) {
    if (const DataElement* info = diag->child(26)) out.error += " - " + info->value;  // addinfo
  }
  return out;
}

std::optional<std::vector<std::string>> ReadPresentRecords(const DataElement& root) {
  std::span<const DataElement> chain = root.children;
  const DataElement* returned = FindElement(chain, 24);
  if (!returned) return std::nullopt;
  chain = chain.subspan(std::size_t(returned - chain.data()));
  const DataElement* list = FindElement(chain, 28);
  if (!list) return std::nullopt;
  std::vector<std::string> records;
  for (const DataElement& npr : list->children) {
    if (npr.tag != 16) continue;
    const DataElement* e = npr.child(1);    // record
    if (e) e = e->child(1);                 // retrievalRecord
    if (e) e = e->child(8);                 // EXTERNAL
    if (e) e = e->child(1);                 // octet-aligned
    records.push_back(e ? e->value : std::string("00000"));
  }
  return records;
}

ScanOutcome ReadScanResponse(const DataElement& root) {
  ScanOutcome out;
  const DataElement* status = root.child(4);
  if (!status) {
    out.error = TextBadResponse();
    return out;
  }
  const int32_t s = BerToInt(status->value);
  // 5 is a partial answer (fewer terms than asked for): its terms are as good as a full list's.
  if (s >= 1 && s <= 4) {
    out.error = "Serwer Z39.50 nie pozwala na wyświetlenie listy haseł"_cp;
    return out;
  }
  if (s != 0 && s != 5) {
    out.error = "Wystąpił błąd"_cp;
    return out;
  }
  const DataElement* entries = root.child(7);
  if (!entries) {
    if (s == 0) out.error = TextBadResponse();
    return out;
  }
  if (entries->children.empty() || entries->children.front().tag != 1) return out;
  for (const DataElement& info : entries->children.front().children) {
    if (info.tag != 1 || info.children.empty() || info.children.front().tag != 45) continue;
    // A target may keep its index's own form in the term and give the readable one beside it
    // (Zebra does): the display term, when there is one, is what the user chooses from.
    const DataElement* display = info.child(0);
    out.terms.push_back(display ? display->value : info.children.front().value);
  }
  return out;
}

}  // namespace retrieval
