#pragma once
// The printing layer: the printers the program prints on (the CUPS queues and a virtual "PDF"), one
// high-resolution QPrinter set up for the current one with its device settings, the print dialog,
// and print commands of one or more jobs. Names and texts are CP1250. Window thread only.
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dropped_input.h"
#include "platform/hourglass.h"

class QPainter;
class QPrintDialog;

namespace platform {

// The device settings of a printer that the program remembers and puts back.
struct DeviceSettings {
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QPageSize pageSize{QPageSize::A4};
  int copies = 1;
  bool collate = true;
  QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
  QPrinter::ColorMode colour = QPrinter::Color;
  QPrinter::PaperSource source = QPrinter::Auto;
  int resolution = 0;  // dots per inch; 0 keeps the device's own
};

// One printer of the list.
struct PrinterInfo {
  enum class Kind {
    Queue,      // a CUPS queue: the QPrinter prints on it natively
    Pdf,        // "PDF": each command writes one file, asked for at that command
    PdfFolder,  // a virtual printer (tests): each command writes <folder>/<name>-<n>.pdf unasked
  };
  std::string name;    // the queue's name, or "PDF"
  std::string driver;  // make and model; not used
  std::string port;    // empty; not used
  Kind kind = Kind::Queue;
  std::string folder;       // PdfFolder only
  DeviceSettings defaults;  // what ApplyDefaults puts back
};

struct PrinterList {
  std::vector<PrinterInfo> printers;
  int defaultIndex = -1;  // -1 when the list is empty
};

// A file a PDF printer writes: the path as typed when it ends ".pdf" (letter case ignored),
// otherwise with ".pdf" added; the one rule for every file name the user gives a PDF print.
QString withPdfSuffix(const QString& path);

// Puts a finished PDF file (written beside the target under another name) in the target's place,
// only when it holds every byte its writer meant to write, first synced to the disk; the rename
// replaces an old target in one step, so either the old file or the whole new one is there. ""
// when done, otherwise why not (CP1250; the old target is as it was, and the part file is left to
// the caller). Local file names.
std::string commitWholePdf(const QString& part, const QString& target);

// The virtual "PDF" printer: A4, portrait, one copy, simplex, colour.
PrinterInfo pdfPrinter();
// CUPS's queues (a queue named "PDF" in any letter case is left out), then "PDF". The default is
// CUPS's default queue, else "PDF".
PrinterList systemPrinters();

class Printer;

// The print dialog the printer object shows. exec shows it for the current printer and its settings
// and returns true when the user confirmed; the printer object then holds the choice (ChooseListed,
// the settings on Device(), the PDF file through SetPdfFile).
class PrintDialog {
 public:
  virtual ~PrintDialog() = default;
  virtual bool exec(Printer& printer) = 0;
};

// Asks where a "PDF" command writes: given the suggested file name (the job's title + ".pdf"),
// the chosen path, or "" when the user cancelled.
using FileQuestion = std::function<std::string(const std::string& suggestedName)>;

// The printer object's printing layer: the printer list, the current printer and its QPrinter,
// orientation, copies and the job title.
class Printer {
 public:
  explicit Printer(PrinterList list);
  virtual ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // The printers in list order. The list only grows, so an index keeps its printer.
  const std::vector<PrinterInfo>& Printers() const { return printers_; }
  int DefaultIndex() const { return defaultIndex_; }
  int PrinterIndex() const { return index_; }
  // The current printer, or nullptr with none.
  const PrinterInfo* Current() const;
  // Makes a printer current: -1 the default. Another printer than the current one starts with its
  // defaults; the current one keeps its settings. False for an index outside the list.
  bool SetPrinterIndex(int index);
  // The index of the printer of exactly that name, or -1.
  int IndexOf(const std::string& name) const;
  // Makes the printer of that name current, appending it when it is not listed (a queue, or "PDF"
  // for that name), and keeps the settings the device holds: how a dialog's choice is taken over.
  void ChooseListed(const std::string& name);

  // The current printer's settings as the device holds them, and applying a set of them.
  DeviceSettings Settings() const;
  void ApplySettings(const DeviceSettings& settings);
  // The current printer's defaults: its page size, portrait, one copy, its duplex and colour.
  void ApplyDefaults();

  // 1 portrait, 2 landscape; false with no printer (or another value).
  bool SetOrientation(int orientation);
  int Orientation() const;
  void SetCopies(int copies);
  int Copies() const { return copies_; }
  void SetTitle(const std::string& title);
  std::string Title() const;

  // The print dialog (owned); by default the one QPrintDialog of Qt. RunPrintDialog is false with
  // no printer or when cancelled.
  void SetPrintDialog(std::unique_ptr<PrintDialog> dialog);
  bool RunPrintDialog();
  // The file question of "PDF" commands that no print dialog came before.
  void SetFileQuestion(FileQuestion question);
  // While true, the print dialog only chooses a printer and its settings for prints to come: it
  // names no file and asks about none (ChoosingOnly sets it).
  bool ChoosesOnly() const { return choosesOnly_; }
  // The file the next "PDF" command writes, as the print dialog's file field gave it. A command
  // takes it; ForgetPdfFile drops it when no command follows the dialog.
  void SetPdfFile(const std::string& path) { pdfFile_ = path; }
  void ForgetPdfFile() { pdfFile_.clear(); }
  const std::string& PdfFile() const { return pdfFile_; }

  // The QPrinter; what the print dialog works on.
  QPrinter& Device() { return device_; }

 private:
  friend class PrintCommand;
  friend class ChoosingOnly;
  void setUpDevice(const PrinterInfo& info);
  // The file of a command into a PDF printer; "" when the user cancelled.
  std::string commandFile(const std::string& title);

  std::vector<PrinterInfo> printers_;
  int defaultIndex_ = -1;
  int index_ = -1;
  int copies_ = 1;
  int deviceResolution_ = 1200;
  int folderCommands_ = 0;
  std::string pdfFile_;
  bool choosesOnly_ = false;
  QPrinter device_{QPrinter::HighResolution};
  std::unique_ptr<PrintDialog> dialog_;
  FileQuestion question_;
};

// While it lives, the printer's print dialog chooses a printer and its settings only: nothing is
// printed after it (the slip printer's choice), so it shows no file and asks about none.
class ChoosingOnly {
 public:
  explicit ChoosingOnly(Printer& printer) : printer_(printer), was_(printer.choosesOnly_) {
    printer.choosesOnly_ = true;
  }
  ~ChoosingOnly() { printer_.choosesOnly_ = was_; }
  ChoosingOnly(const ChoosingOnly&) = delete;
  ChoosingOnly& operator=(const ChoosingOnly&) = delete;

 private:
  Printer& printer_;
  bool was_;
};

// Puts back, when it goes, the printer that was current, its settings and the job title: a print
// on a printer kept for one use (the loan slips') leaves the printer object as the other prints
// left it, so that their next print dialog does not open on the slip's copies and paper.
class KeptPrinter {
 public:
  explicit KeptPrinter(Printer& printer)
      : printer_(printer), index_(printer.PrinterIndex()), settings_(printer.Settings()), title_(printer.Title()) {}
  ~KeptPrinter();
  KeptPrinter(const KeptPrinter&) = delete;
  KeptPrinter& operator=(const KeptPrinter&) = delete;

 private:
  Printer& printer_;
  int index_;
  DeviceSettings settings_;
  std::string title_;
};

// What a job draws on: the painter, the device's resolution and printable page (device pixels, the
// origin at its corner), and the start of the next page.
class JobPages {
 public:
  JobPages(QPainter& painter, QPrinter& device, PaintedSteps& steps)
      : painter_(painter), device_(device), steps_(steps) {}
  QPainter& Painter() { return painter_; }
  int Resolution() const;
  int PageWidth() const;
  int PageHeight() const;
  // Starts a new page, letting the windows paint now and then (the user's input dropped); false
  // when the device refused.
  bool NewPage();

 private:
  QPainter& painter_;
  QPrinter& device_;
  PaintedSteps& steps_;
};

enum class PrintResult { Printed, Cancelled, Failed };

// One print command of one or more jobs on the current printer. Into a PDF printer a command
// writes one file holding the pages of all its jobs, asked for at its first job; each job of a queue
// is a job of its own. Copies: a device that makes copies gets the count; otherwise the job's pages
// are drawn once per copy, collated. The windows stay painted while it prints, and what the user
// clicks or types until it has finished is dropped; the busy cursor shows from the drawing of its
// first job until it has finished or failed (not while the file question is asked).
class PrintCommand {
 public:
  explicit PrintCommand(Printer& printer);
  ~PrintCommand();  // finishes
  PrintCommand(const PrintCommand&) = delete;
  PrintCommand& operator=(const PrintCommand&) = delete;

  // Runs one job with the printer's current title, copies and orientation. draw draws the job's
  // pages, calling NewPage between them, and returns false when it failed (it has said why); the
  // job, and with it the command, is then aborted. False when the job did not print: the file
  // question was cancelled, the device could not start (Error()), or draw failed.
  bool Job(const std::function<bool(JobPages&)>& draw);
  // Ends the command: the PDF file takes the place of the one of that name only when it was
  // written whole (a full disk or a file-size limit leaves the old file as it was and fails the
  // command). The command's result.
  PrintResult Finish();
  PrintResult Result() const { return result_; }
  // The text of a failure the command itself found ("" when draw failed or nothing failed).
  const std::string& Error() const { return error_; }

 private:
  bool startPdf(const std::string& title);
  void abort();
  void dropInput();
  // Puts the finished pages in place of the file asked for; false with error_ set.
  bool commitPdf();
  // Where the pages of a PDF command are written until it has printed.
  QString partPath() const;

  Printer& printer_;
  const PrinterInfo info_;
  std::unique_ptr<QPainter> painter_;
  std::string file_;
  bool pdfStarted_ = false;
  bool pagesDrawn_ = false;
  bool done_ = false;
  bool worked_ = false;  // a job ran since the input was last dropped
  PaintedSteps steps_;
  std::optional<Hourglass> busy_;
  PrintResult result_ = PrintResult::Printed;
  std::string error_;
};

// Prints one job in a command of its own.
PrintResult printJob(Printer& printer, const std::function<bool(JobPages&)>& draw,
                     std::string* error = nullptr);

// The program's print dialog: a QPrintDialog on the printer's QPrinter, built anew for each print,
// without the page range, page set and reversed order the print loop does not honour; its "Print
// to File (PDF)" entry is "PDF", and the file it names is the next command's (".pdf" added when
// typed without it, a name without a folder taken in the proposed folder). Its file field proposes
// the working folder (given by folder) and the job's title with ".pdf". Confirming a file that
// exists asks whether to replace it, about the name that will be written; "No" keeps the dialog
// open. While the printer only chooses (ChoosingOnly) the file field is not shown. The dialog is
// gone when exec returns.
class QtPrintDialog : public PrintDialog {
 public:
  explicit QtPrintDialog(std::function<std::string()> folder);
  ~QtPrintDialog() override;
  bool exec(Printer& printer) override;
  // The object names of the controls of Qt's dialog that are never shown (for tests).
  static const std::vector<std::string>& UnhonouredControls();

 private:
  std::function<std::string()> folder_;
  std::unique_ptr<QPrintDialog> dialog_;
};

// The save dialog that asks for a "PDF" command's file: "PDF (*.pdf)", starting in the folder
// with the suggested name. A name typed without ".pdf" gets it (withPdfSuffix), and the replace
// question, when that file exists, names it; "No" keeps the dialog open.
FileQuestion savePdfQuestion(std::function<std::string()> folder);

}  // namespace platform
