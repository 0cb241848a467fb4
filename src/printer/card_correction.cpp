#include "printer/card_correction.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace printer {

namespace {

enum class Section { None, CallNumbers, Heading, Description, Udc, Inventory, Branches };

// The section a header line opens: the first header of the layout's order that it holds, as the
// layout's section pass takes it.
Section sectionOf(std::string_view line) {
  static constexpr std::array<std::pair<std::string_view, Section>, 6> headers = {{
      {"[SYGNATURY]", Section::CallNumbers},
      {"[HASLO]", Section::Heading},
      {"[PARAGRAF]", Section::Description},
      {"[UKD]", Section::Udc},
      {"[INWENTARZ]", Section::Inventory},
      {"[FILIE]", Section::Branches},
  }};
  for (const auto& [header, section] : headers)
    if (line.find(header) != std::string_view::npos) return section;
  return Section::None;
}

}  // namespace

CardCorrection EdytujKarte(const std::vector<TLiniaKarty>& lines, int first) {
  CardCorrection c;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TLiniaKarty& l = lines[i];
    if (int(i) < first) {
      if (l.kind == 'P') c.earlierDescription.push_back(l.text);
      continue;
    }
    switch (l.kind) {
      case 'H': c.heading.push_back(l.text); break;
      case 'S': c.callNumbers.push_back(l.text); break;
      case 'P': c.description.push_back(l.text); break;
      case 'U': c.udc.push_back(l.text); break;
      case 'I': c.inventory.push_back(l.text); break;
      case 'F': c.branches.push_back(l.text); break;
      default: break;
    }
  }
  return c;
}

std::vector<std::string> MemoLines(const std::vector<std::string>& description) {
  std::vector<std::string> memo;
  memo.reserve(description.size());
  for (const std::string& line : description) {
    std::string_view text = line;
    const bool indented = text.starts_with("<A>");
    if (indented || text.starts_with("<L>")) text.remove_prefix(3);
    if (const std::size_t end = text.find("</X>"); end != std::string_view::npos)
      text = text.substr(0, end);
    memo.push_back((indented ? "  " : "") + std::string(text));
  }
  return memo;
}

MemoCaret DodajAkapit(std::vector<std::string>& memo, MemoCaret at) {
  if (memo.empty()) memo.emplace_back();
  const int line = std::clamp(at.line, 0, int(memo.size()) - 1);
  std::string& text = memo[std::size_t(line)];
  const std::size_t column = std::size_t(std::clamp(at.column, 0, int(text.size())));
  if (column == 0) {
    text.insert(0, "  ");
    return {line, 2};
  }
  std::string rest = "  " + text.substr(column);
  text.erase(column);
  memo.insert(memo.begin() + line + 1, std::move(rest));
  return {line + 1, 2};
}

std::vector<std::string> MemoToDescription(const std::vector<std::string>& memo) {
  std::vector<std::string> out;
  out.reserve(memo.size());
  for (const std::string& line : memo) {
    const std::string trimmed = TrimCard(line);
    if (trimmed.empty()) out.push_back("<A>_</X>");
    else if (line.starts_with("  ")) out.push_back("<A>" + trimmed + "</X>");
    else out.push_back("<L>" + trimmed + "</X>");
  }
  return out;
}

std::vector<std::string> DescriptionSection(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The section always opens with its header: a first "<L>" line would otherwise fall into the
    // section before it.
    if (i == 0 || lines[i].starts_with("<A>")) out.push_back("[PARAGRAF]");
    out.push_back(lines[i]);
  }
  return out;
}

namespace {

// Card n's text with its "[PARAGRAF]" sections replaced by description (a whole description
// section, headers included): it stands where the first of them stood, or, with none, before the
// card's first "[UKD]", "[INWENTARZ]" or "[FILIE]" section, else at the card's end.
std::vector<std::string> replaceDescription(const std::vector<std::string>& text, int start,
                                            const std::vector<std::string>& description) {
  std::size_t end = std::size_t(start) + 1;
  while (end < text.size() && !Eok(text[end])) ++end;

  bool hasDescription = false;
  for (std::size_t i = std::size_t(start) + 1; i < end; ++i)
    hasDescription = hasDescription || (Eos(text[i]) && sectionOf(text[i]) == Section::Description);

  std::vector<std::string> out(text.begin(), text.begin() + start + 1);
  out.reserve(text.size() + description.size());
  bool placed = false;
  auto place = [&] {
    if (placed) return;
    placed = true;
    out.insert(out.end(), description.begin(), description.end());
  };
  bool inDescription = false;
  for (std::size_t i = std::size_t(start) + 1; i < end; ++i) {
    if (Eos(text[i])) {
      const Section s = sectionOf(text[i]);
      inDescription = s == Section::Description;
      if (inDescription || (!hasDescription && (s == Section::Udc || s == Section::Inventory ||
                                                s == Section::Branches)))
        place();
    }
    if (!inDescription) out.push_back(text[i]);
  }
  place();
  out.insert(out.end(), text.begin() + std::ptrdiff_t(end), text.end());
  return out;
}

// One paragraph of the card text as the layout indents it: the line that starts it (the first
// line of a "[PARAGRAF]" section not marked "<L>", or a line marked "<A>") and the lines that
// continue it. header: the section's header line when the paragraph opens its section, else -1.
struct TextParagraph {
  std::size_t first = 0;
  std::size_t last = 0;  // one past
  long header = -1;
};

// The card's paragraphs; false when a description line is not part of one (it stands before
// the first or a section goes on from the paragraph of the section before).
bool textParagraphs(const std::vector<std::string>& text, int start, std::vector<TextParagraph>& out) {
  bool inDescription = false;
  long header = -1;
  for (std::size_t i = std::size_t(start) + 1; i < text.size() && !Eok(text[i]); ++i) {
    if (Eos(text[i])) {
      inDescription = sectionOf(text[i]) == Section::Description;
      header = inDescription ? long(i) : -1;
      continue;
    }
    if (!inDescription) continue;
    const std::string trimmed = TrimCard(text[i]);
    const bool opens = !trimmed.empty() && ((header >= 0 && !trimmed.starts_with("<L>")) || trimmed.starts_with("<A>"));
    if (opens) {
      out.push_back({i, i + 1, header});
      header = -1;
    } else if (out.empty() || out.back().last != i) {
      return false;
    } else {
      out.back().last = i + 1;
    }
  }
  return true;
}

// The printed characters of a piece of description: blanks, wrappers and the empty-line mark
// left out, so a paragraph and the lines it was laid out in compare equal.
void appendInk(std::string_view line, std::string& ink) {
  std::string stripped(line);
  for (const std::string_view mark : {"<A>", "<L>", "</X>"})
    for (std::size_t at; (at = stripped.find(mark)) != std::string::npos;) stripped.replace(at, mark.size(), " ");
  if (TrimCard(stripped) == "_") return;
  for (const char ch : stripped)
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') ink += ch;
}

// Where the memo's paragraphs start: its first line, a line beginning with two blanks and an empty
// line, as MemoToDescription makes them paragraphs.
std::vector<std::size_t> memoParagraphs(const std::vector<std::string>& memo) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < memo.size(); ++i)
    if (i == 0 || memo[i].starts_with("  ") || TrimCard(memo[i]).empty()) starts.push_back(i);
  starts.push_back(memo.size());
  return starts;
}

bool sameParagraph(const std::vector<std::string>& a, std::size_t af, std::size_t al,
                   const std::vector<std::string>& b, std::size_t bf, std::size_t bl) {
  return al - af == bl - bf && std::equal(a.begin() + std::ptrdiff_t(af), a.begin() + std::ptrdiff_t(al),
                                          b.begin() + std::ptrdiff_t(bf));
}

}  // namespace

std::vector<std::string> GenerujNowaKarta(const std::vector<std::string>& text, int n,
                                          const std::vector<std::string>& earlierDescription,
                                          const std::vector<std::string>& memo) {
  const int start = CardStartLine(text, n);
  if (start < 0) return text;
  std::vector<std::string> lines = earlierDescription;
  for (std::string& line : MemoToDescription(memo)) lines.push_back(std::move(line));
  return replaceDescription(text, start, DescriptionSection(lines));
}

std::vector<std::string> ZakonczEdycje(const std::vector<std::string>& text, int n, const CardCorrection& collected,
                                       const std::vector<std::string>& memo) {
  const std::vector<std::string> shown = MemoLines(collected.description);
  if (memo == shown) return text;
  const int start = CardStartLine(text, n);
  if (start < 0) return text;

  // The whole description as memo lines, as it was laid out and as it is now.
  std::vector<std::string> before = MemoLines(collected.earlierDescription);
  std::vector<std::string> after = before;
  before.insert(before.end(), shown.begin(), shown.end());
  after.insert(after.end(), memo.begin(), memo.end());
  const std::vector<std::size_t> was = memoParagraphs(before);
  const std::vector<std::size_t> now = memoParagraphs(after);

  // The laid-out paragraphs must be the card text's, one for one and with the same characters;
  // otherwise (a paragraph the layout left out or joined) the memo is written back whole.
  std::vector<TextParagraph> paras;
  bool matches = textParagraphs(text, start, paras) && paras.size() + 1 == was.size();
  for (std::size_t p = 0; matches && p < paras.size(); ++p) {
    std::string inText, inMemo;
    for (std::size_t i = paras[p].first; i < paras[p].last; ++i) appendInk(text[i], inText);
    for (std::size_t i = was[p]; i < was[p + 1]; ++i) appendInk(before[i], inMemo);
    matches = inText == inMemo;
  }
  if (!matches) return GenerujNowaKarta(text, n, collected.earlierDescription, memo);

  // Paragraphs the user left as they were keep their card text; the others are read from the
  // memo. The paragraphs alike at the start and at the end are taken first; between them each
  // paragraph is matched with the one facing it or the next one on either side, so scattered
  // changes, added and removed paragraphs keep the rest, in time linear in the card.
  const std::size_t wasCount = was.size() - 1, nowCount = now.size() - 1;
  auto same = [&](std::size_t w, std::size_t v) {
    return sameParagraph(before, was[w], was[w + 1], after, now[v], now[v + 1]);
  };
  std::size_t head = 0;
  while (head < wasCount && head < nowCount && same(head, head)) ++head;
  std::size_t tail = 0;
  while (tail < wasCount - head && tail < nowCount - head && same(wasCount - tail - 1, nowCount - tail - 1)) ++tail;

  std::vector<std::string> description;
  auto keep = [&](const TextParagraph& p) {
    if (p.header >= 0 || description.empty())
      description.push_back(p.header >= 0 ? text[std::size_t(p.header)] : "[PARAGRAF]");
    description.insert(description.end(), text.begin() + std::ptrdiff_t(p.first), text.begin() + std::ptrdiff_t(p.last));
  };
  auto read = [&](std::size_t v) {
    const std::vector<std::string> changed(after.begin() + std::ptrdiff_t(now[v]), after.begin() + std::ptrdiff_t(now[v + 1]));
    for (std::string& line : MemoToDescription(changed)) {
      if (description.empty() || line.starts_with("<A>")) description.push_back("[PARAGRAF]");
      description.push_back(std::move(line));
    }
  };
  for (std::size_t p = 0; p < head; ++p) keep(paras[p]);
  const std::size_t wasEnd = wasCount - tail, nowEnd = nowCount - tail;
  for (std::size_t w = head, v = head; w < wasEnd || v < nowEnd;) {
    if (w < wasEnd && v < nowEnd && same(w, v)) {
      keep(paras[w++]);
      ++v;
    } else if (w < wasEnd && v + 1 < nowEnd && same(w, v + 1)) {
      read(v++);  // added
    } else if (v < nowEnd && w + 1 < wasEnd && same(w + 1, v)) {
      ++w;  // removed
    } else {
      if (v < nowEnd) read(v++);
      if (w < wasEnd) ++w;
    }
  }
  for (std::size_t p = wasEnd; p < wasCount; ++p) keep(paras[p]);
  return replaceDescription(text, start, description);
}

}  // namespace printer
