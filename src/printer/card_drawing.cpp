#include "printer/card_drawing.h"

#include "platform/graphics.h"
#include "printer/card_pages.h"
#include "printer/report_canvas.h"

#include <QPainter>
#include <cstdlib>
#include <memory>

namespace printer {

namespace {

int rnd(double v) { return int(platform::roundHalfEven(v)); }

int round2Percent(double v) { return rnd(v * 100); }

// Measures the report canvas's texts in the card font last set, through the card's measurer.
class CardTextMeasurer : public ReportMeasurer {
 public:
  explicit CardTextMeasurer(const CardMeasurer& m) : m_(m) {}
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
  CardCanvas(QPainter& painter, const CardMeasurer& measurer)
      : measurer_(std::make_shared<CardTextMeasurer>(measurer)), canvas_(painter, measurer_) {}
  void SetFont(const CardFont& font) {
    measurer_->font_ = font;
    ReportFont f;
    f.name = font.name;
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

bool wrappedA(const TLiniaKarty& l) { return l.text.rfind("<A>", 0) == 0; }

std::string trimmed(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

int firstTwoWidth(const std::string& text, const CardFont& font, const CardMeasurer& m) {
  return m.textWidth(std::string_view(text).substr(0, 2), font);
}

// The text without its last word (the text after its last blank, with the blanks before it).
std::string withoutLastWord(std::string text) {
  // Blanks the line ends in are no word of its own.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::size_t blank = text.find_last_of(' ');
  if (blank == std::string::npos) return text;
  while (blank > 0 && text[blank - 1] == ' ') --blank;
  return text.substr(0, blank);
}

int pageNumber(const TLiniaKarty& l) { return std::atoi(trimmed(StripWrapper(l.text)).c_str()); }

constexpr char kMore[] = " [...]";
constexpr int kCellPen = 1;
constexpr int kBatchPages = 10;

}  // namespace

CardPreviewSize MeasureCardPreview(const CardLayoutResult& card, const CardSettings& settings,
                                   const CardGeometry& geo, const CardMeasurer& m) {
  CardPreviewSize size{geo.W + 1, geo.Ht + 1, 0, 0};
  int zb = geo.Ht - geo.B - 2;
  if (card.central) zb -= rnd(double(settings.branchRows) * settings.branchRowHeight * geo.p);
  for (const TLiniaKarty& l : card.lines) {
    const std::string text = StripWrapper(l.text);
    const CardFont font = CardFontOfKind(l.kind, settings);
    int need = 0;
    switch (l.kind) {
      case 'P':
        if (l.Y < zb) need = l.X + m.textWidth(text, font) + geo.R + (wrappedA(l) ? size.s : 0);
        break;
      case 'U': need = m.textWidth(text, font) + geo.R + geo.L; break;
      case 'I': need = l.X + m.textWidth(text, font) + geo.R + (wrappedA(l) ? size.s : 0); break;
      case 'H': size.s = firstTwoWidth(text, settings.paragraphFont, m); break;
      default: break;
    }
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
  const std::vector<TLiniaKarty>& lines = card.lines;
  const CardPreviewSize size = MeasureCardPreview(card, settings, geo, m);
  const int q = size.q;
  int s = size.s;
  int zb = geo.Ht - geo.B - 2;
  const int rh = rnd(settings.branchRowHeight * geo.p);
  if (card.central) zb -= rnd(double(settings.branchRows) * settings.branchRowHeight * geo.p);
  const double cw = rnd(double(geo.W - geo.L - geo.R) / std::max(1, settings.branchColumns));
  const int w = kCellPen;
  int hu = 0, nu = 0;
  if (card.central) {
    for (const TLiniaKarty& l : lines) {
      if (l.kind != 'U') continue;
      hu += m.textHeight(StripWrapper(l.text), settings.udcFont);
      ++nu;
    }
  }
  CardCanvas canvas(pages.Painter(), m);
  canvas->SetPenWidth(w);
  if (card.central) {
    for (int r = 1; r <= settings.branchRows; ++r)
      for (int c = 1; c <= settings.branchColumns; ++c)
        canvas->Rectangle(rnd((c - 1) * cw) + geo.L - rnd(w * (c - 1.0)),
                          zb + rnd((r - 1.0) * rh) - rnd(w * (r - 1.0)),
                          rnd(c * cw) + geo.L - rnd(w * (c - 1.0)),
                          zb + rnd(double(r) * rh) - rnd(w * (r - 1.0)));
  }
  const int width = pages.PageWidth();
  int lowestX = geo.W, cnBottom = 0, uPlace = 0;
  bool pendingUnderline = false, firstOOfPage = true;
  std::string heading;
  bool haveHeading = false;
  int firstN = 0, lastN = 0;
  auto drawnOnCentral = [&](const TLiniaKarty& l) {
    const CardFont font = CardFontOfKind(l.kind, settings);
    return m.textHeight(StripWrapper(l.text), font) + l.Y < zb - hu;
  };
  for (int i = std::max(0, first); i < int(lines.size()); ++i) {
    const TLiniaKarty& l = lines[i];
    std::string text = StripWrapper(l.text);
    const CardFont font = CardFontOfKind(l.kind, settings);
    canvas.SetFont(font);
    int x0 = 0;
    if (l.kind == 'P' && wrappedA(l)) {
      if (s == 0 && text.size() > 1) s = firstTwoWidth(text, settings.paragraphFont, m);
      x0 = s;
    }
    if (pendingUnderline && std::string_view("FHIOPU").find(l.kind) != std::string_view::npos) {
      pendingUnderline = false;
      if (settings.printCallNumbers && settings.callNumberUnderline) {
        canvas->SetPenWidth(3);
        canvas->MoveTo(lowestX - 4, geo.T);
        canvas->LineTo(lowestX - 4, cnBottom + 1);
        canvas->LineTo(geo.W + q - geo.R, cnBottom + 1);
        canvas->SetPenWidth(w);
      }
    }
    switch (l.kind) {
      case 'S': case 'U': case 'Y': {
        if (l.kind == 'Y' && card.central) break;
        const int xr = l.X - canvas->TextWidth(text);
        if (l.kind == 'U' && card.central) {
          canvas->TextOut(xr + q, rnd(double(hu) * uPlace / nu) + zb - hu, text);
          ++uPlace;
        } else {
          canvas->TextOut(xr + q, l.Y, text);
        }
        if (l.kind != 'U') {
          lowestX = std::min(lowestX, xr + q);
          cnBottom = canvas->TextHeight(text) + l.Y;
          pendingUnderline = true;
        }
        break;
      }
      case 'P': case 'C':
        if (card.central) {
          if (!drawnOnCentral(l)) break;
          const bool nextCut = l.kind == 'P' && i + 1 < int(lines.size()) &&
                               lines[i + 1].kind == 'P' && !drawnOnCentral(lines[i + 1]);
          if (nextCut) {
            const int more = m.textWidth(kMore, settings.paragraphFont);
            if (width - l.X - geo.R - s < canvas->TextWidth(text) + more) text = withoutLastWord(text);
            text += kMore;
          }
        }
        canvas->TextOut(l.X + x0, l.Y, text);
        break;
      case 'N': case 'O':
        if (card.central) break;
        canvas->TextOut(l.X + x0, l.Y, text);
        break;
      case 'F':
        canvas->TextOut(rnd((l.X - 1) * cw) + geo.L - rnd(w * (l.X - 1.0)) + 3 + x0,
                        rnd((l.Y - 1.0) * rh) + zb +
                            rnd((rh - canvas->TextHeight(text)) / 2.0) - rnd(w * (l.Y - 1.0)),
                        text);
        break;
      default: canvas->TextOut(l.X + x0, l.Y, text); break;
    }
    if (l.kind == 'N' && !card.central) {
      if (firstN == 0) firstN = pageNumber(l);
      lastN = pageNumber(l);
    }
    if (l.kind == 'H' || (l.kind == 'O' && firstOOfPage && !card.central)) {
      if (l.kind == 'O') firstOOfPage = false;
      s = firstTwoWidth(text, settings.headingFont, m);
      if (!haveHeading) heading = text, haveHeading = true;
    }
    if (l.kind == 'C' && !card.central) {
      if (batch.pages >= kBatchPages) {
        batch.next = i + 1;
        break;
      }
      pages.NewPage();
      ++batch.pages;
      firstOOfPage = true;
    }
  }
  const int total = ZliczStrony(lines, card.central);
  const int from = first <= 0 ? 1 : (firstN ? firstN : 1);
  const int to = lastN ? lastN : 1;
  batch.status = "  " + heading + ": " +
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

void CardPreviewImages::addImage() {
  QImage image(width_, height_, QImage::Format_Mono);
  image.setColor(0, qRgb(0, 0, 0));
  image.setColor(1, qRgb(255, 255, 255));
  image.fill(1);  // white (a global colour would be taken as an index)
  const int dpm = rnd(dpi_ / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  images_.push_back(std::move(image));
}

QPainter& CardPreviewImages::Painter() {
  if (!painter_) painter_ = std::make_unique<QPainter>(&images_.back());
  return *painter_;
}

bool CardPreviewImages::NewPage() {
  if (painter_) painter_->end();
  addImage();
  if (painter_) painter_->begin(&images_.back());
  return true;
}

const std::vector<QImage>& CardPreviewImages::Images() {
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
  const std::vector<TLiniaKarty>& lines = card.lines;
  const double g = round2Percent(pages.Resolution() / (geo.p * 25.4)) / 100.0;
  const int ox = rnd(rnd(settings.printOffsetLeft * geo.p) * g);
  const int oy = rnd(rnd(settings.printOffsetTop * geo.p) * g);
  int lowestX = rnd(g * geo.W), cnBottom = 0, indent = 0;
  const int w = kCellPen;
  double hu = 0;
  int nu = 0, uPlace = 0;
  const int rh = rnd(rnd(settings.branchRowHeight * geo.p) * g);
  const double cw =
      rnd(rnd(double(geo.W - geo.L - geo.R) / std::max(1, settings.branchColumns)) * g);
  const int zb = rnd(g * (geo.Ht - geo.B - 2)) - rh * settings.branchRows;
  CardCanvas canvas(pages.Painter(), m);
  canvas->SetPenWidth(w);
  if (card.central) {
    for (const TLiniaKarty& l : lines) {
      if (l.kind != 'U') continue;
      hu += m.textHeight(trimmed(StripWrapper(l.text)), settings.udcFont);
      ++nu;
    }
    hu *= 1.2;
    for (int r = 1; r <= settings.branchRows; ++r)
      for (int c = 1; c <= settings.branchColumns; ++c)
        canvas->Rectangle(rnd(geo.L * g) + ox + rnd((c - 1) * cw) - rnd(w * (c - 1.0)),
                          zb + oy + rnd((r - 1.0) * rh) - rnd(w * (r - 1.0)),
                          rnd(geo.L * g) + ox + rnd(c * cw) - rnd(w * (c - 1.0)),
                          zb + oy + rnd(double(r) * rh) - rnd(w * (r - 1.0)));
  }
  auto drawnOnCentral = [&](const TLiniaKarty& l) {
    const std::string t = trimmed(StripWrapper(l.text));
    return zb - hu > rnd(l.Y * g) + m.textHeight(t, CardFontOfKind(l.kind, settings));
  };
  bool pendingUnderline = false, firstO = true;
  for (int i = std::max(0, start); i < int(lines.size()); ++i) {
    const TLiniaKarty& l = lines[i];
    std::string text = trimmed(StripWrapper(l.text));
    canvas.SetFont(CardFontOfKind(l.kind, settings));
    int x0 = 0;
    if (l.kind == 'P' && wrappedA(l)) {
      if (indent == 0 && text.size() > 1) indent = firstTwoWidth(text, settings.paragraphFont, m);
      x0 = indent;
    }
    if (pendingUnderline && std::string_view("FHIOPU").find(l.kind) != std::string_view::npos) {
      pendingUnderline = false;
      if (settings.printCallNumbers && settings.callNumberUnderline) {
        canvas->SetPenWidth(rnd(3 * g));
        const int x = lowestX - rnd(4 * g) + ox, y = cnBottom + rnd(g) + oy;
        canvas->MoveTo(x, rnd(geo.T * g) + oy);
        canvas->LineTo(x, y);
        canvas->LineTo(rnd((previewWidth - geo.R) * g) + ox, y);
        canvas->SetPenWidth(w);
      }
    }
    const int X = rnd(l.X * g), Y = rnd(l.Y * g);
    switch (l.kind) {
      case 'S': case 'U': case 'Y': {
        if (l.kind == 'Y' && card.central) break;
        const int xr = X - canvas->TextWidth(text);
        if (l.kind == 'U' && card.central) {
          canvas->TextOut(xr + ox, zb + rnd(hu * uPlace / nu) - rnd(hu) + oy, text);
          ++uPlace;
        } else {
          canvas->TextOut(xr + ox, Y + oy, text);
        }
        if (l.kind != 'U') {
          lowestX = std::min(lowestX, xr);
          cnBottom = canvas->TextHeight(text) + Y;
          pendingUnderline = true;
        }
        break;
      }
      case 'P': case 'C':
        if (card.central) {
          if (!drawnOnCentral(l)) break;
          const bool nextCut = l.kind == 'P' && i + 1 < int(lines.size()) &&
                               lines[i + 1].kind == 'P' && !drawnOnCentral(lines[i + 1]);
          if (nextCut) {
            const int more = m.textWidth(kMore, settings.paragraphFont);
            const int room = rnd(g * geo.W) - X - rnd(geo.R * g) - indent;
            if (room < canvas->TextWidth(text) + more) text = withoutLastWord(text);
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
        canvas->TextOut(rnd((geo.L + 3) * g) + ox + rnd((l.X - 1) * cw) - rnd(w * (l.X - 1.0)) + x0,
                        rnd((l.Y - 1.0) * rh) + oy + zb + rnd((rh - canvas->TextHeight(text)) / 2.0) -
                            rnd(w * (l.Y - 1.0)),
                        text);
        break;
      default: canvas->TextOut(X + x0 + ox, Y + oy, text); break;
    }
    if (l.kind == 'H' || (l.kind == 'O' && firstO && !card.central)) {
      if (l.kind == 'O') firstO = false;
      indent = firstTwoWidth(text, settings.headingFont, m);
    }
    if (l.kind == 'C' && !card.central) return i;
  }
  return int(lines.size()) - 1;
}

std::vector<int> CardPageStarts(const CardLayoutResult& card) {
  const int n = int(card.lines.size());
  std::vector<int> starts{0};
  for (;;) {
    int end = n - 1;
    if (!card.central) {
      for (int i = starts.back(); i < n; ++i)
        if (card.lines[i].kind == 'C') {
          end = i;
          break;
        }
    }
    if (end + 1 >= n - 1) break;
    starts.push_back(end + 1);
  }
  return starts;
}

}  // namespace printer
