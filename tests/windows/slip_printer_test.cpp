// "Drukarka rewersów" in the main window, offscreen, with virtual printers and a scripted print
// dialog: the choice is written to the slip settings file in the working folder and, at exit, to
// [REZERWACJA] "drukarka"; a bad settings file shows its message as the two steps find it.
#include <gtest/gtest.h>

#include "common/pdf_tools.h"
#include "common/test_support.h"
#include "platform/message_dialog.h"
#include "printer/brevotan_printers.h"
#include "printer/device_block.h"
#include "session/ini_file.h"
#include "startup_test_util.h"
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

}  // namespace
