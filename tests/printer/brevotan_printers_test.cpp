// Printer-settings memory on virtual printers: finding a saved printer by its device name, loading
// settings files (good ones and each kind of bad one), "PDF" blocks, select_saved_printer and
// choose_printer with a scripted print dialog.
#include "printer/brevotan_printers.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/pdf_tools.h"
#include "common/test_support.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "printer/device_block.h"

using namespace printer;
using platform::DeviceSettings;
using platform::PrinterInfo;
using platform::literals::operator""_cp;
using zuva_test::readBytes;
using zuva_test::writeBytes;

namespace {

const std::string kUnknown = "Nazwa drukarki zapisanej w pliku nie występuje w systemie"_cp;
const std::string kSize =
    "Wielkosc zapisanego i aktualnego bufora jest rozna. Prawdopodobnie podmieniono sterownk drukarki.";

// A print dialog that runs a script on the printer object and counts its showings.
struct ScriptedDialog : platform::PrintDialog {
  explicit ScriptedDialog(std::function<bool(platform::Printer&)> s, int* shown)
      : script(std::move(s)), shown(shown) {}
  bool exec(platform::Printer& p) override {
    ++*shown;
    return script(p);
  }
  std::function<bool(platform::Printer&)> script;
  int* shown;
};

class PrinterSettingsTest : public ::testing::Test {
 protected:
  // "Biuro" (the default), "Rewersy" and "PDF"; "PDF" writes what the file question names.
  std::unique_ptr<BrevotanDefaultPrinter> makePrinter(std::vector<std::string> names = {"Biuro", "Rewersy"}) {
    platform::PrinterList list;
    for (const std::string& n : names) {
      list.printers.push_back(zuva_test::pdfFolderPrinter(n, folder));
    }
    list.printers.push_back(platform::pdfPrinter());
    list.defaultIndex = 0;
    auto object = std::make_unique<BrevotanDefaultPrinter>(list);
    object->SetFileQuestion([this](const std::string& name) { return file(name); });
    return object;
  }
  void script(BrevotanDefaultPrinter& p, std::function<bool(platform::Printer&)> s) {
    p.SetPrintDialog(std::make_unique<ScriptedDialog>(std::move(s), &shown));
  }
  // A settings file of that printer with those settings, as choose_printer writes it.
  std::string saved(const std::string& name, QPageLayout::Orientation o, QPageSize::PageSizeId size) {
    auto p = makePrinter();
    p->SetPrinterIndex(p->IndexOf(name));
    p->SetOrientation(o == QPageLayout::Landscape ? 2 : 1);
    p->Device().setPageSize(QPageSize(size));
    const std::string path = file(name + ".prs");
    p->CaptureEnv(name, p->PrinterIndex(), path);
    EXPECT_EQ(p->SaveEnvToFile(name, path), "");
    return path;
  }
  static bool defaults(const platform::Printer& p) {
    const DeviceSettings s = p.Settings();
    return s.orientation == QPageLayout::Portrait && s.pageSize.id() == QPageSize::A4 && s.copies == 1;
  }
  std::string file(const std::string& name) const { return folder + "/" + name; }

  QTemporaryDir dir;
  std::string folder = dir.path().toStdString();
  std::vector<std::string> messages;  // the plain messages
  platform::ScopedPlainMessageSink sink{[this](const std::string& t) { messages.push_back(t); }};
  int shown = 0;
};

TEST_F(PrinterSettingsTest, FindSavedPrinterMatchesTheStartOfTheNameBeforeOn) {
  const std::string longName = "Drukarka laserowa w czytelni na parterze";  // 40 characters
  auto p = makePrinter({"HP on LPT1:", "Canon", longName});
  const struct {
    std::string device;
    int index;
  } cases[] = {
      {"HP", 0}, {"Canon", 1}, {"Epson", -1}, {"HP on", -1}, {"canon", -1}, {longName.substr(0, 31), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(p->FindSavedPrinter(c.device), c.index) << c.device;

  // A block keeps 31 bytes of a long name and still finds its printer.
  p->SetPrinterIndex(2);
  p->CaptureEnv("czytelnia", 2);
  EXPECT_EQ(ReadBlockHeader(p->FindEnv("CZYTELNIA")->Bytes()).deviceName, longName.substr(0, 31));
  EXPECT_EQ(BlockPrinterName(p->FindEnv("czytelnia")->Bytes()), longName);
}

TEST_F(PrinterSettingsTest, LoadingAGoodFileSelectsAndAppliesAndEveryBadOneLeavesTheDefaults) {
  const std::string good = readBytes(saved("Rewersy", QPageLayout::Landscape, QPageSize::A5));
  ASSERT_EQ(good.size(), kPublicSize + kPrivateSize);
  auto with = [&](std::size_t at, std::string bytes) { return good.substr(0, at) + bytes + good.substr(at + bytes.size()); };
  std::string otherSize = with(38, std::string("\x64\x00", 2)).substr(0, 156 + 100);  // 100 private bytes
  const struct {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"good", good, ""},
      {"unknown name", with(0, std::string("Epson\0", 6)), kUnknown},
      {"another size", otherSize, kSize},
      {"under 156 bytes", good.substr(0, 100), kSize},
      {"under its declared size", good.substr(0, 300), kSize},
      {"a private part not ours", with(156, "OBCY"), kSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    writeBytes(file("test.prs"), c.bytes);
    auto p = makePrinter();
    const bool ok = select_saved_printer(*p, "Rewersy", file("test.prs"));
    EXPECT_EQ(ok, c.message.empty());
    EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(p->Current()->name, "Rewersy");
    if (ok) {
      EXPECT_EQ(p->Orientation(), 2);
      EXPECT_EQ(p->Settings().pageSize.id(), QPageSize::A5);
      EXPECT_EQ(p->FindEnv("rewersy", file("test.prs"))->Bytes(), good);
    } else {
      EXPECT_TRUE(defaults(*p));
    }
  }
}

TEST_F(PrinterSettingsTest, APdfBlockRoundTripsAndPrintsLandscapeA5) {
  const std::string path = saved("PDF", QPageLayout::Landscape, QPageSize::A5);
  auto p = makePrinter();
  ASSERT_TRUE(select_saved_printer(*p, "PDF", path));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(p->FindEnv("pdf", path)->Bytes(), readBytes(path));
  EXPECT_EQ(p->FindEnv("pdf"), nullptr);  // the reports' memory of the printer is apart
  EXPECT_EQ(p->Current()->name, "PDF");
  EXPECT_EQ(p->Orientation(), 2);
  EXPECT_EQ(p->Settings().pageSize.id(), QPageSize::A5);
  // No print-to-file name is part of the block.
  EXPECT_EQ(readBytes(path).find(folder), std::string::npos);

  p->SetTitle("rewers");
  ASSERT_EQ(platform::printJob(*p, [](platform::JobPages& pages) {
              pages.Painter().drawText(100, 100, "A5");
              return true;
            }),
            platform::PrintResult::Printed);
  const auto info = zuva_test::pdfInfo(file("rewers.pdf"));
  ASSERT_EQ(info.pages.size(), 1u);
  EXPECT_NEAR(info.pages[0].width, 595.3, 1);
  EXPECT_NEAR(info.pages[0].height, 419.5, 1);
}

TEST_F(PrinterSettingsTest, SelectSavedPrinterFallsBackToTheDefaultAndRemembersBlocks) {
  auto p = makePrinter();
  // Letter case counts in the name: "rewersy" is no printer, so the default prints with its defaults.
  EXPECT_TRUE(select_saved_printer(*p, "rewersy", ""));
  EXPECT_EQ(p->Current()->name, "Biuro");
  EXPECT_TRUE(defaults(*p));
  // A missing file loads nothing; a block remembered for the file is applied without it.
  EXPECT_TRUE(select_saved_printer(*p, "Rewersy", file("brak.prs")));
  EXPECT_EQ(p->FindEnv("Rewersy", file("brak.prs")), nullptr);
  p->SetOrientation(2);
  p->CaptureEnv("Rewersy", p->PrinterIndex(), file("brak.prs"));
  p->SetPrinterIndex(0);
  EXPECT_TRUE(select_saved_printer(*p, "Rewersy", file("brak.prs")));
  EXPECT_EQ(p->Current()->name, "Rewersy");
  EXPECT_EQ(p->Orientation(), 2);
  EXPECT_TRUE(messages.empty());
  // Nothing installed.
  BrevotanDefaultPrinter none(platform::PrinterList{});
  EXPECT_FALSE(select_saved_printer(none, "Rewersy", ""));
}

TEST_F(PrinterSettingsTest, ChoosingTheRememberedPrinterRefreshesItsBlockAndWritesTheFile) {
  auto p = makePrinter();
  std::string name = "Rewersy";
  const std::string path = file("rewersy.prs");
  script(*p, [](platform::Printer& d) {
    EXPECT_EQ(d.Current()->name, "Rewersy");
    EXPECT_EQ(d.Orientation(), 2);  // set before the dialog
    d.Device().setPageSize(QPageSize(QPageSize::A5));
    return true;
  });
  ASSERT_TRUE(choose_printer(*p, name, path, 2));
  EXPECT_EQ(name, "Rewersy");
  DeviceSettings s;
  ASSERT_TRUE(DecodeDeviceBlock(readBytes(path), s));
  EXPECT_EQ(s.orientation, QPageLayout::Landscape);
  EXPECT_EQ(s.pageSize.id(), QPageSize::A5);
  EXPECT_EQ(p->FindEnv("Rewersy", path)->Bytes(), readBytes(path));

  // Chosen again in portrait: the remembered block follows.
  script(*p, [](platform::Printer& d) { return d.SetOrientation(1); });
  ASSERT_TRUE(choose_printer(*p, name, path, 0));
  ASSERT_TRUE(DecodeDeviceBlock(readBytes(path), s));
  EXPECT_EQ(s.orientation, QPageLayout::Portrait);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(messages.empty());
}

// Another printer chosen in the dialog: the name follows it, and what the dialog confirmed replaces
// the block remembered under that printer for the file before (two copies chosen earlier do not
// stay for a choice confirmed with one).
TEST_F(PrinterSettingsTest, ChoosingAnotherPrinterChangesTheNameAndRemembersWhatTheDialogConfirmed) {
  auto p = makePrinter();
  const std::string path = file("wybor.prs");
  p->SetPrinterIndex(p->IndexOf("Rewersy"));
  p->SetCopies(2);
  p->CaptureEnv("Rewersy", p->PrinterIndex(), path);  // portrait, two copies
  std::string name = "Biuro";
  script(*p, [](platform::Printer& d) {
    d.ChooseListed("Rewersy");
    d.SetCopies(1);
    return d.SetOrientation(2);
  });
  ASSERT_TRUE(choose_printer(*p, name, path, 0));
  EXPECT_EQ(name, "Rewersy");
  DeviceSettings s;
  ASSERT_TRUE(DecodeDeviceBlock(readBytes(path), s));
  EXPECT_EQ(s.copies, 1);
  EXPECT_EQ(s.orientation, QPageLayout::Landscape);
  EXPECT_EQ(p->FindEnv("Rewersy", path)->Bytes(), readBytes(path));
  EXPECT_EQ(p->FindEnv("Biuro", path), nullptr);
  // Selected again for printing, the printer prints as the dialog set it.
  ASSERT_TRUE(select_saved_printer(*p, name, path));
  EXPECT_EQ(p->Orientation(), 2);
  EXPECT_EQ(p->Copies(), 1);
}

// The loan desk's day on one printer: a report printed there with two copies, the slip printer
// confirmed with three copies in portrait (its settings file written), then a report in landscape.
// The slip keeps its own settings and file; the reports keep theirs among themselves.
TEST_F(PrinterSettingsTest, ASlipPrinterKeepsItsOwnSettingsWhateverReportsPrintOnIt) {
  auto p = makePrinter();
  const std::string slipFile = file("rewersy.prs");
  const auto confirm = [](int copies) {
    return [=](platform::Printer& d) {
      d.ChooseListed("Rewersy");
      d.SetCopies(copies);
      return true;
    };
  };
  std::string report;  // the preview starts from no printer
  script(*p, confirm(2));
  ASSERT_TRUE(choose_printer(*p, report, "", 0));
  EXPECT_EQ(report, "Rewersy");

  std::string slip;
  script(*p, confirm(3));
  ASSERT_TRUE(choose_printer(*p, slip, slipFile, 0));
  const std::string saved = readBytes(slipFile);

  script(*p, [](platform::Printer& d) {
    EXPECT_EQ(d.Copies(), 2);  // the report before's, not the slip's
    return true;
  });
  ASSERT_TRUE(choose_printer(*p, report, "", 2));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(select_saved_printer(*p, slip, slipFile));
    EXPECT_EQ(p->Current()->name, "Rewersy");
    EXPECT_EQ(p->Copies(), 3);
    EXPECT_EQ(p->Orientation(), 1);
    ASSERT_TRUE(select_saved_printer(*p, report, ""));
    EXPECT_EQ(p->Copies(), 2);
    EXPECT_EQ(p->Orientation(), 2);
  }
  EXPECT_EQ(readBytes(slipFile), saved);
  EXPECT_EQ(shown, 3);
  EXPECT_TRUE(messages.empty());
}

TEST_F(PrinterSettingsTest, CancelNoPrinterAndAnUnwritableFile) {
  auto p = makePrinter();
  std::string name = "Biuro";
  script(*p, [](platform::Printer&) { return false; });
  EXPECT_FALSE(choose_printer(*p, name, file("anulowany.prs"), 0));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file("anulowany.prs"))));
  EXPECT_EQ(p->FindEnv("Biuro"), nullptr);

  BrevotanDefaultPrinter none(platform::PrinterList{});
  script(none, [](platform::Printer&) { return true; });
  EXPECT_FALSE(choose_printer(none, name, file("x.prs"), 1));
  EXPECT_EQ(messages, std::vector<std::string>{"UWAGA: brak zainstalowanych drukarek"});
  EXPECT_EQ(shown, 1);  // only the cancelled one

  // A file that cannot be written: its reason is shown, and the choice still counts.
  messages.clear();
  script(*p, [](platform::Printer& d) {
    d.ChooseListed("PDF");
    return true;
  });
  EXPECT_TRUE(choose_printer(*p, name, file("brak/x.prs"), 0));
  EXPECT_EQ(name, "PDF");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Błąd zapisu pliku "_cp + file("brak/x.prs") + ": ", 0), 0u) << messages[0];
  EXPECT_NE(p->FindEnv("PDF", file("brak/x.prs")), nullptr);
}

}  // namespace
