/*
 * Turns report bytes into lines and lines into paragraphs of styled runs. ReadFormatText walks the
 * lines once, holding the current font in a run without text and treating the last paragraph as
 * the current one. It stops at the first directive whose numbers fail and returns what it read,
 * with the error set.
 */
#include "printer/format_report.h"

#include <cstddef>

#include "platform/codepage.h"

namespace printer {

using platform::literals::operator""_cp;

std::string FormatParagraph::text() const {
  std::string all;
  for (const FormatRun& r : runs) all += r.text;
  return all;
}

// A final line end adds no empty line: "a\r\nb\n" gives {"a", "b"}, "a\n\nb" gives {"a", "", "b"},
// and empty bytes give no lines.
std::vector<std::string> SplitReportLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::size_t cut = end;
    if (cut > start && bytes[cut - 1] == '\r') --cut;
    lines.push_back(bytes.substr(start, cut - start));
    start = end + 1;
  }
  return lines;
}

namespace {

constexpr char kBackspace = '\x08';

// One number of a paragraph directive from text[pos, end): blanks, an optional "-", the digits.
// Leaves pos after the digits. False (with the reason) when there are no digits or the number is
// beyond the indent bound.
bool readNumber(const std::string& text, std::size_t& pos, std::size_t end, int& value,
                std::string& error, const std::string& line) {
  while (pos < end && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < end && text[pos] == '-') {
    negative = true;
    ++pos;
  }
  const std::size_t digits = pos;
  long long n = 0;
  while (pos < end && text[pos] >= '0' && text[pos] <= '9') {
    n = n * 10 + (text[pos] - '0');
    // Checked at each digit, so 40000 fails at its fifth digit.
    if (n > kMaxFormatIndent) {
      error = "Za duża liczba w wierszu \""_cp + line + "\"";
      return false;
    }
    ++pos;
  }
  // Also reached by a lone "-".
  if (pos == digits) {
    error = "Błędna liczba w wierszu \""_cp + line + "\"";
    return false;
  }
  value = static_cast<int>(negative ? -n : n);
  return true;
}

}  // namespace

FormatText ReadFormatText(const std::vector<std::string>& lines) {
  FormatText out;
  out.paragraphs.emplace_back();
  FormatRun style;  // the font of what follows: text empty
  bool newParagraph = true;
  bool holdsText = false;

  auto append = [&](const std::string& text) {
    if (text.empty()) return;
    holdsText = true;
    std::vector<FormatRun>& runs = out.paragraphs.back().runs;
    // Text in the same style as the last run joins it, so only a style change starts a new run.
    if (!runs.empty() && runs.back().bold == style.bold && runs.back().italic == style.italic &&
        runs.back().pointSize == style.pointSize) {
      runs.back().text += text;
      return;
    }
    FormatRun run = style;
    run.text = text;
    runs.push_back(std::move(run));
  };

  for (const std::string& line : lines) {
    if (line.rfind("[PARAGRAF", 0) == 0) {
      // A directive before any text reuses the first paragraph rather than leaving it empty;
      // otherwise the new paragraph starts with the previous indents, which stay only when reading
      // its numbers fails.
      if (holdsText || out.paragraphs.size() > 1) {
        FormatParagraph next;
        const FormatParagraph& last = out.paragraphs.back();
        next.firstIndent = last.firstIndent;
        next.leftIndent = last.leftIndent;
        next.rightIndent = last.rightIndent;
        out.paragraphs.push_back(std::move(next));
        newParagraph = true;
      }
      // For example, "[PARAGRAF 10 -5 0]" gives " 10 -5 0]", end 8, and the indents 10, -5 and 0.
      const std::string text = line.size() > 9 ? line.substr(9, 50) : std::string();
      const std::size_t end = text.empty() ? 0 : text.size() - 1;  // the closing "]" stays unread
      std::size_t pos = 0;
      int first = 0, left = 0, right = 0;
      if (!readNumber(text, pos, end, first, out.error, line) || !readNumber(text, pos, end, left, out.error, line) ||
          !readNumber(text, pos, end, right, out.error, line))
        return out;
      FormatParagraph& p = out.paragraphs.back();
      p.firstIndent = first;
      p.leftIndent = left;
      p.rightIndent = right;
    } else if (line.rfind("[CZCIONKA", 0) == 0) {
      const std::string text = line.size() > 9 ? line.substr(9, 80) : std::string();
      // The "-" tests run after the "+" ones, so a directive holding both turns the style off.
      if (text.find("+B") != std::string::npos) style.bold = true;
      if (text.find("-B") != std::string::npos) style.bold = false;
      if (text.find("+I") != std::string::npos) style.italic = true;
      if (text.find("-I") != std::string::npos) style.italic = false;
      long long size = 0;
      // All digits form one number, so "+B 12" and "1 2" both give 12; with no digits the size
      // stays.
      for (char c : text) {
        if (c < '0' || c > '9') continue;
        size = size * 10 + (c - '0');
        if (size > kMaxFormatPointSize) {
          out.error = "Za duży rozmiar czcionki w wierszu \""_cp + line + "\"";
          return out;
        }
      }
      if (size > 0) style.pointSize = static_cast<int>(size);
    } else if (newParagraph) {
      // An empty first line still clears newParagraph, so the next line gets a blank.
      append(line);
      newParagraph = false;
    } else if (!line.empty() && line[0] == kBackspace) {
      // The backspace is dropped and the rest joins without a blank.
      append(line.substr(1));
    } else {
      // Any other continuation, including an empty line, adds one blank before its text.
      append(" " + line);
    }
  }
  return out;
}

}  // namespace printer
