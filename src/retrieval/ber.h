#pragma once
// BER (Basic Encoding Rules) elements as byte strings: the encoder the Z39.50 requests and the
// encoded queries are built with, and the decoder that reads one whole response PDU into a tree.
// Tags and classes come from the callers; this module knows nothing of Z39.50.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace retrieval {

enum BerClass : int { kUniversal = 0, kApplication = 1, kContext = 2, kPrivate = 3 };

// One decoded element; the children belong to it.
struct DataElement {
  int32_t length = 0;  // octets the element occupied: identifier, length, contents (+2 for 00 00)
  int32_t cls = 0;
  bool constructed = false;
  int32_t tag = 0;
  std::string value;  // contents of a primitive element; empty for a constructed one
  std::vector<DataElement> children;

  // The first child with this tag number (any class), or nullptr.
  const DataElement* child(int32_t tag) const;
};

// The first element of a sibling chain whose tag number equals tag (the class is not compared),
// or nullptr.
const DataElement* FindElement(std::span<const DataElement> chain, int32_t tag);

// --- encoding -------------------------------------------------------------------------------

// One element: identifier octets, definite length (short or long form), then the contents. A
// constructed element gets the concatenation of its encoded children as contents.
std::string Encode(int cls, bool constructed, int32_t tag, std::string_view contents);
// Contents octets of an INTEGER: big-endian, no redundant leading octets (0 gives 00, 128 00 80).
std::string IntToBer(int32_t value);
// Contents read as an unsigned big-endian number (INTEGER and BOOLEAN contents of a peer); a value
// above the int32 range is held at INT32_MAX rather than wrapping into a negative number.
int32_t BerToInt(std::string_view contents);
// Contents octets of an OBJECT IDENTIFIER from its dotted form ("1.2.840.10003.3.1"). Arcs that
// are not numbers count as 0.
std::string EncodeOid(std::string_view dotted);

// --- decoding -------------------------------------------------------------------------------

// Where the decoder takes its bytes from: a connection (reads with a time-out) or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Appends exactly n bytes to out. False when they cannot all be had (time-out, peer closed,
  // end of the data); error() then says why in Polish and the source stays failed.
  virtual bool ReadExactly(std::size_t n, std::string& out) = 0;
  virtual const std::string& error() const = 0;
};

// Bytes held in memory; running out reads as the peer having closed the connection.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view data) : data_(data) {}
  bool ReadExactly(std::size_t n, std::string& out) override;
  const std::string& error() const override { return error_; }
  std::size_t position() const { return pos_; }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  std::string error_;
};

// Hard limits on what a peer may make the decoder hold. A response larger than the buffer the
// client announces at Init, or nested deeper than any Z39.50 response needs, is a broken peer.
struct BerLimits {
  std::size_t max_total = 100000;  // octets of one whole PDU
  int max_depth = 64;              // root is depth 1
};

// Reads one element with all its children. Every length is checked against the octets still
// allowed before anything is allocated; a violation ends the decoding like a broken connection.
class BerDecoder {
 public:
  explicit BerDecoder(ByteSource& source, BerLimits limits = {});

  // The next element, or nullopt when the source failed or the octets break the encoding rules
  // or the limits; error() then holds the text. Each call starts a new PDU budget.
  std::optional<DataElement> Decode();
  // The octets taken from the source by the last Decode (also after a failure).
  std::size_t consumed() const { return consumed_; }
  const std::string& error() const { return error_; }

 private:
  bool element(int depth, std::size_t room, DataElement& out);
  bool take(std::size_t n, std::string& out);
  bool peek(std::size_t n);
  bool byte(unsigned char& b);
  bool fail(const std::string& text);

  ByteSource& source_;
  BerLimits limits_;
  std::size_t consumed_ = 0;
  std::string error_;
  std::string scratch_;
  std::string pending_;  // octets looked at for an end-of-contents mark, not yet taken
};

// Decodes one element from the start of data; *used receives the octets it took. nullopt with
// *error set on failure.
std::optional<DataElement> DecodeBuffer(std::string_view data, std::size_t* used = nullptr,
                                        std::string* error = nullptr);

// Polish texts of the connection layer.
std::string TextNoAnswer();         // no data within the wait
std::string TextConnectionClosed(); // the peer closed, or a read gave nothing
std::string TextBadResponse();      // the response breaks the encoding rules or the limits

}  // namespace retrieval
