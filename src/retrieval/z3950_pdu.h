#pragma once
// The Z39.50 (version 3) PDUs the client sends, and the readers of the responses it gets. Pure
// byte and tree work: the exchange itself is Z3950Client's.
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "retrieval/ber.h"

namespace retrieval {

// The target's options, in the order of the Init options bit string without its reserved bit 9.
enum Z3950Option {
  kOptSearch, kOptPresent, kOptDelSet, kOptResourceReport, kOptTriggerResourceCtrl,
  kOptResourceCtrl, kOptAccessCtrl, kOptScan, kOptSort, kOptExtendedServices,
  kOptLevel1Segmentation, kOptLevel2Segmentation, kOptConcurrentOperations, kOptNamedResultSets,
  kOptionCount
};
using Z3950Options = std::bitset<kOptionCount>;

// Texts and values the client announces itself with.
extern const char* const kImplementationId;
extern const char* const kImplementationName;
extern const char* const kImplementationVersion;

struct InitPdu {
  std::string bytes;
  std::string log_copy;  // the same request with each password octet replaced by '*'
};
// initRequest; identification only when the user is not empty, the password only when given.
InitPdu EncodeInitRequest(std::string_view user, std::string_view password);
// searchRequest over result set "Default" of one database; encodedQuery is an operand or an
// operator node (z3950_query.h), wrapped here into the RPN query with the Bib-1 attribute set.
std::string EncodeSearchRequest(std::string_view database, std::string_view encodedQuery);
// presentRequest of USMARC records with element set "F" from result set "Default".
std::string EncodePresentRequest(int32_t start, int32_t count);
// scanRequest of n terms around an attributes-plus-term, the term second in the answer.
std::string EncodeScanRequest(std::string_view database, std::string_view attributesPlusTerm,
                              int32_t n);

// The options an initResponse announces (none when the root is another PDU); nullopt when an
// initResponse lacks its options.
std::optional<Z3950Options> ReadInitOptions(const DataElement& root);

struct SearchOutcome {
  std::string error;        // empty: the search succeeded
  bool well_formed = true;  // false: a mandatory element was missing (error says so)
  int32_t result_count = 0;
};
SearchOutcome ReadSearchResponse(const DataElement& root);

// The records of a presentResponse in the order sent: the octets of each MARC record, or "00000"
// for one delivered otherwise (a surrogate diagnostic, another encoding). nullopt when the
// response holds no record list.
std::optional<std::vector<std::string>> ReadPresentRecords(const DataElement& root);

struct ScanOutcome {
  std::string error;  // empty: the terms are valid
  std::vector<std::string> terms;
};
ScanOutcome ReadScanResponse(const DataElement& root);

}  // namespace retrieval
