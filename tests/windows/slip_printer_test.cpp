// "Drukarka rewersów" in the main window, offscreen, with virtual printers and a scripted print
// dialog: the choice is written to the slip settings file in the working folder and, at exit, to
// [REZERWACJA] "drukarka"; a bad settings file shows its message as the two steps find it. And the
// loan desk's day against the test server through Qt's own print dialog into PDF files: reports
// printed on the slip printer leave the slips' settings alone.
#include <QAction>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <deque>

#include "common/dialog_answer.h"
#include "common/menu_entry.h"
#include "common/message_capture.h"
#include "common/pdf_tools.h"
#include "common/startup_test_util.h"
#include "common/test_server.h"
#include "forms/param_dialog.h"
#include "printer/report_file.h"
#include "printer/report_preview_window.h"
#include "printer/report_text_window.h"
#include "windows/reports/loan_slips.h"
#include "windows/services/reader_identification.h"
#include "windows/services/reader_services.h"
#include "platform/message_dialog.h"
#include "printer/brevotan_printers.h"
#include "printer/device_block.h"
#include "session/ini_file.h"
#include "common/test_support.h"
#include "windows/main/main_window.h"
#include "windows/application.h"
#include "catalogue/settings_loader.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;

namespace {

struct ChooseRewersy : platform::PrintDialog {
  explicit ChooseRewersy(int* shown) : shown(shown) {}
  bool exec(platform::Printer& p) override {
    ++*shown;
    p.ChooseListed("Rewersy");
    return p.SetOrientation(2);
  }
  int* shown;
};

class SlipPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::PrinterList list;
    for (const char* name : {"Biuro", "Rewersy"}) {
      list.printers.push_back(zuva_test::pdfFolderPrinter(name, folder.path));
    }
    list.printers.push_back(platform::pdfPrinter());
    list.defaultIndex = 0;
    auto object = std::make_unique<printer::BrevotanDefaultPrinter>(list);
    object->SetPrintDialog(std::make_unique<ChooseRewersy>(&shown));
    app.SetPrinter(std::move(object));
  }
  void TearDown() override { window.reset(); }
  void start(const std::string& utf8) {
    startup_test::writeSettings(folder.file("ZUVA_TCP.INI"), "[KOLEKCJA]\nścieżka=.\\\n" + utf8);
    window = StartZuvaTcp(app, {}, folder.path);
  }
  std::vector<std::string> plain;
  platform::ScopedPlainMessageSink sink{[this](const std::string& t) { plain.push_back(t); }};
  Folder folder;
  Application app;
  std::unique_ptr<TForm1> window;
  int shown = 0;
};

TEST_F(SlipPrinterTest, TheChoiceIsSavedInTheWorkingFolderAndWrittenAtExit) {
  start("[REZERWACJA]\nkwit=rewers.txt\ndrukuj=1\n");
  ASSERT_TRUE(window->Drukarkarewersw1->isEnabled());
  window->Drukarkarewersw1->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Settings().slipPrinter, "Rewersy");
  printer::BlockHeader header = printer::ReadBlockHeader(startup_test::readBytes(folder.file("rewersy.prs")));
  EXPECT_TRUE(header.ours);
  EXPECT_EQ(header.deviceName, "Rewersy");
  EXPECT_TRUE(plain.empty());

  EXPECT_TRUE(window->close());
  session::IniFile written(folder.file("ZUVA_TCP.INI"));
  EXPECT_EQ(written.ReadString("REZERWACJA", "drukarka", ""), "Rewersy");
  EXPECT_FALSE(written.ValueExists("REZERWACJA", "ustawienia"));
}

TEST_F(SlipPrinterTest, ABadSettingsFileShowsItsMessageOnceForEachStepThatLoadsIt) {
  const std::string good = printer::EncodeDeviceBlock("Rewersy", platform::DeviceSettings{});
  const struct {
    const char* what;
    std::string bytes, message;
    std::size_t times;
  } cases[] = {
      // Both steps load the file and fail at the name.
      {"unknown device", "Epson" + good.substr(5), "Nazwa drukarki zapisanej w pliku nie występuje w systemie"_cp, 2},
      // The first step remembers the block it captured; the second finds it and loads nothing.
      {"short file", good.substr(0, 200),
       "Wielkosc zapisanego i aktualnego bufora jest rozna. Prawdopodobnie podmieniono sterownk drukarki.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    plain.clear();
    zuva_test::writeBytes(folder.file("rewersy.prs"), c.bytes);
    start("[REZERWACJA]\ndrukuj=1\ndrukarka=Rewersy\n");
    window->Drukarkarewersw1->trigger();
    EXPECT_EQ(plain, std::vector<std::string>(c.times, c.message));
    // The dialog's choice is saved over the bad file.
    EXPECT_TRUE(printer::ReadBlockHeader(startup_test::readBytes(folder.file("rewersy.prs"))).ours);
    window.reset();
  }
}

// A print dialog that runs the next of its steps on the printer object at each showing.
struct ScriptedDialog : platform::PrintDialog {
  std::deque<std::function<bool(platform::Printer&)>> steps;
  bool exec(platform::Printer& p) override {
    if (steps.empty()) {
      ADD_FAILURE() << "a print dialog no step waited for";
      return false;
    }
    auto step = std::move(steps.front());
    steps.pop_front();
    return step(p);
  }
};

// What a print dialog opened on: the printer, copies, orientation (1 portrait, 2 landscape), paper.
struct Opened {
  std::string printer;
  int copies = 0;
  int orientation = 0;
  QPageSize::PageSizeId paper = QPageSize::Custom;
  bool operator==(const Opened& o) const {
    return printer == o.printer && copies == o.copies && orientation == o.orientation && paper == o.paper;
  }
};
void PrintTo(const Opened& o, std::ostream* os) {
  *os << o.printer << " x" << o.copies << (o.orientation == 2 ? " landscape " : " portrait ") << int(o.paper);
}
Opened openedOn(platform::Printer& p) {
  return {p.Current() ? p.Current()->name : "", p.Copies(), p.Orientation(), p.Settings().pageSize.id()};
}

// The pages of a PDF file as (landscape, A6 or A4, count): what a printout came out as.
struct Printout {
  std::size_t pages = 0;
  bool landscape = false;
  QPageSize::PageSizeId paper = QPageSize::Custom;
  bool operator==(const Printout& o) const { return pages == o.pages && landscape == o.landscape && paper == o.paper; }
};
void PrintTo(const Printout& o, std::ostream* os) {
  *os << o.pages << (o.landscape ? " landscape " : " portrait ") << int(o.paper);
}
Printout printoutOf(const std::string& pdf) {
  const zuva_test::PdfInfo info = zuva_test::pdfInfo(pdf);
  Printout out;
  out.pages = info.pages.size();
  if (info.pages.empty()) return out;
  const zuva_test::PdfPage& first = info.pages.front();
  out.landscape = first.landscape();
  const QSize points(qRound(std::min(first.width, first.height)), qRound(std::max(first.width, first.height)));
  out.paper = QPageSize::id(points, QPageSize::FuzzyMatch);
  for (const zuva_test::PdfPage& page : info.pages)
    if (page.landscape() != out.landscape) out.paper = QPageSize::Custom;
  return out;
}

// The slip printer chosen with three copies, landscape, on A6 (its settings file named, absent or
// empty): the text and formatted reports printed after a slip open their print dialog on what the
// reports left (the default printer, one copy, portrait, A4; then the two copies the text report's
// dialog chose), not on the slip's; a table report printed twice on the slip printer keeps its own
// settings there; and every slip still prints three landscape A6 pages, its settings file as the
// choice wrote it.
TEST_F(SlipPrinterTest, SlipAndReportSettingsAreKeptApartBothWays) {
  const std::string demo = QFileInfo(ZUVA_TEST_SERVER).absolutePath().toStdString() + "/demo/";
  const Opened reportsDefault{"Biuro", 1, 1, QPageSize::A4};
  const Printout slipPages{3, true, QPageSize::A6};
  const struct {
    std::string ustawienia;  // the [REZERWACJA] line
    std::string file;        // the slips' settings file it gives
  } cases[] = {
      {"", folder.file("rewersy.prs")},
      {"ustawienia=\n", folder.file("rewersy.prs")},
      {"ustawienia=" + folder.file("rewersy-biuro.prs") + "\n", folder.file("rewersy-biuro.prs")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ustawienia);
    window.reset();
    SetUp();
    for (const QString& name : QDir(QString::fromStdString(folder.path)).entryList({"*.pdf", "*.prs"}))
      QFile::remove(QString::fromStdString(folder.file(name.toStdString())));
    auto* dialog = new ScriptedDialog;
    app.Printer().SetPrintDialog(std::unique_ptr<platform::PrintDialog>(dialog));
    zuva_test::writeBytes(folder.file("rewers.txt"), platform::utf8ToCp1250(zuva_test::readBytes(demo + "rewers.txt")));
    start("[REZERWACJA]\nkwit=" + folder.file("rewers.txt") + "\ndrukuj=1\n" + c.ustawienia);
    QStringList before;
    const auto newPrintout = [&] {
      const QStringList now = QDir(QString::fromStdString(folder.path)).entryList({"*.pdf"});
      QStringList added;
      for (const QString& name : now)
        if (!before.contains(name)) added << name;
      before = now;
      return added.size() == 1 ? printoutOf(folder.file(added.front().toStdString())) : Printout{};
    };
    const auto slip = [&] {
      print_rewers(app.State(), "K1", "123", "Nowak, Jan", "000110", "II 5", "Potop", "20261216 10:00:00");
      return newPrintout();
    };
    std::vector<Opened> opened;
    const auto record = [&](int copies) {
      return [&opened, copies](platform::Printer& p) {
        opened.push_back(openedOn(p));
        if (copies > 0) p.SetCopies(copies);
        return true;
      };
    };

    // "Drukarka rewersów": three copies, landscape, A6.
    dialog->steps.push_back([](platform::Printer& p) {
      p.ChooseListed("Rewersy");
      p.SetCopies(3);
      p.SetOrientation(2);
      p.Device().setPageSize(QPageSize(QPageSize::A6));
      return true;
    });
    window->Drukarkarewersw1->trigger();
    const std::string saved = zuva_test::readBytes(c.file);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(slip(), slipPages);

    // The text report: opened on the reports' printer as it stands; two copies chosen.
    printer::TOknoZestawienia& text = app.State().ReportTextWindow();
    const auto printFromTextWindow = [&](const std::function<void()>& show) {
      zuva_test::whenModalShown([&](QWidget* w) {
        text.Button1->click();
        static_cast<QDialog*>(w)->reject();
      });
      show();
    };
    zuva_test::writeBytes(folder.file("report0.tmp"), "Wydawnictwa z lat\r\n\r\n1. Sienkiewicz. Potop (1886)\r\n");
    dialog->steps.push_back(record(2));
    printFromTextWindow([&] { printer::PokazTekst(text, app.Printer(), folder.file("report0.tmp"), ""); });
    EXPECT_EQ(newPrintout(), (Printout{2, false, QPageSize::A4}));
    EXPECT_EQ(slip(), slipPages);

    // The formatted report after that slip: the reports' two copies, portrait, A4.
    zuva_test::writeBytes(folder.file("report0.tmp"), "[PARAGRAF 0 0 0]\r\nUpomnienie o zwrocie\r\n");
    dialog->steps.push_back(record(0));
    printFromTextWindow([&] { printer::PokazTekstSformatowany(text, app.Printer(), folder.file("report0.tmp"), ""); });
    EXPECT_EQ(newPrintout(), (Printout{2, false, QPageSize::A4}));
    EXPECT_EQ(opened, (std::vector<Opened>{reportsDefault, {"Biuro", 2, 1, QPageSize::A4}}));

    // A table report printed twice on the slip printer from its preview: the second print opens on
    // what the first confirmed there, not on the slip's.
    zuva_test::writeBytes(folder.file("wykaz.kwt"), "[REPORT 600]\r\n[HEADER 40]\r\nTEXT #Wykaz 0 0\r\n[LINE 20]\r\n"
                                                    "TEXT &n 0 0\r\n[FOOTER 20]\r\nTEXT #koniec 0 0 LAST\r\n[END]\r\n&n=1\r\n");
    ASSERT_TRUE(printer::preview_report_file(app.ReportPreview(), "Wykaz", folder.file("wykaz.kwt")));
    opened.clear();
    for (int round = 0; round < 2; ++round) {
      dialog->steps.push_back([&opened](platform::Printer& p) {
        opened.push_back(openedOn(p));
        p.ChooseListed("Rewersy");
        return true;
      });
      app.ReportPreview().Button1->click();
      EXPECT_EQ(newPrintout(), (Printout{1, false, QPageSize::A4})) << round;
      EXPECT_EQ(slip(), slipPages) << round;
    }
    EXPECT_EQ(opened, (std::vector<Opened>{reportsDefault, {"Rewersy", 1, 1, QPageSize::A4}}));
    app.ReportPreview().close();
    EXPECT_TRUE(dialog->steps.empty());
    EXPECT_EQ(zuva_test::readBytes(c.file), saved);
    EXPECT_TRUE(plain.empty());
  }
}

// "Drukarka rewersów" prints nothing: through Qt's dialog on "PDF", with the last report's PDF in
// the working folder, it shows no file field and asks about no file, and no file changes.
TEST_F(SlipPrinterTest, TheSlipPrinterChoiceAsksAboutNoFile) {
  app.Printer().SetPrintDialog(std::make_unique<platform::QtPrintDialog>([this] { return folder.path; }));
  start("[REZERWACJA]\ndrukuj=1\n");
  app.Printer().SetPrinterIndex(app.Printer().IndexOf("PDF"));
  app.Printer().SetTitle("Zestawienie");
  zuva_test::writeBytes(folder.file("Zestawienie.pdf"), "ostatni raport");
  bool fieldShown = true;
  {
    zuva_test::DialogAnswer answer;
    answer.then<QPrintDialog>([&](QPrintDialog& d) {
      auto* field = d.findChild<QLineEdit*>("filename");
      ASSERT_NE(field, nullptr);
      fieldShown = field->isVisible();
      d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      if (d.isVisible()) d.reject();  // held open by a question
    });
    answer.failOthers<QMessageBox>();
    window->Drukarkarewersw1->trigger();
    answer.expectAllAnswered();
  }
  EXPECT_FALSE(fieldShown);
  EXPECT_EQ(Settings().slipPrinter, "PDF");
  EXPECT_EQ(app.Printer().PdfFile(), "");
  EXPECT_EQ(zuva_test::readBytes(folder.file("Zestawienie.pdf")), "ostatni raport");
  EXPECT_TRUE(printer::ReadBlockHeader(startup_test::readBytes(folder.file("rewersy.prs"))).ours);
}

// Qt's print dialog confirmed on "PDF" as the user would: the copies, the page set-up of its
// "Properties" (landscape) and the file typed into its field, when given.
std::function<void(QPrintDialog&)> confirmPrint(int copies, bool landscape = false, const std::string& file = {}) {
  return [=](QPrintDialog& d) {
    auto* spin = d.findChild<QSpinBox*>("copies");
    ASSERT_NE(spin, nullptr);
    spin->setValue(copies);
    if (landscape) {
      auto* properties = d.findChild<QPushButton*>("properties");
      ASSERT_NE(properties, nullptr);
      zuva_test::whenShown<QDialog>([](QDialog& page) {
        auto* radio = page.findChild<QRadioButton*>("landscape");
        ASSERT_NE(radio, nullptr);
        radio->click();
        page.accept();
      });
      properties->click();
    }
    if (!file.empty()) d.findChild<QLineEdit*>("filename")->setText(QString::fromStdString(file));
    d.accept();
  };
}

// The file a slip into "PDF" asks for, typed into the save dialog.
std::function<void(QFileDialog&)> typeFile(const std::string& file) {
  return [=](QFileDialog& d) {
    auto* name = d.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(file));
    static_cast<QDialog&>(d).accept();
  };
}

std::function<void(QDialog&)> identify(const std::string& who, const std::string& password) {
  return [=](QDialog& d) {
    auto& w = static_cast<TOknoZamawiania&>(d);
    w.Nazwisko->setText(platform::toQt(who));
    w.RadioButton1->setChecked(true);
    w.Haslo->setText(platform::toQt(password));
    w.Button1->click();
  };
}

// The slip printer confirmed with three copies; a table report printed from its preview on the same
// printer with two copies, then in landscape; the next two slips print three portrait pages each,
// and the slip's settings file is as the slip printer's choice wrote it.
TEST(SlipPrinterDay, ReportsPrintedOnTheSlipPrinterLeaveTheSlipsCopiesAndPageAlone) {
  const std::string demo = QFileInfo(ZUVA_TEST_SERVER).absolutePath().toStdString() + "/demo/";
  zuva_test::TestServer server({"--readers", demo + "readers.txt", "--format", "10:konta", "--format",
                                "11:inwentarz", "--more-reports"});
  ASSERT_TRUE(server.started());
  Folder folder;
  folder.CopyBitmaps();
  zuva_test::writeBytes(folder.file("rewers.txt"), platform::utf8ToCp1250(zuva_test::readBytes(demo + "rewers.txt")));
  startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                              "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Katalog\nip=127.0.0.1\nport=" +
                                  std::to_string(server.port()) + "\nuser=demo\n[REZERWACJA]\nkwit=" +
                                  folder.file("rewers.txt") + "\ndrukuj=1\n");
  zuva_test::MessageCapture<> shown(zuva_test::Texts::Utf8);
  Application app;
  auto object = std::make_unique<printer::BrevotanDefaultPrinter>(platform::PrinterList{{platform::pdfPrinter()}, 0});
  object->SetPrintDialog(std::make_unique<platform::QtPrintDialog>([&folder] { return folder.path; }));
  object->SetFileQuestion(platform::savePdfQuestion([&folder] { return folder.path; }));
  app.SetPrinter(std::move(object));
  std::unique_ptr<TForm1> window = StartZuvaTcp(app, {}, folder.path);
  ASSERT_NE(window->Session(), nullptr);
  const std::string slipFile = folder.file("rewersy.prs");

  // The slip printer: "PDF" with three copies.
  {
    zuva_test::DialogAnswer answer;
    answer.then<QPrintDialog>(confirmPrint(3));
    window->Drukarkarewersw1->trigger();
    answer.expectAllAnswered();
  }
  ASSERT_EQ(Settings().slipPrinter, "PDF");
  const std::string saved = zuva_test::readBytes(slipFile);
  ASSERT_FALSE(saved.empty());

  // The table report in its preview, printed twice on "PDF": two copies, then landscape.
  {
    zuva_test::DialogAnswer answer;
    answer.then<forms::TOknoParametrow>([](forms::TOknoParametrow& d) {
      d.findChild<QLineEdit*>("od")->setText("1950");
      d.findChild<QLineEdit*>("do")->setText("1990");
      d.executeButton()->click();
    });
    QAction* report = zuva_test::menuEntry(window->ZestawienieMenu, {"Zestawienia", "Tabela wydawnictw z lat"});
    ASSERT_NE(report, nullptr);
    report->trigger();
    answer.expectAllAnswered();
  }
  printer::TForm2& preview = app.ReportPreview();
  ASSERT_TRUE(preview.isVisible());
  {
    zuva_test::DialogAnswer answer;
    answer.then<QPrintDialog>(confirmPrint(2, false, folder.file("raport1")))
        .then<QPrintDialog>(confirmPrint(2, true, folder.file("raport2")));
    preview.Button1->click();
    preview.Button1->click();
    answer.expectAllAnswered();
  }
  const zuva_test::PdfInfo twice = zuva_test::pdfInfo(folder.file("raport1.pdf"));
  const zuva_test::PdfInfo landscape = zuva_test::pdfInfo(folder.file("raport2.pdf"));
  ASSERT_TRUE(twice.read && landscape.read);
  EXPECT_EQ(twice.pages.size() % 2, 0u);
  EXPECT_FALSE(twice.pages.front().landscape());
  ASSERT_FALSE(landscape.pages.empty());
  for (const zuva_test::PdfPage& page : landscape.pages) EXPECT_TRUE(page.landscape());

  // The next two slips: three portrait pages each, into the files their questions name.
  for (const char* sn : {"000110", "000100"}) {
    SCOPED_TRACE(sn);
    const std::string file = folder.file(std::string("kwit") + sn + ".pdf");
    zuva_test::DialogAnswer answer;
    answer.then<QDialog>(identify("Nowak, Jan", "jan02")).then<QFileDialog>(typeFile(file));
    EXPECT_TRUE(App()->Readers().reader_action_dialog(*window->Session(), std::string("&op=r&sn=") + sn));
    answer.expectAllAnswered();
    const zuva_test::PdfInfo slip = zuva_test::pdfInfo(file);
    ASSERT_TRUE(slip.read);
    EXPECT_EQ(slip.pages.size(), 3u);
    for (const zuva_test::PdfPage& page : slip.pages) EXPECT_FALSE(page.landscape());
  }
  EXPECT_EQ(zuva_test::readBytes(slipFile), saved);
  EXPECT_EQ(shown.boxes,
            (std::vector<std::string>{"Zarezerwowano egzemplarz 000110", "Zarezerwowano egzemplarz 000100"}));
  EXPECT_EQ(shown.plain, std::vector<std::string>{});
  window.reset();
}

}  // namespace
