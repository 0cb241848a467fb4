/*
 * Draws a laid-out card in two ways, into preview images and onto printer pages, through one
 * walker, WalkCardLines. A CardFrame tells the walker the scale, the margins and the measures each
 * caller rounds its own way. PokazKarte builds the frame from MeasureCardPreview at g = 1 and
 * opens new pages until a batch of kBatchPages is full. DrukujKarte scales to the printer and
 * stops at the first continuation note. CardCanvas measures texts in card fonts through
 * CardTextMeasurer, whose font_ SetFont sets before anything is measured.
 */
#include "printer/card_drawing.h"

#include "platform/graphics.h"
#include "printer/card_pages.h"
#include "printer/report_canvas.h"
#include "session/text_utils.h"

#include <QPainter>
#include <cstdlib>
#include <functional>
#include <memory>

namespace printer {

namespace {

// Halves round to even: 187.5 gives 188 and 186.5 gives 186.
int rnd(double v) { return int(platform::roundHalfEven(v)); }

// Hundredths as an integer: 6.2492 gives 625, which DrukujKarte divides back to 6.25.
int round2Percent(double v) { return rnd(v * 100); }

// Measures the report canvas's texts in the card font last set, through the card's measurer.
class CardTextMeasurer : public ReportMeasurer {
 public:
  explicit CardTextMeasurer(const CardMeasurer& m) : m_(m) {}
  // The ReportFont argument is ignored; widths come from font_, the card font CardCanvas::SetFont
  // stored last.
  int textWidth(std::string_view text, const ReportFont&) const override {
    return m_.textWidth(text, font_);
  }
  int textHeight(std::string_view text, const ReportFont&) const override {
    return m_.textHeight(text, font_);
  }
  CardFont font_;

 private:
  const CardMeasurer& m_;
};

// A canvas that draws card texts in card fonts.
class CardCanvas {
 public:
  // measurer_ is declared before canvas_, so it is built first and canvas_ receives a live
  // pointer.
  CardCanvas(QPainter& painter, const CardMeasurer& measurer)
      : measurer_(std::make_shared<CardTextMeasurer>(measurer)), canvas_(painter, measurer_) {}
  void SetFont(const CardFont& font) {
    measurer_->font_ = font;
    ReportFont f;
    f.name = font.name;
    // Points become device pixels at the canvas's resolution, at least 1: 10 pt gives 13 px at 96
    // dpi and 83 px at 600 dpi.
    f.pixelHeight = rnd(std::clamp(double(font.size) * canvas_.Resolution() / 72.0, 1.0, 100000.0));
    f.bold = font.bold;
    f.italic = font.italic;
    f.underline = font.underline;
    canvas_.SetFont(f);
  }
  ReportCanvas& operator*() { return canvas_; }
  ReportCanvas* operator->() { return &canvas_; }

 private:
  std::shared_ptr<CardTextMeasurer> measurer_;
  ReportCanvas canvas_;
};

// Only an indented P line gets the "<A>" wrapper from GenLine, so this marks a wrapped paragraph
// continuation.
bool wrappedA(const TLiniaKarty& l) { return l.text.rfind("<A>", 0) == 0; }


// The width of the first two bytes is used as the indent of wrapped lines.
int firstTwoWidth(const std::string& text, const CardFont& font, const CardMeasurer& m) {
  return m.textWidth(std::string_view(text).substr(0, 2), font);
}

// The text without its last word (the text after its last blank, with the blanks before it).
std::string withoutLastWord(std::string text) {
  // Blanks the line ends in are no word of its own.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // "ala ma  kota " loses its trailing blank, finds the blank at 7, steps back over the one at 6,
  // and gives "ala ma"; a single word comes back whole.
  std::size_t blank = text.find_last_of(' ');
  if (blank == std::string::npos) return text;
  while (blank > 0 && text[blank - 1] == ' ') --blank;
  return text.substr(0, blank);
}

// atoi reads the leading number, giving 0 when there is none, and the marks treat 0 as not yet
// seen.
int pageNumber(const TLiniaKarty& l) { return std::atoi(session::TrimBlanks(StripWrapper(l.text)).c_str()); }

// Appended to the last visible description line of a central card whose text continues below the
// UDC block.
constexpr char kMore[] = " [...]";
constexpr int kCellPen = 1;
// Pages per preview batch; PokazKarte's callback stops when this many pages are open.
constexpr int kBatchPages = 10;

// Where one walk puts the laid-out lines (positions in preview pixels) on its device. The preview
// draws in those pixels; the printout scales them to the printer's resolution and moves them by the
// print margins. The two round some measures apart, so the callers work those out.
struct CardFrame {
  double g = 1;            // device pixels per preview pixel
  int ox = 0, oy = 0;      // the print margins on the device
  int q = 0;               // the shift of right-aligned lines after the preview's widening
  bool trimTexts = false;  // the printout draws texts without their outer blanks
  double udcSpacing = 1;   // the UDC block's height over its lines' heights (central cards)
  int zb = 0;              // the top of a central card's branch grid
  int indent = 0;          // the indent of wrapped lines before the first heading
  int underlineRight = 0;  // where the call numbers' underline ends
  int roomRight = 0;       // the right edge a description line cut short must fit in
};

// What a walk saw on the way: the first heading's text and the first and last page numbers.
struct CardWalkMarks {
  std::string heading;
  bool haveHeading = false;
  int firstN = 0, lastN = 0;
};

// Draws the laid-out lines from first on pages as frame says. At the continuation note of an
// ordinary card pageEnd(i) says whether to go on (having begun a new page) or stop there.
// Returns the index of the note it stopped at, or of the card's last line.
int WalkCardLines(const CardLayoutResult& card, const CardSettings& settings, const CardGeometry& geo,
                  const CardFrame& f, int first, ReportPages& pages, const CardMeasurer& m,
                  CardWalkMarks& marks, const std::function<bool(int)>& pageEnd) {
  const std::vector<TLiniaKarty>& lines = card.lines;
  const double g = f.g;
  const int ox = f.ox, oy = f.oy, q = f.q, zb = f.zb;
  auto textOf = [&](const TLiniaKarty& l) {
    return f.trimTexts ? session::TrimBlanks(StripWrapper(l.text)) : StripWrapper(l.text);
  };
  const int w = kCellPen;
  // Measures are rounded in preview pixels and rounded again after scaling, so preview and
  // printout place the grid alike; for example, an inner width of 300 over 4 columns gives 75, and
  // at g = 2.5 that becomes 188.
  const int rh = rnd(rnd(settings.branchRowHeight * geo.p) * g);
  const double cw =
      rnd(rnd(double(geo.W - geo.L - geo.R) / std::max(1, settings.branchColumns)) * g);
  double hu = 0;
  int nu = 0, uPlace = 0;
  CardCanvas canvas(pages.Painter(), m);
  canvas->SetPenWidth(w);
  // On a central card the UDC block's height hu and line count nu are gathered first, because the
  // UDC lines are stacked upward from the grid's top zb.
  if (card.central) {
    for (const TLiniaKarty& l : lines) {
      if (l.kind != 'U') continue;
      hu += m.textHeight(textOf(l), settings.udcFont);
      ++nu;
    }
    hu *= f.udcSpacing;
    // Each cell moves left and up by the pen width times its index, so neighbouring borders
    // overlap into a single line.
    for (int r = 1; r <= settings.branchRows; ++r)
      for (int c = 1; c <= settings.branchColumns; ++c)
        canvas->Rectangle(rnd(geo.L * g) + ox + rnd((c - 1) * cw) - rnd(w * (c - 1.0)),
                          zb + oy + rnd((r - 1.0) * rh) - rnd(w * (r - 1.0)),
                          rnd(geo.L * g) + ox + rnd(c * cw) - rnd(w * (c - 1.0)),
                          zb + oy + rnd(double(r) * rh) - rnd(w * (r - 1.0)));
  }
  // A line is visible on a central card only when its bottom lies above the UDC block, that is,
  // above zb − hu.
  auto drawnOnCentral = [&](const TLiniaKarty& l) {
    return rnd(l.Y * g) + m.textHeight(textOf(l), CardFontOfKind(l.kind, settings)) < zb - hu;
  };
  // lowestX starts at the full width, so any right-aligned call number pulls it left.
  int lowestX = rnd(g * geo.W), cnBottom = 0, indent = f.indent;
  bool pendingUnderline = false, firstO = true;
  for (int i = std::max(0, first); i < int(lines.size()); ++i) {
    const TLiniaKarty& l = lines[i];
    std::string text = textOf(l);
    canvas.SetFont(CardFontOfKind(l.kind, settings));
    int x0 = 0;
    // When no indent has come from the frame or a heading yet, the line's own first two characters
    // in the paragraph font set it.
    if (l.kind == 'P' && wrappedA(l)) {
      if (indent == 0 && text.size() > 1) indent = firstTwoWidth(text, settings.paragraphFont, m);
      x0 = indent;
    }
    // The call-number underline is drawn late, at the first line of one of these kinds after an S
    // or Y line. It runs down the left of the leftmost call number, from the top margin to just
    // below the last one, and then across to underlineRight.
    if (pendingUnderline && std::string_view("FHIOPU").find(l.kind) != std::string_view::npos) {
      pendingUnderline = false;
      if (settings.printCallNumbers && settings.callNumberUnderline) {
        canvas->SetPenWidth(rnd(3 * g));
        const int x = lowestX - rnd(4 * g) + ox, y = cnBottom + rnd(g) + oy;
        canvas->MoveTo(x, rnd(geo.T * g) + oy);
        canvas->LineTo(x, y);
        canvas->LineTo(f.underlineRight, y);
        canvas->SetPenWidth(w);
      }
    }
    const int X = rnd(l.X * g), Y = rnd(l.Y * g);
    switch (l.kind) {
      // X is the right edge of these lines, so the text starts at X minus its width, moved by q
      // when the preview was widened.
      case 'S': case 'U': case 'Y': {
        if (l.kind == 'Y' && card.central) break;
        const int xr = X - canvas->TextWidth(text);
        if (l.kind == 'U' && card.central) {
          // The k-th UDC line is drawn at zb − hu + hu·k/nu: with hu = 60 and nu = 3 the offsets
          // are −60, −40 and −20. nu is at least 1 here because this very line was counted.
          canvas->TextOut(xr + q + ox, zb + rnd(hu * uPlace / nu) - rnd(hu) + oy, text);
          ++uPlace;
        } else {
          canvas->TextOut(xr + q + ox, Y + oy, text);
        }
        // U lines take no part in the underline; cnBottom follows the latest S or Y line.
        if (l.kind != 'U') {
          lowestX = std::min(lowestX, xr + q);
          cnBottom = canvas->TextHeight(text) + Y;
          pendingUnderline = true;
        }
        break;
      }
      case 'P': case 'C':
        // When the next P line falls below the UDC block, this one ends in " [...]". It first
        // loses its last word if the text and the marker would not fit between X + indent and
        // roomRight.
        if (card.central) {
          if (!drawnOnCentral(l)) break;
          const bool nextCut = l.kind == 'P' && i + 1 < int(lines.size()) &&
                               lines[i + 1].kind == 'P' && !drawnOnCentral(lines[i + 1]);
          if (nextCut) {
            const int more = m.textWidth(kMore, settings.paragraphFont);
            if (f.roomRight - X - indent < canvas->TextWidth(text) + more) text = withoutLastWord(text);
            text += kMore;
          }
        }
        canvas->TextOut(X + x0 + ox, Y + oy, text);
        break;
      case 'N': case 'O':
        if (card.central) break;
        canvas->TextOut(X + x0 + ox, Y + oy, text);
        break;
      case 'F':
        // A branch mark's X and Y are a grid column and row: the text sits 3 pixels inside the
        // cell, is centred vertically in the row, and takes the same pen-overlap shift as the
        // grid.
        canvas->TextOut(rnd((geo.L + 3) * g) + ox + rnd((l.X - 1) * cw) - rnd(w * (l.X - 1.0)) + x0,
                        rnd((l.Y - 1.0) * rh) + oy + zb + rnd((rh - canvas->TextHeight(text)) / 2.0) -
                            rnd(w * (l.Y - 1.0)),
                        text);
        break;
      default: canvas->TextOut(X + x0 + ox, Y + oy, text); break;
    }
    // Only ordinary cards record page numbers; firstN keeps the first one seen and lastN the
    // latest.
    if (l.kind == 'N' && !card.central) {
      if (marks.firstN == 0) marks.firstN = pageNumber(l);
      marks.lastN = pageNumber(l);
    }
    // Headings, and the first O line on each page of an ordinary card, reset the wrap indent; the
    // first such text becomes the batch's heading.
    if (l.kind == 'H' || (l.kind == 'O' && firstO && !card.central)) {
      if (l.kind == 'O') firstO = false;
      indent = firstTwoWidth(text, settings.headingFont, m);
      if (!marks.haveHeading) marks.heading = text, marks.haveHeading = true;
    }
    if (l.kind == 'C' && !card.central) {
      // Returning i tells the caller which continuation note ended the walk; after a new page,
      // firstO is reset so that page's first O line sets the indent again.
      if (!pageEnd(i)) return i;
      firstO = true;
    }
  }
  // A card without lines gives −1.
  return int(lines.size()) - 1;
}

}  // namespace

CardPreviewSize MeasureCardPreview(const CardLayoutResult& card, const CardSettings& settings,
                                   const CardGeometry& geo, const CardMeasurer& m) {
  // The bitmap starts at W + 1 by Ht + 1 and only ever widens.
  CardPreviewSize size{geo.W + 1, geo.Ht + 1, 0, 0};
  int zb = geo.Ht - geo.B - 2;
  if (card.central) zb -= rnd(double(settings.branchRows) * settings.branchRowHeight * geo.p);
  for (const TLiniaKarty& l : card.lines) {
    const std::string text = StripWrapper(l.text);
    const CardFont font = CardFontOfKind(l.kind, settings);
    int need = 0;
    switch (l.kind) {
      case 'P':
        // s is the indent set by the last H line seen, which wrapped lines need in addition to
        // their own width.
        if (l.Y < zb) need = l.X + m.textWidth(text, font) + geo.R + (wrappedA(l) ? size.s : 0);
        break;
      case 'U': need = m.textWidth(text, font) + geo.R + geo.L; break;
      case 'I': need = l.X + m.textWidth(text, font) + geo.R + (wrappedA(l) ? size.s : 0); break;
      case 'H': size.s = firstTwoWidth(text, settings.paragraphFont, m); break;
      default: break;
    }
    // Each widening adds to q: a need of 420 against a width of 401 gives q += 19 and width 420,
    // so right-aligned lines move right by the total widening.
    if (need > size.width) {
      size.q += need - size.width;
      size.width = need;
    }
  }
  return size;
}

CardPreviewBatch PokazKarte(const CardLayoutResult& card, const CardSettings& settings,
                            const CardGeometry& geo, int first, int cardNumber, int cardCount,
                            ReportPages& pages, const CardMeasurer& m) {
  CardPreviewBatch batch;
  const CardPreviewSize size = MeasureCardPreview(card, settings, geo, m);
  CardFrame frame;
  frame.q = size.q;
  frame.indent = size.s;
  frame.zb = geo.Ht - geo.B - 2;
  if (card.central) frame.zb -= rnd(double(settings.branchRows) * settings.branchRowHeight * geo.p);
  frame.underlineRight = geo.W + size.q - geo.R;
  frame.roomRight = pages.PageWidth() - geo.R;
  CardWalkMarks marks;
  // On each continuation note, a new page opens unless the batch already has 10 pages; then next
  // points past the note and the walk stops, otherwise next stays −1.
  WalkCardLines(card, settings, geo, frame, first, pages, m, marks, [&](int i) {
    if (batch.pages >= kBatchPages) {
      batch.next = i + 1;
      return false;
    }
    pages.NewPage();
    ++batch.pages;
    return true;
  });
  const int total = ZliczStrony(card.lines, card.central);
  // A batch that starts a layout counts from page 1; a later batch counts from the first page
  // number it drew, or from 1 if it drew none.
  const int from = first <= 0 ? 1 : (marks.firstN ? marks.firstN : 1);
  const int to = marks.lastN ? marks.lastN : 1;
  // For example, "  Kowalski: 11-20/25", or "  Kowalski: 11/25" for a single page.
  batch.status = "  " + marks.heading + ": " +
                 (batch.pages > 1 ? std::to_string(from) + "-" + std::to_string(to)
                                  : std::to_string(from)) +
                 "/" + std::to_string(total);
  batch.cardStatus = "  Karta " + std::to_string(cardNumber) + " z " + std::to_string(cardCount);
  return batch;
}

CardPreviewImages::CardPreviewImages(int width, int height, int screenDpi)
    : width_(std::max(1, width)), height_(std::max(1, height)), dpi_(screenDpi) {
  addImage();
}

CardPreviewImages::~CardPreviewImages() {
  if (painter_) painter_->end();
}

// In Format_Mono, fill takes a colour-table index, so index 1 is set to white first.
void CardPreviewImages::addImage() {
  QImage image(width_, height_, QImage::Format_Mono);
  image.setColor(0, qRgb(0, 0, 0));
  image.setColor(1, qRgb(255, 255, 255));
  image.fill(1);  // white (a global colour would be taken as an index)
  // Dots per inch become dots per metre: 96 dpi gives 3780.
  const int dpm = rnd(dpi_ / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  images_.push_back(std::move(image));
}

QPainter& CardPreviewImages::Painter() {
  // The painter is made lazily, on the newest image.
  if (!painter_) painter_ = std::make_unique<QPainter>(&images_.back());
  return *painter_;
}

bool CardPreviewImages::NewPage() {
  // The painter ends before addImage, because push_back may move the images in memory; it begins
  // again only if Painter had already been called.
  if (painter_) painter_->end();
  addImage();
  if (painter_) painter_->begin(&images_.back());
  return true;
}

const std::vector<QImage>& CardPreviewImages::Images() {
  // Ending the painter flushes what was drawn; a later Painter() begins a new one on the last
  // image.
  if (painter_) painter_->end();
  painter_.reset();
  return images_;
}

CardPreview PreviewCard(const CardLayoutResult& card, const CardSettings& settings,
                        const CardGeometry& geometry, int first, int cardNumber, int cardCount,
                        int screenDpi, const CardMeasurer& measurer) {
  const CardPreviewSize size = MeasureCardPreview(card, settings, geometry, measurer);
  CardPreviewImages images(size.width, size.height, screenDpi);
  CardPreview preview;
  preview.batch =
      PokazKarte(card, settings, geometry, first, cardNumber, cardCount, images, measurer);
  preview.images = images.Images();
  return preview;
}

int DrukujKarte(const CardLayoutResult& card, const CardSettings& settings,
                const CardGeometry& geo, int start, int previewWidth, ReportPages& pages,
                const CardMeasurer& m) {
  CardFrame frame;
  // Printer dots per preview pixel, taking geo.p × 25.4 as the preview's pixels per inch and
  // rounding to hundredths: 600 dpi with p = 3.78 gives 6.25.
  frame.g = round2Percent(pages.Resolution() / (geo.p * 25.4)) / 100.0;
  const double g = frame.g;
  frame.ox = rnd(rnd(settings.printOffsetLeft * geo.p) * g);
  frame.oy = rnd(rnd(settings.printOffsetTop * geo.p) * g);
  frame.trimTexts = true;
  frame.udcSpacing = 1.2;
  // zb is the scaled bottom edge minus branchRows rows of the walker's own rounded row height, so
  // the grid ends where the preview's does.
  frame.zb = rnd(g * (geo.Ht - geo.B - 2)) -
             rnd(rnd(settings.branchRowHeight * geo.p) * g) * settings.branchRows;
  frame.underlineRight = rnd((previewWidth - geo.R) * g) + frame.ox;
  frame.roomRight = rnd(g * geo.W) - rnd(geo.R * g);
  CardWalkMarks marks;
  // The callback always refuses, so each call prints up to the first continuation note; the next
  // page starts at the returned index + 1.
  return WalkCardLines(card, settings, geo, frame, start, pages, m, marks, [](int) { return false; });
}

std::vector<int> CardPageStarts(const CardLayoutResult& card) {
  const int n = int(card.lines.size());
  std::vector<int> starts{0};
  for (;;) {
    int end = n - 1;
    // Central cards have no continuation notes to stop at, so the whole card is one page.
    if (!card.central) {
      for (int i = starts.back(); i < n; ++i)
        if (card.lines[i].kind == 'C') {
          end = i;
          break;
        }
    }
    // A new page starts only when at least two lines follow the note. With 10 lines and a note at
    // 4, the starts are {0, 5}, and an empty card gives {0}.
    if (end + 1 >= n - 1) break;
    starts.push_back(end + 1);
  }
  return starts;
}

}  // namespace printer
