// The report preview: paging over sections on the headless logic, and the real window offscreen:
// attaching, the buttons, the page's pixels, "Zapisz" through a stand-in and through the real save
// dialog, "Drukuj" through the real print dialog into a PDF, freeing, and pages too big to show.
#include "printer/report_preview_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

#include "common/dialog_answer.h"
#include "common/pdf_tools.h"
#include "common/test_support.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "printer/device_block.h"
#include "printer/slip.h"
#include "session/message_boxes.h"

using namespace printer;
using platform::literals::operator""_cp;

namespace {

// Header, lines and footer step down by their heights; a line writes "L<i>" and a black bar at
// x 200..219, the header "H<page>", the footer "F<page>" with "*" when last. Each call is logged.
class FakeReport : public my_report {
 public:
  explicit FakeReport(int lines, int* freed = nullptr) : freed_(freed) {
    line_count = lines;
    header_height = 30;
    line_height = 20;
    footer_height = 25;
  }
  ~FakeReport() override {
    if (freed_) ++*freed_;
  }
  void header(int page) override {
    const long long px = (long long)(line_height * double(scale));
    canvas->SetPixelHeight(int(std::clamp(px * 3 / 4, 1LL, 100LL)));
    y_ = canvas->PenPos().y();
    write_left(left_offset, y_, "H" + std::to_string(page));
    y_ += step(header_height);
    log.push_back("H" + std::to_string(page));
  }
  void line(int i) override {
    if (scale != 1.0f && whilePrinting) whilePrinting(i);
    write_left(left_offset, y_, "L" + std::to_string(i));
    if (scale == 1.0f) canvas->FillRect(200, y_, 220, y_ + step(line_height), Qt::black);
    y_ += step(line_height);
    log.push_back("L" + std::to_string(i));
  }
  void footer(int page, bool last) override {
    write_left(left_offset, y_, "F" + std::to_string(page) + (last ? "*" : ""));
    log.push_back("F" + std::to_string(page) + (last ? "*" : ""));
  }
  int width() override { return reportWidth; }
  int height() override { return reportHeight ? reportHeight : header_height + footer_height + 100 * line_height; }
  bool ends_page(int i) override { return breaks.count(i) > 0; }

  std::set<int> breaks;
  std::function<void(int)> whilePrinting;  // called with each line printed
  int reportWidth = 400;
  int reportHeight = 0;
  std::vector<std::string> log;

 private:
  int step(int units) const { return int(units * double(scale) + 0.5); }
  int* freed_;
  int y_ = 0;
};

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    printerObject = std::make_unique<BrevotanDefaultPrinter>(platform::PrinterList{{platform::pdfPrinter()}, 0});
    printerObject->SetPrintDialog(std::make_unique<platform::QtPrintDialog>([this] { return folder + "/"; }));
    window = std::make_unique<TForm2>(*printerObject, [this] { return folder + "/"; });
  }
  void TearDown() override {
    window.reset();
    printerObject.reset();
  }
  // Attaches and shows the first page, as the report entry points do.
  FakeReport* attach(std::unique_ptr<FakeReport> report) {
    FakeReport* r = report.get();
    if (!window->attach_report(std::move(report))) return nullptr;
    window->render_page(1, 1);
    return r;
  }
  // "1:101-200" for section 1 with lines 101 to 200.
  std::string shown() {
    ReportPreview& l = window->Logic();
    return std::to_string(l.Section()) + ":" + std::to_string(l.FirstLine()) + "-" + std::to_string(l.LastLine());
  }
  // Which of "|<", "<<", ">>", ">|" the window shows.
  std::string navigation() const {
    std::string s;
    for (QPushButton* b : {window->Button5, window->Button2, window->Button3, window->Button6})
      s += b->isVisible() ? b->text().toStdString() : std::string("..");
    return s;
  }
  std::string pdfs() const { return QDir(dir.path()).entryList({"*.pdf"}).join(",").toStdString(); }

  QTemporaryDir dir;
  std::string folder = dir.path().toStdString();
  std::vector<std::string> boxes;  // message boxes and plain messages, in UTF-8
  session::ScopedMessageBoxHook boxHook{[this](session::MessageKind, const std::string& text) {
    boxes.push_back(platform::cp1250ToUtf8(text));
    return session::ID_OK;
  }};
  platform::ScopedPlainMessageSink plainSink{[this](const std::string& t) { boxes.push_back(platform::cp1250ToUtf8(t)); }};
  std::unique_ptr<BrevotanDefaultPrinter> printerObject;
  std::unique_ptr<TForm2> window;
};

TEST_F(PreviewTest, PagesOfAHundredLinesWithinSectionsAndTheNavigationBetweenThem) {
  // No breaks: 100, 100 and 50 lines in one section.
  FakeReport* r = attach(std::make_unique<FakeReport>(250));
  ASSERT_TRUE(r);
  ReportPreview& l = window->Logic();
  std::vector<std::string> pages;
  for (int k = 0; k < 3; ++k) {
    pages.push_back(shown() + " " + r->log.front() + " " + r->log.back() + " " + navigation());
    r->log.clear();
    window->Button3->click();
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"1:1-100 H1 F1 ....>>>|", "1:101-200 H2 F2 |<<<>>>|",
                                             "1:201-250 H3 F3* |<<<...."}));
  EXPECT_EQ(shown(), "1:201-250");  // ">>" was hidden: clicking it did nothing

  // Breaks after 120 and 130: sections 1-120, 121-130, 131-250.
  ASSERT_TRUE(attach([] {
    auto f = std::make_unique<FakeReport>(250);
    f->breaks = {120, 130};
    return f;
  }()));
  r = static_cast<FakeReport*>(l.Report());
  const struct {
    QPushButton* button;
    std::string page, footer;
  } steps[] = {
      {window->Button3, "1:101-120", "F2*"}, {window->Button3, "2:121-130", "F1*"},
      {window->Button3, "3:131-230", "F1"},  {window->Button3, "3:231-250", "F2*"},
      {window->Button2, "3:131-230", "F1"},  {window->Button2, "2:121-130", "F1*"},
      {window->Button2, "1:101-120", "F2*"}, {window->Button6, "3:231-250", "F2*"},
      {window->Button5, "1:1-100", "F1"},
  };
  for (const auto& s : steps) {
    r->log.clear();
    s.button->click();
    EXPECT_EQ(shown() + " " + r->log.back(), s.page + " " + s.footer) << s.button->text().toStdString();
    EXPECT_EQ(r->log.front(), "H" + std::to_string(l.Page()));
  }

  // CONST n: pages of n lines; a count below 1 gives pages of one line.
  const struct {
    int n;
    std::string second, last;
  } counts[] = {{30, "1:31-60", "1:241-250"}, {0, "1:2-2", "1:250-250"}};
  for (const auto& [n, second, last] : counts) {
    auto f = std::make_unique<FakeReport>(250);
    f->alignment = Alignment::CONST;
    f->const_count = n;
    attach(std::move(f));
    window->Button3->click();
    EXPECT_EQ(shown(), second);
    window->Button6->click();
    EXPECT_EQ(shown(), last);
  }
}

TEST_F(PreviewTest, AttachingShowsTheWindowTheTitleAndTheFirstPage) {
  auto report = std::make_unique<FakeReport>(250);
  report->title = "Wypożyczenia czytelnika"_cp;
  EXPECT_TRUE(window->attach_report(std::move(report)));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Wypożyczenia czytelnika"));
  EXPECT_TRUE(window->Gauge1->isVisible());
  EXPECT_FALSE(window->Button1->isVisible());
  EXPECT_EQ(window->Image1->size(), QSize(400, 30 + 25 + 2000));  // width x height

  window->render_page(1, 1);
  EXPECT_FALSE(window->Gauge1->isVisible());
  EXPECT_EQ(window->Gauge1->maximum(), 99);
  EXPECT_TRUE(window->Button1->isVisible());
  EXPECT_TRUE(window->Button4->isVisible());
  EXPECT_EQ(window->Image1->size(), QSize(400, 30 + 25 + 100 * 20));

  // The pixels: a bar on each of the page's lines, white beside them and under the last.
  window->Button6->click();
  EXPECT_EQ(window->focusWidget(), window->Button2);
  const QImage grabbed = window->Image1->grab().toImage();
  ASSERT_EQ(grabbed.size(), QSize(400, 30 + 25 + 50 * 20));
  for (int k = 0; k < 50; ++k) {
    const int y = 30 + k * 20 + 10;
    EXPECT_EQ(grabbed.pixelColor(210, y), QColor(Qt::black)) << k;
    EXPECT_EQ(grabbed.pixelColor(230, y), QColor(Qt::white)) << k;
  }
  EXPECT_EQ(grabbed.pixelColor(210, 30 + 50 * 20 + 10), QColor(Qt::white));
  window->Button5->click();
  EXPECT_EQ(window->focusWidget(), window->Button3);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, ZapiszAsBitmapWritesThePageShown) {
  ASSERT_TRUE(attach(std::make_unique<FakeReport>(250)));
  window->Button6->click();
  std::vector<std::string> offered;
  window->SetSaveQuestion([&](const std::vector<std::string>& filters) {
    offered = filters;
    return TForm2::SaveChoice{folder + "/strona.bmp", 1};
  });
  window->Button4->click();
  EXPECT_EQ(offered, std::vector<std::string>{"Mapę bitową (BMP) (*.bmp)"_cp});
  QImage saved(QString::fromStdString(folder + "/strona.bmp"), "BMP");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(400, 30 + 25 + 50 * 20));  // the last page: 50 lines
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), window->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// An exporter that notes what it was asked to save.
struct NotingExporter : my_save {
  NotingExporter(std::string filter, std::vector<std::string>* saves) : my_save(std::move(filter)), saves(saves) {}
  void save(my_report&, const std::string& file) override { saves->push_back(Filter() + " " + file); }
  std::vector<std::string>* saves;
};

// The suffix follows the filter chosen, and a typed extension of an offered kind chooses that kind.
TEST_F(PreviewTest, TheSaveDialogTakesTheSuffixOfTheFilterChosen) {
  std::vector<std::string> saves;
  auto report = std::make_unique<FakeReport>(10);
  report->exporters.clear();
  report->exporters.push_back(std::make_unique<NotingExporter>("Mapę bitową (BMP)|*.bmp"_cp, &saves));
  report->exporters.push_back(std::make_unique<NotingExporter>("Tabela tekstowa (CSV)|*.csv", &saves));
  ASSERT_TRUE(attach(std::move(report)));
  QString startName, startFolder;
  QStringList filters;
  {
    zuva_test::Answer<QFileDialog> answer([&](QFileDialog& dialog) {
      EXPECT_EQ(dialog.objectName(), "SaveDialog1");
      filters = dialog.nameFilters();
      startFolder = dialog.directory().absolutePath();
      auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
      auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
      ASSERT_TRUE(name && types);
      startName = name->text();
      // The user picks the second filter with the keyboard and types the name.
      QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
      QApplication::sendEvent(types, &down);
      name->clear();
      for (QChar c : QStringLiteral("raport")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(name, &key);
      }
      static_cast<QDialog&>(dialog).accept();
    });
    window->Button4->click();
  }
  EXPECT_EQ(filters, (QStringList{QString::fromUtf8("Mapę bitową (BMP) (*.bmp)"), "Tabela tekstowa (CSV) (*.csv)"}));
  EXPECT_EQ(startName, "raport");
  EXPECT_EQ(startFolder, QDir(dir.path()).absolutePath());
  EXPECT_EQ(saves, std::vector<std::string>{"Tabela tekstowa (CSV)|*.csv " + folder + "/raport.csv"});

  // "lista.csv" typed under the bitmap filter is saved as CSV.
  saves.clear();
  {
    zuva_test::Answer<QFileDialog> answer([&](QFileDialog& dialog) {
      auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_TRUE(name);
      name->setText("lista.csv");
      static_cast<QDialog&>(dialog).accept();
    });
    window->Button4->click();
  }
  EXPECT_EQ(saves, std::vector<std::string>{"Tabela tekstowa (CSV)|*.csv " + folder + "/lista.csv"});

  // Cancelled: nothing is saved.
  {
    zuva_test::Answer<QDialog> answer([](QDialog& d) { d.reject(); });
    window->Button4->click();
  }
  EXPECT_EQ(saves.size(), 1u);
}

// A typed extension of no offered kind gets the chosen kind's suffix after it: the replace question
// names that file, not the one typed (which is left alone); "Nie" saves nothing, "Tak" saves.
TEST_F(PreviewTest, TheSaveDialogAsksAboutTheFileTheExporterWrites) {
  std::vector<std::string> saves;
  auto report = std::make_unique<FakeReport>(10);
  report->exporters.clear();
  report->exporters.push_back(std::make_unique<NotingExporter>("Tabela tekstowa (CSV)|*.csv", &saves));
  ASSERT_TRUE(attach(std::move(report)));
  zuva_test::writeBytes(folder + "/lista.txt", "notatka");
  zuva_test::writeBytes(folder + "/lista.txt.csv", "stara tabela");
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "Tak" : "Nie");
    zuva_test::DialogAnswer answer;
    answer.then<QFileDialog>([](QFileDialog& dialog) {
      dialog.findChild<QLineEdit*>("fileNameEdit")->setText("lista.txt");
      static_cast<QDialog&>(dialog).accept();
      if (dialog.isVisible()) dialog.reject();
    });
    answer.then<QMessageBox>([replace](QMessageBox& box) { box.button(replace ? QMessageBox::Yes : QMessageBox::No)->click(); },
                             {"", "lista.txt.csv"});
    answer.failOthers<QMessageBox>();
    window->Button4->click();
    answer.expectAllAnswered();
  }
  EXPECT_EQ(saves, std::vector<std::string>{"Tabela tekstowa (CSV)|*.csv " + folder + "/lista.txt.csv"});
  EXPECT_EQ(zuva_test::readBytes(folder + "/lista.txt"), "notatka");
}

TEST_F(PreviewTest, DrukujPrintsTheWholeReportAndThePreviewStaysAtScreenScale) {
  auto report = std::make_unique<FakeReport>(250);
  report->title = "Zestawienie wypożyczeń"_cp;
  report->alignment = Alignment::CONST;
  report->const_count = 100;
  FakeReport* r = attach(std::move(report));
  ASSERT_TRUE(r);
  window->Button3->click();
  const QImage before = window->Image1->grab().toImage();

  // Cancelled: nothing is printed.
  {
    zuva_test::Answer<QPrintDialog> answer([](QPrintDialog& d) { d.reject(); });
    window->Button1->click();
  }
  EXPECT_EQ(pdfs(), "");

  {
    zuva_test::Answer<QDialog> answer([](QDialog& d) {
      EXPECT_EQ(d.objectName(), "PrintDialog1");
      d.accept();
    });
    window->Button1->click();
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const std::string file = folder + "/Zestawienie wypożyczeń.pdf";
  ASSERT_EQ(pdfs(), QString::fromUtf8("Zestawienie wypożyczeń.pdf").toStdString());
  const auto pdf = zuva_test::pdfInfo(file);
  ASSERT_TRUE(pdf.read);
  EXPECT_EQ(pdf.title, "Zestawienie wypożyczeń");
  const auto texts = zuva_test::pdfPageTexts(file);
  ASSERT_EQ(texts.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    std::string expected = "H" + std::to_string(p + 1);
    for (int i = p * 100 + 1; i <= std::min(250, p * 100 + 100); ++i) expected += "\nL" + std::to_string(i);
    EXPECT_EQ(texts[p], expected + "\nF" + std::to_string(p + 1) + (p == 2 ? "*" : ""));
  }
  EXPECT_EQ(window->Logic().PrinterName(), "PDF");  // the next "Drukuj" starts from it

  // Back on the image at screen scale, the same page shown.
  EXPECT_EQ(r->scale, 1.0f);
  EXPECT_EQ(r->left_offset, 0);
  EXPECT_EQ(r->top_offset, 0);
  EXPECT_EQ(shown(), "1:101-200");
  EXPECT_EQ(window->Image1->grab().toImage(), before);
  window->Button3->click();  // and it still draws there
  EXPECT_EQ(shown(), "1:201-250");
  EXPECT_EQ(window->Image1->height(), 30 + 25 + 50 * 20);
  // No settings file was written.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// While a long report prints, the user clicks "|<" and "Drukuj", presses the space bar on
// "Drukuj" and Return: all of it is dropped, so after the print no second print dialog comes and the
// preview still shows the page it showed.
TEST_F(PreviewTest, ClicksAndKeysGivenWhileALongReportPrintsAreDropped) {
  auto report = std::make_unique<FakeReport>(600);
  report->title = "Dlugi";
  report->alignment = Alignment::CONST;
  report->const_count = 10;
  FakeReport* r = attach(std::move(report));
  ASSERT_TRUE(r);
  window->Button3->click();
  window->Button3->click();
  ASSERT_EQ(shown(), "1:21-30");
  const auto postClick = [](QWidget* w) {
    const QPointF c = QRectF(w->rect()).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(w, new QMouseEvent(type, c, w->mapToGlobal(c), Qt::LeftButton,
                                                     type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                     Qt::NoModifier));
  };
  const auto postKey = [](QWidget* w, int key) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(w, new QKeyEvent(type, key, Qt::NoModifier));
  };
  int printedLines = 0, postedAt = 0;
  r->whilePrinting = [&](int i) {
    ++printedLines;
    if (i % 200 != 100) return;  // three times along the print
    postedAt = i;
    postClick(window->Button5);
    postClick(window->Button1);
    postKey(window->Button1, Qt::Key_Space);
    postKey(window.get(), Qt::Key_Return);
  };
  zuva_test::AnswersOf<QPrintDialog> dialogs({[](QPrintDialog& d) { d.accept(); }});
  window->Button1->click();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  EXPECT_EQ(dialogs.shown(), 1u);
  EXPECT_EQ(printedLines, 600);
  EXPECT_EQ(postedAt, 500);
  EXPECT_EQ(zuva_test::pdfInfo(folder + "/Dlugi.pdf").pages.size(), 60u);
  EXPECT_EQ(shown(), "1:21-30");
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // The window answers the user again.
  QTest::mouseClick(window->Button5, Qt::LeftButton);
  EXPECT_EQ(shown(), "1:1-10");
}

TEST_F(PreviewTest, AReportIsFreedWhenAnotherIsAttachedAndWhenTheWindowCloses) {
  int freed = 0;
  ASSERT_TRUE(attach(std::make_unique<FakeReport>(5, &freed)));
  ASSERT_TRUE(attach(std::make_unique<FakeReport>(5, &freed)));
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(window->close());
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(window->Logic().Report(), nullptr);
  // The window serves the next report.
  ASSERT_TRUE(attach(std::make_unique<FakeReport>(5, &freed)));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(PreviewTest, PagesTooBigToShowAreRefusedAndTheWindowStaysUsable) {
  int freed = 0;
  auto huge = std::make_unique<FakeReport>(5, &freed);
  huge->reportWidth = 200000;
  huge->reportHeight = 200000;
  EXPECT_FALSE(window->attach_report(std::move(huge)));
  EXPECT_EQ(boxes, std::vector<std::string>{"Strona zestawienia za duża do podglądu: 200000 x 200000 pikseli"});
  EXPECT_EQ(freed, 1);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->Logic().Image().isNull());

  // Line height x lines past 2^31 on the second page: refused, the first page stays.
  boxes.clear();
  FakeReport* r = attach(std::make_unique<FakeReport>(250));
  ASSERT_TRUE(r);
  r->line_height = 30000000;
  window->Button3->click();
  EXPECT_EQ(boxes, std::vector<std::string>{"Strona zestawienia za duża do podglądu: 400 x 3000000055 pikseli"});
  EXPECT_EQ(shown(), "1:1-100");
  EXPECT_EQ(window->Image1->size(), QSize(400, 30 + 25 + 100 * 20));
  EXPECT_TRUE(window->Button3->isVisible());

  // A first page too big: the entry points still offer "Drukuj" and "Zapisz" on the white page.
  auto tall = std::make_unique<FakeReport>(3);
  tall->line_height = 2000000000;
  tall->reportHeight = 100;
  boxes.clear();
  ASSERT_TRUE(window->attach_report(std::move(tall)));
  EXPECT_FALSE(window->render_page(1, 1));
  EXPECT_EQ(boxes, std::vector<std::string>{"Strona zestawienia za duża do podglądu: 400 x 6000000055 pikseli"});
  window->show_ready(true);
  EXPECT_FALSE(window->Gauge1->isVisible());
  EXPECT_TRUE(window->Button1->isVisible() && window->Button4->isVisible());
  EXPECT_EQ(window->Image1->size(), QSize(400, 100));
  r = attach(std::make_unique<FakeReport>(250));
  ASSERT_TRUE(r);

  // The edges of the cap, and the window still pages.
  const struct {
    long long w, h;
    bool ok;
  } sizes[] = {{32767, 2048, true}, {32768, 1, false}, {1, 32768, false}, {8192, 8192, true},
               {8192, 8193, false}, {0, -5, true}};
  for (const auto& s : sizes) EXPECT_EQ(preview_size_failure(s.w, s.h).empty(), s.ok) << s.w << "x" << s.h;
  r->line_height = 20;
  window->Button3->click();
  EXPECT_EQ(shown(), "1:101-200");
}

TEST_F(PreviewTest, AReportOfWidthZeroTakesThePrintablePageWidth) {
  auto report = std::make_unique<FakeReport>(3);
  report->reportWidth = 0;
  ASSERT_TRUE(attach(std::move(report)));
  const int dpi = window->logicalDpiX();
  const int expected = printerObject->Device().pageLayout().paintRectPixels(dpi).width();
  EXPECT_EQ(window->Image1->width(), expected);
  EXPECT_GT(expected, 21.0 / 2.54 * dpi * 0.8);  // most of an A4 page's width
  EXPECT_LE(expected, 21.0 / 2.54 * dpi);
}

// A report printed in two copies through the real dialog, then a loan slip whose dialog is
// confirmed with one: the slip's dialog proposes the slip's own file, the slip prints once and its
// settings file keeps one copy.
TEST_F(PreviewTest, ASlipAfterATwoCopyReportProposesItsOwnFileAndPrintsTheCopiesConfirmed) {
  auto report = std::make_unique<FakeReport>(3);
  report->title = "Zestawienie";
  ASSERT_TRUE(attach(std::move(report)));
  std::vector<QString> fields;
  const auto confirm = [&fields](int copies) {
    return [&fields, copies](QPrintDialog& d) {
      auto* field = d.findChild<QLineEdit*>("filename");
      auto* spin = d.findChild<QSpinBox*>("copies");
      ASSERT_TRUE(field && spin);
      fields.push_back(field->text());
      spin->setValue(copies);
      d.accept();
    };
  };
  {
    zuva_test::Answer<QPrintDialog> answer(confirm(2));
    window->Button1->click();
  }
  EXPECT_EQ(zuva_test::pdfPageTexts(folder + "/Zestawienie.pdf").size(), 2u);

  const std::string description = folder + "/rewers.txt";
  ASSERT_EQ(WriteWholeFile(description, "[LINE 50]\r\nTEXT &opis 0 0\r\n[END]\r\n"), "");
  SlipPrinter slip{description, "", folder + "/rewersy.prs"};
  SlipFields fields_;
  fields_.opis = "Potop";
  {
    zuva_test::Answer<QPrintDialog> answer(confirm(1));
    EXPECT_EQ(print_slip(*printerObject, slip, fields_, {}), platform::PrintResult::Printed);
  }
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0], QString::fromStdString(folder + "/Zestawienie.pdf"));
  EXPECT_EQ(fields[1], QString::fromStdString(folder + "/rewers.pdf"));
  EXPECT_EQ(slip.name, "PDF");
  EXPECT_EQ(zuva_test::pdfPageTexts(folder + "/rewers.pdf"), std::vector<std::string>{"Potop"});
  platform::DeviceSettings saved;
  ASSERT_TRUE(DecodeDeviceBlock(zuva_test::readBytes(slip.settingsFile), saved));
  EXPECT_EQ(saved.copies, 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Typed name x chosen filter -> the kind written and the file name.
TEST(SaveTarget, ATypedExtensionOfAnOfferedKindChoosesItElseTheFiltersSuffixIsAdded) {
  const std::vector<std::string> filters = {"Mapę bitową (BMP)|*.bmp"_cp, "Zestawienie ZUVA (KWT)|*.kwt",
                                            "Tabela tekstowa (CSV)|*.csv"};
  const struct {
    const char* typed;
    int filter;
    const char* file;
    int kind;
  } cases[] = {
      {"/d/lista.csv", 1, "/d/lista.csv", 3},     {"/d/lista.CSV", 1, "/d/lista.CSV", 3},
      {"/d/lista", 1, "/d/lista.bmp", 1},         {"/d/lista", 3, "/d/lista.csv", 3},
      {"/d/lista.txt", 1, "/d/lista.txt.bmp", 1}, {"/d/lista.bmp", 2, "/d/lista.bmp", 1},
      {"/d/lista.kwt", 2, "/d/lista.kwt", 2},     {"/d.x/lista", 2, "/d.x/lista.kwt", 2},
      {"/d/lista.", 3, "/d/lista..csv", 3},
  };
  for (const auto& c : cases) {
    const SaveTarget t = save_target(c.typed, c.filter, filters);
    EXPECT_EQ(t.file, c.file) << c.typed << " " << c.filter;
    EXPECT_EQ(t.index, c.kind) << c.typed << " " << c.filter;
  }
  EXPECT_EQ(ExporterSuffix("Wszystko|*.*"), "");
  EXPECT_EQ(save_target("/d/x", 1, {"Wszystko|*.*"}).file, "/d/x");
}

// The navigation buttons keep their places as others are hidden, so that a second click lands
// on the button it aimed at.
TEST_F(PreviewTest, TheNavigationButtonsKeepTheirPlaces) {
  ASSERT_TRUE(attach(std::make_unique<FakeReport>(250)));
  window->show_ready(true);
  window->resize(800, 600);
  QApplication::processEvents();
  const auto places = [this] {
    std::vector<QRect> r;
    for (QPushButton* b : {window->Button1, window->Button4, window->Button5, window->Button2, window->Button3,
                           window->Button6})
      r.push_back(b->geometry());
    return r;
  };
  const auto first = places();
  window->Button3->click();
  QApplication::processEvents();
  EXPECT_EQ(navigation(), "|<<<>>>|");
  const auto middle = places();
  window->Button6->click();
  QApplication::processEvents();
  EXPECT_EQ(navigation(), "|<<<....");
  EXPECT_EQ(places(), middle);
  EXPECT_EQ(first, middle);
}

}  // namespace
