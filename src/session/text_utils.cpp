/*
 * Text helpers for the session: trimming under a chosen set of blank characters, ASCII case
 * changes, splitting on separators and "|" lists, wildcard matching, character masks,
 * percent-encoding, the tilde escapes, and the folding of numbered items into ranges. The trim and
 * split helpers return views inside a call and copy only at the end. CompressRanges is the largest
 * piece. It splits and sorts the items, finds up to three digit runs in each, links each item to
 * one whose number in the same run is one higher with the same text around it, keeps only each
 * item's lowest linked run, and writes each chain as "first - last".
 */
#include "session/text_utils.h"

#include "session/coder.h"

#include <cstdint>
#include <unordered_map>

#include <QDate>
#include <algorithm>
#include <vector>

namespace session {

namespace {

bool isBlank(char c, Blanks blanks) {
  switch (blanks) {
    case Blanks::Space: return c == ' ';
    case Blanks::SpaceOrTab: return c == ' ' || c == '\t';
    case Blanks::SpaceOrNewline: return c == ' ' || c == '\n';
    // Controls counts every byte up to and including space, so NUL and all control characters are
    // trimmed as well.
    case Blanks::Controls: return static_cast<unsigned char>(c) <= ' ';
  }
  return false;
}

std::string_view trimLeftView(std::string_view text, Blanks blanks) {
  while (!text.empty() && isBlank(text.front(), blanks)) text.remove_prefix(1);
  return text;
}

std::string_view trimRightView(std::string_view text, Blanks blanks) {
  while (!text.empty() && isBlank(text.back(), blanks)) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view TrimView(std::string_view text, Blanks blanks) {
  return trimRightView(trimLeftView(text, blanks), blanks);
}

std::string Trim(std::string_view text, Blanks blanks) { return std::string(TrimView(text, blanks)); }

std::string TrimLeft(std::string_view text, Blanks blanks) {
  return std::string(trimLeftView(text, blanks));
}

std::string TrimRight(std::string_view text, Blanks blanks) {
  return std::string(trimRightView(text, blanks));
}

// Trims spaces only; tabs and line breaks stay.
std::string TrimBlanks(std::string_view text) { return Trim(text, Blanks::Space); }

// Only the ASCII letters a to z change; every other byte, including the code page's own letters,
// is returned as is.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string text) {
  for (char& c : text) c = UpperAscii(c);
  return text;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

std::string UpperCp1250(std::string_view text) { return upper_converter().Convert(text); }

std::string SplitOff(std::string& text, std::string_view separator) {
  return SplitOffTrim(text, separator, "LR");
}

std::string SplitOffTrim(std::string& text, std::string_view separator, std::string_view options) {
  std::string piece;
  // An empty separator is treated like one that is absent.
  std::size_t pos = separator.empty() ? std::string::npos : text.find(separator);
  if (pos == std::string::npos) {
    // With no separator found, the whole text becomes the piece and the source is left empty, so
    // repeated calls eventually return empty pieces.
    piece = std::move(text);
    text.clear();
  } else {
    piece = text.substr(0, pos);
    text.erase(0, pos + separator.size());
  }
  // The "L" and "R" options trim with the default blanks of TrimLeft and TrimRight; SplitOff
  // passes "LR".
  if (options.find('L') != std::string_view::npos) piece = TrimLeft(piece);
  if (options.find('R') != std::string_view::npos) piece = TrimRight(piece);
  return piece;
}

std::vector<std::string> SplitBars(std::string_view text, BarList kind, BarTrim trim) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    // A Terminated list stops when the text is used up, so "a|b|" gives {"a","b"} and an empty
    // text gives nothing. The other kind always yields a piece after the last bar, so "a|b|" gives
    // {"a","b",""}.
    if (kind == BarList::Terminated && at >= text.size()) break;
    const std::size_t bar = text.find('|', at);
    std::string_view piece = text.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at);
    if (trim == BarTrim::Blanks) piece = TrimView(piece);
    out.emplace_back(piece);
    if (bar == std::string_view::npos) break;
    at = bar + 1;
  }
  return out;
}

std::vector<std::string> SplitNames(std::string_view names) {
  std::vector<std::string> out = SplitBars(names, BarList::Terminated, BarTrim::Blanks);
  // Pieces that trim to nothing are dropped, so "a| |b|" gives {"a","b"}.
  out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
  return out;
}

std::pair<std::string, std::string> SplitAtBar(std::string_view text) {
  const std::size_t bar = text.find('|');
  // With no bar, the whole text is the first half and the second is empty.
  if (bar == std::string_view::npos) return {std::string(text), {}};
  return {std::string(text.substr(0, bar)), std::string(text.substr(bar + 1))};
}

std::optional<std::pair<std::string, std::string>> CutAt(std::string_view text, std::string_view separator) {
  const std::size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
  // An empty separator, or one that does not occur, gives no value rather than an empty pair.
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(text.substr(0, at)), std::string(text.substr(at + separator.size()))};
}

std::vector<std::pair<std::string, std::string>> BarPairs(std::string_view text, BarTrim trim, LoneName lone) {
  std::vector<std::string> pieces = SplitBars(text, BarList::Terminated, trim);
  // With Dropped, a name not closed by "|" is left out: "n1|c1|n2" gives only (n1,c1), while
  // "n1|c1|n2|" gives (n1,c1) and (n2,""). An empty text has an even count of zero, so back() is
  // never reached.
  if (lone == LoneName::Dropped && pieces.size() % 2 == 1 && text.back() != '|') pieces.pop_back();
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i < pieces.size(); i += 2)
    out.emplace_back(std::move(pieces[i]), i + 1 < pieces.size() ? std::move(pieces[i + 1]) : std::string());
  return out;
}

std::string JoinNonEmpty(std::string_view a, std::string_view separator, std::string_view b) {
  // The separator appears only between two non-empty parts; ("a", ", ", "") gives "a".
  if (!a.empty() && !b.empty()) return std::string(a) + std::string(separator) + std::string(b);
  return std::string(a.empty() ? b : a);
}

bool WildMatch(std::string_view text, std::string_view pattern) {
  // Tokens: -1 any run, -2 any one character, otherwise a literal byte.
  std::vector<int> tok;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    unsigned char c = (unsigned char)pattern[i];
    if (c == '\\') {
      // A trailing lone backslash stands for itself; the negative codes for "*" and "?" cannot
      // clash with a byte, which is 0 to 255.
      tok.push_back(i + 1 < pattern.size() ? (unsigned char)pattern[++i] : '\\');
    } else if (c == '*') {
      tok.push_back(-1);
    } else if (c == '?') {
      tok.push_back(-2);
    } else {
      tok.push_back(c);
    }
  }
  // Greedy matching with a single back-track point for the last star: linear in practice.
  std::size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
  while (t < text.size()) {
    if (p < tok.size() && tok[p] == -1) {
      // The star is remembered with the text position it began at, so a later mismatch can retry
      // with the star taking one more character.
      starP = p++;
      starT = t;
    } else if (p < tok.size() && (tok[p] == -2 || tok[p] == (unsigned char)text[t])) {
      ++p;
      ++t;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      // On "a*c" against "abbc" the star first takes nothing; each failed "c" moves starT on by
      // one until "c" meets the last byte.
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < tok.size() && tok[p] == -1) ++p;
  return p == tok.size();
}

std::string ApplyMask(std::string_view text, std::string_view mask) {
  std::string out;
  std::size_t pos = 0;
  for (char m : mask) {
    // "A" copies the next text character and a backslash skips one. Any other mask character is
    // copied literally, and once an "A" or backslash finds the text used up, the rest of the mask
    // is dropped: "AA-AA" gives "12-34" on "1234" and "12-" on "12".
    if (m == 'A' || m == '\\') {
      if (pos >= text.size()) break;
      if (m == 'A') out.push_back(text[pos]);
      ++pos;
    } else {
      out.push_back(m);
    }
  }
  return out;
}

std::string ApplyMaskRight(std::string_view text, std::string_view mask) {
  std::string out;
  std::size_t left = text.size();  // characters of text not yet used, counted from the left
  // The mask is read from the right against the text's last characters: "A-AA" on "1234" gives
  // "2-34", and the unmatched "1" is dropped.
  for (auto it = mask.rbegin(); it != mask.rend(); ++it) {
    char m = *it;
    if (m == 'A' || m == '\\') {
      if (left == 0) break;
      --left;
      if (m == 'A') out.insert(out.begin(), text[left]);
    } else {
      out.insert(out.begin(), m);
    }
  }
  return out;
}

std::string DateAfterDays(int n) {
  return QDate::currentDate().addDays(n).toString("yyyyMMdd").toStdString();
}

std::string PercentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Everything but ASCII letters and digits is encoded as uppercase hex of its byte; "a b" gives
    // "a%20b".
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

namespace {
// The replacement of "~" + digit/colon/caret + letter; "" removes the three characters.
std::string tildeLetter(char kind, char c) {
  switch (kind) {
    case '0':
      switch (c) {
        case 'E': return "E";
        case 'a': return "a";
        case 'e': return "\xE9";  // é
        case 'u': return "u";
      }
      return {};
    case '9':
      if (c == 'C') return "\xC7";  // Ç
      if (c == 'c') return "\xE7";  // ç
      return {};
    case ':':
      switch (c) {
        case 'A': return "\xC4";  // Ä
        case 'O': return "\xD6";  // Ö
        case 'U': return "\xDC";  // Ü
        case 'a': return "\xE4";  // ä
        case 'e': return "\xEB";  // ë
        case 'i': return "\xF5";  // ő
        case 'o': return "\xF6";  // ö
        case 'r': return "r";
        case 'u': return "\xFC";  // ü
      }
      return {};
    case '^':
      switch (c) {
        case 'G': case 'S': case 'n': return "A";
        case 'K': case 'T': case 'W': return "E";
        case 'a': case 'b': return "a";
        case 'm': return "C";
        case 's': return "c";
        case 'u': return "e";
      }
      return {};
  }
  // Any pair not listed yields empty, so its three characters are removed.
  return {};  // "~1" to "~8": removed
}
}  // namespace

std::string DecodeTildeEscapes(std::string text) {
  // One pass: what is before a "~" never changes again and no replacement holds a "~", so this
  // is the same as replacing the first "~" and searching again from the start.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '~') {
      out.push_back(text[i++]);
      continue;
    }
    // A "~" at the very end, or a three-character escape cut short at the end, ends the output
    // there.
    if (i + 1 >= text.size()) break;
    const char k = text[i + 1];
    if ((k >= '0' && k <= '9') || k == ':' || k == '^') {
      if (i + 2 >= text.size()) break;
      out += tildeLetter(k, text[i + 2]);
      i += 3;
    } else if (k == 'D' || k == 'E' || k == 'G' || k == 'M' || k == 'P') {
      // A "~" followed by one of D, E, G, M or P becomes a double quote.
      out.push_back('"');
      i += 2;
    } else {
      ++i;  // the "~" alone goes; the character after it is read as any other
    }
  }
  return out;
}

namespace {
// A number of an item: its digits run over [begin, end) of the item's text, so the prefix is the
// text before begin and the suffix the text from end.
struct NumberSlot {
  bool present = false;
  unsigned long long value = 0;
  std::uint32_t begin = 0, end = 0;
  int next = -1, prev = -1;
};
struct RangeItem {
  std::string text;
  NumberSlot slot[3];
  std::string_view prefix(int k) const { return std::string_view(text).substr(0, slot[k].begin); }
  std::string_view suffix(int k) const { return std::string_view(text).substr(slot[k].end); }
};

unsigned long long digitsValue(std::string_view digits) {
  unsigned long long v = 0;
  for (char c : digits) {
    // A value that would pass the top of the range sticks at ~0ULL, which the linking step skips,
    // so adding 1 cannot wrap.
    if (v > (~0ULL - 9) / 10) return ~0ULL;  // saturate absurdly long runs
    v = v * 10 + unsigned(c - '0');
  }
  return v;
}

// Items of one slot that share prefix, suffix and number, in item order.
struct SlotKey {
  std::string_view prefix, suffix;
  unsigned long long value;
  bool operator==(const SlotKey&) const = default;
};
struct SlotKeyHash {
  std::size_t operator()(const SlotKey& k) const {
    const std::hash<std::string_view> h;
    // Mixes the hashes of both views and the value; items equal under operator== hash equally.
    return h(k.prefix) * 31 + h(k.suffix) * 17 + std::hash<unsigned long long>()(k.value);
  }
};
struct SlotGroup {
  std::vector<int> items;
  // Items are appended in item order and the linking pass visits items in order, so handing out
  // items[taken] gives each one to the first item that asks.
  std::size_t taken = 0;  // items before this one already have a predecessor
};

// The pieces between separators (all of the text when the separator is empty), blanks trimmed
// at both ends, empty ones dropped: what repeated SplitOff gives, in one pass.
std::vector<std::string> splitItems(std::string_view text, std::string_view separator) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t hit = separator.empty() ? std::string_view::npos : text.find(separator, pos);
    std::string_view piece = text.substr(pos, hit == std::string_view::npos ? text.npos : hit - pos);
    pos = hit == std::string_view::npos ? text.size() : hit + separator.size();
    piece = TrimView(piece);
    // Pieces that are empty after trimming are dropped, so doubled separators add no items.
    if (piece.empty()) continue;
    out.emplace_back(piece);
  }
  return out;
}
}  // namespace

std::string CompressRanges(std::string_view text, std::string_view separator) {
  std::vector<RangeItem> items;
  for (std::string& piece : splitItems(text, separator)) items.push_back({std::move(piece), {}});
  // Sorting is by whole text, so "s10" comes before "s9"; the output follows this order.
  std::stable_sort(items.begin(), items.end(),
                   [](const RangeItem& a, const RangeItem& b) { return a.text < b.text; });

  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (RangeItem& it : items) {
    std::size_t end = it.text.size();
    // Slot 0 is the rightmost digit run, slot 1 the run before it, and slot 2 the one before that;
    // an item with fewer runs leaves the higher slots absent.
    for (int k = 0; k < 3; ++k) {
      while (end > 0 && !isDigit(it.text[end - 1])) --end;
      if (end == 0) break;
      std::size_t begin = end;
      while (begin > 0 && isDigit(it.text[begin - 1])) --begin;
      NumberSlot& s = it.slot[k];
      s.present = true;
      s.value = digitsValue(std::string_view(it.text).substr(begin, end - begin));
      s.begin = std::uint32_t(begin);
      s.end = std::uint32_t(end);
      end = begin;
    }
  }

  // Each item, in order, links to the first item after its number that has no predecessor yet:
  // the same links as testing every pair, found through one table per slot.
  const int n = int(items.size());
  for (int k = 0; k < 3; ++k) {
    std::unordered_map<SlotKey, SlotGroup, SlotKeyHash> groups;
    for (int b = 0; b < n; ++b) {
      const NumberSlot& y = items[b].slot[k];
      if (y.present) groups[{items[b].prefix(k), items[b].suffix(k), y.value}].items.push_back(b);
    }
    for (int a = 0; a < n; ++a) {
      NumberSlot& x = items[a].slot[k];
      if (!x.present || x.value == ~0ULL) continue;
      // A successor must match on prefix, suffix and this slot's value plus one. For "s1, s2, s3,
      // x" with ", ", s1 links to s2 and s2 to s3.
      auto g = groups.find({items[a].prefix(k), items[a].suffix(k), x.value + 1});
      // A group whose items all have a predecessor already gives no link, so each item has at most
      // one predecessor per slot.
      if (g == groups.end() || g->second.taken >= g->second.items.size()) continue;
      const int b = g->second.items[g->second.taken++];
      x.next = b;
      items[b].slot[k].prev = a;
    }
  }
  for (int a = 0; a < n; ++a) {
    int lowest = -1;
    for (int k = 0; k < 3 && lowest < 0; ++k)
      if (items[a].slot[k].next >= 0 || items[a].slot[k].prev >= 0) lowest = k;
    if (lowest < 0) continue;
    for (int k = lowest + 1; k < 3; ++k) {
      NumberSlot& s = items[a].slot[k];
      // Clearing a link also clears the partner's side, so a later item whose lowest link was cut
      // this way can end up unlinked.
      if (s.next >= 0) items[s.next].slot[k].prev = -1;
      if (s.prev >= 0) items[s.prev].slot[k].next = -1;
      s.next = s.prev = -1;
    }
  }

  std::string out;
  for (int a = 0; a < n; ++a) {
    int linked = -1;
    for (int k = 0; k < 3 && linked < 0; ++k)
      if (items[a].slot[k].next >= 0 || items[a].slot[k].prev >= 0) linked = k;
    if (linked < 0) {
      out += items[a].text;
    } else {
      const NumberSlot& s = items[a].slot[linked];
      // Items inside a chain print nothing, not even a separator; only the chain's start writes
      // the range.
      if (s.prev >= 0) continue;  // inside a run
      int last = a;
      // The walk is bounded to n steps and ends at the last item of the chain.
      for (int guard = 0; items[last].slot[linked].next >= 0 && guard < n; ++guard)
        last = items[last].slot[linked].next;
      const std::string prefix(items[a].prefix(linked)), suffix(items[a].suffix(linked));
      // The number is rewritten from its value, so leading zeros are not kept. The example gives
      // "s1 - s3, x, ", since a separator follows every written item, the last one too.
      out += prefix + std::to_string(s.value) + suffix + " - " + prefix +
             std::to_string(items[last].slot[linked].value) + suffix;
    }
    out += std::string(separator);
  }
  return out;
}

}  // namespace session
