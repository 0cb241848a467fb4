#include "session/text_utils.h"

#include <QDate>
#include <algorithm>
#include <vector>

namespace session {

std::string TrimBlanks(std::string_view text) {
  std::size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

std::string SplitOff(std::string& text, std::string_view separator) {
  return SplitOffTrim(text, separator, "LR");
}

std::string SplitOffTrim(std::string& text, std::string_view separator, std::string_view options) {
  std::string piece;
  std::size_t pos = separator.empty() ? std::string::npos : text.find(separator);
  if (pos == std::string::npos) {
    piece = std::move(text);
    text.clear();
  } else {
    piece = text.substr(0, pos);
    text.erase(0, pos + separator.size());
  }
  if (options.find('L') != std::string_view::npos) {
    std::size_t b = piece.find_first_not_of(' ');
    piece.erase(0, b == std::string::npos ? piece.size() : b);
  }
  if (options.find('R') != std::string_view::npos) {
    std::size_t e = piece.find_last_not_of(' ');
    piece.erase(e == std::string::npos ? 0 : e + 1);
  }
  return piece;
}

std::string JoinNonEmpty(std::string_view a, std::string_view separator, std::string_view b) {
  if (!a.empty() && !b.empty()) return std::string(a) + std::string(separator) + std::string(b);
  return std::string(a.empty() ? b : a);
}

bool WildMatch(std::string_view text, std::string_view pattern) {
  // Tokens: -1 any run, -2 any one character, otherwise a literal byte.
  std::vector<int> tok;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    unsigned char c = (unsigned char)pattern[i];
    if (c == '\\') {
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
      starP = p++;
      starT = t;
    } else if (p < tok.size() && (tok[p] == -2 || tok[p] == (unsigned char)text[t])) {
      ++p;
      ++t;
    } else if (starP != std::string::npos) {
      p = starP + 1;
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
  return {};  // "~1" to "~8": removed
}
}  // namespace

std::string DecodeTildeEscapes(std::string text) {
  for (std::size_t i; (i = text.find('~')) != std::string::npos;) {
    if (i + 1 >= text.size()) {
      text.erase(i);
      continue;
    }
    char k = text[i + 1];
    if ((k >= '0' && k <= '9') || k == ':' || k == '^') {
      if (i + 2 >= text.size()) {
        text.erase(i);
      } else {
        text.replace(i, 3, tildeLetter(k, text[i + 2]));
      }
    } else if (k == 'D' || k == 'E' || k == 'G' || k == 'M' || k == 'P') {
      text.replace(i, 2, "\"");
    } else {
      text.erase(i, 1);
    }
  }
  return text;
}

namespace {
struct NumberSlot {
  bool present = false;
  unsigned long long value = 0;
  std::string prefix, suffix;
  int next = -1, prev = -1;
};
struct RangeItem {
  std::string text;
  NumberSlot slot[3];
};

unsigned long long digitsValue(std::string_view digits) {
  unsigned long long v = 0;
  for (char c : digits) {
    if (v > (~0ULL - 9) / 10) return ~0ULL;  // saturate absurdly long runs
    v = v * 10 + unsigned(c - '0');
  }
  return v;
}
}  // namespace

std::string CompressRanges(std::string_view text, std::string_view separator) {
  std::vector<RangeItem> items;
  std::string rest(text);
  while (!rest.empty()) {
    std::string piece = SplitOff(rest, separator);
    if (!piece.empty()) items.push_back({piece, {}});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const RangeItem& a, const RangeItem& b) { return a.text < b.text; });

  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (RangeItem& it : items) {
    std::size_t end = it.text.size();
    for (int k = 0; k < 3; ++k) {
      while (end > 0 && !isDigit(it.text[end - 1])) --end;
      if (end == 0) break;
      std::size_t begin = end;
      while (begin > 0 && isDigit(it.text[begin - 1])) --begin;
      NumberSlot& s = it.slot[k];
      s.present = true;
      s.value = digitsValue(std::string_view(it.text).substr(begin, end - begin));
      s.prefix = it.text.substr(0, begin);
      s.suffix = it.text.substr(end);
      end = begin;
    }
  }

  const int n = int(items.size());
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        NumberSlot& x = items[a].slot[k];
        NumberSlot& y = items[b].slot[k];
        if (a == b || !x.present || !y.present || x.next >= 0 || y.prev >= 0) continue;
        if (x.prefix == y.prefix && x.suffix == y.suffix && x.value != ~0ULL &&
            y.value == x.value + 1) {
          x.next = b;
          y.prev = a;
        }
      }
  for (int a = 0; a < n; ++a) {
    int lowest = -1;
    for (int k = 0; k < 3 && lowest < 0; ++k)
      if (items[a].slot[k].next >= 0 || items[a].slot[k].prev >= 0) lowest = k;
    if (lowest < 0) continue;
    for (int k = lowest + 1; k < 3; ++k) {
      NumberSlot& s = items[a].slot[k];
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
      if (s.prev >= 0) continue;  // inside a run
      int last = a;
      for (int guard = 0; items[last].slot[linked].next >= 0 && guard < n; ++guard)
        last = items[last].slot[linked].next;
      out += s.prefix + std::to_string(s.value) + s.suffix + " - " + s.prefix +
             std::to_string(items[last].slot[linked].value) + s.suffix;
    }
    out += std::string(separator);
  }
  return out;
}

}  // namespace session
