#include "platform/printing.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/dropped_input.h"
#include "platform/paths.h"
#include "platform/written_file_dialog.h"

namespace platform {

using literals::operator""_cp;

namespace {

bool isPdfName(const QString& name) { return name.compare("PDF", Qt::CaseInsensitive) == 0; }

PrinterInfo queueInfo(const QPrinterInfo& info) {
  PrinterInfo p;
  p.name = fromQt(info.printerName());
  p.driver = fromQt(info.makeAndModel());
  p.kind = PrinterInfo::Kind::Queue;
  const QPageSize size = info.defaultPageSize();
  if (size.isValid()) p.defaults.pageSize = size;
  p.defaults.duplex = info.defaultDuplexMode();
  p.defaults.colour = info.defaultColorMode();
  return p;
}

// A file name made of a job title: no folder separators.
std::string plainName(std::string title) {
  for (char& c : title)
    if (c == '/' || c == '\\') c = '_';
  return title;
}

// The replace question about a file that exists, in the words of the toolkit's dialog that asks it
// (its own translation): true for "Yes".
bool askReplace(QWidget* parent, const char* context, const char* question, const QString& file) {
  const QString text = QCoreApplication::translate(context, question).arg(QDir::toNativeSeparators(file));
  return QMessageBox::question(parent, parent->windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

// A file name that is a folder, refused in the words of the print dialog.
void directoryRefused(QWidget* parent, const QString& file) {
  QMessageBox::warning(parent, parent->windowTitle(),
                       QCoreApplication::translate("QPrintDialog", "%1 is a directory.\nPlease choose a different file name.")
                           .arg(QDir::toNativeSeparators(file)));
}

// True when the PDF file holds every byte its writer meant to write: it ends with the trailer's
// "startxref", the offset of the cross-reference table and "%%EOF", and the table starts at that
// offset. A write that failed (a full disk, a file-size limit) leaves the file short or its table
// elsewhere. The writer says nothing of such failures itself.
bool wholePdf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  const qint64 tailSize = std::min<qint64>(size, 256);
  if (!file.seek(size - tailSize)) return false;
  const QByteArray tail = file.read(tailSize);
  const qsizetype mark = tail.lastIndexOf("startxref\n");
  if (mark < 0) return false;
  QByteArray rest = tail.mid(mark + 10);
  const qsizetype end = rest.indexOf('\n');
  if (end <= 0) return false;
  bool number = false;
  const qint64 table = rest.left(end).toLongLong(&number);
  rest = rest.mid(end + 1);
  if (!number || table < 0 || table >= size - tailSize + mark) return false;
  if (rest != "%%EOF\n" && rest != "%%EOF") return false;
  return file.seek(table) && file.read(5) == "xref\n";
}

}  // namespace

QString withPdfSuffix(const QString& path) {
  return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf");
}

std::string commitWholePdf(const QString& part, const QString& target) {
  if (!wholePdf(part)) {
    std::string why = "zapis nie został dokończony"_cp;
    if (QFileInfo::exists(target)) why += ", poprzedni plik pozostał bez zmian"_cp;
    return why;
  }
  const QByteArray partName = QFile::encodeName(part);
  const int fd = ::open(partName.constData(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  const int syncError = errno;
  if (fd >= 0) ::close(fd);
  if (!synced) return utf8ToCp1250(std::strerror(syncError));
  if (std::rename(partName.constData(), QFile::encodeName(target).constData()) != 0)
    return utf8ToCp1250(std::strerror(errno));
  return {};
}

PrinterInfo pdfPrinter() {
  PrinterInfo p;
  p.name = "PDF";
  p.kind = PrinterInfo::Kind::Pdf;
  return p;
}

PrinterList systemPrinters() {
  PrinterList list;
  const QString defaultName = QPrinterInfo::defaultPrinterName();
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
    if (isPdfName(info.printerName())) continue;  // "PDF" is ours
    if (info.printerName() == defaultName) list.defaultIndex = int(list.printers.size());
    list.printers.push_back(queueInfo(info));
  }
  list.printers.push_back(pdfPrinter());
  if (list.defaultIndex < 0) list.defaultIndex = int(list.printers.size()) - 1;
  return list;
}

// ---------------------------------------------------------------------------------------------

Printer::Printer(PrinterList list)
    : printers_(std::move(list.printers)), defaultIndex_(list.defaultIndex) {
  if (defaultIndex_ < 0 || defaultIndex_ >= int(printers_.size()))
    defaultIndex_ = printers_.empty() ? -1 : 0;
  device_.setFullPage(false);
  SetPrinterIndex(-1);
}

Printer::~Printer() = default;

const PrinterInfo* Printer::Current() const {
  return index_ >= 0 && index_ < int(printers_.size()) ? &printers_[std::size_t(index_)] : nullptr;
}

void Printer::setUpDevice(const PrinterInfo& info) {
  if (info.kind == PrinterInfo::Kind::Queue) {
    // The last PDF command's file goes first: a native job with a file name is written to that
    // file instead of the queue. This also makes the format native again, so that the QPrinter
    // does not keep a name it still carries from before and ignore this one.
    device_.setOutputFileName(QString());
    device_.setOutputFormat(QPrinter::NativeFormat);
    device_.setPrinterName(toQt(info.name));
  } else {
    device_.setOutputFormat(QPrinter::PdfFormat);
  }
  deviceResolution_ = device_.resolution();
}

bool Printer::SetPrinterIndex(int index) {
  if (index == -1) index = defaultIndex_;
  if (index < 0 || index >= int(printers_.size())) return false;
  if (index == index_) return true;
  index_ = index;
  setUpDevice(printers_[std::size_t(index)]);
  ApplyDefaults();
  return true;
}

int Printer::IndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < printers_.size(); ++i)
    if (printers_[i].name == name) return int(i);
  return -1;
}

void Printer::ChooseListed(const std::string& name) {
  int index = IndexOf(name);
  if (index < 0 && isPdfName(toQt(name))) {
    for (std::size_t i = 0; i < printers_.size() && index < 0; ++i)
      if (printers_[i].kind == PrinterInfo::Kind::Pdf) index = int(i);
    if (index < 0) {
      printers_.push_back(pdfPrinter());
      index = int(printers_.size()) - 1;
    }
  } else if (index < 0) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(toQt(name));
    PrinterInfo p = info.isNull() ? PrinterInfo{} : queueInfo(info);
    p.name = name;
    printers_.push_back(p);
    index = int(printers_.size()) - 1;
  }
  const DeviceSettings kept = Settings();
  index_ = index;
  setUpDevice(printers_[std::size_t(index)]);
  ApplySettings(kept);
}

DeviceSettings Printer::Settings() const {
  DeviceSettings s;
  const QPageLayout layout = device_.pageLayout();
  s.orientation = layout.orientation();
  s.pageSize = layout.pageSize();
  s.copies = copies_;
  s.collate = device_.collateCopies();
  s.duplex = device_.duplex();
  s.colour = device_.colorMode();
  s.source = device_.paperSource();
  s.resolution = device_.resolution();
  return s;
}

void Printer::ApplySettings(const DeviceSettings& s) {
  if (s.pageSize.isValid()) device_.setPageSize(s.pageSize);
  device_.setPageOrientation(s.orientation);
  SetCopies(s.copies);
  device_.setCollateCopies(s.collate);
  device_.setDuplex(s.duplex);
  device_.setColorMode(s.colour);
  device_.setPaperSource(s.source);
  if (!device_.paintingActive()) {
    const int dpi = s.resolution >= 72 && s.resolution <= 4800 ? s.resolution : deviceResolution_;
    if (dpi != device_.resolution()) device_.setResolution(dpi);
  }
}

void Printer::ApplyDefaults() {
  if (const PrinterInfo* info = Current()) ApplySettings(info->defaults);
}

KeptPrinter::~KeptPrinter() {
  if (index_ < 0 || !printer_.SetPrinterIndex(index_)) return;
  printer_.ApplySettings(settings_);
  printer_.SetTitle(title_);
}

bool Printer::SetOrientation(int orientation) {
  if (!Current() || (orientation != 1 && orientation != 2)) return false;
  return device_.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int Printer::Orientation() const {
  return device_.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
}

void Printer::SetCopies(int copies) { copies_ = std::clamp(copies, 1, 9999); }

void Printer::SetTitle(const std::string& title) { device_.setDocName(toQt(title)); }

std::string Printer::Title() const { return fromQt(device_.docName()); }

void Printer::SetPrintDialog(std::unique_ptr<PrintDialog> dialog) { dialog_ = std::move(dialog); }

bool Printer::RunPrintDialog() {
  if (!Current()) return false;
  if (!dialog_) dialog_ = std::make_unique<QtPrintDialog>([] { return std::string(); });
  return dialog_->exec(*this);
}

void Printer::SetFileQuestion(FileQuestion question) { question_ = std::move(question); }

std::string Printer::commandFile(const std::string& title) {
  const PrinterInfo& info = printers_[std::size_t(index_)];
  if (info.kind == PrinterInfo::Kind::PdfFolder)
    return info.folder + "/" + info.name + "-" + std::to_string(++folderCommands_) + ".pdf";
  if (!pdfFile_.empty()) {
    std::string file;
    file.swap(pdfFile_);  // the name is never kept
    return file;
  }
  if (!question_) question_ = savePdfQuestion([] { return std::string(); });
  return question_(plainName(title.empty() ? std::string("wydruk") : title) + ".pdf");
}

// ---------------------------------------------------------------------------------------------

int JobPages::Resolution() const { return device_.resolution(); }
int JobPages::PageWidth() const { return device_.width(); }
int JobPages::PageHeight() const { return device_.height(); }
bool JobPages::NewPage() {
  // A long print keeps the windows painted; what the user clicks or types meanwhile is dropped.
  steps_.step();
  return device_.newPage();
}

PrintCommand::PrintCommand(Printer& printer)
    : printer_(printer), info_(printer.Current() ? *printer.Current() : PrinterInfo{}) {
  if (!printer.Current()) {
    result_ = PrintResult::Failed;
    error_ = "brak drukarki"_cp;
  }
}

PrintCommand::~PrintCommand() { Finish(); }

// Input given while the command printed is dropped up to its end, not run afterwards.
void PrintCommand::dropInput() {
  if (!worked_) return;
  worked_ = false;
  steps_.finish();
}

bool PrintCommand::startPdf(const std::string& title) {
  QPrinter& device = printer_.device_;
  file_ = printer_.commandFile(title);
  if (file_.empty()) {
    result_ = PrintResult::Cancelled;
    return false;
  }
  // The pages go to a file beside the one asked for, which takes its place only when the command
  // has printed: a failed or broken-off print leaves no half file, and the file that was there
  // before stays.
  device.setOutputFileName(partPath());
  device.setCopyCount(1);
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&device)) {
    painter_.reset();
    result_ = PrintResult::Failed;
    error_ = "nie można zapisać pliku "_cp + file_;
    return false;
  }
  pdfStarted_ = true;
  return true;
}

QString PrintCommand::partPath() const { return localPath(file_ + ".part"); }

void PrintCommand::abort() {
  result_ = PrintResult::Failed;
  busy_.reset();  // the caller says why next
  if (painter_) {
    painter_->end();
    painter_.reset();
    QFile::remove(partPath());
  }
}

bool PrintCommand::Job(const std::function<bool(JobPages&)>& draw) {
  if (done_ || result_ != PrintResult::Printed) return false;
  worked_ = true;
  QPrinter& device = printer_.device_;
  const int copies = printer_.Copies();

  if (info_.kind == PrinterInfo::Kind::Queue) {
    const bool deviceCopies = device.supportsMultipleCopies();
    device.setCopyCount(deviceCopies ? copies : 1);
    QPainter painter;
    if (!painter.begin(&device)) {
      abort();
      error_ = "nie można rozpocząć wydruku na drukarce "_cp + info_.name;
      return false;
    }
    if (!busy_) busy_.emplace();
    JobPages pages(painter, device, steps_);
    for (int c = 0; c < (deviceCopies ? 1 : copies); ++c) {
      if ((c > 0 && !pages.NewPage()) || !draw(pages)) {
        device.abort();
        painter.end();
        abort();
        return false;
      }
    }
    painter.end();
    return true;
  }

  // A PDF printer: one file for the command, the pages drawn once per copy.
  bool newPageFirst = pdfStarted_;
  if (!pdfStarted_ && !startPdf(printer_.Title())) return false;
  if (!busy_) busy_.emplace();
  JobPages pages(*painter_, device, steps_);
  for (int c = 0; c < copies; ++c) {
    if ((newPageFirst && !pages.NewPage()) || !draw(pages)) {
      abort();
      return false;
    }
    newPageFirst = true;
  }
  return true;
}

PrintResult PrintCommand::Finish() {
  if (done_) return result_;
  done_ = true;
  if (painter_) {
    const bool ended = painter_->end();
    painter_.reset();
    if (result_ == PrintResult::Printed) {
      if (!ended) error_ = "nie można zapisać pliku "_cp + file_;
      if (!ended || !commitPdf()) result_ = PrintResult::Failed;
    }
    if (result_ != PrintResult::Printed) QFile::remove(partPath());
  }
  busy_.reset();
  dropInput();
  return result_;
}

bool PrintCommand::commitPdf() {
  const std::string why = commitWholePdf(partPath(), localPath(file_));
  if (why.empty()) return true;
  error_ = "nie można zapisać pliku "_cp + file_ + ": " + why;
  return false;
}

PrintResult printJob(Printer& printer, const std::function<bool(JobPages&)>& draw, std::string* error) {
  PrintCommand command(printer);
  command.Job(draw);
  const PrintResult result = command.Finish();
  if (error) *error = command.Error();
  return result;
}

// ---------------------------------------------------------------------------------------------

QtPrintDialog::QtPrintDialog(std::function<std::string()> folder) : folder_(std::move(folder)) {}

QtPrintDialog::~QtPrintDialog() = default;

namespace {

// Qt's dialog, without the controls the print loop does not honour: every page is printed, once
// per copy, in order, so the page range, the page set and the reversed order are not offered. Qt
// shows some of them whatever the options say, and puts them back each time it is shown.
//
// Its own confirmation would ask about the file as typed and then write another: the name gets
// ".pdf" only afterwards, and a name without a folder is checked in the current folder but
// written in the home folder. So confirming is ours: the field is first made the name that will
// be written, and the replace question names that file.
class AllPagesPrintDialog : public QPrintDialog {
 public:
  AllPagesPrintDialog(QPrinter* device, bool choosesOnly, QString folder)
      : QPrintDialog(device), choosesOnly_(choosesOnly), folder_(std::move(folder)) {
    if (auto* buttons = findChild<QDialogButtonBox*>()) {
      disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
      connect(buttons, &QDialogButtonBox::accepted, this, [this] { confirm(); });
    }
  }
  void setVisible(bool visible) override {
    QPrintDialog::setVisible(visible);
    if (!visible) return;
    for (const char* name : kUnhonoured)
      for (QWidget* w : findChildren<QWidget*>(QString::fromLatin1(name))) w->hide();
    if (choosesOnly_)
      for (const char* name : kFileRow)
        for (QWidget* w : findChildren<QWidget*>(QString::fromLatin1(name))) w->hide();
  }
  static constexpr const char* kUnhonoured[] = {"gbPrintRange", "printRange",   "from",    "to",
                                                "pagesRadioButton", "pagesLineEdit", "pageSetLabel",
                                                "pageSetCombo", "reverse"};
  static constexpr const char* kFileRow[] = {"lOutput", "filename", "fileBrowser"};

 private:
  // The print button: with "Print to File (PDF)" chosen (its field enabled) and a file to write,
  // the field becomes the file written; a directory is refused and an existing file asked about.
  void confirm() {
    QLineEdit* field = findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!choosesOnly_ && field && field->isEnabled()) {
      const QString typed = field->text().trimmed();
      if (typed.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), toQt("Podaj nazwę pliku wydruku"_cp));
        return;
      }
      QString file = withPdfSuffix(typed);
      if (QDir::isRelativePath(file)) file = QDir(folder_.isEmpty() ? QDir::homePath() : folder_).absoluteFilePath(file);
      field->setText(file);
      const QFileInfo info(file);
      if (info.isDir()) {
        directoryRefused(this, file);
        return;
      }
      if (info.exists() && !askReplace(this, "QPrintDialog", "%1 already exists.\nDo you want to overwrite it?", file))
        return;
    }
    accept();
  }

  bool choosesOnly_;
  QString folder_;
};

}  // namespace

const std::vector<std::string>& QtPrintDialog::UnhonouredControls() {
  static const std::vector<std::string> names(std::begin(AllPagesPrintDialog::kUnhonoured),
                                              std::end(AllPagesPrintDialog::kUnhonoured));
  return names;
}

bool QtPrintDialog::exec(Printer& printer) {
  QPrinter& device = printer.Device();
  const PrinterInfo* current = printer.Current();
  if (!current) return false;
  const bool choosesOnly = printer.ChoosesOnly();
  // The file field offers the working folder and this job's title. Qt reads the field only when
  // it builds its dialog, so the dialog is built anew each time: a dialog kept from the last
  // print would offer the last job's file, and printing would overwrite it.
  const std::string title = printer.Title();
  const QString folder = localPath(folder_());
  const QString proposal = localPath(folder_() + plainName(title.empty() ? std::string("wydruk") : title) + ".pdf");
  if (current->kind != PrinterInfo::Kind::Queue) device.setOutputFileName(proposal);
  device.setPrintRange(QPrinter::AllPages);
  device.setPageOrder(QPrinter::FirstPageFirst);
  device.setCopyCount(printer.Copies());
  dialog_ = std::make_unique<AllPagesPrintDialog>(&device, choosesOnly, folder);
  dialog_->setObjectName("PrintDialog1");
  dialog_->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
  if (auto* field = dialog_->findChild<QLineEdit*>(QStringLiteral("filename"))) field->setText(proposal);
  const bool accepted = dialog_->exec() == QDialog::Accepted;
  // The dialog goes before anything is printed, so that a long print does not leave it on screen.
  dialog_.reset();
  if (!accepted) return false;
  processDroppingInput();
  device.setPrintRange(QPrinter::AllPages);
  device.setPageOrder(QPrinter::FirstPageFirst);
  const int copies = device.copyCount();
  if (device.outputFormat() == QPrinter::PdfFormat) {
    // The file the field named, confirmed as written; nothing when only a printer was chosen.
    const std::string file = choosesOnly ? std::string() : fromQt(withPdfSuffix(device.outputFileName()));
    printer.ChooseListed("PDF");
    printer.SetPdfFile(file);
  } else {
    printer.ChooseListed(fromQt(device.printerName()));
    printer.ForgetPdfFile();
  }
  printer.SetCopies(copies);
  return true;
}

FileQuestion savePdfQuestion(std::function<std::string()> folder) {
  return [folder](const std::string& suggestedName) -> std::string {
    // The file written is the name typed with ".pdf" added when it lacks it.
    WrittenFileDialog dialog(nullptr, toQt("Zapisz wydruk"_cp), [](const QString& chosen, const QString&) {
      return withPdfSuffix(chosen);
    });
    dialog.setObjectName("PdfFileDialog");
    dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    const QFileInfo start(localPath(folder() + suggestedName));
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.Written().isEmpty()) return std::string();
    return fromQt(dialog.Written());
  };
}

}  // namespace platform
