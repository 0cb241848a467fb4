#pragma once
// What the report preview window does, without the window: the attached report drawn one preview
// page at a time on an image at scale 1.0 (one report unit a screen pixel), the paging over its
// sections, printing through the program's printer object and saving through the report's
// exporters. The window shows the image, the gauge and the buttons this holds. Window thread only.
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "printer/brevotan_printers.h"
#include "printer/my_report.h"

class QPainter;

namespace printer {

// The largest preview page: each side at most kMaxPreviewSide pixels and the image at most
// 256 MiB (4 bytes a pixel).
constexpr long long kMaxPreviewSide = 32767;
constexpr long long kMaxPreviewBytes = 256LL * 1024 * 1024;

// The suffix a file saved under an exporter's filter takes: the extension of its first pattern
// when that is "*." and a plain extension; "" otherwise.
std::string ExporterSuffix(const std::string& filter);

// What a save writes: the exporter (from 1) and the file. A typed extension that names one of
// the offered kinds (letter case ignored) saves that kind under the typed name; otherwise the
// kind of the filter chosen (from 1), its suffix added to the name.
struct SaveTarget {
  std::string file;
  int index = 0;
};
SaveTarget save_target(const std::string& typed, int filterIndex, const std::vector<std::string>& filters);

// "" when an image of w x h pixels may be made (a side below 1 counts as 1), otherwise the message
// "Strona zestawienia za duża do podglądu: W x H pikseli".
std::string preview_size_failure(long long w, long long h);

struct PreviewButtons {
  bool print = false;  // "Drukuj"
  bool save = false;   // "Zapisz"
  bool first = false;  // "|<"
  bool prior = false;  // "<<"
  bool next = false;   // ">>"
  bool last = false;   // ">|"
  bool operator==(const PreviewButtons&) const = default;
};

struct PreviewGauge {
  bool shown = false;
  int maximum = 100;
  int value = 0;
};

class ReportPreview {
 public:
  // screenResolution gives the screen's pixels per inch, with which a report of width 0 takes the
  // printable width of the printer's page.
  ReportPreview(BrevotanDefaultPrinter& printer, std::function<int()> screenResolution);
  ~ReportPreview();
  ReportPreview(const ReportPreview&) = delete;
  ReportPreview& operator=(const ReportPreview&) = delete;

  // Takes the report (a report attached before is freed) and prepares a white image of its width
  // and preview-page height. When that image would be too big, the error box says so, the report
  // is freed and the result is false.
  bool Attach(std::unique_ptr<my_report> report);
  // Draws preview page `page` (from 1) of section `section` (from 1). False, with the page shown
  // kept, for a page the report does not have or one too big to show (the error box says so).
  bool RenderPage(int section, int page);

  // What the report entry points do after the first page: the gauge hidden, "Drukuj" shown, and
  // "Zapisz" with save.
  void Ready(bool save);
  // "|<", ">>", "<<", ">|".
  void First();
  void Next();
  void Prior();
  void Last();
  // "Drukuj": the printer choice, then the whole report on the chosen printer; the report then
  // draws on the image again. True when it printed.
  bool Print();
  // "Zapisz": the exporter at index (from 1) saves the report to the file.
  void Save(int index, const std::string& file);
  // Closing the window: the report is freed.
  void Free();

  my_report* Report() const { return report_.get(); }
  // The page image; a null image with no report attached.
  const QImage& Image() const { return image_; }
  int Section() const { return section_; }
  int Page() const { return page_; }
  // The body lines of the page shown (0, 0 before the first page).
  int FirstLine() const { return first_; }
  int LastLine() const { return last_; }
  const PreviewButtons& Buttons() const { return buttons_; }
  const PreviewGauge& Gauge() const { return gauge_; }
  const std::string& Caption() const { return caption_; }
  // The printer name "Drukuj" starts from; the settings file it uses stays empty.
  const std::string& PrinterName() const { return printerName_; }
  // Body lines of a preview page.
  int LinesPerPage() const;

  // Called with the gauge's new value as the lines of a page are drawn.
  void SetProgress(std::function<void(int)> progress) { progress_ = std::move(progress); }

 private:
  // Makes the image w x h, white, with a painter and a canvas that keep the old canvas's font.
  void newSurface(int w, int h);
  void dropSurface();
  // The last line of each section.
  const std::vector<int>& sectionEnds();
  int sectionStart(int section);
  int pagesOf(int section);

  BrevotanDefaultPrinter& printer_;
  std::function<int()> screenResolution_;
  std::function<void(int)> progress_;
  std::unique_ptr<my_report> report_;
  QImage image_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<ReportCanvas> canvas_;
  std::vector<int> ends_;
  bool endsKnown_ = false;
  int section_ = 0, page_ = 0, first_ = 0, last_ = 0;
  PreviewButtons buttons_;
  PreviewGauge gauge_;
  std::string caption_;
  std::string printerName_;
  const std::string settingsFile_;  // stays empty: the preview writes no settings file
};

}  // namespace printer
