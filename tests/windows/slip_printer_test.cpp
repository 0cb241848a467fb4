// "Drukarka rewersów" in the main window, offscreen, with virtual printers and a scripted print
// dialog: the choice is written to the slip settings file in the working folder and, at exit, to
// [REZERWACJA] "drukarka"; a bad settings file shows its message as the two steps find it. And the
// loan desk's day against the test server through Qt's own print dialog into PDF files: reports
// printed on the slip printer leave the slips' settings alone.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "common/dialog_answer.h"
#include "common/message_capture.h"
#include "common/pdf_tools.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/param_dialog.h"
#include "printer/report_preview_window.h"
#include "windows/services/reader_identification.h"
#include "windows/services/reader_services.h"
#include "platform/message_dialog.h"
#include "printer/brevotan_printers.h"
#include "printer/device_block.h"
#include "session/ini_file.h"
#include "common/startup_test_util.h"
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

QAction* menuEntry(QMenu* menu, const std::vector<std::string>& captions) {
  QAction* found = nullptr;
  for (const std::string& caption : captions) {
    found = nullptr;
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
      if (platform::fromQt(a->text()) == platform::utf8ToCp1250(caption)) found = a;
    if (!found) return nullptr;
    menu = found->menu<QMenu*>();
  }
  return found;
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
    QAction* report = menuEntry(window->ZestawienieMenu, {"Zestawienia", "Tabela wydawnictw z lat"});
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
