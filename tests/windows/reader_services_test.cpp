// The reader services against the test catalogue server, read through its trace: identification,
// the account window and its row links, the commands of record links with their messages and
// loan slips, the reader's and the librarian's password changes; and the road through the running
// program from a record's reservation link to the account window.
#include "windows/services/reader_services.h"
#include "windows/services/global_modification.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

#include "common/message_capture.h"
#include "common/pdf_tools.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/lm_browser.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "common/startup_test_util.h"
#include "windows/application.h"
#include "windows/main/main_window.h"
#include "printer/brevotan_printers.h"
#include "catalogue/settings_loader.h"
#include "session/tcp_edytor.h"
#include "windows/tabs/tab_layer.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::countLines;
using zuva_test::TestServer;

namespace {

std::string readersFile() {
  return QFileInfo(ZUVA_TEST_SERVER).absolutePath().toStdString() + "/demo/readers.txt";
}

std::vector<std::string> readerServer(std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--readers", readersFile(), "--format", "10:konta", "--format", "11:inwentarz"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The dialogs as they show, each answered by the next handler; one past them is rejected.
using ModalAnswers = zuva_test::AnswersOf<QDialog>;
using Handler = std::function<void(QDialog&)>;

// Runs fn from the event loop of the window shown now (for steps that open further dialogs).
void later(QObject* context, std::function<void()> fn) { QTimer::singleShot(0, context, std::move(fn)); }

// The identification dialog answered: by name or by card barcode, with a password.
Handler identify(const std::string& who, const std::string& password, bool byBarcode = false,
                 std::string* caption = nullptr) {
  return [=](QDialog& d) {
    auto& w = static_cast<TOknoZamawiania&>(d);
    if (caption) *caption = platform::fromQt(w.windowTitle());
    EXPECT_TRUE(w.RadioButton1->isChecked());
    EXPECT_TRUE(w.Haslo->text().isEmpty());
    w.Nazwisko->setText(platform::toQt(who));
    (byBarcode ? w.RadioButton2 : w.RadioButton1)->setChecked(true);
    w.Haslo->setText(platform::toQt(password));
    w.Button1->click();
  };
}

Handler typePassword(const std::string& text, bool ok = true) {
  return [=](QDialog& d) {
    auto& w = static_cast<TOknoZmianyHasla&>(d);
    w.Edit1->setText(platform::toQt(text));
    if (ok) w.Button1->click();
    else w.reject();
  };
}

// The first lines of the rows a list browser shows now.
std::vector<std::string> shownRows(forms::LMBrowser* b) {
  std::vector<std::string> out;
  if (!b) return out;
  for (forms::LMklatka* cell : b->cells()) {
    if (cell->key().empty()) continue;
    auto rows = b->source()->rows(cell->key());
    out.push_back(rows && !rows->empty() ? rows->front() : "");
  }
  return out;
}

// The link of a list whose action begins with the text, clicked with the mouse.
bool clickLink(QWidget* panel, const std::string& actionStart) {
  for (forms::LMlink* link : panel->findChildren<forms::LMlink*>()) {
    if (link->action.rfind(actionStart, 0) != 0) continue;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(link, &press);
    return true;
  }
  return false;
}

// Message boxes and plain messages are recorded; a question is answered "Tak" unless answer says
// otherwise.
struct Fixture : zuva_test::MessageCapture<> {
  explicit Fixture(const std::vector<std::string>& extra = {}) : server(readerServer(extra)) {
    answer = session::ID_YES;
    Settings().printSlips = false;
    files = std::make_unique<session::zuva_files>("127.0.0.1", server.port(), [](const std::string&) {}, true,
                                                  zuva_test::serverWaits());
  }
  std::string trace() const { return server.trace(); }
  int requests(const std::string& start) const {
    const std::string t = trace();
    int n = 0;
    for (std::size_t at = 0; at < t.size();) {
      std::size_t nl = t.find('\n', at);
      if (nl == std::string::npos) nl = t.size();
      if (t.compare(at, start.size(), start) == 0) ++n;
      at = nl + 1;
    }
    return n;
  }

  TestServer server;
  Application app;
  std::unique_ptr<session::zuva_files> files;
};

}  // namespace

TEST(ReaderServices, IdentificationByBarcodeOpensTheAccountTitledWithTheServersName) {
  Fixture fx;
  ASSERT_TRUE(fx.files->Opened());
  TOknoKont& account = App()->Readers().account();
  std::string caption, title;
  std::vector<std::string> orders, loans, reservations;
  std::string selected = "?";
  {
    ModalAnswers answers({identify("2000000001", "anna01", true, &caption), [&](QDialog& d) {
                            title = platform::fromQt(d.windowTitle());
                            reservations = shownRows(account.browser(0));
                            orders = shownRows(account.browser(1));
                            loans = shownRows(account.browser(2));
                            selected = account.browser(1)->SelectedKey;
                            d.reject();
                          }});
    EXPECT_FALSE(App()->Readers().reader_action_dialog(*fx.files, "&op=A"));
    answers.expectAllAnswered();
  }
  EXPECT_EQ(caption, "Przeglądanie kont"_cp);
  EXPECT_EQ(title, "Czytelnik: Kowalska, Anna");
  EXPECT_TRUE(reservations.empty());
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_NE(orders[0].find("Balladyna"), std::string::npos) << orders[0];
  ASSERT_EQ(loans.size(), 1u);
  EXPECT_NE(loans[0].find("Quo vadis"), std::string::npos) << loans[0];
  EXPECT_EQ(selected, "");  // no entry selected
  // The lists are asked in the "konta" format; closed, the window holds nothing of the reader.
  EXPECT_GE(fx.requests("55 16/10/1 ' C0001'"), 1) << fx.trace();
  EXPECT_GE(fx.requests("55 15/10/1 ' C0001'"), 1);
  EXPECT_GE(fx.requests("55 17/10/1 'WC0001'"), 1);
  EXPECT_EQ(account.browser(0), nullptr);
  EXPECT_EQ(account.windowTitle(), "Czytelnik:");
  EXPECT_TRUE(fx.boxes.empty());

  // A wrong password: the server's text, and no account window.
  {
    ModalAnswers answers({identify("2000000001", "zle", true)});
    EXPECT_FALSE(App()->Readers().reader_action_dialog(*fx.files, "&op=A"));
    answers.expectAllAnswered();
  }
  EXPECT_EQ(fx.boxes, std::vector<std::string>{"Błędne hasło"_cp});

  // Shown again: "Nazwisko i imię" checked, the password empty, the barcode kept.
  TOknoZamawiania& dialog = App()->Readers().identification();
  bool checkedAgain = false, emptyPassword = false;
  std::string kept;
  {
    ModalAnswers answers({[&](QDialog& d) {
      checkedAgain = dialog.RadioButton1->isChecked();
      emptyPassword = dialog.Haslo->text().isEmpty();
      kept = platform::fromQt(dialog.Nazwisko->text());
      d.reject();
    }});
    EXPECT_FALSE(App()->Readers().reader_action_dialog(*fx.files, "&op=A"));
    answers.expectAllAnswered();
  }
  EXPECT_TRUE(checkedAgain);
  EXPECT_TRUE(emptyPassword);
  EXPECT_EQ(kept, "2000000001");
  EXPECT_EQ(fx.requests("38 "), 2);
  EXPECT_EQ(fx.trace().find("anna01"), std::string::npos);
}

TEST(ReaderServices, CommandsWithAnOpOutsideTheTableSendNothing) {
  Fixture fx;
  for (const char* command : {"&op=AB&sn=1", "&sn=000100", "&op=T&sn=000100", "&akcja=rezerwacja"}) {
    SCOPED_TRACE(command);
    fx.boxes.clear();
    ModalAnswers answers({});
    EXPECT_FALSE(App()->Readers().reader_action_dialog(*fx.files, command));
    answers.expectAllAnswered();
    EXPECT_EQ(fx.boxes, std::vector<std::string>{"Błąd serwera: zły kod operacji"_cp});
  }
  EXPECT_EQ(fx.requests("38"), 0);
}

TEST(ReaderServices, EachCommandShowsItsMessageAndSendsCardAndPassword) {
  Fixture fx;
  struct Case {
    const char* command;
    std::string caption, message;
    bool result;
  } cases[] = {
      {"&op=W&sn=000100", "Zamów lub zarezerwuj", "Zamówienie zostało przyjęte", true},
      {"&op=w&sn=000103", "Zamów lub zarezerwuj", "Zarezerwowano egzemplarz 000103", true},  // on loan
      {"&op=R&sn=000106", "Zarezerwuj egzemplarz", "Zarezerwowano egzemplarz 000106", true},
      {"&op=U&sn=000106", "Usuń rezerwację", "Operacja została wykonana", true},
      {"&op=S&sn=000100", "Usuń zamówienie wydania", "Operacja została wykonana", true},
      {"&op=S&sn=000100", "Usuń zamówienie wydania", "Brak takiego zamówienia", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fx.boxes.clear();
    std::string caption;
    ModalAnswers answers({identify("Nowak, Jan", "jan02", false, &caption)});
    EXPECT_EQ(App()->Readers().reader_action_dialog(*fx.files, c.command), c.result);
    answers.expectAllAnswered();
    EXPECT_EQ(caption, platform::utf8ToCp1250(c.caption));
    EXPECT_EQ(fx.boxes, std::vector<std::string>{platform::utf8ToCp1250(c.message)});
    EXPECT_EQ(fx.requests(std::string("38 &client=ZUVA_TCP") + c.command + "&karta=C0002&haslo=***"),
              &c - cases == 5 ? 2 : 1);
  }
  EXPECT_EQ(fx.requests("38 &client=ZUVA_TCP&op=A&nazwisko=Nowak, Jan&haslo=***"), 6);
  EXPECT_TRUE(fx.plain.empty());  // no slip printed with printing off
}

// The program's printer object for slips: "Biuro" (the default) and "Rewersy" write PDF files into
// the folder unasked, "PDF" asks for its file. The print dialog runs the next scripted answer;
// the file question hands out the next scripted file ("" cancels).
struct SlipPrinters {
  struct Dialog : platform::PrintDialog {
    explicit Dialog(SlipPrinters& owner) : owner(owner) {}
    bool exec(platform::Printer& p) override {
      ++owner.dialogs;
      if (owner.answers.empty()) return false;
      auto answer = std::move(owner.answers.front());
      owner.answers.pop_front();
      return answer(p);
    }
    SlipPrinters& owner;
  };
  SlipPrinters(const std::string& folder, bool none = false) {
    platform::PrinterList list;
    if (!none) {
      list.printers = {zuva_test::pdfFolderPrinter("Biuro", folder), zuva_test::pdfFolderPrinter("Rewersy", folder),
                       platform::pdfPrinter()};
      list.defaultIndex = 0;
    }
    auto object = std::make_unique<printer::BrevotanDefaultPrinter>(list);
    object->SetPrintDialog(std::make_unique<Dialog>(*this));
    object->SetFileQuestion([this](const std::string&) {
      ++questions;
      std::string f = files.empty() ? std::string() : files.front();
      if (!files.empty()) files.pop_front();
      return f;
    });
    App()->SetPrinter(std::move(object));
  }
  static std::function<bool(platform::Printer&)> choose(const std::string& name, const std::string& pdfFile = {}) {
    return [=](platform::Printer& p) {
      p.ChooseListed(name);
      if (!pdfFile.empty()) p.SetPdfFile(pdfFile);
      return true;
    };
  }
  std::deque<std::function<bool(platform::Printer&)>> answers;
  std::deque<std::string> files;
  int dialogs = 0, questions = 0;
};

// Reserves the copy for the reader through the identification dialog.
void reserve(session::zuva_files& files, const std::string& reader, const std::string& password,
             const std::string& sn) {
  SCOPED_TRACE(sn);
  ModalAnswers answers({identify(reader, password)});
  EXPECT_TRUE(App()->Readers().reader_action_dialog(files, "&op=r&sn=" + sn));
  answers.expectAllAnswered();
}

TEST(ReaderServices, AReservationPrintsItsSlipOnTheSlipPrinterChosenOnce) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  Fixture fx;
  SlipPrinters printers(folder);
  Application& app = fx.app;
  session::zuva_files& files = *app.OpenCatalogue("127.0.0.1", fx.server.port(), zuva_test::serverWaits()).Files();
  ProgramSettings& s = Settings();
  s.printSlips = true;
  s.slipDescription = folder + "rewers.txt";
  zuva_test::writeBytes(s.slipDescription, platform::utf8ToCp1250(zuva_test::readBytes(
                                               QFileInfo(ZUVA_TEST_SERVER).absolutePath().toStdString() +
                                               "/demo/rewers.txt")));
  s.slipPrinter.clear();
  s.slipPrinterSettings = folder + "rewersy.prs";
  const auto pdfs = [&] { return QDir(dir.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name).join(",").toStdString(); };
  const std::string today = QDate::currentDate().toString("dd.MM.yyyy").toStdString();

  // No slip printer: the dialog; cancelled, nothing is printed and nothing is remembered.
  reserve(files, "Nowak, Jan", "jan02", "000109");
  EXPECT_EQ(printers.dialogs, 1);
  EXPECT_EQ(pdfs(), "");
  EXPECT_EQ(s.slipPrinter, "");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(s.slipPrinterSettings)));

  // Confirmed: the slip is printed there, the printer is the slip printer and its settings saved.
  printers.answers.push_back(SlipPrinters::choose("Rewersy"));
  reserve(files, "Nowak, Jan", "jan02", "000110");
  EXPECT_EQ(printers.dialogs, 2);
  EXPECT_EQ(s.slipPrinter, "Rewersy");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(s.slipPrinterSettings)));
  ASSERT_EQ(pdfs(), "Rewersy-1.pdf");
  const std::vector<std::string> text = zuva_test::pdfPageTexts(folder + "Rewersy-1.pdf");
  ASSERT_EQ(text.size(), 1u);
  for (const std::string& part : {std::string("Biblioteka \"Pod Żółtą Lipą\""), std::string("ul. Świętego Mikołaja 5"),
                                  std::string("REWERS"), std::string("Nowak, Jan"), std::string("C0002"),
                                  std::string("II-1021"), std::string("000110"), std::string("Potop"),
                                  std::string(today)})
    EXPECT_NE(text[0].find(part), std::string::npos) << part << " in " << text[0];

  // The next slip goes there without a dialog.
  reserve(files, "Nowak, Jan", "jan02", "000100");
  EXPECT_EQ(printers.dialogs, 2);
  EXPECT_EQ(pdfs(), "Rewersy-1.pdf,Rewersy-2.pdf");

  // "PDF" chosen in the dialog: this slip goes into the file named there; "&" in the reader's name
  // and in the description print whole.
  s.slipPrinter.clear();
  printers.answers.push_back(SlipPrinters::choose("PDF", folder + "kwit1.pdf"));
  reserve(files, "Wiśniewska & Syn, Zofia"_cp, "zofia%3", "000451");
  EXPECT_EQ(printers.dialogs, 3);
  EXPECT_EQ(printers.questions, 0);
  EXPECT_EQ(s.slipPrinter, "PDF");
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "kwit1.pdf")));
  const std::string kwit = zuva_test::pdfPageTexts(folder + "kwit1.pdf").at(0);
  EXPECT_NE(kwit.find("Wiśniewska & Syn, Zofia"), std::string::npos) << kwit;
  EXPECT_NE(kwit.find("Histories, &"), std::string::npos) << kwit;
  EXPECT_NE(kwit.find("000451"), std::string::npos) << kwit;

  // Later slips ask for their file and no dialog; a cancelled file prints nothing.
  printers.files = {folder + "kwit2.pdf", ""};
  reserve(files, "Nowak, Jan", "jan02", "000193");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "kwit2.pdf")));
  reserve(files, "Nowak, Jan", "jan02", "000454");
  EXPECT_EQ(printers.dialogs, 3);
  EXPECT_EQ(printers.questions, 2);
  EXPECT_EQ(s.slipPrinter, "PDF");
  EXPECT_EQ(pdfs(), "Rewersy-1.pdf,Rewersy-2.pdf,kwit1.pdf,kwit2.pdf");

  // A slip description that is not there: its name, nothing printed.
  s.slipPrinter = "Rewersy";
  s.slipDescription = folder + "brak.txt";
  fx.boxes.clear();
  reserve(files, "Kowalska, Anna", "anna01", "000187");
  EXPECT_EQ(fx.boxes, (std::vector<std::string>{"Zarezerwowano egzemplarz 000187", "Brak pliku: " + folder + "brak.txt"}));
  EXPECT_EQ(pdfs(), "Rewersy-1.pdf,Rewersy-2.pdf,kwit1.pdf,kwit2.pdf");
  EXPECT_TRUE(fx.plain.empty());
}

TEST(ReaderServices, AReservationPrintsNoSlipWithoutAPrinterOrWithoutTheCopysEntry) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  {
    Fixture fx;
    SlipPrinters none(folder, true);
    Settings().printSlips = true;
    Settings().slipDescription = folder + "rewers.txt";
    Settings().slipPrinter.clear();
    reserve(*fx.files, "Nowak, Jan", "jan02", "000109");
    EXPECT_EQ(fx.boxes, std::vector<std::string>{"Zarezerwowano egzemplarz 000109"});
    EXPECT_EQ(fx.plain, std::vector<std::string>{"UWAGA: brak zainstalowanych drukarek"});
    EXPECT_EQ(none.dialogs, 0);
    EXPECT_EQ(Settings().slipPrinter, "");
    EXPECT_EQ(fx.requests("55 6/11/3 '000109'"), 1) << fx.trace();  // the "inwentarz" format
  }
  {
    Fixture fx({"--answer-count", "55:0"});  // the copy's entry is not there
    SlipPrinters printers(folder);
    Settings().printSlips = true;
    reserve(*fx.files, "Nowak, Jan", "jan02", "000109");
    EXPECT_EQ(fx.boxes, std::vector<std::string>{"Zarezerwowano egzemplarz 000109"});
    EXPECT_EQ(fx.requests("55 6/11/3 '000109'"), 1);
    EXPECT_TRUE(fx.plain.empty());
    EXPECT_EQ(printers.dialogs, 0);
  }
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.pdf"}).isEmpty());
}

// The account window's row links: "usuwanie" asks first and refreshes the reservations and orders
// whatever the server answered; "prolongata" shows the server's text and the loans at the row.
TEST(ReaderServices, AccountRowsDeleteAndProlongThroughTheirLinks) {
  Fixture fx;
  TOknoKont& account = App()->Readers().account();
  std::vector<std::string> before, afterNo, afterYes;
  int listsBefore = 0, listsAfterNo = 0, ordersBefore = 0;
  bool clickedNo = false, clickedYes = false, clickedProlong = false;
  {
    ModalAnswers answers({identify("Nowak, Jan", "jan02"), [&](QDialog& d) {
                            before = shownRows(account.browser(0));
                            listsBefore = fx.requests("55 16/");
                            ordersBefore = fx.requests("55 15/10/1 ' C0002'");
                            fx.answer = session::ID_NO;
                            clickedNo = clickLink(account.panel_rezerwacje, "usuwanie&op=U");
                            zuva_test::waitFor([&] { return fx.boxes.size() == 1; });
                            afterNo = shownRows(account.browser(0));
                            listsAfterNo = fx.requests("55 16/");
                            fx.answer = session::ID_YES;
                            clickedYes = clickLink(account.panel_rezerwacje, "usuwanie&op=U");
                            zuva_test::waitFor([&] { return fx.boxes.size() == 3; });
                            afterYes = shownRows(account.browser(0));
                            // A refused deletion refreshes the lists all the same.
                            account.browser(1)->source()->action("x", "usuwanie&op=S&sn=999999");
                            account.PageControl1->setCurrentWidget(account.panel_wypozyczenia);
                            QApplication::processEvents();
                            clickedProlong = clickLink(account.panel_wypozyczenia, "prolongata&op=T");
                            zuva_test::waitFor([&] { return fx.boxes.size() == 6; });
                            d.reject();
                          }});
    EXPECT_FALSE(App()->Readers().reader_action_dialog(*fx.files, "&op=A"));
    answers.expectAllAnswered();
  }
  EXPECT_TRUE(clickedNo && clickedYes && clickedProlong);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_NE(before[0].find("Solaris"), std::string::npos) << before[0];
  EXPECT_EQ(afterNo, before);
  EXPECT_EQ(listsAfterNo, listsBefore);  // "Nie": nothing sent, nothing asked again
  EXPECT_TRUE(afterYes.empty());
  const std::string question = "Czy rzeczywiście chcesz usunąć ten wiersz?"_cp;
  EXPECT_EQ(fx.boxes, (std::vector<std::string>{question, question, "Operacja została wykonana"_cp, question,
                                                "Brak takiego zamówienia"_cp,
                                                "Wypożyczenie przedłużono do 19.02.2027"_cp}))
      << fx.trace();
  EXPECT_EQ(fx.requests("38 &client=ZUVA_TCP&op=U&sn=000136&karta=C0002&haslo=***"), 1);
  EXPECT_EQ(fx.requests("38 &client=ZUVA_TCP&op=S&sn=999999&karta=C0002&haslo=***"), 1);
  EXPECT_EQ(fx.requests("38 &client=ZUVA_TCP&op=T&sn=000112&karta=C0002&haslo=***"), 1);
  EXPECT_EQ(fx.requests("55 16/"), listsBefore + 2);
  EXPECT_EQ(fx.requests("55 15/10/1 ' C0002'"), ordersBefore + 2);
}

// The reader's password from the account window, and the librarian's own through request 134.
TEST(ReaderServices, PasswordsChangeOnlyWhenTypedTwiceAlike) {
  Fixture fx;
  TOknoKont& account = App()->Readers().account();
  std::string secondLabel;
  {
    ModalAnswers answers({identify("2000000003", "zofia%3", true),
                          [&](QDialog& d) {
                            later(&d, [&] {
                              account.Zmienhaslo1->trigger();  // cancelled at the second entry
                              account.Zmienhaslo1->trigger();  // typed twice apart
                              account.Zmienhaslo1->trigger();  // changed
                              // Later commands of the window carry the new password.
                              account.browser(0)->source()->action("x", "usuwanie&op=U&sn=000100");
                              account.reject();
                            });
                          },
                          typePassword("nowe&1"),
                          [&](QDialog& d) {
                            secondLabel = platform::fromQt(
                                static_cast<TOknoZmianyHasla&>(d).Label1->text());
                            typePassword("nowe&1", false)(d);
                          },
                          typePassword("abc"), typePassword("abd"), typePassword("nowe&1"), typePassword("nowe&1")});
    EXPECT_FALSE(App()->Readers().reader_action_dialog(*fx.files, "&op=A"));
    answers.expectAllAnswered();
  }
  EXPECT_EQ(secondLabel, "Powtórz nowe hasło:"_cp);
  const std::string question = "Czy rzeczywiście chcesz usunąć ten wiersz?"_cp;
  EXPECT_EQ(fx.boxes, (std::vector<std::string>{"Nowe hasło zostało źle powtórzone"_cp, "Operacja została wykonana"_cp,
                                                question, "Brak takiej rezerwacji"}));
  EXPECT_EQ(fx.requests("38 &client=ZUVA_TCP&op=H&nowe=***&karta=C0003&haslo=***"), 1) << fx.trace();
  EXPECT_EQ(fx.requests("38 "), 3);
  EXPECT_EQ(fx.trace().find("nowe&1"), std::string::npos);
  EXPECT_EQ(fx.trace().find("nowe%261"), std::string::npos);
  // The reader logs in with the new password now.
  fx.boxes.clear();
  {
    ModalAnswers answers({identify("2000000003", "nowe&1", true), [](QDialog& d) { d.reject(); }});
    App()->Readers().reader_action_dialog(*fx.files, "&op=A");
    answers.expectAllAnswered();
  }
  EXPECT_TRUE(fx.boxes.empty());

  // The librarian's password: cancelled at the second entry, nothing is sent; changed, the next
  // login takes the new one.
  session::TZuvaClient& client = fx.files->Client();
  ASSERT_EQ(client.Login("anna", "Tajne-hasło1"_cp, "modyfikowanie"), "");
  fx.boxes.clear();
  {
    ModalAnswers answers({typePassword("inne"), typePassword("inne", false), typePassword("Nowe-hasło2"_cp),
                          typePassword("Nowe-hasło2"_cp)});
    App()->Readers().change_login_password(client);
    EXPECT_EQ(fx.requests("134"), 0);
    App()->Readers().change_login_password(client);
    answers.expectAllAnswered();
  }
  EXPECT_EQ(fx.boxes, std::vector<std::string>{"Hasło zostało zmienione"_cp});
  EXPECT_EQ(fx.requests("134 password=***"), 1);
  session::TZuvaClient again("127.0.0.1", fx.server.port(), {}, zuva_test::serverWaits());
  EXPECT_EQ(again.Login("anna", "Nowe-hasło2"_cp, "modyfikowanie"), "");
}

// The librarian's road in the running program: the full view of a record, its reservation link,
// the reader identified by name; then "Kon&to" shows the copy among the reader's reservations.
// With ZUVA_SHOTS set, the identification dialog, the account window and the screen are saved
// there as pictures.
TEST(ReaderServicesInTheProgram, AReservationLinkReservesACopyThatTheAccountThenShows) {
  TestServer server(readerServer());
  ASSERT_TRUE(server.started());
  startup_test::Folder folder;
  folder.CopyBitmaps();
  startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                              "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Katalog demonstracyjny\nip=127.0.0.1\n"
                              "port=" + std::to_string(server.port()) + "\nuser=demo\n");
  zuva_test::MessageCapture<> shown;
  const std::vector<std::string>& boxes = shown.boxes;
  const std::vector<std::string>& plain = shown.plain;
  Application app;
  std::unique_ptr<TForm1> window = StartZuvaTcp(app, {}, folder.path);
  ASSERT_NE(window->Session(), nullptr);
  ASSERT_TRUE(window->Zamawianie1->isVisible());

  for (QAction* a : window->FormatMenu->actions())
    if (platform::fromQt(a->text()) == "Pełny"_cp) a->trigger();
  window->Edit1->setText("Mickiewicz");
  window->Button2->click();
  my_sheet* author = window->Tabs().Sheets().front();
  ASSERT_NE(author->browser(), nullptr);

  TOknoKont& account = App()->Readers().account();
  std::vector<std::string> reservations, orders, loans;
  std::vector<std::string> tabs;
  std::string title;
  const QString shots = QString::fromLocal8Bit(qgetenv("ZUVA_SHOTS"));
  ModalAnswers answers({[&](QDialog& d) {
                          if (!shots.isEmpty()) {
                            QDir().mkpath(shots);
                            auto& w = static_cast<TOknoZamawiania&>(d);
                            w.Nazwisko->setText("Kowalska, Anna");
                            w.Haslo->setText("anna01");
                            for (int i = 0; i < 20; ++i) QApplication::processEvents();
                            d.grab().save(shots + "/identification_dialog.png");
                            w.Haslo->setText(QString());
                          }
                          identify("Kowalska, Anna", "anna01")(d);
                        },
                        identify("Kowalska, Anna", "anna01"),
                        [&](QDialog& d) {
                          title = platform::fromQt(d.windowTitle());
                          reservations = shownRows(account.browser(0));
                          orders = shownRows(account.browser(1));
                          loans = shownRows(account.browser(2));
                          for (int i = 0; i < account.PageControl1->count(); ++i)
                            tabs.push_back(platform::fromQt(account.PageControl1->tabText(i)));
                          if (!shots.isEmpty()) {
                            for (int i = 0; i < 20; ++i) QApplication::processEvents();
                            account.grab().save(shots + "/account_window.png");
                            if (QScreen* screen = QGuiApplication::primaryScreen())
                              screen->grabWindow(0).save(shots + "/account_window_screen.png");
                          }
                          d.reject();
                        }});
  ASSERT_TRUE(clickLink(author->browser()->panel(), "&op=R&sn=000100"));
  ASSERT_TRUE(zuva_test::waitFor([&] { return !boxes.empty(); }));
  EXPECT_EQ(boxes, std::vector<std::string>{"Zarezerwowano egzemplarz 000100"});
  window->Zamawianie1->trigger();
  answers.expectAllAnswered();

  EXPECT_EQ(title, "Czytelnik: Kowalska, Anna");
  EXPECT_EQ(tabs, (std::vector<std::string>{"Zarezerwowane", "Zamówione"_cp, "Wypożyczone"_cp}));
  ASSERT_EQ(reservations.size(), 1u);
  EXPECT_NE(reservations[0].find("Pan Tadeusz"), std::string::npos) << reservations[0];
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_NE(orders[0].find("Balladyna"), std::string::npos);
  ASSERT_EQ(loans.size(), 1u);
  EXPECT_NE(loans[0].find("Quo vadis"), std::string::npos);
  EXPECT_TRUE(plain.empty()) << plain.front();
  EXPECT_EQ(countLines(server.trace(), "38 &client=ZUVA_TCP&op=R&sn=000100&karta=C0001&haslo=***"), 1);

  window.reset();
}

// The server stops in the middle of a session: the global modification's "Wykonaj" (on the
// connection that breaks, and again on the broken one), the reader's account ("Konto"), a
// reservation link, the attachment list, an attachment's fetch, the modification menu and the
// password change each show the connection's text in one box, never an empty one, and open
// nothing: no identification dialog, no window.
TEST(ReaderServicesInTheProgram, AServerStoppedMidSessionIsReportedOnceByEachService) {
  TestServer server(readerServer());
  ASSERT_TRUE(server.started());
  startup_test::Folder folder;
  folder.CopyBitmaps();
  startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                              "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Katalog demonstracyjny\nip=127.0.0.1\n"
                              "port=" + std::to_string(server.port()) + "\nuser=anna\n");
  zuva_test::MessageCapture<> shown;
  std::vector<std::string>& boxes = shown.boxes;
  Application app;
  std::unique_ptr<TForm1> window = StartZuvaTcp(app, {}, folder.path);
  ASSERT_NE(window->Session(), nullptr);
  ASSERT_EQ(app.CurrentCatalogue()->LoginForEditing("anna", "Tajne-hasło1"_cp), "");
  window->UstawDostep(kLoggedInTyped);
  QApplication::processEvents();

  // Before the stop: the rows with their reservation links, and the attachment menu of A1.
  for (QAction* a : window->FormatMenu->actions())
    if (platform::fromQt(a->text()) == "Pełny"_cp) a->trigger();
  window->Edit1->setText("Mickiewicz");
  window->Button2->click();
  my_sheet* author = window->Tabs().Sheets().front();
  ASSERT_NE(author->browser(), nullptr);
  window->ComboBox1->setEditText("A1");
  window->BlobButton->click();
  ASSERT_TRUE(window->BlobMenu->isVisible());
  auto* fetch = window->BlobMenu->findChild<QMenu*>("Pobierzplik1");
  ASSERT_NE(fetch, nullptr);
  ASSERT_EQ(fetch->actions().size(), 1);
  QPointer<QAction> fetchItem = fetch->actions().front();
  window->BlobMenu->hide();
  ASSERT_TRUE(boxes.empty()) << boxes.front();
  QAction* modifyRecord = nullptr;
  for (QAction* a : window->OperacjaMenu->findChildren<QAction*>())
    if (platform::fromQt(a->text()) == "Modyfikuj wskazany rekord"_cp) modifyRecord = a;
  ASSERT_NE(modifyRecord, nullptr);

  session::TZuvaClient& client = window->Session()->Client();
  auto oneBoxWithTheConnectionsText = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(client.Broken());
    ASSERT_FALSE(client.ErrorText().empty());
    EXPECT_EQ(boxes, std::vector<std::string>{client.ErrorText()});
    boxes.clear();
  };

  // The modification window is open on A1 when the server stops.
  bool stillOpen = false;
  {
    zuva_test::Answer<TOknoGlobalne> modification([&](TOknoGlobalne& g) {
      server.stop();
      g.Memo1->setPlainText("begin\nUKD=999\nend");
      g.WykonajButton->click();
      oneBoxWithTheConnectionsText("Wykonaj on the connection that breaks");
      QApplication::processEvents();  // the user's next click comes through the event loop
      g.WykonajButton->click();
      oneBoxWithTheConnectionsText("Wykonaj on the broken connection");
      stillOpen = g.isVisible();
      g.RezygnacjaButton->click();
    });
    modifyRecord->trigger();
  }
  EXPECT_TRUE(stillOpen);

  zuva_test::NoDialogs noDialogs;
  for (const char* what : {"a reservation link", "the reservation link again"}) {
    ASSERT_TRUE(clickLink(author->browser()->panel(), "&op=R&sn=000100"));
    ASSERT_TRUE(zuva_test::waitFor([&] { return !boxes.empty(); }));
    QApplication::processEvents();
    oneBoxWithTheConnectionsText(what);
  }
  window->Zamawianie1->trigger();
  oneBoxWithTheConnectionsText("Konto");
  ASSERT_NE(fetchItem, nullptr);
  fetchItem->trigger();
  oneBoxWithTheConnectionsText("Pobierz plik");
  window->BlobButton->click();
  EXPECT_FALSE(window->BlobMenu->isVisible());
  oneBoxWithTheConnectionsText("the attachment list");
  modifyRecord->trigger();
  oneBoxWithTheConnectionsText("Modyfikuj wskazany rekord");
  window->Zmiehas1->trigger();
  oneBoxWithTheConnectionsText("Zmień hasło");
  noDialogs.expectAllAnswered();

  window.reset();
}
