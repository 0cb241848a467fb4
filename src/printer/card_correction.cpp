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

std::vector<std::string> GenerujNowaKarta(const std::vector<std::string>& text, int n,
                                          const std::vector<std::string>& earlierDescription,
                                          const std::vector<std::string>& memo) {
  const int start = CardStartLine(text, n);
  if (start < 0) return text;
  std::size_t end = std::size_t(start) + 1;
  while (end < text.size() && !Eok(text[end])) ++end;

  bool hasDescription = false;
  for (std::size_t i = std::size_t(start) + 1; i < end; ++i)
    hasDescription = hasDescription || (Eos(text[i]) && sectionOf(text[i]) == Section::Description);

  std::vector<std::string> lines = earlierDescription;
  for (std::string& line : MemoToDescription(memo)) lines.push_back(std::move(line));
  const std::vector<std::string> description = DescriptionSection(lines);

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

std::vector<std::string> ZakonczEdycje(const std::vector<std::string>& text, int n, const CardCorrection& collected,
                                       const std::vector<std::string>& memo) {
  if (memo == MemoLines(collected.description)) return text;
  return GenerujNowaKarta(text, n, collected.earlierDescription, memo);
}

}  // namespace printer
