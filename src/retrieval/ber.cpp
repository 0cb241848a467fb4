/*
 * Builds BER elements, INTEGER contents and OBJECT IDENTIFIER contents as byte strings, and reads
 * one element tree from a ByteSource. Decode resets the per-PDU state and calls element
 * recursively; each level reads the identifier and length and then either the contents or its
 * children. Each level passes down the room it has left, so every announced length is checked
 * against the remaining budget before anything is read. take and peek share pending_: octets
 * peeked while looking for an end-of-contents mark are served first by the next take. consumed_
 * counts every octet taken, and fail keeps only the first error text.
 */
#include "retrieval/ber.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "platform/codepage.h"

using namespace platform::literals;

namespace retrieval {

std::string TextNoAnswer() { return "Brak odpowiedzi w zadanym czasie"_cp; }
std::string TextConnectionClosed() { return "Połączenie zostało przerwane"_cp; }
std::string TextBadResponse() { return "Błędna struktura odpowiedzi"_cp; }

const DataElement* DataElement::child(int32_t t) const { return FindElement(children, t); }

const DataElement* FindElement(std::span<const DataElement> chain, int32_t tag) {
  for (const DataElement& e : chain)
    if (e.tag == tag) return &e;
  return nullptr;
}

// --- encoding -------------------------------------------------------------------------------

namespace {

// Base-128 groups, most significant first, the top bit set on all but the last.
void appendBase128(std::string& out, uint64_t v) {
  // Ten groups of 7 bits cover any 64-bit value.
  char groups[10];
  int n = 0;
  do {
    groups[n++] = char(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  while (n > 1) out.push_back(char(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

}  // namespace

std::string Encode(int cls, bool constructed, int32_t tag, std::string_view contents) {
  std::string out;
  out.reserve(contents.size() + 8);
  // The class goes in the top two bits and the constructed flag in 0x20. The tag number goes in
  // the low five bits when it fits.
  unsigned char id = (unsigned char)((cls & 3) << 6) | (constructed ? 0x20 : 0);
  // 31 in the low bits marks the multi-octet form. That form also takes negative tags, read as
  // uint32.
  if (tag >= 0 && tag < 31) {
    out.push_back(char(id | tag));
  } else {
    out.push_back(char(id | 0x1F));
    appendBase128(out, uint32_t(tag));
  }
  const std::size_t len = contents.size();
  // In the long form the first octet gives the count of length octets. For example, 300 gives 0x82
  // 0x01 0x2C.
  if (len < 128) {
    out.push_back(char(len));
  } else {
    int n = 0;
    for (std::size_t v = len; v != 0; v >>= 8) ++n;
    out.push_back(char(0x80 + n));
    for (int i = n - 1; i >= 0; --i) out.push_back(char((len >> (8 * i)) & 0xFF));
  }
  out.append(contents);
  return out;
}

std::string IntToBer(int32_t value) {
  // Two's complement, most significant first, dropping octets that only repeat the sign.
  std::string out;
  const uint32_t u = uint32_t(value);
  // An octet is dropped while it and the top bit of the next one show the same sign. 128 (00 00 00
  // 80) drops two octets and gives 00 80. -1 stops at i = 0 and gives FF, so at least one octet is
  // always written.
  int i = 3;
  while (i > 0) {
    unsigned char top = (u >> (8 * i)) & 0xFF, next = (u >> (8 * (i - 1))) & 0xFF;
    if ((top == 0x00 && !(next & 0x80)) || (top == 0xFF && (next & 0x80)))
      --i;
    else
      break;
  }
  for (; i >= 0; --i) out.push_back(char((u >> (8 * i)) & 0xFF));
  return out;
}

int32_t BerToInt(std::string_view contents) {
  uint64_t v = 0;
  for (unsigned char b : contents) {
    v = (v << 8) | b;
    // The check runs after each octet, so leading zero octets never trigger the clamp.
    if (v > uint64_t(INT32_MAX)) return INT32_MAX;
  }
  return int32_t(v);
}

std::string EncodeOid(std::string_view dotted) {
  std::vector<uint64_t> arcs;
  std::size_t start = 0;
  // With <= an empty string or a trailing dot still yields an arc: "" gives the single arc 0, and
  // "1.2." gives 1, 2 and 0.
  while (start <= dotted.size()) {
    std::size_t dot = dotted.find('.', start);
    if (dot == std::string_view::npos) dot = dotted.size();
    uint64_t arc = 0;
    std::string_view arcText = dotted.substr(start, dot - start);
    if (std::from_chars(arcText.data(), arcText.data() + arcText.size(), arc).ec != std::errc{}) arc = 0;
    arcs.push_back(arc);
    start = dot + 1;
  }
  std::string out;
  if (arcs.empty()) return out;
  // The first two arcs share one value, 40 * X + Y. For "1.2.840" this gives 42 (0x2A) and then
  // 840 as 0x86 0x48.
  const uint64_t first = arcs.size() > 1 ? arcs[0] * 40 + arcs[1] : arcs[0] * 40;
  appendBase128(out, first);
  for (std::size_t i = 2; i < arcs.size(); ++i) appendBase128(out, arcs[i]);
  return out;
}

// --- decoding -------------------------------------------------------------------------------

bool MemorySource::ReadExactly(std::size_t n, std::string& out) {
  if (!error_.empty()) return false;
  // Comparing n with the bytes left avoids overflowing pos_ + n. The partial rest is still
  // appended, and the stored error makes every later call fail at the check above.
  if (n > data_.size() - pos_) {
    out.append(data_.substr(pos_));
    pos_ = data_.size();
    error_ = TextConnectionClosed();
    return false;
  }
  out.append(data_.substr(pos_, n));
  pos_ += n;
  return true;
}

BerDecoder::BerDecoder(ByteSource& source, BerLimits limits) : source_(source), limits_(limits) {}

bool BerDecoder::fail(const std::string& text) {
  if (error_.empty()) error_ = text;
  return false;
}

bool BerDecoder::take(std::size_t n, std::string& out) {
  // The budget is tested by subtraction, so consumed_ + n cannot overflow.
  if (n > limits_.max_total - consumed_) return fail(TextBadResponse());
  const std::size_t early = std::min(n, pending_.size());
  out.append(pending_, 0, early);
  pending_.erase(0, early);
  consumed_ += early;
  n -= early;
  if (n == 0) return true;
  const std::size_t before = out.size();
  const bool ok = source_.ReadExactly(n, out);
  // Octets appended by a failed read still count, so consumed() includes partial reads.
  consumed_ += out.size() - before;
  if (!ok) return fail(source_.error().empty() ? TextConnectionClosed() : source_.error());
  return true;
}

// Makes the next n octets readable without taking them.
bool BerDecoder::peek(std::size_t n) {
  // Peeked octets are not counted here; they count when take later removes them from pending_.
  if (pending_.size() >= n) return true;
  if (n > limits_.max_total - consumed_) return fail(TextBadResponse());
  if (!source_.ReadExactly(n - pending_.size(), pending_))
    return fail(source_.error().empty() ? TextConnectionClosed() : source_.error());
  return true;
}

bool BerDecoder::byte(unsigned char& b) {
  scratch_.clear();
  if (!take(1, scratch_)) return false;
  b = (unsigned char)scratch_[0];
  return true;
}

// Reads one element that may occupy at most room octets. A definite length is checked against
// room (and so against the whole PDU's budget) before its contents are read or allocated.
bool BerDecoder::element(int depth, std::size_t room, DataElement& out) {
  if (depth > limits_.max_depth) return fail(TextBadResponse());
  const std::size_t start = consumed_;
  auto used = [&] { return consumed_ - start; };

  if (room < 2) return fail(TextBadResponse());  // no element is shorter than two octets
  unsigned char id;
  if (!byte(id)) return false;
  out.cls = id >> 6;
  out.constructed = (id & 0x20) != 0;
  out.tag = id & 0x1F;
  if (out.tag == 0x1F) {
    uint32_t tag = 0;
    for (int octets = 0;; ++octets) {
      unsigned char b;
      // More than four tag octets would need over 28 bits.
      if (octets == 4 || !byte(b)) return fail(TextBadResponse());  // over 28 bits: not ours
      tag = (tag << 7) | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    out.tag = int32_t(tag);
  }

  unsigned char first;
  if (!byte(first)) return false;
  bool indefinite = false;
  std::size_t length = 0;
  if (first == 0x80) {
    indefinite = true;
  } else if (first & 0x80) {
    const int n = first & 0x7F;
    // A first octet of 0xFF gives n = 127 and is rejected here.
    if (n > 4) return fail(TextBadResponse());  // 0xFF is reserved; more than 4 octets we never hold
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      unsigned char b;
      if (!byte(b)) return false;
      v = (v << 8) | b;
    }
    length = std::size_t(v);
    if (v > uint64_t(room)) return fail(TextBadResponse());
  } else {
    length = first;
  }
  // used() already includes the identifier and length octets. An indefinite element only has its
  // header checked at this point.
  if (used() > room || (!indefinite && length > room - used())) return fail(TextBadResponse());

  if (!out.constructed) {
    // A primitive element that announces the indefinite form has no contents.
    if (!indefinite && !take(length, out.value)) return false;
  } else if (!indefinite) {
    // end is measured like used(), from this element's first octet.
    const std::size_t end = used() + length;
    while (used() < end) {
      DataElement c;
      if (!element(depth + 1, end - used(), c)) return false;
      out.children.push_back(std::move(c));
    }
  } else {
    for (;;) {
      // Fewer than two octets left cannot even hold the end mark.
      if (room - used() < 2) return fail(TextBadResponse());
      // End of contents: the octets 00 00 where the next element would begin.
      if (!peek(2)) return false;
      if (pending_[0] == '\0' && pending_[1] == '\0') {
        scratch_.clear();
        // The result is not checked because peek has already put both octets in pending_.
        take(2, scratch_);
        break;
      }
      DataElement c;
      if (!element(depth + 1, room - used(), c)) return false;
      out.children.push_back(std::move(c));
    }
  }
  // For the indefinite form this includes the two end-of-contents octets.
  out.length = int32_t(used());
  return true;
}

std::optional<DataElement> BerDecoder::Decode() {
  consumed_ = 0;
  error_.clear();
  pending_.clear();
  DataElement root;
  // The root gets the whole PDU budget as its room.
  if (!element(1, limits_.max_total, root)) return std::nullopt;
  return root;
}

std::optional<DataElement> DecodeBuffer(std::string_view data, std::size_t* used,
                                        std::string* error) {
  MemorySource source(data);
  BerDecoder decoder(source);
  std::optional<DataElement> e = decoder.Decode();
  // The position is set even after a failure, so it tells how far the decoder read.
  if (used) *used = source.position();
  if (error) *error = decoder.error();
  return e;
}

}  // namespace retrieval
