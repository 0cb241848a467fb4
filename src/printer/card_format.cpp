#include "printer/card_format.h"

#include "platform/graphics.h"
#include "session/text_utils.h"

#include <algorithm>
#include <array>

namespace printer {

namespace {

constexpr std::array<std::string_view, 6> kSectionHeaders = {
    "[SYGNATURY]", "[HASLO]", "[PARAGRAF]", "[UKD]", "[INWENTARZ]", "[FILIE]"};

bool contains(std::string_view line, std::string_view what) {
  return line.find(what) != std::string_view::npos;
}

// 1-based position of the first occurrence, 0 when absent or when what is empty.
std::size_t pos(std::string_view text, std::string_view what) {
  if (what.empty()) return 0;
  std::size_t p = text.find(what);
  return p == std::string_view::npos ? 0 : p + 1;
}

}  // namespace

bool Eok(std::string_view line) {
  // "[KARTA_CENTRALNA]" does not contain "[KARTA]", so both are looked for.
  return contains(line, "[KARTA]") || contains(line, "[KARTA_CENTRALNA]");
}

bool Eos(std::string_view line) {
  return std::any_of(kSectionHeaders.begin(), kSectionHeaders.end(),
                     [&](std::string_view h) { return contains(line, h); });
}

bool IsCentralCardStart(std::string_view line) { return TrimCard(line) == "[KARTA_CENTRALNA]"; }

int CardStartLine(const std::vector<std::string>& text, int n) {
  int seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Eok(text[i]) && ++seen == n) return int(i);
  }
  return -1;
}

int CountCards(const std::vector<std::string>& text) {
  return int(std::count_if(text.begin(), text.end(), [](const std::string& l) { return Eok(l); }));
}

std::string TrimCard(std::string_view text) { return session::Trim(text, session::Blanks::Controls); }

std::string StripWrapper(std::string_view line) {
  if (!(line.starts_with("<A>") || line.starts_with("<L>"))) return std::string(line);
  line.remove_prefix(3);
  // A line whose closing mark is missing keeps all its text.
  if (line.ends_with("</X>")) line.remove_suffix(4);
  return std::string(line);
}

std::string UsunZbedneSpacje(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingBlank = false;
  for (char ch : text) {
    if (ch == ' ') {
      pendingBlank = !out.empty();
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += ch;
  }
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

std::size_t SzukajNast(std::string_view text, std::string_view a, std::string_view d,
                       std::size_t tokenPos) {
  return SzukajNast(text, a, d, tokenPos, 0);
}

std::size_t SzukajNast(std::string_view text, std::string_view a, std::string_view d,
                       std::size_t tokenPos, std::size_t enough) {
  std::size_t behind = tokenPos - 1 + d.size();  // 0-based index just behind the token
  for (;;) {
    // Every answer from here on is at least behind (1-based: the token's last character).
    if (enough > 0 && behind >= enough) return behind;
    std::string_view window = text.substr(std::min(behind, text.size()), 500);
    std::size_t found = a.empty() ? std::string_view::npos : window.find(a);
    if (found == std::string_view::npos) return behind;  // 1-based: the token's last character
    std::size_t at = behind + found;
    if (text.substr(at).starts_with(d)) {
      behind = at + d.size();
      continue;
    }
    return at + 1;
  }
}

namespace {

// The next place of a separator in the text at or after a start that only moves forward: each
// character is looked at once, so splitting stays linear in the text however many cuts it makes.
class NextFind {
 public:
  NextFind(std::string_view text, std::string_view what) : text_(text), what_(what) {}
  // The 1-based position of the separator in text.substr(from), 0 when it is not there.
  std::size_t from(std::size_t from) {
    if (what_.empty()) return 0;
    if (!searched_ || (at_ != std::string_view::npos && at_ < from)) {
      at_ = text_.find(what_, from);
      searched_ = true;
    }
    return at_ == std::string_view::npos ? 0 : at_ - from + 1;
  }

 private:
  std::string_view text_, what_;
  std::size_t at_ = std::string_view::npos;
  bool searched_ = false;
};

}  // namespace

std::vector<std::string> DzielLinie(std::string_view text, std::string_view a, std::string_view b,
                                    std::string_view c, std::string_view d) {
  std::vector<std::string> pieces;
  NextFind fa(text, a), fb(text, b), fc(text, c), fd(text, d);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::string_view rest = text.substr(start);
    std::size_t pa = fa.from(start), pb = fb.from(start), pc = fc.from(start);
    const std::size_t pd = fd.from(start);
    // A separator found where the protected token starts is looked for again behind the token,
    // at every cut (not only the first), so "x+a::b" still cuts after the "::". The cut is the
    // nearest separator: the search behind a chain of tokens ("1::1 1::1 ...") goes no further
    // than a separator already found, so that a cut reads only about as far as it reaches and
    // the splitting stays linear however long the chain.
    if (pd > 0) {
      if (pc == pd) pc = 0;
      std::size_t nearest = 0;
      for (std::size_t p : {pa, pb, pc})
        if (p > 0 && p != pd && (nearest == 0 || p < nearest)) nearest = p;
      if (pa == pd) {
        pa = SzukajNast(rest, a, d, pd, nearest);
        if (pa > 0 && (nearest == 0 || pa < nearest)) nearest = pa;
      }
      if (pb == pd) pb = SzukajNast(rest, b, d, pd, nearest);
    }
    std::size_t cut = 0;
    for (std::size_t p : {pa, pb, pc}) {
      if (p > 0 && (cut == 0 || p < cut)) cut = p;
    }
    if (cut == 0 || cut > rest.size()) cut = rest.size();
    pieces.emplace_back(rest.substr(0, cut));
    start += cut;
  }
  return pieces;
}

void GenLine(std::vector<TLiniaKarty>& out, std::string_view text, int x, int y, char kind,
             bool indent, double g) {
  // Every line is wrapped, also one whose own text begins with "<": readers strip three
  // characters in front and four behind, and would eat the text of an unwrapped line.
  std::string inner(text.substr(0, kCardLineMax - 7));
  if (inner == "_") inner = "  ";
  TLiniaKarty line;
  line.text = (kind == 'P' && indent ? "<A>" : "<L>") + inner + "</X>";
  line.kind = kind;
  line.X = int(platform::roundHalfEven(x / g));
  line.Y = int(platform::roundHalfEven(y / g));
  out.push_back(std::move(line));
}

}  // namespace printer
