#pragma once
// Draws a laid-out catalogue card: the preview, a batch of at most 10 pages on monochrome images
// that carry the screen's resolution, and the printout, one page per call on the printer's pages.
// Both draw through the report canvas, so a recording device lists what they draw. Texts are
// measured by the given measurer on the device drawn on.
#include "printer/card_layout.h"
#include "printer/report_pages.h"

#include <QImage>
#include <string>
#include <vector>

namespace printer {

// What the widening pass of the preview finds: the bitmap's width (W + 1 unless a line needs
// more), the shift q of right-aligned lines after a widening, and the indent s it leaves.
struct CardPreviewSize {
  int width = 0;
  int height = 0;  // Ht + 1
  int q = 0;
  int s = 0;
};
CardPreviewSize MeasureCardPreview(const CardLayoutResult& card, const CardSettings& settings,
                                   const CardGeometry& geometry, const CardMeasurer& measurer);

struct CardPreviewBatch {
  int pages = 1;  // pages of the batch, at most 10
  int next = -1;  // the first laid-out line of the next batch; -1 when the card is done
  std::string status;      // first panel, CP1250: "  <heading>: 1-10/25"
  std::string cardStatus;  // second panel: "  Karta 1 z 3"
};

// Draws the batch starting at laid-out line first (0 for a new layout) on pages, a new page after
// each continuation note of an ordinary card. pages should be as large as MeasureCardPreview says.
CardPreviewBatch PokazKarte(const CardLayoutResult& card, const CardSettings& settings,
                            const CardGeometry& geometry, int first, int cardNumber, int cardCount,
                            ReportPages& pages, const CardMeasurer& measurer);

// The preview's pages: white monochrome images of one size with the screen's dots per metre.
class CardPreviewImages : public ReportPages {
 public:
  CardPreviewImages(int width, int height, int screenDpi);
  ~CardPreviewImages() override;
  QPainter& Painter() override;
  int Resolution() const override { return dpi_; }
  int PageWidth() const override { return width_; }
  int PageHeight() const override { return height_; }
  bool NewPage() override;
  // The pages drawn so far (the painter ends first).
  const std::vector<QImage>& Images();

 private:
  void addImage();
  int width_, height_, dpi_;
  std::vector<QImage> images_;
  std::unique_ptr<QPainter> painter_;
};

// A preview batch on images: the widening pass, then PokazKarte.
struct CardPreview {
  CardPreviewBatch batch;
  std::vector<QImage> images;
};
CardPreview PreviewCard(const CardLayoutResult& card, const CardSettings& settings,
                        const CardGeometry& geometry, int first, int cardNumber, int cardCount,
                        int screenDpi, const CardMeasurer& measurer);

// Prints one page of a card laid out for the preview (geometry in preview pixels) on the printer's
// page, from laid-out line start. Returns the index of the continuation note that ends the page,
// or the index of the card's last line (-1 for a card without lines). The printer's resolution is
// pages.Resolution(); previewWidth is the preview bitmap's width (W + 1 unless widened).
int DrukujKarte(const CardLayoutResult& card, const CardSettings& settings,
                const CardGeometry& geometry, int start, int previewWidth, ReportPages& pages,
                const CardMeasurer& measurer);

// The first laid-out line of each printed page of the card.
std::vector<int> CardPageStarts(const CardLayoutResult& card);

}  // namespace printer
