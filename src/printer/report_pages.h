#pragma once
// The pages a paged report prints on: a printer's job, or a recording device.
class QPainter;

namespace platform {
class JobPages;
}

namespace printer {

class ReportPages {
 public:
  virtual ~ReportPages() = default;
  virtual QPainter& Painter() = 0;
  // Pixels per inch, and the printable page in device pixels with the origin at its corner.
  virtual int Resolution() const = 0;
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  // Starts a new page; false when the device refused.
  virtual bool NewPage() = 0;
};

// The pages of one job of the program's printer.
class JobReportPages : public ReportPages {
 public:
  explicit JobReportPages(platform::JobPages& job) : job_(job) {}
  QPainter& Painter() override;
  int Resolution() const override;
  int PageWidth() const override;
  int PageHeight() const override;
  bool NewPage() override;

 private:
  platform::JobPages& job_;
};

}  // namespace printer
