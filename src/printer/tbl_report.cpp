/*
 * Reads a table report description and draws it page by page. The constructors get the description
 * and data lines. load parses them once into a header, a line and a footer block of elements, plus
 * the report's width, alignment, orientation and margins, gathering every fault in one capped
 * message box. Drawing goes through header, line and footer: each draws its block at the canvas
 * pen, expands element values against one data line, and moves the pen down by the block's height
 * so blocks stack. Sizes in description units become pixels through px; barcode faults met while
 * drawing are kept in drawn_ until drawing_done shows them.
 */
#include "printer/tbl_report.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

#include "forms/capped_messages.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "printer/table_file.h"
#include "session/message_boxes.h"
#include "session/text_utils.h"

namespace printer {

using platform::literals::operator""_cp;

// A piece of a value: literal text (blanks already in place of "_"), a macro character, or a
// field's key.
struct tbl_report::Item {
  // In expand a literal is copied, a field's key is looked up in the data line, and a macro
  // character is replaced by a setup value, the page number, the date or the time.
  enum class Kind { Literal, Macro, Field } kind = Kind::Literal;
  std::string text;
};

// One element line of a block: page limits it to some pages, hasWhen and hasExcept gate it on the
// data line, and each has... flag tells whether the line named that option, so the default stays
// otherwise.
struct tbl_report::Element {
  enum class Kind { None, Box, Text, Bar, V, H } kind = Kind::None;
  enum class Page { Always, First, Last, NoFirst, NoLast, Other } page = Page::Always;
  enum class Place { Left, Right, Center, Just } place = Place::Left;
  bool hasWhen = false, hasExcept = false;
  std::vector<Item> when, except, value;
  // xPlus and yPlus mark a "+" position, which takes pen_end_x or pen_end_y at drawing time
  // instead of x or y.
  bool xPlus = false, yPlus = false;
  int x = 0, y = 0, w = 0, h = 0;  // len of V and H in w
  bool bold = false;
  bool hasFont = false;
  std::string font;
  bool hasSize = false;
  // 16 is also the size drawBlock uses when a text names no SIZE=.
  int size = 16;
  bool hasLimit = false;
  int limit = 0;
  // The width and height of a JUST text's wrapping area.
  int justW = 0, justH = 0;
  bool hasMode = false;
  int mode = 0;  // 1-15 selects a symbology, anything else keeps the encoder's
};

namespace {

// Shown when the description ends inside a block or the line after the blocks is not "[END]".
const std::string kEndExpected = "Błąd opisu zestawienia (spodziewane [END])"_cp;

using Say = std::function<void(const std::string&)>;

// A description line between double quotes, only its beginning when it is long: the box names the
// line, and a line of megabytes must not make a box of megabytes.
std::string quoted(const std::string& line) { return "\"" + forms::quoted_part(line, 0) + "\""; }

// The rest of a value from position at, only its beginning when it is long.
std::string restOf(const std::string& value, std::size_t at) {
  std::string rest = value.substr(at, forms::kQuoted);
  // The ellipsis marks that more of the value followed.
  if (value.size() - at > forms::kQuoted) rest += forms::kEllipsis;
  return rest;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  // Only blanks separate words; runs of them, and blanks at either end, give no empty words.
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t b = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > b) out.push_back(line.substr(b, i - b));
  }
  return out;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// An integer as the description writes it: an optional sign and decimal digits.
bool parseInt(std::string_view s, int& out) {
  std::size_t i = 0;
  bool negative = false;
  // The sign is optional, but a sign alone or an empty text is no number.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Stopping once the magnitude passes INT_MAX + 1 keeps long long from overflowing on long
    // digit runs while still letting "-2147483648" through; "2147483648" passes here and is
    // refused by the range check below.
    if (v > (long long)INT_MAX + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  out = int(v);
  return true;
}


std::string withoutBrackets(std::string s) {
  // Every "]" is removed but "[" stays, so "[REPORT 800]" splits into "[REPORT" and "800", and the
  // number is word 1.
  s.erase(std::remove(s.begin(), s.end(), ']'), s.end());
  return s;
}

// The words of one description line, with the message of a missing word.
class Words {
 public:
  Words(const std::string& line, const Say& say) : line_(line), say_(say), words_(words(line)) {}
  std::size_t size() const { return words_.size(); }
  // Word k; beyond the end the message is shown and the last word given.
  std::string at(std::size_t k) const {
    // A missing word shows the message and gives the last word instead: asked for word 3, "TEXT #x
    // 10" gives "10" a second time.
    if (k < words_.size()) return words_[k];
    if (forms::message_wanted(say_)) say_("Brak oczekiwanego parametru w "_cp + quoted(line_));
    return words_.empty() ? std::string() : words_.back();
  }
  // The position of the first word from 1 on that begins with the keyword, 0 when none does.
  std::size_t find(std::string_view keyword) const {
    // Word 0 is the line's keyword, so the search starts at word 1; a word matches when it begins
    // with the keyword, which lets options such as "SIZE=12" carry their value in the same word.
    for (std::size_t k = 1; k < words_.size(); ++k)
      if (startsWith(words_[k], keyword)) return k;
    return 0;
  }

 private:
  // line_ and say_ are references, so a Words object must not outlive the line and the hook it was
  // made from.
  const std::string& line_;
  const Say& say_;
  std::vector<std::string> words_;
};

bool isStop(char c) { return c == '#' || c == '%' || c == '&'; }

// The items of a value; each fault is told here, once. A value of many faults costs a count for
// each once the messages are capped, never a copy of its rest.
std::vector<tbl_report::Item> parseValue(const std::string& value, const Say& say) {
  const auto bad = [&](std::size_t at) {
    if (forms::message_wanted(say)) say("Błędne makrowyrażenie: "_cp + restOf(value, at));
  };
  using Kind = tbl_report::Item::Kind;
  std::vector<tbl_report::Item> items;
  std::size_t i = 0;
  while (i < value.size()) {
    const char c = value[i];
    // A literal or field runs up to the next "#", "%" or "&": "#Nr_&id%P" gives the literal "Nr ",
    // the field "id" and the macro "P".
    if (c == '#' || c == '&') {
      std::size_t e = i + 1;
      while (e < value.size() && !isStop(value[e])) ++e;
      std::string text = value.substr(i + 1, e - i - 1);
      if (c == '#') std::replace(text.begin(), text.end(), '_', ' ');
      items.push_back({c == '#' ? Kind::Literal : Kind::Field, std::move(text)});
      i = e;
    } else if (c == '%') {
      // A "%" at the very end of the value is a fault and ends the parsing.
      if (i + 1 >= value.size()) {
        bad(i);
        break;
      }
      const char m = value[i + 1];
      if (m == '%' || m == '0' || m == '1' || m == '2' || m == 'D' || m == 'P' || m == 'T')
        items.push_back({Kind::Macro, std::string(1, m)});
      else
        bad(i);
      // An unknown macro character has already been told; both characters are skipped and parsing
      // goes on.
      i += 2;
    } else {
      // A character other than "#", "&" or "%" where an item should start, such as the "a" of
      // "%Pabc", is told once and ends parsing; the items before it are kept.
      bad(i);
      break;
    }
  }
  return items;
}

// The field's value in the data line, ESC "1" turned into "&"; empty when absent.
std::string fieldValue(const std::string& data, const std::string& key) {
  const std::size_t at = data.find("&" + key + "=");
  if (at == std::string::npos) return {};
  const std::size_t b = at + key.size() + 2;
  // The value ends at the next "&" or at the end of the line.
  const std::size_t e = data.find('&', b);
  std::string v = data.substr(b, e == std::string::npos ? std::string::npos : e - b);
  for (std::size_t p = 0; (p = v.find("\x1b"
                                      "1",
                                      p)) != std::string::npos;)
    v.replace(p, 2, "&"), ++p;
  return v;
}

// Indexed by a digit; drawModules reads each "w" as wide and each "n" as narrow.
const char* const kTwoOfFive[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                    "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};

}  // namespace

std::vector<std::string> SplitTextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t b = 0;
  // Lines split at LF with one CR before it dropped; a last line without LF is kept, while a final
  // LF adds no empty line: "a\r\n\nb\n" gives "a", "" and "b".
  while (b < bytes.size()) {
    std::size_t e = bytes.find('\n', b);
    const bool ended = e != std::string::npos;
    if (!ended) e = bytes.size();
    std::size_t end = e;
    if (ended && end > b && bytes[end - 1] == '\r') --end;
    lines.push_back(bytes.substr(b, end - b));
    b = ended ? e + 1 : e;
  }
  return lines;
}

namespace {
bool readFile(const std::string& name, std::string& bytes) {
  QFile file(platform::localPath(name));
  // A missing file is told here, and the constructors then skip load, so nothing is parsed.
  if (!file.open(QIODevice::ReadOnly)) {
    session::ShowError("Brak pliku: "_cp + name);
    return false;
  }
  const QByteArray all = file.readAll();
  bytes.assign(all.constData(), std::size_t(all.size()));
  return true;
}
}  // namespace

tbl_report::tbl_report(const std::string& title, std::vector<std::string> data,
                       const std::string& descriptionFile, TableReportValues values, TableReportClock clock)
    : data_(std::move(data)), values_(std::move(values)), clock_(std::move(clock)) {
  this->title = title;
  std::string bytes;
  if (readFile(descriptionFile, bytes)) load(SplitTextLines(bytes));
}

tbl_report::tbl_report(const std::string& title, const std::string& reportFile, TableReportValues values,
                       TableReportClock clock)
    : values_(std::move(values)), clock_(std::move(clock)) {
  this->title = title;
  std::string bytes;
  if (!readFile(reportFile, bytes)) return;
  std::vector<std::string> lines = SplitTextLines(bytes);
  // Lines after the first "[END]" are the data, and the "[END]" line stays as the description's
  // last; without "[END]" every line is description and there is no data.
  const auto end = std::find(lines.begin(), lines.end(), "[END]");
  if (end != lines.end()) {
    data_.assign(std::make_move_iterator(end + 1), std::make_move_iterator(lines.end()));
    lines.erase(end + 1, lines.end());
  }
  load(std::move(lines));
}

tbl_report::tbl_report(const std::string& title, std::vector<std::string> description,
                       std::vector<std::string> data, TableReportValues values, TableReportClock clock)
    : data_(std::move(data)), values_(std::move(values)), clock_(std::move(clock)) {
  this->title = title;
  load(std::move(description));
}

tbl_report::~tbl_report() = default;

// Every fault of the description goes to one box, shown when the reading ends: a description of
// thousands of faults shows the first of them and how many more there were.
void tbl_report::load(std::vector<std::string> description) {
  // say_ points into this box only while parseDescription runs and is cleared before the box goes
  // out of scope.
  forms::CappedMessages box([](const std::string& text) { session::ShowError(text); });
  say_ = box.hook();
  parseDescription(std::move(description));
  say_ = nullptr;
}

void tbl_report::parseDescription(std::vector<std::string> description) {
  // "Zapisz" offers the page bitmap, the report file and the CSV table, in that order.
  exporters.push_back(std::make_unique<save_as_zuva>());
  exporters.push_back(std::make_unique<save_as_csv>());
  description_ = std::move(description);
  // FULL stays the alignment when the "[REPORT" line names none or an unknown one.
  alignment = Alignment::FULL;
  const auto fail = [&](const std::string& line) {
    if (forms::message_wanted(say_)) say_("Błąd opisu zestawienia: "_cp + quoted(line));
  };
  std::size_t cur = 0;
  const std::size_t count = description_.size();
  if (cur < count && startsWith(description_[cur], "[REPORT")) {
    const std::string line = withoutBrackets(description_[cur]);
    Words w(line, say_);
    // Word 1 of the "[REPORT" line is the report width; this and every other parse failure below
    // stops the reading before the report is marked built.
    if (!parseInt(w.at(1), report_width_)) return fail(description_[cur]);
    if (std::size_t k = w.find("ALIGN=")) {
      const std::string value = session::UpperAscii(w.at(k).substr(6));
      if (value == "FULL") {
        alignment = Alignment::FULL;
      } else if (value == "STANDARD") {
        alignment = Alignment::STANDARD;
      } else if (value == "CONST") {
        alignment = Alignment::CONST;
        // CONST takes the following word as const_count, as in "ALIGN=CONST 40".
        if (!parseInt(w.at(k + 1), const_count)) return fail(description_[cur]);
      }
    }
    if (std::size_t k = w.find("ORIENTATION=")) {
      const std::string value = session::UpperAscii(w.at(k).substr(12));
      // Only these two words set the orientation; any other leaves it as it was.
      if (value == "LANDSCAPE") orientation = 2;
      else if (value == "PORTRAIT") orientation = 1;
    }
    const auto margin = [&](const char* key, float& m) {
      if (std::size_t k = w.find(key)) {
        int v;
        // Margins are written in tenths, so "LEFT=15" gives 1.5; a value that is not an integer
        // leaves the margin as it was.
        if (parseInt(w.at(k).substr(std::string_view(key).size()), v)) m = float(v / 10.0);
      }
    };
    margin("LEFT=", margins.left);
    margin("RIGHT=", margins.right);
    margin("TOP=", margins.top);
    margin("BOTTOM=", margins.bottom);
    ++cur;
  }
  struct Named {
    const char* name;
    Block& block;
    int& height;
  };
  // The blocks must come in the order HEADER, LINE, FOOTER. Any of them may be missing, which
  // leaves its height 0 and its block empty.
  for (Named b : {Named{"[HEADER", header_block_, header_height}, Named{"[LINE", line_block_, line_height},
                  Named{"[FOOTER", footer_block_, footer_height}}) {
    b.height = 0;
    if (cur >= count || !startsWith(description_[cur], b.name)) continue;
    const std::string line = withoutBrackets(description_[cur]);
    Words w(line, say_);
    if (!parseInt(w.at(1), b.height)) return fail(description_[cur]);
    std::size_t e = cur + 1;
    while (e < count && !startsWith(description_[e], "[")) ++e;
    // A block's elements are the lines up to the next one that starts with "["; when none is left,
    // "[END]" is missing and the reading stops.
    if (e >= count) {
      say_(kEndExpected);
      return;
    }
    // first is the position in description_ of the block's first element line, and count is the
    // number of its element lines.
    b.block.first = int(cur + 1);
    b.block.count = int(e - cur - 1);
    for (std::size_t k = cur + 1; k < e; ++k) {
      Element element;
      if (!loadElement(description_[k], element)) return fail(description_[k]);
      b.block.elements.push_back(std::move(element));
    }
    cur = e;
  }
  if (cur >= count) {
    say_(kEndExpected);
    return;
  }
  // A closing line other than "[END]" is told, yet the report still counts as built.
  if (description_[cur] != "[END]") say_(kEndExpected);
  built_ = true;
}

// Reads an element line; false when one of its numbers is not an integer.
bool tbl_report::loadElement(const std::string& line, Element& e) {
  using Kind = Element::Kind;
  // The page keyword may stand anywhere in the line after a blank, and the first match in this
  // order wins; " NOFIRST" does not contain " FIRST", since the blank comes before "NO".
  if (line.find(" FIRST") != std::string::npos) e.page = Element::Page::First;
  else if (line.find(" LAST") != std::string::npos) e.page = Element::Page::Last;
  else if (line.find(" NOFIRST") != std::string::npos) e.page = Element::Page::NoFirst;
  else if (line.find(" NOLAST") != std::string::npos) e.page = Element::Page::NoLast;
  else if (line.find(" OTHER") != std::string::npos) e.page = Element::Page::Other;
  // The kind goes by prefix in this order, so any line beginning with "V" or "H" is a line
  // element; a line with any other start is accepted and draws nothing.
  if (startsWith(line, "BOX")) e.kind = Kind::Box;
  else if (startsWith(line, "TEXT")) e.kind = Kind::Text;
  else if (startsWith(line, "BAR")) e.kind = Kind::Bar;
  else if (startsWith(line, "V")) e.kind = Kind::V;
  else if (startsWith(line, "H")) e.kind = Kind::H;
  else return true;  // draws nothing

  Words w(line, say_);
  // The condition is the word after WHEN or EXCEPT, parsed like a value.
  if (std::size_t k = w.find("WHEN")) e.hasWhen = true, e.when = parseValue(w.at(k + 1), say_);
  if (std::size_t k = w.find("EXCEPT")) e.hasExcept = true, e.except = parseValue(w.at(k + 1), say_);
  e.bold = w.find("BOLD") != 0;
  const auto number = [&](std::size_t k, int& out) { return parseInt(w.at(k), out); };
  const auto position = [&](std::size_t k, int& out, bool& plus) {
    const std::string s = w.at(k);
    // "+" is a position only for TEXT and BAR; for BOX, V and H it fails as a number, and the line
    // is a fault.
    plus = s == "+" && (e.kind == Kind::Text || e.kind == Kind::Bar);
    return plus || parseInt(s, out);
  };
  switch (e.kind) {
    case Kind::Box:
      // BOX reads x, y, width and height from words 1 to 4; V and H have only their length, kept
      // in w.
      return position(1, e.x, e.xPlus) && position(2, e.y, e.yPlus) && number(3, e.w) && number(4, e.h);
    case Kind::V:
    case Kind::H:
      return position(1, e.x, e.xPlus) && position(2, e.y, e.yPlus) && number(3, e.w);
    case Kind::Bar: {
      // For BAR and TEXT word 1 is the value, so the position moves to words 2 and 3.
      e.value = parseValue(w.at(1), say_);
      if (!position(2, e.x, e.xPlus) || !position(3, e.y, e.yPlus) || !number(4, e.w) || !number(5, e.h))
        return false;
      if (std::size_t k = w.find("MODE=")) {
        e.hasMode = true;
        // Only two characters after "MODE=" are read: "MODE=7" gives 7, "MODE=123" gives 12, and
        // an unreadable mode becomes 0, which keeps the encoder's symbology.
        if (!parseInt(w.at(k).substr(5, 2), e.mode)) e.mode = 0;
      }
      return true;
    }
    case Kind::Text: {
      e.value = parseValue(w.at(1), say_);
      if (!position(2, e.x, e.xPlus) || !position(3, e.y, e.yPlus)) return false;
      if (std::size_t k = w.find("FONT=")) {
        e.hasFont = true;
        e.font = w.at(k).substr(5);
        // Underscores in a font name stand for blanks.
        std::replace(e.font.begin(), e.font.end(), '_', ' ');
      }
      if (std::size_t k = w.find("SIZE=")) {
        e.hasSize = true;
        // At most four characters after "SIZE=" are read, and a size that cannot be read makes the
        // whole line a fault.
        if (!parseInt(w.at(k).substr(5, 4), e.size)) return false;
      }
      if (std::size_t k = w.find("LIMIT")) {
        e.hasLimit = true;
        if (!number(k + 1, e.limit)) return false;
      }
      // RIGHT wins over CENTER, and both over JUST; JUST takes its wrap width and height from the
      // next two words.
      if (w.find("RIGHT")) {
        e.place = Element::Place::Right;
      } else if (w.find("CENTER")) {
        e.place = Element::Place::Center;
      } else if (std::size_t k = w.find("JUST")) {
        e.place = Element::Place::Just;
        if (!number(k + 1, e.justW) || !number(k + 2, e.justH)) return false;
      }
      return true;
    }
    case Kind::None: break;
  }
  return true;
}

int tbl_report::px(long long units) const {
  const double v = double(units) * double(scale);
  // An infinite product goes to the extreme of its sign, and a NaN gives INT_MAX.
  if (!std::isfinite(v)) return v < 0 ? INT_MIN : INT_MAX;
  // The product is rounded half to even and clamped into int: with scale 2.5, 3 units give 7.5 and
  // so 8 pixels, and 1 unit gives 2.5 and so 2.
  return int(std::clamp<double>(double(platform::roundHalfEven(std::clamp(v, -4.0e18, 4.0e18))), INT_MIN, INT_MAX));
}

std::string tbl_report::expand(const std::vector<Item>& items, const std::string& data) const {
  std::string out;
  for (const Item& item : items) {
    switch (item.kind) {
      case Item::Kind::Literal: out += item.text; break;
      case Item::Kind::Field: out += fieldValue(data, item.text); break;
      case Item::Kind::Macro:
        switch (item.text[0]) {
          case '%': out += '%'; break;
          case '0': out += values_.institution; break;
          case '1': out += values_.caption1; break;
          case '2': out += values_.caption2; break;
          // page_number_ is the page last given to header or footer.
          case 'P': out += std::to_string(page_number_); break;
          case 'D':
          case 'T': {
            // clock_, when set, stands in for the system clock, so the date and time can be fixed.
            const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
            out += platform::fromQt(now.toString(item.text[0] == 'D' ? QStringLiteral("dd.MM.yyyy")
                                                                     : QStringLiteral("HH:mm:ss")));
            break;
          }
        }
        break;
    }
  }
  return out;
}

std::string tbl_report::ExpandText(const std::string& value, const std::string& data) {
  // Unlike load, this parse has a box of its own, so each call shows its own faults.
  forms::CappedMessages box([](const std::string& text) { session::ShowError(text); });
  return expand(parseValue(value, box.hook()), data);
}

void tbl_report::header(int page) {
  page_number_ = page;
  // Without a canvas only the page number is kept.
  if (!canvas) return;
  // The header starts at the page's offsets, and its data line is the next line to be drawn, with
  // lines_done as a 0-based index.
  canvas->MoveTo(left_offset, top_offset);
  drawBlock(header_block_, header_height, lines_done, page == 1, false);
}

void tbl_report::line(int i) {
  // Lines are numbered from 1; a number outside the data is ignored and not counted.
  if (i < 1 || std::size_t(i - 1) >= data_.size()) return;
  // lines_done grows even without a canvas, so header and footer find their data lines the same
  // way whether or not anything is drawn.
  if (canvas) drawBlock(line_block_, line_height, i - 1, false, false);
  ++lines_done;
}

void tbl_report::footer(int page, bool last) {
  page_number_ = page;
  if (!canvas) return;
  // The footer takes the last line drawn, or the last data line when lines_done is past it; before
  // any line the index is -1, which gives empty data.
  int index = lines_done - 1;
  if (index >= int(data_.size())) index = int(data_.size()) - 1;
  drawBlock(footer_block_, footer_height, index, false, last);
}

int tbl_report::height() {
  // CONST counts ConstLines() line heights and the others at most 100 lines: header 50, footer 30
  // and 250 data lines of height 10 give 50 + 30 + 100 × 10 = 1080.
  const long long l = alignment == Alignment::CONST ? ConstLines()
                                                    : std::min<long long>((long long)data_.size(), 100);
  return int(std::clamp<long long>(header_height + (long long)footer_height + l * line_height, INT_MIN, INT_MAX));
}

// Shows the barcode faults gathered while drawing.
void tbl_report::drawing_done() { drawn_.flush(); }

void tbl_report::session_show_error(const std::string& text) { session::ShowError(text); }

bool tbl_report::ends_page(int i) {
  if (i < 1 || std::size_t(i - 1) >= data_.size()) return true;
  const std::string& d = data_[std::size_t(i - 1)];
  // A data line beginning with "*" ends its page, and so does a number outside the data.
  return !d.empty() && d[0] == '*';
}

void tbl_report::drawBlock(const Block& block, int height, int dataIndex, bool firstPage, bool lastPage) {
  static const std::string none;
  // A data index outside the data draws against an empty line, so every field expands to "".
  const std::string& data =
      dataIndex >= 0 && std::size_t(dataIndex) < data_.size() ? data_[std::size_t(dataIndex)] : none;
  const int x0 = left_offset;
  // Element positions are relative to the left offset and the pen's current height, which the
  // previous block left.
  const int y0 = canvas->PenPos().y();
  const std::string font = canvas->Font().name;
  for (const Element& e : block.elements) {
    using Page = Element::Page;
    switch (e.page) {
      case Page::Always: break;
      case Page::First: if (!firstPage) continue; break;
      case Page::Last: if (!lastPage) continue; break;
      case Page::NoFirst: if (firstPage) continue; break;
      case Page::NoLast: if (lastPage) continue; break;
      case Page::Other: if (firstPage || lastPage) continue; break;
    }
    // An element with WHEN draws only when the condition expands to something; one with EXCEPT
    // only when its condition expands to nothing.
    if (e.hasWhen && expand(e.when, data).empty()) continue;
    if (e.hasExcept && !expand(e.except, data).empty()) continue;
    const auto X = [&](int a) { return int(std::clamp<long long>((long long)x0 + px(a), INT_MIN, INT_MAX)); };
    const auto Y = [&](int a) { return int(std::clamp<long long>((long long)y0 + px(a), INT_MIN, INT_MAX)); };
    // Bold doubles the pen: 2 units instead of 1, scaled.
    const int pen = px(e.bold ? 2 : 1);
    using Kind = Element::Kind;
    switch (e.kind) {
      case Kind::None: break;
      case Kind::Box:
        canvas->SetPenWidth(pen);
        canvas->Rectangle(X(e.x), Y(e.y), int(std::clamp<long long>((long long)X(e.x) + px(e.w), INT_MIN, INT_MAX)),
                          int(std::clamp<long long>((long long)Y(e.y) + px(e.h), INT_MIN, INT_MAX)));
        break;
      case Kind::V:
        // Lines keep a pen of at least one pixel even when the scale rounds it to 0.
        canvas->SetPenWidth(std::max(1, pen));
        canvas->Line(X(e.x), Y(e.y), X(e.x), int(std::clamp<long long>((long long)Y(e.y) + px(e.w), INT_MIN, INT_MAX)));
        break;
      case Kind::H:
        canvas->SetPenWidth(std::max(1, pen));
        canvas->Line(X(e.x), Y(e.y), int(std::clamp<long long>((long long)X(e.x) + px(e.w), INT_MIN, INT_MAX)), Y(e.y));
        break;
      case Kind::Text: {
        std::string text = expand(e.value, data);
        // A "+" position continues from pen_end_x or pen_end_y.
        const int x = e.xPlus ? pen_end_x : X(e.x);
        const int y = e.yPlus ? pen_end_y : Y(e.y);
        canvas->SetFontName(e.hasFont ? e.font : font);
        canvas->SetBold(e.bold);
        // Font name, boldness and pixel height are set for each text; boldness is cleared
        // afterwards, and the block's font is restored at its end.
        canvas->SetPixelHeight(px(e.hasSize ? e.size : 16));
        // The text is first cut to the length shown_text_cap allows for its place and wrap area,
        // then, with LIMIT, shortened to the limit's pixel width.
        text.resize(std::min(text.size(), shown_text_cap(e.place == Element::Place::Just, px(e.justH), px(e.justW))));
        if (e.hasLimit) text = shorten_to_width(text, px(e.limit));
        switch (e.place) {
          case Element::Place::Right: write_right(x, y, text); break;
          case Element::Place::Center: write_centred(x, y, text, 0); break;
          case Element::Place::Just: write_wrapped(x, y, text, px(e.justH), px(e.justW)); break;
          case Element::Place::Left: write_left(x, y, text); break;
        }
        canvas->SetBold(false);
        break;
      }
      case Kind::Bar: {
        const std::string text = expand(e.value, data);
        const int x = e.xPlus ? pen_end_x : X(e.x);
        const int y = e.yPlus ? pen_end_y : Y(e.y);
        if (!e.hasMode) {
          // Without MODE the value is drawn by drawModules, and on_barcode, when set, hears of a
          // non-empty value with type 0.
          if (on_barcode && !text.empty()) on_barcode(0, text, x, y, px(e.w), px(e.h));
          drawModules(text, x, y, px(e.w), px(e.h));
          break;
        }
        // A mode outside 1 to kBarcodeTypeCount leaves barcode_ with its previous type, which may
        // be one an earlier element set.
        if (e.mode >= 1 && e.mode <= kBarcodeTypeCount) barcode_.SetTyp(TBarcodeType(e.mode - 1));
        // on_barcode hears the type counted from 1, even when the text is empty.
        if (on_barcode) on_barcode(int(barcode_.Typ()) + 1, text, x, y, px(e.w), px(e.h));
        try {
          barcode_.SetText(text);
          barcode_.SetHeight(px(e.h));
          barcode_.SetTop(y);
          barcode_.SetLeft(x);
          barcode_.SetWidth(px(e.w));
          barcode_.DrawBarcode(canvas->Painter());
        } catch (const BarcodeError& error) {
          // The encoder's message may quote a field of any length.
          if (drawn_.full()) drawn_.skip();
          else drawn_.add(forms::quoted_part(error.what(), 0));
        }
        break;
      }
    }
  }
  canvas->SetFontName(font);
  // The pen goes back to the left offset, px(height) below where the block began, which is where
  // the next block starts.
  canvas->MoveTo(x0, int(std::clamp<long long>((long long)y0 + px(height), INT_MIN, INT_MAX)));
}

// Interleaved 2 of 5 in modules: a text of odd length is led by "0", a character that is not a digit
// counts as 0; each black module k is filled from x + round(m (k + 1)) to x + round(m (k + 2)).
void tbl_report::drawModules(const std::string& value, int x, int y, int w, int h) {
  if (value.empty()) return;
  // An odd count gets a leading "0", so "123" is drawn as the pairs 0 1 and 2 3.
  std::string text = value.size() % 2 ? "0" + value : value;
  std::string modules = "11000110" "00";
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
  // Each pair interleaves: the first digit's pattern sets five bars and the second's the five
  // spaces after them; a wide bar is six modules and a narrow one two, a wide space seven and a
  // narrow one three.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const char* bars = kTwoOfFive[digit(text[i])];
    const char* spaces = kTwoOfFive[digit(text[i + 1])];
    for (int k = 0; k < 5; ++k) {
      modules += bars[k] == 'w' ? "111111" : "11";
      modules += spaces[k] == 'w' ? "0000000" : "000";
    }
  }
  modules += "111111" "000" "11";
  // All modules share the width equally: with w 300 and 150 modules, m is 2, and module 0 is
  // filled from x + 2 to x + 4.
  const double m = double(w) / double(modules.size());
  const auto at = [&](std::size_t k) {
    return int(std::clamp<long long>((long long)x + platform::roundHalfEven(m * double(k)), INT_MIN, INT_MAX));
  };
  const int bottom = int(std::clamp<long long>((long long)y + h, INT_MIN, INT_MAX));
  canvas->SetPenWidth(1);
  for (std::size_t k = 0; k < modules.size(); ++k)
    if (modules[k] == '1') canvas->FillRect(at(k + 1), y, at(k + 2), bottom, Qt::black);
}

}  // namespace printer
