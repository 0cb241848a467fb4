// The files the catalogue client keeps for the librarian, written as on a full disk (a child
// process whose files may not grow past a few bytes): each write says that it failed, once, and
// the old file stays byte for byte.
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/access_states.h"
#include "catalogue/catalogue.h"
#include "catalogue/link_commands.h"
#include "common/limited_writes.h"
#include "common/startup_test_util.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "platform/codepage.h"
#include "platform/printing.h"
#include "printer/brevotan_printers.h"
#include "printer/card_settings.h"
#include "printer/card_window.h"
#include "printer/label_output.h"
#include "printer/report_file.h"
#include "printer/report_preview_window.h"
#include "session/collection.h"
#include "session/zuva_files.h"
#include "windows/application.h"
#include "windows/host/host_commands.h"
#include "windows/main/main_window.h"
#include "windows/services/collection_place.h"
#include "windows/services/collections.h"
#include "windows/tabs/tab_layer.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;

namespace {

// The card text the card window is started with: bracketed section headings, each followed by its
// tagged lines.
const std::vector<std::string> kCard = {"[KARTA]", "[SYGNATURY]", "<L>II-1000</X>", "[HASLO]", "<L>Nowak</X>",
                                        "[PARAGRAF]", "<A>Opis karty.</X>", "[UKD]", "<L>821</X>"};

}  // namespace

// Each row leaves an old file in the folder, runs the code that rewrites it in a child process
// whose files may not grow past 4 bytes, and then checks what was shown and returned, that the
// file is unchanged and that no file was added or removed.
TEST(FailedWrites, EachSaysSoAndKeepsTheOldFile) {
  zuva_test::Watchdog watchdog{180, "failed writes"};
  zuva_test::TestServer server;
  ASSERT_TRUE(server.started());
  Folder folder;
  // The settings point the catalogue at this test server's port; this file is also the first row's
  // old file, written here and not in the loop because the window starts from it.
  startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                              "[KOLEKCJA]\nścieżka=.\\\n[LISTA]\nwysokość=20\n[KATALOG1]\nnazwa=Katalog\n"
                              "ip=127.0.0.1\nport=" + std::to_string(server.port()) + "\nuser=anna\n");
  folder.CopyBitmaps();
  Application app;
  std::unique_ptr<TForm1> window = StartZuvaTcp(app, {}, folder.path);
  ASSERT_NE(window->Session(), nullptr);
  // The password is converted to code page 1250 before the login, and an empty answer means the
  // login succeeded.
  ASSERT_EQ(app.CurrentCatalogue()->LoginForEditing("anna", platform::utf8ToCp1250("Tajne-hasło1")), "");
  window->UstawDostep(kLoggedInTyped);
  QApplication::processEvents();
  session::zuva_files& db = *window->Session();

  // The local collection, with the place the main window's menu entry gives it.
  for (const char* id : {"A1", "A3"})
    ASSERT_TRUE(window->LocalCollection()->Add(db.RecordNumberToId(db.DisplayToRecordNumber(id))));
  // Its save callback ignores both arguments and always names kolekcja.num, so the collection
  // lands on a file the loop prepared.
  CollectionPlace place;
  place.files = &db;
  place.tabs = &window->Tabs();
  place.state = &app.State();
  place.save = [&](const std::string&, const std::string&) { return folder.file("kolekcja.num"); };

  // A table report in the preview, saved through its three exporters.
  printer::BrevotanDefaultPrinter printerObject(platform::PrinterList{{platform::pdfPrinter()}, 0});
  printer::TForm2 preview(printerObject, [&] { return folder.path; });
  zuva_test::writeBytes(folder.file("wykaz.kwt"), "[LINE 20]\r\nTEXT &a 0 0\r\n[END]\r\n&a=1\r\n&a=2\r\n");
  // The report must open in the preview, or the three exporter rows would have nothing to save.
  ASSERT_TRUE(printer::preview_report_file(preview, "Wykaz", folder.file("wykaz.kwt")));

  // The card window over its settings file.
  zuva_test::writeBytes(folder.file(printer::kCardSettingsFileName), "[Sposób Wydruku]\r\nPoziomo=0\r\n"_cp);
  printer::TKarta3 card(printerObject, folder.path, nullptr);
  ASSERT_TRUE(card.Start(kCard));
  printer::CardSettings changed = card.Settings();
  // The heading flag is flipped so that ApplySettings has a change to write to the settings file.
  changed.printHeading = !changed.printHeading;

  // The slip printer's settings file.
  ASSERT_NE(printerObject.CaptureEnv("Rewersy", 0, folder.file("rewersy.prs")), nullptr);

  // The editor's file commands write where the user chose.
  const ScopedHostDialogs dialogs(
      [&](const FileDialogRequest&) { return std::optional<std::string>(folder.file("skrypt.txt")); }, {});
  const auto hostCommand = [&](const std::string& command) {
    return host_command(app.State(), app, app, app.OknoEdycji(), command);
  };
  // The path comes back from the dialog stub, which makes skrypt.txt a file the user chose, so the
  // later FS row may write it.
  ASSERT_EQ(hostCommand("DS|skrypt.txt"), folder.file("skrypt.txt"));

  // Messages and the returned text are compared by their beginnings, and an empty expected
  // beginning matches any text; the number of messages must match exactly.
  struct Row {
    const char* what;
    std::string file;                       // the old file, which must stay
    std::function<std::string()> write;     // the program writing it; what it returns
    std::vector<std::string> shown;         // the beginnings of what it showed
    std::string returned;                   // the beginning of what it returned
  };
  // The system's text for EFBIG, the error a write past the process's file size limit gets;
  // several expected messages end with it.
  const std::string reasonAfter = std::string(": ") + std::strerror(EFBIG);  // the system's words
  // Seven rows expect one message and return nothing checked; the parameter form and printer
  // settings rows show nothing and return the failure; the labels row shows one message.
  const std::vector<Row> rows = {
      {"the settings written at exit", folder.file("ZUVA_TCP.INI"),
       [&] { return std::string(app.State().SaveSettings() ? "zapisane" : ""); },
       {"Błąd zapisu aktualnej konfiguracji programu"}, ""},
      {"the local collection", folder.file("kolekcja.num"),
       [&] { ZachowajKolekcjeLokalna(place); return std::string(); },
       {"Błąd zapisu do pliku " + folder.file("kolekcja.num")}, ""},
      {"the preview as a bitmap", folder.file("wykaz.bmp"),
       [&] { preview.Logic().Save(1, folder.file("wykaz.bmp")); return std::string(); },
       {"Nie można zapisać pliku " + folder.file("wykaz.bmp") + reasonAfter}, ""},
      {"the report file", folder.file("kopia.kwt"),
       [&] { preview.Logic().Save(2, folder.file("kopia.kwt")); return std::string(); },
       {"Błąd zapisu pliku " + folder.file("kopia.kwt") + reasonAfter}, ""},
      {"the CSV table", folder.file("wykaz.csv"),
       [&] { preview.Logic().Save(3, folder.file("wykaz.csv")); return std::string(); },
       {"Błąd zapisu pliku " + folder.file("wykaz.csv") + reasonAfter}, ""},
      {"the card settings", folder.file(printer::kCardSettingsFileName),
       [&] { card.ApplySettings(changed); return std::string(); },
       {"Błąd zapisu pliku \"" + folder.file(printer::kCardSettingsFileName) + "\""}, ""},
      {"a script file of the editor", folder.file("skrypt.txt"),
       [&] { return hostCommand("FS|" + folder.file("skrypt.txt") + "|linia pierwsza|linia druga|"); },
       {"Błąd zapisu \"" + std::string(std::strerror(EFBIG)) + "\""}, ""},
      {"a report's parameter form", folder.file("params.tmp"),
       [&] {
         std::string failure;
         // It writes params.tmp in the folder and reports a failure through the last argument
         // instead of a message.
         ZapiszParametry("BEGIN\rFIELD 'od' ON 1, 1, 10\rEND", folder.path, &failure);
         return failure;
       },
       {}, "Błąd zapisu pliku \"" + folder.file("params.tmp") + "\"" + reasonAfter},
      {"a printer's settings file", folder.file("rewersy.prs"),
       [&] { return printerObject.SaveEnvToFile("Rewersy", folder.file("rewersy.prs")); },
       {}, "Błąd zapisu pliku " + folder.file("rewersy.prs") + reasonAfter},
      {"the labels work file", folder.file("NAKLEJKI.DAT"),
       [&] {
         printer::AddLabel(printer::LabelOutput{folder.file("NAKLEJKI.DAT")}, "A1", "II-1000");
         return std::string();
       },
       {"Błąd zapisu pliku naklejek nr "}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The old text is longer than the 4 bytes the child may write, so code that truncated the file
    // and wrote it again would leave a different file.
    const std::string old = "stara zawartość pliku, dłuższa niż to, co może dopisać "_cp + r.what + "\r\n";
    // The settings and card settings files keep the text written during setup, which the window
    // and card window were started from.
    if (r.file != folder.file("ZUVA_TCP.INI") && r.file != folder.file(printer::kCardSettingsFileName))
      zuva_test::writeBytes(r.file, old);
    const std::string before = zuva_test::readBytes(r.file);
    // Hidden files are listed as well, so a temporary file left beside the target is also noticed.
    const QStringList files = QDir(QString::fromStdString(folder.path)).entryList(QDir::Files | QDir::Hidden);
    const zuva_test::LimitedRun run = zuva_test::showingWithFileSizeLimit(4, r.write);
    // The child must run to its end; a crash or a hang fails the row before the other checks.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.shown.size(), r.shown.size()) << ::testing::PrintToString(run.shown);
    for (std::size_t i = 0; i < std::min(r.shown.size(), run.shown.size()); ++i)
      EXPECT_EQ(run.shown[i].rfind(r.shown[i], 0), 0u) << run.shown[i];
    EXPECT_EQ(run.returned.rfind(r.returned, 0), 0u) << run.returned;
    EXPECT_EQ(zuva_test::readBytes(r.file), before);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(QString::fromStdString(folder.path)).entryList(QDir::Files | QDir::Hidden), files);
  }
}
