#include "printer/card_layout.h"

#include "forms/capped_messages.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "session/message_boxes.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <algorithm>

namespace printer {

using platform::literals::operator""_cp;

namespace {

int rnd(double v) { return int(platform::roundHalfEven(v)); }

// The most text a laid-out line holds (its wrapper takes the rest of the line's cap).
constexpr std::size_t kLineText = kCardLineMax - 7;

// The most of a text a message quotes: a piece or a line may run to megabytes.
constexpr std::size_t kQuoted = 60;

// The text as a message quotes it: its first characters and "…" when there is more.
std::string quoted(const std::string& text) { return forms::quoted_part(text, 0, kQuoted); }

bool contains(std::string_view line, std::string_view what) {
  return line.find(what) != std::string_view::npos;
}

// The layout of one card: the state of one RysujKarte run.
class CardLayouter {
 public:
  CardLayouter(const std::vector<std::string>& text, const CardSettings& settings,
               const CardGeometry& geo, const CardMeasurer& measurer, const CardErrorSink& errors)
      : t_(text), n_(int(text.size())), s_(settings), geo_(geo), m_(measurer), errors_(errors) {}

  CardLayoutResult run(int cardNumber);

 private:
  using Width = std::function<int()>;
  using Emit = std::function<void(const std::string&)>;

  int Hb() const { return geo_.Ht + 1; }
  double g() const { return geo_.g; }
  int width(std::string_view text, const CardFont& f) const { return m_.textWidth(text, f); }
  int height(std::string_view text, const CardFont& f) const { return m_.textHeight(text, f); }
  void error(const std::string& text) const { errors_(text); }
  // Whether the text is wider than the limit. Widths grow with the text, so a long text is
  // measured by growing beginnings: a word of megabytes is found too wide by its first
  // characters, and a text that fits is measured at most about twice over.
  bool wider(std::string_view text, const CardFont& f, int limit) const {
    for (std::size_t n = 4 * kLineText; n < text.size(); n *= 2)
      if (width(text.substr(0, n), f) > limit) return true;
    return width(text, f) > limit;
  }

  bool endsSection(int i) const { return Eos(t_[i]) || Eok(t_[i]); }
  // The current line holds the header and belongs to this card.
  bool at(int i, std::string_view header) const {
    return i >= 0 && i < n_ && !Eok(t_[i]) && contains(t_[i], header);
  }
  // The content lines after the header at i (empty lines left out); i ends on the line that
  // closes the section (a header, a card start or the end of the text).
  template <typename Fn>
  void forContent(int& i, Fn fn) {
    for (++i; i < n_ && !endsSection(i); ++i) {
      if (!t_[i].empty()) fn(t_[i]);
    }
  }
  void skipSection(int& i) const {
    if (i >= n_ - 1) return;
    ++i;
    while (i < n_ - 1 && !endsSection(i)) ++i;
  }

  // Fills lines from the pieces; a piece too wide for a line alone is dropped, and reported
  // when report is set.
  void fill(const std::vector<std::string>& pieces, const CardFont& font, const Width& lineWidth,
            const Emit& emitLine, bool report = true) const;
  void pass();
  void callNumbers(int& i, int yStart);
  void heading(int& i, int& y);
  void paragraphs(int& i);
  void udc(int& i);
  void inventory(int& i);
  void branches(int& i);
  int sectionHeight(int from, int gap, std::string_view a, std::string_view b,
                    std::string_view c, std::string_view d, char kind) const;
  void continuePage(int& y);

  const std::vector<std::string>& t_;
  const int n_;
  const CardSettings& s_;
  const CardGeometry& geo_;
  const CardMeasurer& m_;
  const CardErrorSink& errors_;

  std::vector<TLiniaKarty> out_;
  bool central_ = false;
  bool inventoryOn_ = false;
  int first_ = 0;  // the card's first section line
  int cur_ = 0;
  int y_ = 0;
  int callBottom_ = 0;
  int narrow_ = 0;
  int indent_ = 0;  // the paragraph indent, from the heading
  int page_ = 1;
  int Hp_ = 0, Nh_ = 0, Rf_ = 0;
};

const char kRoomText[] = "AAAyyyTTTjjjWWWqqq";

std::string noteText() { return "(ciąg dalszy na następnej karcie)"_cp; }

CardLayoutResult CardLayouter::run(int cardNumber) {
  CardLayoutResult result;
  int start = CardStartLine(t_, cardNumber);
  if (start < 0) return result;
  result.found = true;
  result.startLine = start;
  central_ = IsCentralCardStart(t_[start]);
  result.central = central_;
  inventoryOn_ = !central_ && s_.printInventory;

  first_ = start + 1;
  while (first_ < n_ && TrimCard(t_[first_]).empty()) ++first_;
  first_ = std::min(first_, n_ - 1);

  Nh_ = height(noteText(), CardNoteFont());
  Hp_ = height(kRoomText, s_.paragraphFont);
  if (central_) {
    Rf_ = rnd((s_.branchRowHeight * g() * geo_.p - geo_.penWidth) * std::max(1, s_.branchRows));
  }
  y_ = rnd(geo_.T * geo_.f);
  narrow_ = rnd((geo_.W + 1 - geo_.L - geo_.R) * geo_.f);

  cur_ = first_;
  while (cur_ < n_ - 1) {
    if (Eok(t_[cur_])) break;
    if (!Eos(t_[cur_])) ++cur_;
    pass();
  }
  result.lines = std::move(out_);
  result.pages = page_;
  return result;
}

void CardLayouter::pass() {
  if (at(cur_, "[SYGNATURY]")) {
    if (s_.printCallNumbers) callNumbers(cur_, y_);
    else skipSection(cur_);
  }
  if (at(cur_, "[HASLO]")) {
    if (s_.printHeading) heading(cur_, y_);
    else skipSection(cur_);
    y_ = std::max(y_, callBottom_);
    callBottom_ = y_;
  }
  if (at(cur_, "[PARAGRAF]")) paragraphs(cur_);
  if (at(cur_, "[UKD]")) {
    if (s_.printUdc) udc(cur_);
    else skipSection(cur_);
  }
  if (at(cur_, "[INWENTARZ]")) {
    if (inventoryOn_) inventory(cur_);
    else skipSection(cur_);
  }
  if (at(cur_, "[FILIE]")) {
    if (central_) branches(cur_);
    else skipSection(cur_);
  }
}

void CardLayouter::fill(const std::vector<std::string>& pieces, const CardFont& font,
                        const Width& lineWidth, const Emit& emitLine, bool report) const {
  // Lines are filled by width; a line that would pass what a laid-out line holds ends at the
  // piece before, so that text is split between pieces, never cut.
  std::string line;
  for (const std::string& piece : pieces) {
    for (;;) {
      const int room = lineWidth();
      const bool holds = line.size() + piece.size() <= kLineText;
      if (holds) {
        std::string candidate = line + piece;
        if (width(candidate, font) <= room) {
          line = std::move(candidate);
          break;
        }
      }
      if (!line.empty()) {
        emitLine(line);
        line.clear();
        continue;  // the same piece on a new line
      }
      // The piece alone: a piece longer than a line holds that fits the width goes on in parts
      // (the last part begins the next line); one too wide is dropped whole.
      if (!holds && !wider(piece, font, room)) {
        std::size_t at = 0;
        for (; piece.size() - at > kLineText; at += kLineText) emitLine(piece.substr(at, kLineText));
        line = piece.substr(at);
      } else if (report) {
        error("Tekst \""_cp + quoted(piece) + "\" jest zbyt duży i zostanie pominięty \r\nZmniejsz wielkość czcionki"_cp);
      }
      break;
    }
  }
  if (!line.empty()) emitLine(line);
}

void CardLayouter::callNumbers(int& i, int yStart) {
  const CardFont& font = s_.callNumberFont;
  const char kind = page_ == 1 ? 'S' : 'Y';
  const int limit = rnd((Hb() - geo_.B - geo_.T) * g()) - Rf_;
  const int x = rnd((geo_.W - geo_.R - geo_.RS) * g());
  int y = yStart;
  int widest = 0;
  forContent(i, [&](const std::string& line) {
    int h = height(line, font);
    if (limit >= h + y + Hp_ + Nh_) {
      std::string text = TrimCard(UsunZbedneSpacje(StripWrapper(line)));
      GenLine(out_, text, x, y, kind, false, g());
      y += h;
      widest = std::max(widest, width(text, font) + rnd((geo_.R + geo_.RS) * g()));
    } else if (page_ == 1) {
      error("Sygnatury są zbyt duże - zmniejsz wielkość czcionki\r\n Sygnatura "_cp + quoted(StripWrapper(line)) +
            " zostanie pominięta"_cp);
    }
  });
  callBottom_ = y + rnd(6 * g());
  narrow_ = rnd((geo_.W - geo_.L - 10) * g()) - widest;
}

void CardLayouter::heading(int& i, int& y) {
  const CardFont& font = s_.headingFont;
  const char kind = page_ == 1 ? 'H' : 'O';
  const int full = rnd((geo_.W - geo_.L - geo_.R) * g());
  const int limit = rnd((geo_.Ht - geo_.B - geo_.T) * g()) - Rf_;
  const int x = rnd((geo_.L + 2) * g());
  forContent(i, [&](const std::string& line) {
    int h = height(line, font);
    if (limit >= h + y + Hp_ + Nh_) {
      std::string text = StripWrapper(line);
      indent_ = width(text.substr(0, 2), font);
      fill(DzielLinie(text, ",", " ", "-", ""), font,
           [&] { return callBottom_ < y ? full : narrow_; },
           [&](const std::string& l) {
             GenLine(out_, l, x, y, kind, false, g());
             y += height(l, font) + rnd(2 * g());
           },
           page_ == 1);  // the heading repeated on a continuation page was reported already
    } else if (page_ == 1) {
      error("Hasła są zbyt duże - zmniejsz wielkość czcionki\r\n Hasło "_cp + quoted(StripWrapper(line)) +
            " zostanie pominięte"_cp);
    }
  });
}

void CardLayouter::paragraphs(int& i) {
  const CardFont& font = s_.paragraphFont;
  const int full = rnd((geo_.W - geo_.L - geo_.R) * g());
  const int limit = rnd((Hb() - geo_.B - 2) * g());
  const int x = rnd((geo_.L + 1) * g());

  std::string joined;
  forContent(i, [&](const std::string& line) { joined += line + ' '; });
  std::vector<std::string> paras;
  std::size_t from = 0;
  for (std::size_t close; (close = joined.find("</X>", from)) != std::string::npos;) {
    std::size_t end = std::min(close + 5, joined.size());
    paras.push_back(joined.substr(from, end - from));
    from = end;
  }
  if (from < joined.size()) paras.push_back(joined.substr(from));

  bool emitted = false;  // a description line of this section has been laid out
  for (const std::string& para : paras) {
    std::string text = TrimCard(para);
    const std::string head = text.substr(0, 3);
    if (head == "<A>" || head == "<L>") text = StripWrapper(text);
    // A paragraph written without its opening mark still loses its closing one.
    else if (text.ends_with("</X>")) text.resize(text.size() - 4);
    const bool indentFirst = (!emitted && head != "<L>") || head == "<A>";
    bool firstLine = true;
    fill(DzielLinie(text, " ", ",", "", ""), font,
         [&] { return firstLine && indentFirst ? full - indent_ : full; },
         [&](const std::string& l) {
           int h = height(l, font);
           if (!central_ && limit - Nh_ < h + y_) continuePage(y_);
           GenLine(out_, l, x, y_, 'P', firstLine && indentFirst, g());
           y_ += h + rnd(3 * g());
           firstLine = false;
           emitted = true;
         });
  }
}

void CardLayouter::continuePage(int& y) {
  const std::string note = noteText();
  GenLine(out_, note, rnd((rnd(geo_.W * g()) - width(note, CardNoteFont())) / 2.0),
          rnd(g() * (Hb() - geo_.B)) - Nh_, 'C', false, g());
  ++page_;
  const double f = geo_.fCanvas;
  y = rnd(geo_.T * f);
  const std::string number = std::to_string(page_) + ".";
  GenLine(out_, number, rnd(geo_.L * f), y, 'N', false, g());
  narrow_ = rnd((geo_.W - geo_.L - geo_.R) * f);
  int i = first_;
  if (at(i, "[SYGNATURY]")) {
    if (s_.printCallNumbers) {
      callNumbers(i, y);
    } else {
      for (++i; i < n_ && !Eok(t_[i]) && !contains(t_[i], "[HASLO]");) ++i;
    }
  }
  y += height(number, s_.headingFont);
  if (at(i, "[HASLO]") && s_.printHeading) heading(i, y);
  y = std::max(y, callBottom_);
}

int CardLayouter::sectionHeight(int from, int gap, std::string_view a, std::string_view b,
                                std::string_view c, std::string_view d, char kind) const {
  const CardFont& font = kind == 'U' ? s_.udcFont : s_.inventoryFont;
  const double f = geo_.fCanvas;
  const int lineWidth = rnd((geo_.W - geo_.L - geo_.R) * f);
  const int gapPx = rnd(gap * f);
  int total = 0;
  for (int i = std::max(from, 0); i < n_ && !endsSection(i); ++i) {
    std::string text = t_[i].starts_with("<L>") ? StripWrapper(t_[i]) : t_[i];
    fill(DzielLinie(text, a, b, c, d), font, [lineWidth] { return lineWidth; },
         [&](const std::string& line) { total += height(line, font) + gapPx; }, false);
  }
  return total;
}

void CardLayouter::udc(int& i) {
  const CardFont& font = s_.udcFont;
  const int LU = rnd((Hb() - geo_.B - 2) * g()) - Rf_;
  int first = i + 1;
  while (first < n_ && t_[first].empty()) ++first;
  const int hU = sectionHeight(first, 0, ":", "+", " ", "::", 'U');
  int hI = 0;
  // Room is kept for the inventory block only when it will be laid out.
  if (inventoryOn_) {
    for (int j = first; j < n_ && !Eok(t_[j]); ++j) {
      if (contains(t_[j], "[INWENTARZ]")) {
        hI = sectionHeight(j + 1, 3, "- ", ",", " ", "", 'I');
        break;
      }
    }
  }
  int A = std::max(y_, LU - Nh_ - hU - hI);
  int left = hU;
  const int full = rnd((geo_.W - geo_.L - geo_.R) * g());
  const int x = rnd((geo_.W - geo_.R) * g());
  forContent(i, [&](const std::string& line) {
    fill(DzielLinie(StripWrapper(line), "+", ":", " ", "::"), font, [&] { return full; },
         [&](const std::string& l) {
           int h = height(l, font);
           if (LU - Nh_ < h + A) {
             continuePage(A);
             A = std::max(A, LU - Nh_ - left - hI);
           }
           GenLine(out_, l, x, A, 'U', false, g());
           A += h;
           left -= h;
         });
  });
  y_ = A;
}

void CardLayouter::inventory(int& i) {
  const CardFont& font = s_.inventoryFont;
  const int LI = rnd((Hb() - geo_.B) * g());
  int first = i + 1;
  while (first < n_ && t_[first].empty()) ++first;
  const int hI = sectionHeight(first, 3, "- ", ",", " ", "", 'I');
  int A = std::max(y_, LI - Nh_ - hI);
  int left = hI;
  const int full = rnd((geo_.W - geo_.L - geo_.R) * g());
  const int x = rnd((geo_.L + 2) * g());
  forContent(i, [&](const std::string& line) {
    fill(DzielLinie(StripWrapper(line), " - ", ",", " ", ""), font, [&] { return full; },
         [&](const std::string& l) {
           int h = height(l, font);
           if (LI - Nh_ < h + A) {
             continuePage(A);
             A = std::max(A, LI - Nh_ - left);
           }
           GenLine(out_, l, x, A, 'I', false, g());
           int step = h + rnd(3 * g());
           A += step;
           left -= step;
         });
  });
}

void CardLayouter::branches(int& i) {
  const CardFont& font = s_.branchFont;
  const int columns = std::max(1, s_.branchColumns);
  const int rows = std::max(1, s_.branchRows);
  const int rh = rnd(rnd(s_.branchRowHeight * geo_.p) * g());
  const int cw = rnd(rnd(double(geo_.W - geo_.L - geo_.R) / columns) * g());
  int column = 1, row = 1;
  bool full = false;
  for (++i; i < n_ && !endsSection(i); ++i) {
    const std::string& line = t_[i];
    if (line.empty()) continue;
    if (full) {
      error("Tabela filii jest zbyt mała\r\n Część oznaczeń zostanie pominięta"_cp);
      while (i < n_ && !endsSection(i)) ++i;
      break;
    }
    std::string mark = StripWrapper(line);
    std::string trimmed = TrimCard(mark);
    mark = UsunZbedneSpacje(trimmed + std::string(mark.size() - trimmed.size(), '_'));
    if (height(mark, font) > rh || wider(mark, font, cw)) {
      error("Oznaczenia filii są zbyt duże - zmniejsz wielkość czcionki\r\n Oznaczenie "_cp +
            quoted(mark) + " zostanie pominięte"_cp);
    } else {
      // X and Y hold the cell's column and row.
      GenLine(out_, mark, column, row, 'F', false, 1.0);
    }
    if (++row > rows) {
      row = 1;
      if (++column > columns) full = true;
    }
  }
}

}  // namespace

CardFont CardNoteFont() { return CardFont{"Arial", 9, 238, false, false, false}; }

CardFont CardFontOfKind(char kind, const CardSettings& settings) {
  switch (kind) {
    case 'C': return CardNoteFont();
    case 'F': return settings.branchFont;
    case 'H': case 'N': case 'O': return settings.headingFont;
    case 'I': return settings.inventoryFont;
    case 'S': case 'Y': return settings.callNumberFont;
    case 'U': return settings.udcFont;
    default: return settings.paragraphFont;
  }
}

CardGeometry MakeCardGeometry(const CardSettings& settings, int screenDpi, int canvasDpi,
                              bool printerCanvas, int penWidth) {
  CardGeometry geo;
  // p is kept in hundredths so that mm × p is exact and its halves round to even as intended.
  const long pc = platform::roundHalfEven(screenDpi / 25.4 * 100);
  geo.p = pc / 100.0;
  auto px = [&](int mm) { return rnd(double(long(mm) * pc) / 100.0); };
  geo.W = px(settings.cardWidth);
  geo.Ht = px(settings.cardHeight);
  geo.L = px(settings.marginLeft);
  geo.R = px(settings.marginRight);
  geo.T = px(settings.marginTop);
  geo.B = px(settings.marginBottom);
  geo.RS = px(settings.callNumberMargin);
  const int inch = std::max(1, rnd(geo.p * 25.4));
  geo.g = platform::roundHalfEven(double(canvasDpi) / inch * 100) / 100.0;
  if (geo.g <= 0) geo.g = 1.0;
  geo.fCanvas = pc > 0 ? canvasDpi / (geo.p * 25.4) : 1.0;
  geo.f = printerCanvas ? geo.fCanvas : 1.0;
  geo.penWidth = penWidth;
  return geo;
}

QFont CardQFont(const CardFont& font) {
  QFont f(platform::toQt(font.name));
  f.setPointSize(std::max(1, font.size));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  return f;
}

FontCardMeasurer::FontCardMeasurer(QPaintDevice* canvas) : canvas_(canvas) {}

int FontCardMeasurer::textWidth(std::string_view text, const CardFont& font) const {
  QFontMetrics fm = canvas_ ? QFontMetrics(CardQFont(font), canvas_) : QFontMetrics(CardQFont(font));
  return fm.horizontalAdvance(platform::toQt(text));
}

int FontCardMeasurer::textHeight(std::string_view, const CardFont& font) const {
  QFontMetrics fm = canvas_ ? QFontMetrics(CardQFont(font), canvas_) : QFontMetrics(CardQFont(font));
  return fm.height();
}

CardLayoutResult LayOutCard(const std::vector<std::string>& text, int n,
                            const CardSettings& settings, const CardGeometry& geometry,
                            const CardMeasurer& measurer, const CardErrorSink& errors) {
  if (errors) return CardLayouter(text, settings, geometry, measurer, errors).run(n);
  return LayOutCardShown(text, n, settings, geometry, measurer,
                         [](const std::string& box) { session::ShowError(box); });
}

CardLayoutResult LayOutCardShown(const std::vector<std::string>& text, int n,
                                 const CardSettings& settings, const CardGeometry& geometry,
                                 const CardMeasurer& measurer, const CardErrorSink& show) {
  // The user sees one box for the layout with what it left out, not one per word, and a bounded
  // one: a card of a thousand words too wide shows the first of them and how many more there are.
  forms::CappedMessages box(show);
  const CardErrorSink sink = box.hook();
  CardLayoutResult result = CardLayouter(text, settings, geometry, measurer, sink).run(n);
  box.flush();
  return result;
}

}  // namespace printer
