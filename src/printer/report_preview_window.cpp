/*
 * TForm2 is the Qt window around ReportPreview: a scroll area holding the page image, and a bottom
 * row with the gauge and six buttons. Every action calls the logic and then sync, which copies the
 * image size, the gauge and the button visibility into the widgets. The widgets keep no paging
 * state of their own. Saving asks for a file in a dialog with one filter per exporter, and
 * save_target then picks the exporter and the final name. Closing the window frees the report.
 */
#include "printer/report_preview_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "forms/dialog_filter.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/written_file_dialog.h"
#include "session/text_utils.h"

namespace printer {

using platform::literals::operator""_cp;

// The page image, drawn as the logic holds it.
class PreviewImage : public QWidget {
 public:
  PreviewImage(const ReportPreview& logic, QWidget* parent) : QWidget(parent), logic_(logic) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The image is drawn unscaled at the origin; a null image draws nothing.
    painter.drawImage(0, 0, logic_.Image());
  }

 private:
  const ReportPreview& logic_;
};

namespace {

// Every button starts hidden; sync shows those the logic allows.
QPushButton* button(QWidget* parent, const char* name, const std::string& caption) {
  auto* b = new QPushButton(platform::toQt(caption), parent);
  b->setObjectName(name);
  b->hide();
  return b;
}

QString suffixOf(const std::string& filter) { return platform::toQt(ExporterSuffix(filter)); }

}  // namespace

// The logic measures the screen through this window's logical horizontal dpi. The lambda runs only
// when a report is attached, after construction.
TForm2::TForm2(BrevotanDefaultPrinter& printer, std::function<std::string()> workingFolder)
    : QWidget(nullptr),
      logic_(printer, [this] { return logicalDpiX(); }),
      workingFolder_(std::move(workingFolder)) {
  setObjectName("Form2");
  setWindowTitle(platform::toQt("Przygotowanie zestawienia"_cp));

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setBackgroundRole(QPalette::Dark);
  Image1 = new PreviewImage(logic_, ScrollBox1);
  Image1->setObjectName("Image1");
  // With resizing off, the image widget keeps the image's size, so the scroll area scrolls instead
  // of squeezing it.
  Image1->resize(0, 0);
  ScrollBox1->setWidget(Image1);
  ScrollBox1->setWidgetResizable(false);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  auto* row = new QHBoxLayout(Panel1);
  Gauge1 = new QProgressBar(Panel1);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setTextVisible(false);
  Gauge1->setBackgroundRole(QPalette::ToolTipBase);  // the info background
  QPalette bar = Gauge1->palette();
  // The gauge's filled part is drawn in blue.
  bar.setColor(QPalette::Highlight, Qt::blue);
  Gauge1->setPalette(bar);
  Button1 = button(Panel1, "Button1", "Drukuj");
  Button4 = button(Panel1, "Button4", "Zapisz");
  Button5 = button(Panel1, "Button5", "|<");
  Button2 = button(Panel1, "Button2", "<<");
  Button3 = button(Panel1, "Button3", ">>");
  Button6 = button(Panel1, "Button6", ">|");
  row->addWidget(Gauge1, 1);
  for (QPushButton* b : {Button1, Button4, Button5, Button2, Button3, Button6}) row->addWidget(b);
  // A hidden button keeps its place, so that the buttons do not move under the mouse between two
  // clicks.
  for (QWidget* w : std::initializer_list<QWidget*>{Gauge1, Button1, Button4, Button5, Button2, Button3, Button6}) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(ScrollBox1, 1);
  column->addWidget(Panel1);

  // Moves the gauge while a page draws, before sync runs again.
  logic_.SetProgress([this](int value) { Gauge1->setValue(value); });
  connect(Button1, &QPushButton::clicked, this, [this] { print(); });
  connect(Button4, &QPushButton::clicked, this, [this] { save(); });
  // Focus goes back to ">>" after "|<" and ">>", and to "<<" after "<<" and ">|", so repeated key
  // presses keep paging one way.
  connect(Button5, &QPushButton::clicked, this, [this] {
    logic_.First();
    sync(Button3);
  });
  connect(Button3, &QPushButton::clicked, this, [this] {
    logic_.Next();
    sync(Button3);
  });
  connect(Button2, &QPushButton::clicked, this, [this] {
    logic_.Prior();
    sync(Button2);
  });
  connect(Button6, &QPushButton::clicked, this, [this] {
    logic_.Last();
    sync(Button2);
  });
  // No report is attached yet, so this hides the gauge and every button and sizes the image to 0 x
  // 0.
  sync();
}

TForm2::~TForm2() = default;

void TForm2::sync(QPushButton* focus) {
  const QImage& image = logic_.Image();
  Image1->resize(image.size());
  Image1->update();
  const PreviewGauge& gauge = logic_.Gauge();
  Gauge1->setRange(0, gauge.maximum);
  Gauge1->setValue(gauge.value);
  Gauge1->setVisible(gauge.shown);
  const PreviewButtons& b = logic_.Buttons();
  Button1->setVisible(b.print);
  Button4->setVisible(b.save);
  Button5->setVisible(b.first);
  Button2->setVisible(b.prior);
  Button3->setVisible(b.next);
  Button6->setVisible(b.last);
  // Focus is moved only to a shown button; otherwise it stays where it was.
  if (focus && !focus->isHidden()) focus->setFocus();
}

// The scroll position is reset and sync runs even when Attach fails, because Attach has already
// freed any earlier report and its image.
bool TForm2::attach_report(std::unique_ptr<my_report> report) {
  const bool attached = logic_.Attach(std::move(report));
  ScrollBox1->horizontalScrollBar()->setValue(0);
  ScrollBox1->verticalScrollBar()->setValue(0);
  Image1->move(0, 0);
  sync();
  if (!attached) {
    hide();  // the report shown before is gone too
    return false;
  }
  setWindowTitle(platform::toQt(logic_.Caption()));
  showMaximized();
  return true;
}

// The scroll position goes back to the top only when a new page was drawn; a refused page keeps
// the view where it was.
bool TForm2::render_page(int section, int page) {
  const bool drawn = logic_.RenderPage(section, page);
  if (drawn) {
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
  }
  sync();
  return drawn;
}

void TForm2::show_ready(bool save) {
  logic_.Ready(save);
  sync();
}

void TForm2::print() {
  logic_.Print();
  sync();
}

// When saveQuestion_ is set it answers in place of the dialog. Needs an attached report. names are
// the dialog filters and kinds the exporters' own filters, in the same order, so a filter's
// position plus 1 is its exporter.
std::optional<TForm2::SaveChoice> TForm2::askSave(const std::vector<std::string>& filters) {
  if (saveQuestion_) return saveQuestion_(filters);
  const my_report* report = logic_.Report();
  QStringList names;
  for (const std::string& f : filters) names << platform::toQt(f);
  std::vector<std::string> kinds;
  for (const auto& exporter : report->exporters) kinds.push_back(exporter->Filter());
  // The replace question names the file the exporter will write: a typed extension of no offered
  // kind gets the chosen kind's suffix after it.
  platform::WrittenFileDialog dialog(this, QString(), [names, kinds](const QString& chosen, const QString& filter) {
    return platform::toQt(save_target(platform::fromQt(chosen), int(names.indexOf(filter)) + 1, kinds).file);
  });
  dialog.setObjectName("SaveDialog1");
  dialog.setDirectory(platform::localPath(workingFolder_ ? workingFolder_() : std::string()));
  dialog.setNameFilters(names);
  // A position outside the exporter list gives no suffix.
  const auto suffixAt = [report](int i) {
    return i >= 0 && i < int(report->exporters.size()) ? suffixOf(report->exporters[i]->Filter()) : QString();
  };
  // The suffix follows the filter chosen, so "raport" under the CSV filter is "raport.csv".
  dialog.setDefaultSuffix(suffixAt(0));
  connect(&dialog, &QFileDialog::filterSelected, &dialog,
          [&dialog, names, suffixAt](const QString& filter) { dialog.setDefaultSuffix(suffixAt(int(names.indexOf(filter)))); });
  // The file name offered at first.
  dialog.selectFile(QStringLiteral("raport"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const int index = int(names.indexOf(dialog.selectedNameFilter())) + 1;
  // A chosen filter that is not among the offered ones gives no answer.
  if (index < 1) return std::nullopt;
  return SaveChoice{platform::fromQt(dialog.selectedFiles().first()), index};
}

void TForm2::save() {
  const my_report* report = logic_.Report();
  if (!report) return;
  // One dialog filter per exporter, in list order, so a filter's position is its exporter's.
  std::vector<std::string> filters;
  for (const auto& exporter : report->exporters) filters.push_back(forms::dialog_filter(exporter->Filter()));
  const std::optional<SaveChoice> choice = askSave(filters);
  if (!choice) return;
  std::vector<std::string> kinds;
  for (const auto& exporter : report->exporters) kinds.push_back(exporter->Filter());
  // save_target runs again on the returned name, so a typed extension of another offered kind
  // switches the exporter. Example: "raport.csv" chosen under a pdf filter saves with the csv
  // exporter.
  const SaveTarget target = save_target(choice->file, choice->index, kinds);
  logic_.Save(target.index, target.file);
}

// The report and its image are freed and sync hides the buttons, so a later attach_report starts
// from nothing.
void TForm2::closeEvent(QCloseEvent* event) {
  logic_.Free();
  sync();
  event->accept();
}

}  // namespace printer
