#pragma once
// Lays one catalogue card of a KARTA report out into laid-out lines: call numbers, heading,
// description paragraphs with their continuation pages, UDC and inventory blocks at the foot and
// the branch table of central cards. The layout makes no widget and draws nothing; text is
// measured through an injected measurer (the printer's or the preview's canvas in the card
// window, a fixed-width one in tests), and the texts that do not fit are reported through an
// injected sink (the error box by default).
#include "printer/card_format.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QFont;
class QPaintDevice;

namespace printer {

// A section font as the card settings keep it: size in points, Windows character set.
struct CardFont {
  std::string name;
  int size = 10;
  int charset = 238;
  bool underline = false;
  bool bold = false;
  bool italic = false;
  bool operator==(const CardFont&) const = default;
};

// The card settings the layout and the card window read; the defaults are those of a missing
// settings file. Lengths in millimetres.
struct CardSettings {
  int marginBottom = 0;
  int marginTop = 3;
  int marginRight = 3;
  int marginLeft = 3;
  int callNumberMargin = 15;  // right of the call numbers
  int cardWidth = 110;
  int cardHeight = 75;
  int copies = 1;
  int printOffsetTop = 0;
  int printOffsetLeft = 0;
  bool landscape = true;
  bool printHeading = true;
  bool printCallNumbers = true;
  bool printUdc = true;
  bool printInventory = true;  // ordinary cards only
  CardFont headingFont{"Times New Roman", 14, 238, false, true, false};
  CardFont callNumberFont{"Courier New", 14, 238, false, true, false};
  CardFont paragraphFont{"Times New Roman", 12, 238, false, false, false};
  CardFont udcFont{"Courier New", 10, 238, false, true, false};
  CardFont inventoryFont{"Courier New", 10, 238, false, false, false};
  CardFont branchFont{"Courier New", 8, 238, false, false, false};
  int branchColumns = 4;
  int branchRows = 1;
  int branchRowHeight = 6;  // mm
  bool callNumberUnderline = true;
  bool operator==(const CardSettings&) const = default;
};

// The font of the continuation note.
CardFont CardNoteFont();
// The font a laid-out line of the given kind is measured and drawn in.
CardFont CardFontOfKind(char kind, const CardSettings& settings);

// The measures of a layout. Card sizes and margins are preview pixels; layout coordinates are
// canvas units (preview pixels times g).
struct CardGeometry {
  double p = 3.78;  // screen pixels per millimetre, two decimals
  int W = 0, Ht = 0;                 // card width and height
  int L = 0, R = 0, T = 0, B = 0;    // margins
  int RS = 0;                        // call-number margin
  double g = 1.0;       // canvas units per preview pixel, two decimals
  double f = 1.0;       // printer pixels per preview pixel, unrounded; 1 without a printer
  double fCanvas = 1.0; // canvas pixels per preview pixel, unrounded (continuation, estimates)
  int penWidth = 1;     // the measuring canvas's pen width
};

// screenDpi: the screen's pixels per inch; canvasDpi: those of the measuring canvas (the
// printer's when printerCanvas, else the preview bitmap's, which is the screen's).
CardGeometry MakeCardGeometry(const CardSettings& settings, int screenDpi, int canvasDpi,
                              bool printerCanvas, int penWidth = 1);

class CardMeasurer {
 public:
  virtual ~CardMeasurer() = default;
  // Width and height in canvas pixels of a CP1250 text drawn in the font on the canvas.
  virtual int textWidth(std::string_view text, const CardFont& font) const = 0;
  virtual int textHeight(std::string_view text, const CardFont& font) const = 0;
};

// Measures with the real font metrics on a paint device (printer or preview image).
class FontCardMeasurer : public CardMeasurer {
 public:
  explicit FontCardMeasurer(QPaintDevice* canvas);
  int textWidth(std::string_view text, const CardFont& font) const override;
  int textHeight(std::string_view text, const CardFont& font) const override;

 private:
  QPaintDevice* canvas_;
};

// Measures without fonts: every byte is (font size / 2) pixels wide, integer division, and a line
// is the font size + 4 pixels high. Layouts measured so do not depend on the fonts installed
// (tests, and zcard's --measure fixed).
class FixedCardMeasurer : public CardMeasurer {
 public:
  int textWidth(std::string_view text, const CardFont& font) const override {
    return int(text.size()) * (font.size / 2);
  }
  int textHeight(std::string_view, const CardFont& font) const override { return font.size + 4; }
};

// The Qt font of a card font (point size, the three style flags; the character set has no
// counterpart, texts are converted to Unicode).
QFont CardQFont(const CardFont& font);

struct CardLayoutResult {
  bool found = false;    // the text holds the card asked for
  bool central = false;  // "[KARTA_CENTRALNA]"
  int startLine = -1;    // the card's start line in the text
  std::vector<TLiniaKarty> lines;
  int pages = 1;  // the page counter at the end: 1 + the continuation pages
};

using CardErrorSink = std::function<void(const std::string& text)>;

// Lays card n (from 1) of the card text out. A card that is not there gives found == false and
// no lines. Texts that do not fit are reported through errors, one call each, and left out: a
// piece too wide for a line is dropped whole, and a message quotes at most the first 60
// characters of its text, "…" standing for the rest. Without errors, what the layout left out is
// shown in one error box (see LayOutCardShown). The layout never fails otherwise.
CardLayoutResult LayOutCard(const std::vector<std::string>& text, int n,
                            const CardSettings& settings, const CardGeometry& geometry,
                            const CardMeasurer& measurer, const CardErrorSink& errors = {});

// The same, the messages gathered into the one text the card window's error box shows: the
// first of them one a line and, when there were more, "Dalszych komunikatów: " and how many
// (forms::CappedMessages). show gets that text once, after the layout, and nothing when nothing
// was left out.
CardLayoutResult LayOutCardShown(const std::vector<std::string>& text, int n,
                                 const CardSettings& settings, const CardGeometry& geometry,
                                 const CardMeasurer& measurer, const CardErrorSink& show);

}  // namespace printer
