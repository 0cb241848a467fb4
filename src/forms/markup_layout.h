#pragma once
// Lays display markup out for the two renderers (a list cell and a record view) without making
// any widget: the result is a list of placed items that the renderers turn into controls. Text is
// measured through an injected measurer, so the layout does not depend on installed fonts.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scoped_slot.h"

namespace forms {

// A run's font: the height in the toolkit's sense (negative: character pixel height) and style.
struct MarkupFont {
  int height = -11;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const MarkupFont&) const = default;
};

class MarkupMeasurer {
 public:
  virtual ~MarkupMeasurer() = default;
  // Width in pixels of a CP1250 text as one auto-sized control would show it.
  virtual int textWidth(std::string_view text, const MarkupFont& font) const = 0;
  // Height in pixels of such a control.
  virtual int textHeight(const MarkupFont& font) const = 0;
};

// Measures with the real font metrics of a base font (family and the rest come from it).
class FontMeasurer : public MarkupMeasurer {
 public:
  explicit FontMeasurer(const QFont& base);
  int textWidth(std::string_view text, const MarkupFont& font) const override;
  int textHeight(const MarkupFont& font) const override;
  QFont fontFor(const MarkupFont& font) const;

 private:
  const QFontMetrics& metrics(const MarkupFont& font) const;
  QFont base_;
  // The metrics of the font measured last: a run measures many prefixes in one font.
  mutable MarkupFont cachedFont_;
  mutable std::unique_ptr<QFontMetrics> cached_;
};

// The toolkit's font height of a widget font: minus its pixel size.
int MarkupFontHeight(const QFont& font);

// The renderers make their measurer through this factory; tests put a fixed-width one in (with
// the guard below). An empty function means the font measurer.
using MeasurerFactory = std::function<std::unique_ptr<MarkupMeasurer>(const QFont&)>;
std::unique_ptr<MarkupMeasurer> makeMarkupMeasurer(const QFont& base);

// Puts a factory in place while it lives and the one before it back at its end, so guards nest.
class ScopedMarkupMeasurerFactory : public platform::ScopedSlot<MeasurerFactory> {
 public:
  explicit ScopedMarkupMeasurerFactory(MeasurerFactory value);
};

enum class MarkupTarget { Cell, View };

struct MarkupItem {
  enum class Kind { Text, Link, Picture, InlinePicture, Check };
  Kind kind = Kind::Text;
  QRect rect;
  std::string text;    // shown text (Text, Link)
  std::string action;  // action text (Link, pictures) or check-mark name (Check)
  std::uint32_t colour = 0;  // 0x00BBGGRR (Text, Link)
  MarkupFont font;           // (Text, Link)
  QImage image;              // (pictures, Check)
};

struct MarkupLayout {
  std::vector<MarkupItem> items;
  std::optional<std::uint32_t> background;  // the last "R" colour, when one was given
  std::string error;  // non-empty: the drawing stopped here (a malformed number or picture)
  int right = 0;      // extent of the items
  int bottom = 0;
};

struct MarkupLayoutOptions {
  MarkupTarget target = MarkupTarget::Cell;
  int width = 0;           // the cell's or the box's width
  int scrollBarWidth = 0;  // the system's vertical scroll-bar width
  int fontHeight = -11;    // the cell's or the box's font height
  // The picture of a "B" or "?" file name (the name as written in the markup); a null image is
  // an empty, zero-sized picture.
  std::function<QImage(const std::string& file)> filePicture;
};

// Lays out all lines as one flow. Never throws; a malformed "X"/"Y" number or in-line picture
// ends the layout with the items placed so far and error set.
MarkupLayout LayoutMarkup(const std::vector<std::string>& lines, const MarkupLayoutOptions& options,
                          const MarkupMeasurer& measurer);

// The user's text for a malformed integer argument.
std::string MalformedIntegerMessage(std::string_view argument);

}  // namespace forms
