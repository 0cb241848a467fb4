#include "forms/markup_layout.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "forms/display_markup.h"
#include "forms/jpeg_image.h"
#include "platform/codepage.h"
#include "platform/graphics.h"

using namespace platform::literals;

namespace forms {

// ---- measuring --------------------------------------------------------------------------------

FontMeasurer::FontMeasurer(const QFont& base) : base_(base) {}

QFont FontMeasurer::fontFor(const MarkupFont& f) const {
  QFont q = base_;
  if (f.height != 0) q.setPixelSize(std::max(1, std::abs(f.height)));
  q.setBold(f.bold);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  return q;
}

const QFontMetrics& FontMeasurer::metrics(const MarkupFont& font) const {
  if (!cached_ || !(cachedFont_ == font)) {
    cached_ = std::make_unique<QFontMetrics>(fontFor(font));
    cachedFont_ = font;
  }
  return *cached_;
}

int FontMeasurer::textWidth(std::string_view text, const MarkupFont& font) const {
  return metrics(font).horizontalAdvance(platform::toQt(text));
}

int FontMeasurer::textHeight(const MarkupFont& font) const { return metrics(font).height(); }

int MarkupFontHeight(const QFont& font) {
  if (font.pixelSize() > 0) return -font.pixelSize();
  double dpi = 96;
  if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
  return -int(platform::roundHalfEven(font.pointSizeF() * dpi / 72.0));
}

namespace {
MeasurerFactory& factory() {
  static MeasurerFactory f;
  return f;
}
}  // namespace

ScopedMarkupMeasurerFactory::ScopedMarkupMeasurerFactory(MeasurerFactory f) : ScopedSlot(factory(), std::move(f)) {}

std::unique_ptr<MarkupMeasurer> makeMarkupMeasurer(const QFont& base) {
  if (factory()) return factory()(base);
  return std::make_unique<FontMeasurer>(base);
}

std::string MalformedIntegerMessage(std::string_view argument) {
  return "'" + std::string(argument) + "' nie jest poprawną liczbą całkowitą"_cp;
}

// ---- layout -----------------------------------------------------------------------------------

namespace {

// Positions beyond what a control can take are held at the edge, so later sums cannot overflow.
int ClampPosition(int v) { return std::clamp(v, -32767, 32767); }

class Layouter {
 public:
  Layouter(const MarkupLayoutOptions& o, const MarkupMeasurer& m)
      : opt_(o), m_(m), cell_(o.target == MarkupTarget::Cell) {
    fontHeight_ = o.fontHeight;
    rightLimit_ = o.width - o.scrollBarWidth - (cell_ ? 4 : 6);
    pictureRight_ = rightLimit_;
    lineHeight_ = computeLineHeight();
  }

  MarkupLayout run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      for (const MarkupPiece& p : ParseMarkupLine(line)) {
        if (!p.command) {
          textRun(p.text);
        } else if (!command(p.letter, p.text)) {
          return std::move(out_);
        }
      }
    }
    return std::move(out_);
  }

 private:
  int computeLineHeight() const {
    return int(platform::roundHalfEven(std::abs(fontHeight_) * 1.3 * factor_));
  }

  MarkupFont textFont() const {
    return {int(platform::roundHalfEven(fontHeight_ * factor_)), style_.bold, style_.italic, false};
  }
  MarkupFont linkFont() const {
    if (cell_) {
      MarkupFont f = textFont();
      f.underline = true;
      return f;
    }
    return {fontHeight_, false, false, true};
  }

  void newLine() {
    penY_ += lineHeight_;
    penX_ = leftMargin_;
  }

  void place(MarkupItem::Kind kind, std::string_view text, const std::string& action,
            std::uint32_t colour, const MarkupFont& font, int width) {
    if (text.empty()) return;
    MarkupItem item;
    item.kind = kind;
    item.rect = QRect(penX_, penY_, width, m_.textHeight(font));
    item.text = std::string(text);
    item.action = action;
    item.colour = colour;
    item.font = font;
    add(std::move(item));
  }

  void add(MarkupItem item) {
    out_.right = std::max(out_.right, item.rect.x() + item.rect.width());
    out_.bottom = std::max(out_.bottom, item.rect.y() + item.rect.height());
    out_.items.push_back(std::move(item));
  }

  bool fits(int width) const { return penX_ + width <= rightLimit_; }

  // The most leading characters that fit at the pen (0 when not even one does). Widths grow with
  // the prefix, so the answer is bracketed by doubling (from what fitted last time) and then found
  // by halves: only prefixes up to about twice what fits are measured, never the whole rest of a
  // long run.
  std::size_t fittingChars(std::string_view s, const MarkupFont& font) const {
    std::size_t lo = 0, hi = std::min(std::max<std::size_t>(1, fitted_), s.size());
    if (hi > 1 && !fits(m_.textWidth(s.substr(0, hi), font))) {
      hi -= 1;  // the answer lies in [0, hi]
      while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fits(m_.textWidth(s.substr(0, mid), font))) lo = mid;
        else hi = mid - 1;
      }
      if (lo > 0) fitted_ = lo;
      return lo;
    }
    // The first hi characters fit (when hi > 1) or are still to be tried (hi = 1).
    if (hi > 1 && hi == s.size()) return hi;
    const std::size_t found = hi > 1 ? fittingFrom(s, font, hi, std::min(hi * 2, s.size()))
                                     : fittingFrom(s, font, 0, 1);
    if (found > 0) fitted_ = found;
    return found;
  }

  // fittingChars when the first lo characters fit and hi is the next length to try.
  std::size_t fittingFrom(std::string_view s, const MarkupFont& font, std::size_t lo,
                          std::size_t hi) const {
    while (hi <= s.size() && fits(m_.textWidth(s.substr(0, hi), font))) {
      lo = hi;
      if (hi == s.size()) return hi;
      hi = std::min(hi * 2, s.size());
    }
    if (hi > s.size()) return lo;
    --hi;  // prefix hi + 1 does not fit: the answer lies in [lo, hi]
    while (lo < hi) {
      const std::size_t mid = (lo + hi + 1) / 2;
      if (fits(m_.textWidth(s.substr(0, mid), font))) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  // The longest prefix ending just before a space that fits, given that the first n characters
  // fit and no more: the last space at or before n; npos when there is none.
  std::size_t spaceCut(std::string_view s, std::size_t n) const {
    if (!fits(0)) return std::string_view::npos;  // the pen stands beyond the limit
    return s.substr(0, std::min(n + 1, s.size())).rfind(' ');
  }

  // Places a run of text or of a link's shown text, wrapping at spaces or, failing that, at any
  // character. Nothing is lost unless not even one character fits on an empty line. Each output
  // line costs what its own text costs to measure.
  void layoutRun(std::string_view s, MarkupItem::Kind kind, const std::string& action,
                 std::uint32_t colour, const MarkupFont& font) {
    while (!s.empty()) {
      std::size_t n = fittingChars(s, font);
      if (n == s.size()) {
        const int w = m_.textWidth(s, font);
        place(kind, s, action, colour, font, w);
        penX_ += w;
        return;
      }
      std::size_t cut = spaceCut(s, n);
      if (cut == std::string_view::npos && penX_ > leftMargin_) {
        newLine();
        n = fittingChars(s, font);
        if (n == s.size()) {
          const int w = m_.textWidth(s, font);
          place(kind, s, action, colour, font, w);
          penX_ += w;
          return;
        }
        cut = spaceCut(s, n);
      }
      if (cut != std::string_view::npos) {
        const std::string_view shown = s.substr(0, cut);
        place(kind, shown, action, colour, font, m_.textWidth(shown, font));
        newLine();
        s.remove_prefix(cut + 1);
        continue;
      }
      if (n == 0) return;  // not even one character fits: the rest is dropped
      const std::string_view shown = s.substr(0, n);
      place(kind, shown, action, colour, font, m_.textWidth(shown, font));
      newLine();
      s.remove_prefix(n);
    }
  }

  void textRun(std::string_view text) {
    layoutRun(text, MarkupItem::Kind::Text, {}, textColour_, textFont());
  }

  // Pictures stand at the right, right to left; text keeps clear of them for the rest of the
  // drawing.
  void picture(MarkupItem::Kind kind, QImage image, const std::string& action) {
    const int gap = cell_ ? 2 : 3;
    const int w = image.isNull() ? 0 : image.width();
    const int h = image.isNull() ? 0 : image.height();
    const int left = pictureRight_ - w;
    MarkupItem item;
    item.kind = kind;
    item.rect = QRect(left, pictureTop_, w, h);
    item.action = action;
    item.image = std::move(image);
    pictureRight_ = left - gap;
    rightLimit_ = std::min(rightLimit_, left - gap);
    pictureBottom_ = std::max(pictureBottom_, pictureTop_ + h + gap);
    add(std::move(item));
  }

  QImage filePicture(const std::string& file) const {
    return opt_.filePicture ? opt_.filePicture(file) : QImage();
  }

  // Carries out one command; false when the drawing must stop.
  bool command(char letter, const std::string& arg) {
    switch (letter) {
      case '/':
        newLine();
        return true;
      case 'A':
        if (!arg.empty() && arg[0] == 'H') {
          pictureRight_ = opt_.width - opt_.scrollBarWidth - (cell_ ? 4 : 6);
          pictureTop_ = pictureBottom_;
        }
        return true;
      case 'B': {
        const MarkupObject o = SplitMarkupObject(arg, true);
        picture(MarkupItem::Kind::Picture, filePicture(o.data), o.action);
        return true;
      }
      case 'C':
        ParseMarkupColour(arg, textColour_);
        return true;
      case 'H':
        if (ParseMarkupFactor(arg, factor_)) lineHeight_ = computeLineHeight();
        return true;
      case 'I': {
        const MarkupObject o = SplitMarkupObject(arg, false);
        JpegResult jpeg = DecodeJpeg(UnescapeMarkupBytes(o.data));
        if (!jpeg.ok()) {
          out_.error = jpeg.error;
          return false;
        }
        picture(MarkupItem::Kind::InlinePicture, std::move(jpeg.image), o.action);
        return true;
      }
      case 'L': {
        const MarkupLink link = SplitMarkupLink(arg);
        layoutRun(link.shown, MarkupItem::Kind::Link, link.action, 0xFF0000, linkFont());
        return true;
      }
      case 'R': {
        std::uint32_t c = out_.background.value_or(0xFFFFFF);
        if (ParseMarkupColour(arg, c)) out_.background = c;
        return true;
      }
      case 'S': {
        style_ = ParseMarkupStyle(arg);
        return true;
      }
      case 'X': {
        int v;
        if (!ParseMarkupInteger(arg, v)) {
          out_.error = MalformedIntegerMessage(arg);
          return false;
        }
        penX_ = leftMargin_ = ClampPosition(v);
        return true;
      }
      case 'Y': {
        int v;
        if (!ParseMarkupInteger(arg, v)) {
          out_.error = MalformedIntegerMessage(arg);
          return false;
        }
        penY_ = ClampPosition(v);
        return true;
      }
      case '?':
        if (cell_) {
          const MarkupObject o = SplitMarkupObject(arg, true);
          picture(MarkupItem::Kind::Check, filePicture(o.data), o.action);
        }
        return true;
      default:
        return true;
    }
  }

  const MarkupLayoutOptions& opt_;
  const MarkupMeasurer& m_;
  const bool cell_;
  MarkupLayout out_;
  int penX_ = 0, penY_ = 0, leftMargin_ = 0;
  int rightLimit_ = 0;
  int lineHeight_ = 0;
  int fontHeight_ = -11;
  std::uint32_t textColour_ = 0;
  MarkupStyle style_;
  double factor_ = 1.0;
  int pictureTop_ = 0, pictureRight_ = 0, pictureBottom_ = 0;
  mutable std::size_t fitted_ = 0;  // what fitted last time: where the next search starts
};

}  // namespace

MarkupLayout LayoutMarkup(const std::vector<std::string>& lines, const MarkupLayoutOptions& options,
                          const MarkupMeasurer& measurer) {
  return Layouter(options, measurer).run(lines);
}

}  // namespace forms
