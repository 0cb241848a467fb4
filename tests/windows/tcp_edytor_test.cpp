// TEdycja against the test catalogue server: every editing request, the record texts it reads and
// writes, the editing login and the forms and action files fetched at login.
#include "session/tcp_edytor.h"
#include "windows/editor/edit_forms_setup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/form_compiler.h"
#include "forms/script_compiler.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"

using namespace windows;
using namespace session;
using platform::literals::operator""_cp;
using session::my_record;
using session::TZuvaClient;
using zuva_test::TestServer;

namespace {

// The server's refusal text for a record locked by another connection. Tests compare it with
// Answer(1) after a refused open or delete, and with the whole-record error left by a refused
// save.
const std::string kLocked = "Rekord jest zablokowany przez innego użytkownika"_cp;

// Every client in these tests gets the same waits, so each test times out in the same way.
session::ConnectionWaits testWaits() { return zuva_test::serverWaits(2000, 10); }

// One logged-in connection to a server, with what reaches its error callback.
struct Connection {
  // The members are built in their declared order: errors, then client, then edycja, then
  // loginResult. So the vector exists before the client's error callback can push into it, and
  // edycja is built on a client that is already constructed. The login runs in the body, after all
  // of them exist.
  Connection(const TestServer& server, const std::string& user, const std::string& password)
      : client("127.0.0.1", server.port(), [this](const std::string& t) { errors.push_back(t); },
               testWaits()),
        edycja(client) {
    // loginResult stays empty when the login succeeds. Otherwise it holds the server's refusal
    // text; EditLogin checks both cases.
    edycja.login_with_right(user, password, loginResult);
  }
  // Gets every text the client passes to its error callback, including texts the action loader
  // reports through the session hook.
  std::vector<std::string> errors;
  TZuvaClient client;
  TEdycja edycja;
  std::string loginResult;
};

// Returns a raw pointer that callers wrap in unique_ptr, so the connection and any locks it holds
// end when the test scope ends. Tests use the second user, ewa, to see one connection's locks from
// another.
Connection* anna(const TestServer& s) { return new Connection(s, "anna", "Tajne-hasło1"_cp); }
Connection* ewa(const TestServer& s) { return new Connection(s, "ewa", "ewa-haslo"); }

// Flattens a record's errors into (message, fields) pairs in their stored order, so one EXPECT_EQ
// compares the whole list.
std::vector<std::pair<std::string, std::string>> errorsOf(const my_record& r) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : r.errors) out.emplace_back(e->message, e->fields);
  return out;
}

using zuva_test::countLines;

// Gives an empty string when the file cannot be opened, so callers assert a non-empty result where
// a missing file must not pass.
std::string readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// A demo form file as the client must store it: CP1250, one line per line, CR LF line ends.
std::string demoFormFile(const std::string& name) {
  // Reads the UTF-8 source of a demo form from the source tree; these are the files the test
  // server sends.
  const std::string utf8 = readFile(QString(ZUVA_SOURCE_DIR) + "/tests/server/demo/forms/" +
                                    QString::fromStdString(name));
  std::string out;
  std::size_t at = 0;
  // Splits on LF and writes each piece converted with CR LF after it. For example, "a\nb" becomes
  // "a\r\nb\r\n". A final LF adds no empty line, because the loop stops once at reaches the size.
  while (at < utf8.size()) {
    std::size_t nl = utf8.find('\n', at);
    // A last line without LF still gets its CR LF.
    if (nl == std::string::npos) nl = utf8.size();
    out += platform::utf8ToCp1250(utf8.substr(at, nl - at)) + "\r\n";
    at = nl + 1;
  }
  return out;
}

// A compiler and a loader that note the files they are given and use the real ones; the compiler
// refuses the form named by reject.
struct FakeCompilers {
  // Records every path it is given, in call order, before it compiles or refuses.
  FormCompile compile = [this](const std::string& file) -> std::unique_ptr<forms::my_formular> {
    compiled.push_back(file);
    // Compares only the one character before ".TMP". In "/w/EPR-A.TMP", size() - 5 is the index of
    // 'A'. An empty reject never matches, because substr returns one character.
    if (reject == file.substr(file.size() - 5, 1)) return nullptr;
    return forms::compile_form(file);
  };
  // Records the path, then calls the hook once with "loader hook" before the real loader runs.
  // This lets tests see that the hook handed in reaches the session's error callback.
  ActionLoad load = [this](const std::string& file, const session::ErrorCallback& hook) {
    loaded.push_back(file);
    if (hook) hook("loader hook");
    return forms::load_action_file(file, hook);
  };
  std::string reject;  // a form name whose description "does not compile"
  std::vector<std::string> compiled, loaded;
};

}  // namespace

// --- record texts ---

TEST(RecordText, FieldsReadOnlyMarksAndSkippedLines) {
  // Lines are separated by CR. A leading '*' marks the field read-only and is dropped from the
  // name. The value is everything after the first '=', so "B=x=y" gives "x=y". A line without '='
  // ("C") and an empty line are skipped, while "D=" is kept with an empty value. ESC / stays as it
  // is in both names and values.
  auto r = record_from_text("A=1\r*B=x=y\rC\r\rD=\r*E\x1b/F=wiersz 1\x1b/wiersz 2");
  ASSERT_EQ(r->fields.size(), 4u);
  EXPECT_EQ(r->fields[0]->name, "A");
  EXPECT_EQ(r->fields[0]->value, "1");
  EXPECT_EQ(r->fields[0]->readonly, 0);
  EXPECT_EQ(r->fields[1]->name, "B");
  EXPECT_EQ(r->fields[1]->value, "x=y");
  // loaded keeps the value as read; changed_fields_text compares the current value with it.
  EXPECT_EQ(r->fields[1]->loaded, "x=y");
  EXPECT_EQ(r->fields[1]->readonly, 1);
  EXPECT_EQ(r->fields[2]->name, "D");
  EXPECT_EQ(r->fields[2]->value, "");
  EXPECT_EQ(r->fields[3]->name, "E\x1b/F");
  EXPECT_EQ(r->fields[3]->value, "wiersz 1\x1b/wiersz 2");
  EXPECT_TRUE(r->errors.empty());

  // A repeated name gives two separate fields in input order, not one overwritten field.
  auto twice = record_from_text("H.1=a\rH.1=b\r");
  ASSERT_EQ(twice->fields.size(), 2u);
  EXPECT_EQ(twice->fields[1]->value, "b");
  EXPECT_TRUE(record_from_text("")->fields.empty());
}

TEST(RecordText, ChangedFieldsOnlyAndLineBreaksKeptInTheirLine) {
  // A record that has just been read has no changes, so the text is empty.
  auto r = record_from_text("*ID=A1\rA=1\rB=2\rC=3");
  EXPECT_EQ(changed_fields_text(*r), "");
  r->SetValue("C", "x");
  r->SetValue("A", "1");  // set back to its value as loaded: not a change
  r->SetValue("NOWE", "n");
  r->SetFlag("ID", 0);  // the read-only mark is not sent
  // Setting A back to its loaded value, and changing the read-only flag of ID, both leave the text
  // unchanged. Only C and the new field NOWE are sent.
  EXPECT_EQ(changed_fields_text(*r), "C=x\rNOWE=n\r");
  r->SetValue("B", "a\r\nb\rc\nd");
  // Each of CR LF, CR and LF becomes ESC /, so the value stays on its own CR-ended line. B comes
  // before C because B comes first in the record.
  EXPECT_EQ(changed_fields_text(*r), "B=a\x1b/b\x1b/c\x1b/d\rC=x\rNOWE=n\r");
}

TEST(RecordText, FieldErrorsInPairs) {
  my_record r;
  // The text is read in pairs of lines, a message and then its fields. A final message without a
  // fields line gets empty fields.
  attach_field_errors(r, "Zły rok\rROK\rZły ISBN\rISBN|ISBN2\rBez pola");
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Zły rok", "ROK"}, {"Zły ISBN", "ISBN|ISBN2"}, {"Bez pola", ""}};
  EXPECT_EQ(errorsOf(r), want);
  my_record r2;
  // The trailing CR adds no further error. The fields text "*" is kept as given; the server uses
  // it for whole-record errors in the save tests.
  attach_field_errors(r2, "a\r*\r");
  ASSERT_EQ(r2.errors.size(), 1u);
  EXPECT_EQ(r2.errors[0]->fields, "*");
}

TEST(RecordText, FormPairsAndLineSplitting) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Splits on '|' into (name, caption) pairs. A trailing '|' adds no pair, a name without a
  // caption gets an empty caption, and an empty name is kept.
  EXPECT_EQ(form_pairs("A|Książka|B|Artykuł|"), (Pairs{{"A", "Książka"}, {"B", "Artykuł"}}));
  EXPECT_EQ(form_pairs("|Katalog|"), (Pairs{{"", "Katalog"}}));
  EXPECT_EQ(form_pairs("A|Książka|B"), (Pairs{{"A", "Książka"}, {"B", ""}}));
  EXPECT_EQ(form_pairs("AB"), (Pairs{{"AB", ""}}));
  EXPECT_TRUE(form_pairs("").empty());

  // A trailing CR gives no empty last line, inner empty lines are kept, and an empty text gives no
  // lines.
  EXPECT_EQ(SplitCrLines("a\rb\r"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitCrLines("a\r\rb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitCrLines("").empty());
}

TEST(RecordText, FormFileNamesStayInTheWorkingFolder) {
  // Each row is folder, prefix, form name and the expected path. A '/' is added after a folder
  // that lacks one. In these rows every '.', '/', '\\' and ':' in the name becomes '_'. So
  // "../../etc/x" gives "______etc_x", six characters replaced before "etc", and the file stays
  // inside the folder.
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> rows = {
      {"/tmp/w/", "EPR-", "A", "/tmp/w/EPR-A.TMP"},
      {"/tmp/w", "ACT-", "B", "/tmp/w/ACT-B.TMP"},
      {"/tmp/w/", "EPR-", "", "/tmp/w/EPR-.TMP"},
      {"/tmp/w/", "EPR-", "../../etc/x", "/tmp/w/EPR-______etc_x.TMP"},
      {"/tmp/w/", "ACT-", "a\\b:c", "/tmp/w/ACT-a_b_c.TMP"},
      {"/tmp/w/", "EPR-", "..", "/tmp/w/EPR-__.TMP"},
  };
  // The name is streamed into a failing expectation, so it shows which row failed.
  for (const auto& [folder, prefix, name, want] : rows)
    EXPECT_EQ(form_file_name(folder, prefix, name), want) << name;
}

// --- login ---

TEST(EditLogin, RightRequiredAndLoginDataKept) {
  // Each test starts its own server, so no locks or records carry over between tests. The ASSERT
  // stops the test if the server failed to start.
  TestServer server;
  ASSERT_TRUE(server.started());
  Connection a(server, "anna", "Tajne-hasło1"_cp);
  // An empty result means the login succeeded, and the client keeps the user name, rights and
  // profile it received.
  EXPECT_EQ(a.loginResult, "");
  EXPECT_TRUE(a.client.LoggedIn());
  EXPECT_EQ(a.client.UserName(), "anna");
  EXPECT_NE(a.client.Rights().find("modyfikowanie"), std::string::npos);
  EXPECT_EQ(a.client.Profile(), "Katalogowanie");

  // The three refusals are: no editing right, a wrong password, and an unknown user. Each one
  // leaves the client logged out.
  const std::vector<std::tuple<std::string, std::string, std::string>> refusals = {
      {"jan", "Zażółć gęślą jaźń"_cp, "Brak uprawnień"_cp},
      {"anna", "złe", "Błędne hasło"_cp},
      {"nikt", "x", "Błędna nazwa użytkownika"_cp},
  };
  for (const auto& [user, password, want] : refusals) {
    Connection c(server, user, password);
    EXPECT_EQ(c.loginResult, want) << user;
    EXPECT_FALSE(c.client.LoggedIn());
  }
  // A user without the editing right is refused by the server too.
  Connection jan(server, "jan", "Zażółć gęślą jaźń"_cp);
  // Opening gives no record, and the first answer string carries the server's own refusal.
  EXPECT_EQ(jan.edycja.edit_request_open("A1"), nullptr);
  EXPECT_EQ(jan.edycja.Answer(1), "Brak uprawnień"_cp);
}

// --- forms and action files ---

TEST(EditForms, EveryAnnouncedFormFetchedWrittenAndCompiledAtLogin) {
  TestServer server;
  ASSERT_TRUE(server.started());
  // The unique_ptr owns the connection, so it and its session end with the test.
  std::unique_ptr<Connection> c(anna(server));
  QTemporaryDir work;
  // A trailing '/' here; the throwing case below passes the folder without one.
  const std::string folder = work.path().toStdString() + "/";
  FakeCompilers fake;

  // The returned forms keep the order in which the server announced them. Each form's template is
  // written as EPR-<name>.TMP and compiled, and its action file is written as ACT-<name>.TMP and
  // loaded.
  const std::vector<EditForm> forms = fetch_edit_forms(c->edycja, folder, fake.compile, fake.load);
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[0].name, "A");
  EXPECT_EQ(forms[0].caption, "Książka"_cp);
  EXPECT_EQ(forms[1].name, "B");
  EXPECT_EQ(forms[1].caption, "Artykuł"_cp);
  EXPECT_EQ(fake.compiled, (std::vector<std::string>{folder + "EPR-A.TMP", folder + "EPR-B.TMP"}));
  EXPECT_EQ(fake.loaded, (std::vector<std::string>{folder + "ACT-A.TMP", folder + "ACT-B.TMP"}));
  // i maps the form name to its index in the returned list.
  for (const std::string name : {"A", "B"}) {
    const int i = name == std::string("A") ? 0 : 1;
    // The expected file contents: the demo source converted to CP1250 with CR LF line ends.
    const std::string epr = demoFormFile(name + ".epr");
    const std::string act = demoFormFile(name + ".act");
    ASSERT_FALSE(epr.empty());
    EXPECT_NE(forms[i].form, nullptr) << name;
    ASSERT_NE(forms[i].actions, nullptr) << name;
    EXPECT_FALSE(forms[i].actions->empty()) << name;
    // The files stay in the working folder after the login.
    EXPECT_EQ(readFile(work.filePath(QString::fromStdString("EPR-" + name + ".TMP"))), epr);
    EXPECT_EQ(readFile(work.filePath(QString::fromStdString("ACT-" + name + ".TMP"))), act);
  }
  // The loader reports through the session's error callback.
  EXPECT_EQ(c->errors, (std::vector<std::string>{"loader hook", "loader hook"}));
  // The trace order shows that each form's action file is requested right after its template,
  // before the next form's template.
  const std::string trace = server.trace();
  EXPECT_LT(trace.find("200 F A"), trace.find("200 A A"));
  EXPECT_LT(trace.find("200 A A"), trace.find("200 F B"));
  EXPECT_LT(trace.find("200 F B"), trace.find("200 A B"));
}

TEST(EditForms, FormThatDoesNotCompileIsLeftOutWithoutItsActions) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> c(anna(server));
  QTemporaryDir work;
  FakeCompilers fake;
  // Makes the fake compiler return nullptr for form A.
  fake.reject = "A";
  const std::vector<EditForm> forms =
      fetch_edit_forms(c->edycja, work.path().toStdString() + "/", fake.compile, fake.load);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0].name, "B");
  // A's action file is never requested, so actions are fetched only after the form compiles.
  EXPECT_EQ(countLines(server.trace(), "200 A A"), 0);
  EXPECT_EQ(countLines(server.trace(), "200 A B"), 1);

  // A compiler that throws counts as one that refused, and says why; unknown forms and refusals
  // give no file.
  const FormCompile throwing = [](const std::string&) -> std::unique_ptr<forms::my_formular> {
    // An exception from the compiler is caught per form; its message reaches the error callback,
    // and the form is dropped.
    throw std::runtime_error("zepsuty");
  };
  // Clears the list so only the reports of the next call are counted.
  c->errors.clear();
  // Both forms fail, so the list is empty. The message of each of the two throws is reported once.
  EXPECT_TRUE(fetch_edit_forms(c->edycja, work.path().toStdString(), throwing, fake.load).empty());
  EXPECT_EQ(c->errors, (std::vector<std::string>{"zepsuty", "zepsuty"}));
  // A form the server does not know gives an empty path, and the server's text is left in
  // Answer(1).
  EXPECT_EQ(c->edycja.fetch_form_template("Q", work.path().toStdString()), "");
  EXPECT_EQ(c->edycja.Answer(1), "Nieznany formularz \"Q\"");
  // The action file of an unknown form also gives an empty result.
  EXPECT_EQ(c->edycja.fetch_action_file("Q", work.path().toStdString()), "");
}

TEST(EditForms, UnwritableWorkingFolderFailsEachFormAndSaysSo) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> c(anna(server));
  QTemporaryDir work;
  FakeCompilers fake;
  // This subfolder does not exist, and fetch_edit_forms does not create it.
  const std::string missing = work.path().toStdString() + "/brak/";
  // Writing each template fails, so the compiler is never called.
  EXPECT_TRUE(fetch_edit_forms(c->edycja, missing, fake.compile, fake.load).empty());
  EXPECT_TRUE(fake.compiled.empty());
  EXPECT_EQ(c->errors, (std::vector<std::string>{"Błąd zapisu pliku \""_cp + missing + "EPR-A.TMP\"",
                                                 "Błąd zapisu pliku \""_cp + missing + "EPR-B.TMP\""}));
  // A failed write for form A does not stop the fetch of form B.
  EXPECT_EQ(countLines(server.trace(), "200 F B"), 1);  // the remaining forms are still fetched
}

// --- open, lock, release ---

TEST(EditOpen, LockRefusesASecondOpenerUntilReleased) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server)), e(ewa(server));

  // A successful open also locks the record on the server for this connection.
  auto r = a->edycja.edit_request_open("A1");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetValue("DOK_ID"), "A1");
  // The flag is 1 for the read-only DOK_ID and 0 for an editable field.
  EXPECT_EQ(r->GetFlag("DOK_ID"), 1);
  EXPECT_EQ(r->GetFlag("AUTOR"), 0);
  EXPECT_EQ(r->GetValue("AUTOR"), "Mickiewicz, Adam");
  EXPECT_EQ(r->GetValue("H.2"), "Epopeja");
  EXPECT_EQ(r->GetValue("E.1"), "000100 G 1999");
  // A multi-line value arrives with ESC / between its lines.
  EXPECT_EQ(r->GetValue("UWAGI"), "Wydanie jubileuszowe.\x1b/Zawiera ilustracje M. E. Andriollego.");
  // A record that has just been opened counts as unmodified.
  EXPECT_FALSE(r->Modified());

  // The second user is refused while anna holds the lock.
  EXPECT_EQ(e->edycja.edit_request_open("A1"), nullptr);
  EXPECT_EQ(e->edycja.Answer(1), kLocked);
  // The lock refuses even the connection that holds it.
  EXPECT_EQ(a->edycja.edit_request_open("A1"), nullptr);  // this connection's own lock too
  // An unknown record gives a null result with the server's text in Answer(1).
  EXPECT_EQ(a->edycja.edit_request_open("A9999"), nullptr);
  EXPECT_EQ(a->edycja.Answer(1), "Nie ma rekordu A9999");

  // Closing releases the lock; the callback would show the server's complaint if there were one.
  a->edycja.edit_request_close("A1", platform::showPlainMessage);
  EXPECT_NE(e->edycja.edit_request_open("A1"), nullptr);
  // Refusals go to Answer, not to the error callback.
  EXPECT_TRUE(a->errors.empty());
  EXPECT_TRUE(e->errors.empty());
}

TEST(EditOpen, LocksEndWithLogoutAndDisconnect) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server)), e(ewa(server));
  ASSERT_NE(a->edycja.edit_request_open("A2"), nullptr);
  ASSERT_NE(a->edycja.edit_request_open("A3"), nullptr);
  // Logging out releases every lock of the connection, so ewa can now open A2.
  a->edycja.logout();
  EXPECT_NE(e->edycja.edit_request_open("A2"), nullptr);

  std::unique_ptr<Connection> a2(anna(server));
  ASSERT_NE(a2->edycja.edit_request_open("A4"), nullptr);
  // Destroying the connection ends its session; the lock on A4 is not released by a request here.
  a2.reset();  // the closing request, then the socket closes
  // The server drops the lock when it sees the connection end, which it does on its own thread.
  QElapsedTimer t;
  t.start();
  std::unique_ptr<my_record> reopened;
  // Retries for up to 10 s. Each failed try must be the lock refusal, so any other answer fails
  // the test at once instead of waiting.
  while (!(reopened = e->edycja.edit_request_open("A4")) && t.elapsed() < 10000) {
    ASSERT_EQ(e->edycja.Answer(1), kLocked);
  }
  EXPECT_NE(reopened, nullptr);
}

TEST(EditOpen, ReleaseShowsTheServersComplaint) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::vector<std::string> shown;
  {
    // While the sink is in scope, texts passed to showPlainMessage are collected in shown. The
    // inner block ends before the check.
    const platform::ScopedPlainMessageSink sink([&](const std::string& t) { shown.push_back(t); });
    Connection jan(server, "jan", "Zażółć gęślą jaźń"_cp);
    // jan lacks the editing right, so the server refuses the close and its text is shown.
    jan.edycja.edit_request_close("A1", platform::showPlainMessage);
    std::unique_ptr<Connection> a(anna(server));
    // Closing a record this connection does not hold shows nothing, so shown stays at one message.
    a->edycja.edit_request_close("A1", platform::showPlainMessage);  // nothing to complain about
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Brak uprawnień"_cp}));
}

// --- save and check ---

TEST(EditSave, FieldErrorsKeepTheKeyAndTheLockThenACorrectSaveStores) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server)), e(ewa(server));
  auto r = a->edycja.edit_request_open("A2");
  ASSERT_NE(r, nullptr);
  // Three malformed values and an empty required title, so the server has four field errors to
  // report.
  r->SetValue("ROK", "20x1");
  r->SetValue("ISBN", "83-123");
  r->SetValue("E.3", "12 X 2000");
  r->SetValue("TYTUL", "");
  std::string key = "A2";
  // The key is passed in and out; after a refused save it stays "A2".
  a->edycja.edit_request_save(key, *r);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Tytuł jest wymagany"_cp, "TYTUL"},
      {"Rok wydania musi mieć cztery cyfry"_cp, "ROK"},
      {"Błędny numer ISBN"_cp, "ISBN"},
      {"Egzemplarz: numer inwentarzowy (6 cyfr), filia (G lub C) i rok wpływu"_cp, "E.3"},
  };
  // The errors come back in the server's order, which is not the order in which the fields were
  // set.
  EXPECT_EQ(errorsOf(*r), want);
  EXPECT_EQ(key, "A2");
  EXPECT_EQ(a->edycja.Answer(1), "Rekord zawiera błędy i nie został zapisany"_cp);
  // A save refused for field errors keeps the lock.
  EXPECT_EQ(e->edycja.edit_request_open("A2"), nullptr);  // the lock stays
  EXPECT_NE(server.trace().find("200 U A2"), std::string::npos);

  r->SetValue("ROK", "2003");
  r->SetValue("ISBN", "83-08-03310-5");
  r->SetValue("E.3", "000999 C 2003");
  r->SetValue("TYTUL", "Quo vadis");
  r->SetValue("H.3", "Chrześcijaństwo"_cp);
  // The CR LF in this value reaches the server as ESC /, which the reopened record at 391 shows.
  r->SetValue("UWAGI", "Pierwsza uwaga\r\nDruga uwaga");
  a->edycja.edit_request_save(key, *r);
  EXPECT_TRUE(r->errors.empty());
  EXPECT_EQ(key, "A2");

  // A successful save releases the lock, so the other connection can open and read the stored
  // values.
  auto stored = e->edycja.edit_request_open("A2");  // the save released the lock
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("TYTUL"), "Quo vadis");
  EXPECT_EQ(stored->GetValue("ROK"), "2003");
  EXPECT_EQ(stored->GetValue("H.3"), "Chrześcijaństwo"_cp);
  EXPECT_EQ(stored->GetValue("E.3"), "000999 C 2003");
  EXPECT_EQ(stored->GetValue("UWAGI"), "Pierwsza uwaga\x1b/Druga uwaga");
}

TEST(EditSave, RefusalWithoutFieldErrorsBecomesAWholeRecordError) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server)), e(ewa(server));
  ASSERT_NE(e->edycja.edit_request_open("A5"), nullptr);
  // The record is built locally, without an open. Since ewa holds A5, the refusal has no field
  // list and becomes one error with fields "*".
  auto r = record_from_text("TYTUL=x");
  r->SetValue("TYTUL", "y");
  std::string key = "A5";
  a->edycja.edit_request_save(key, *r);
  EXPECT_EQ(errorsOf(*r), (std::vector<std::pair<std::string, std::string>>{{kLocked, "*"}}));
  EXPECT_EQ(key, "A5");
}

TEST(EditSave, DuplicateAndAlternativePatternsAreWholeRecordAndFieldErrors) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server));
  // edit_request_new fills the record from the form's template without saving it.
  auto dup = a->edycja.edit_request_new("A");
  ASSERT_NE(dup, nullptr);
  dup->SetValue("AUTOR", "Mickiewicz, Adam");
  dup->SetValue("TYTUL", "Pan Tadeusz, czyli ostatni zajazd na Litwie");
  dup->SetValue("ROK", "1999");
  std::string key = "A";
  a->edycja.edit_request_save(key, *dup);
  // The server's message is kept whole, with the ESC and the text after it, as a single
  // whole-record error.
  EXPECT_EQ(errorsOf(*dup), (std::vector<std::pair<std::string, std::string>>{
                                {"Taki rekord już jest w katalogu\x1b" "DA1"_cp, "*"}}));
  EXPECT_EQ(key, "A");

  auto article = a->edycja.edit_request_new("B");
  article->SetValue("TYTUL", "Nowy artykuł"_cp);
  article->SetValue("ROK", "2020");
  key = "B";
  // An error can name more than one field, joined by '|'.
  a->edycja.edit_request_check(key, *article);
  EXPECT_EQ(errorsOf(*article), (std::vector<std::pair<std::string, std::string>>{
                                    {"Artykuł musi mieć tytuł czasopisma i numer zeszytu"_cp,
                                     "CZASOPISMO|NUMER"}}));
}

TEST(EditSave, NewRecordFromTheTemplateGetsItsIdentifier) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server));
  auto r = a->edycja.edit_request_new("A");
  ASSERT_NE(r, nullptr);
  // Until it is saved, a new record's identifier is the form letter.
  EXPECT_EQ(r->identifier, "A");
  EXPECT_EQ(r->GetValue("DOK_TYP"), "A");
  EXPECT_EQ(r->GetFlag("DOK_TYP"), 1);
  EXPECT_EQ(r->GetValue("JEZYK"), "pol");
  ASSERT_NE(r->FindField("H.1"), nullptr);
  // Template values count as loaded, so they are not modified and DOK_TYP and JEZYK are left out
  // of the changed-fields text.
  EXPECT_FALSE(r->Modified());

  r->SetValue("AUTOR", "Nowak, Jan");
  r->SetValue("TYTUL", "Próba katalogowania"_cp);
  r->SetValue("ROK", "2021");
  r->SetValue("H.1", "Powieść polska"_cp);
  r->SetValue("E.1", "009001 G 2015");
  EXPECT_EQ(changed_fields_text(*r),
            "AUTOR=Nowak, Jan\rTYTUL=Próba katalogowania\rROK=2021\rH.1=Powieść polska\rE.1=009001 G 2015\r"_cp);
  std::string key = "A";
  // The key goes in as the form letter and comes back as the new identifier, which starts with
  // that letter.
  a->edycja.edit_request_save(key, *r);
  EXPECT_TRUE(r->errors.empty());
  ASSERT_GT(key.size(), 1u);
  EXPECT_EQ(key[0], 'A');

  // Opening the new record locks it; the close at 463 releases it.
  auto stored = a->edycja.edit_request_open(key);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("DOK_ID"), key);
  EXPECT_EQ(stored->GetValue("TYTUL"), "Próba katalogowania"_cp);
  EXPECT_EQ(stored->GetValue("E.1"), "009001 G 2015");
  a->edycja.edit_request_close(key, platform::showPlainMessage);

  // The inventory number is now taken.
  auto second = a->edycja.edit_request_new("A");
  second->SetValue("TYTUL", "Inna");
  second->SetValue("ROK", "2001");
  second->SetValue("E.1", "009001 C 2016");
  // The second record reuses the inventory number 009001, so the check reports the key of the
  // record that holds it.
  a->edycja.edit_request_check("A", *second);
  ASSERT_EQ(second->errors.size(), 1u);
  EXPECT_EQ(second->errors[0]->message, "Numer inwentarzowy 009001 jest już w rekordzie "_cp + key);

  // A form the server does not know gives an empty record of that kind text.
  auto unknown = a->edycja.edit_request_new("Q");
  ASSERT_NE(unknown, nullptr);
  EXPECT_TRUE(unknown->fields.empty());
  EXPECT_EQ(unknown->identifier, "Q");

  // An empty changed-fields text with a kind letter makes an empty record of that kind.
  my_record empty;
  // A one-letter key asks for a new record of that kind.
  key = "B";
  // An unchanged record sends an empty text, and the server still creates a record; its new key
  // starts with 'B'.
  a->edycja.edit_request_save(key, empty);
  EXPECT_TRUE(empty.errors.empty());
  EXPECT_EQ(key.substr(0, 1), "B");
  EXPECT_GT(key.size(), 1u);
}

TEST(EditCheck, ReplacesErrorsAndIgnoresAGeneralMessage) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server));
  auto r = a->edycja.edit_request_open("A6");
  ASSERT_NE(r, nullptr);
  // Kept to show at the end that the check stored nothing.
  const std::string original = r->GetValue("ROK");
  // A stale error that the check must replace.
  r->AddError("stary", "*");
  r->SetValue("ROK", "1200");
  a->edycja.edit_request_check("A6", *r);
  EXPECT_EQ(errorsOf(*r), (std::vector<std::pair<std::string, std::string>>{
                              {"Rok wydania spoza zakresu 1450-2100"_cp, "ROK"}}));
  // The check sends exactly one T request.
  EXPECT_EQ(countLines(server.trace(), "200 T A6"), 1);

  r->SetValue("ROK", "1451");
  a->edycja.edit_request_check("A6", *r);
  // A valid value clears the errors of the previous check.
  EXPECT_TRUE(r->errors.empty());

  // A refusal of one string leaves no error: the check shows field errors only.
  r->AddError("stary", "*");
  // The unknown record gives one answer string and no field errors. The old error is still
  // cleared.
  a->edycja.edit_request_check("A9999", *r);
  EXPECT_EQ(a->edycja.AnswerCount(), 1);
  EXPECT_TRUE(r->errors.empty());

  // The check stored nothing and kept the lock.
  std::unique_ptr<Connection> e(ewa(server));
  // The check kept the lock, so ewa is refused until anna closes the record.
  EXPECT_EQ(e->edycja.edit_request_open("A6"), nullptr);
  a->edycja.edit_request_close("A6", platform::showPlainMessage);
  auto again = e->edycja.edit_request_open("A6");
  ASSERT_NE(again, nullptr);
  // The value is the one read before the check, so "1200" and "1451" were never stored.
  EXPECT_EQ(again->GetValue("ROK"), original);
}

// --- delete, help, programs ---

TEST(EditDelete, DeletesUnlessRefused) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server)), e(ewa(server));
  // anna locks B2, so ewa's delete below is refused with the lock text.
  ASSERT_NE(a->edycja.edit_request_open("B2"), nullptr);
  EXPECT_FALSE(e->edycja.edit_request_delete("B2"));
  EXPECT_EQ(e->edycja.Answer(1), kLocked);
  // The connection holding the lock may delete the record.
  EXPECT_TRUE(a->edycja.edit_request_delete("B2"));
  EXPECT_EQ(e->edycja.edit_request_open("B2"), nullptr);
  EXPECT_EQ(e->edycja.Answer(1), "Nie ma rekordu B2");

  // A1 has copies attached, so the server refuses to delete it.
  EXPECT_FALSE(a->edycja.edit_request_delete("A1"));
  EXPECT_EQ(a->edycja.Answer(1), "Nie można usunąć rekordu, do którego należą egzemplarze"_cp);
}

TEST(EditHelp, LinesOfAFieldOrTheRefusal) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server));
  // Help returns the server's help text for the field, one line per string.
  EXPECT_EQ(a->edycja.edit_request_help("A", "ROK"),
            (std::vector<std::string>{"Rok wydania: cztery cyfry, od 1450 do 2100."_cp}));
  EXPECT_EQ(a->edycja.edit_request_help("A", "E.4").size(), 2u);
  const auto languages = a->edycja.edit_request_help("A", "JEZYK");
  // A heading line and the 13 languages of the demo's dictionary.
  ASSERT_EQ(languages.size(), 14u);
  EXPECT_EQ(languages[1], "pol - polski");
  EXPECT_EQ(languages[13], "grc - grecki starożytny"_cp);
  // For an unknown field, the refusal comes back as a single line rather than an empty list.
  EXPECT_EQ(a->edycja.edit_request_help("A", "XYZ"),
            (std::vector<std::string>{"Brak pomocy dla pola XYZ"}));
  // Help travels as an H request for form A.
  EXPECT_NE(server.trace().find("200 H A"), std::string::npos);
}

TEST(EditPrograms, GlobalModificationAndSorting) {
  TestServer server;
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server)), e(ewa(server));
  // item(1) is taken as the number of the result set, for running a program on the whole
  // collection.
  auto set = a->client.SendQuery("\"Autor\" RÓWNY \"Sienkiewicz, Henryk\""_cp);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->count(), 2);
  const std::int32_t number = std::stoi(set->item(1));

  // Preset so the test can see the call sets the result to empty on success.
  std::string result = "x";
  // Program lines are separated by CR.
  a->edycja.edit_request_run_on_collection(number, "begin\rUKD=821.162.1-31\rend\r", result);
  EXPECT_EQ(result, "");
  auto r = a->edycja.edit_request_open("A3");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetValue("UKD"), "821.162.1-31");
  a->edycja.edit_request_close("A3", platform::showPlainMessage);

  result = "x";
  // The record list ends each identifier with '|'.
  a->edycja.edit_request_run_on_records("B3|B4|", "begin\rNUMER=1\rend\r", result);
  EXPECT_EQ(result, "");
  a->edycja.edit_request_run_on_records("B3|", "begin\rto nie program\rend\r", result);
  // A program error comes back as the result text.
  EXPECT_EQ(result, "Błąd w programie, wiersz 2"_cp);
  a->edycja.edit_request_run_on_collection(999, "begin\rend\r", result);
  EXPECT_EQ(result, "Nie ma zbioru wyników 999"_cp);
  // The same call from ewa is refused because it needs administrator rights.
  e->edycja.edit_request_run_on_records("B3|", "begin\rend\r", result);
  EXPECT_EQ(result, "Operacja dostępna jedynie dla administratora"_cp);

  // Sort leaves an empty result for a known order and the server's text for an unknown one.
  a->edycja.edit_request_sort("A1", "Chronologicznie", result);
  EXPECT_EQ(result, "");
  a->edycja.edit_request_sort("A1", "Alfabetycznie", result);
  EXPECT_EQ(result, "Nieznany porządek sortowania \"Alfabetycznie\""_cp);
}

// --- a connection that breaks ---

TEST(EditBroken, NothingIsSentAndFailuresCarryTheConnectionsText) {
  // This server option makes the server break off a reply partway.
  TestServer server({"--close-mid-reply", "200#2:3"});
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server));
  // Only the first editing request is answered in full.
  auto r = a->edycja.edit_request_open("A7");  // the first editing request is answered
  ASSERT_NE(r, nullptr);
  r->SetValue("ROK", "1990");
  r->AddError("stary", "ROK");
  std::string key = "A7";
  a->edycja.edit_request_save(key, *r);  // the reply breaks off
  ASSERT_TRUE(a->client.Broken());
  const std::string broken = a->client.ErrorText();
  ASSERT_FALSE(broken.empty());
  // The old "stary" error is replaced by one whole-record error carrying the connection's error
  // text.
  EXPECT_EQ(errorsOf(*r), (std::vector<std::pair<std::string, std::string>>{{broken, "*"}}));
  EXPECT_EQ(key, "A7");
  // No answer strings arrived, yet Answer(1) still gives the connection's text.
  EXPECT_EQ(a->edycja.AnswerCount(), 0);
  EXPECT_EQ(a->edycja.Answer(1), broken);
  // The breakdown reaches the error callback at least once; later calls must add nothing.
  const std::size_t reported = a->errors.size();
  EXPECT_GE(reported, 1u);

  // From now on nothing is sent and nothing is reported again.
  const int requests = countLines(server.trace(), "200 U A7") + countLines(server.trace(), "200 O A7");
  // On a broken connection the save adds the same error again rather than replacing it, so there
  // are now two.
  a->edycja.edit_request_save(key, *r);
  EXPECT_EQ(errorsOf(*r), (std::vector<std::pair<std::string, std::string>>{{broken, "*"}, {broken, "*"}}));
  a->edycja.edit_request_check(key, *r);
  // The check adds nothing and leaves both errors.
  EXPECT_EQ(r->errors.size(), 2u);
  EXPECT_EQ(a->edycja.edit_request_open("A8"), nullptr);
  EXPECT_EQ(a->edycja.edit_request_new("A"), nullptr);
  EXPECT_FALSE(a->edycja.edit_request_delete("A8"));
  EXPECT_TRUE(a->edycja.edit_request_help("A", "ROK").empty());
  a->edycja.edit_request_close("A7", platform::showPlainMessage);
  std::string result;
  // Member pointers to the two methods that take (string, string, string&), so both are called
  // with the same arguments.
  for (auto run : {&TEdycja::edit_request_run_on_records, &TEdycja::edit_request_sort}) {
    result = "x";
    (a->edycja.*run)("A1|", "begin\rend\r", result);
    EXPECT_EQ(result, broken);
  }
  result = "x";
  a->edycja.edit_request_run_on_collection(1, "begin\rend\r", result);
  EXPECT_EQ(result, broken);
  QTemporaryDir work;
  FakeCompilers fake;
  // Called with the default compiler and loader; no form is fetched, and Answer(1) is still the
  // broken text.
  EXPECT_TRUE(fetch_edit_forms(a->edycja, work.path().toStdString()).empty());
  EXPECT_EQ(a->edycja.Answer(1), broken);
  EXPECT_EQ(a->errors.size(), reported);
  // The request counts in the trace are unchanged, so nothing was sent after the break.
  EXPECT_EQ(countLines(server.trace(), "200 U A7") + countLines(server.trace(), "200 O A7"), requests);
}

// A healthy connection whose server answers with no strings: every failure still says why.
TEST(EditBroken, AnAnswerWithoutStringsIsAFailureWithAText) {
  // This server option makes it answer these requests with no strings.
  TestServer server({"--answer-count", "200:0"});
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server));
  // The client's text for an answer that has no strings.
  const std::string bad = "Bład odpowiedzi"_cp;
  EXPECT_EQ(a->edycja.edit_request_open("A1"), nullptr);
  EXPECT_EQ(a->edycja.AnswerCount(), 0);
  EXPECT_EQ(a->edycja.Answer(1), bad);
  EXPECT_FALSE(a->edycja.edit_request_delete("A1"));
  EXPECT_TRUE(a->edycja.edit_request_help("A", "ROK").empty());
  // edit_request_new still gives an empty record of the form's kind, not null.
  auto fresh = a->edycja.edit_request_new("A");  // an empty record of that form
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->fields.empty());
  EXPECT_EQ(fresh->identifier, "A");

  auto r = record_from_text("ROK=1");
  r->SetValue("ROK", "2");
  r->AddError("stary", "ROK");
  std::string key = "A1";
  a->edycja.edit_request_save(key, *r);
  // The old error is replaced by one whole-record error carrying that text.
  EXPECT_EQ(errorsOf(*r), (std::vector<std::pair<std::string, std::string>>{{bad, "*"}}));
  EXPECT_EQ(key, "A1");
  // With no answer, the check leaves the errors as they were.
  a->edycja.edit_request_check(key, *r);  // no answer: the errors stay as they were
  EXPECT_EQ(r->errors.size(), 1u);

  std::string result = "x";
  a->edycja.edit_request_sort("A1", "Chronologicznie", result);
  EXPECT_EQ(result, bad);
  result = "x";
  a->edycja.edit_request_run_on_records("A1|", "begin\rend\r", result);
  // Unlike sort, run_on_records leaves the result untouched when the answer has no strings.
  EXPECT_EQ(result, "x");
  // The connection stays healthy, and nothing reached the error callback.
  EXPECT_FALSE(a->client.Broken());
  EXPECT_TRUE(a->errors.empty());
}

TEST(EditClassic, NumericIdentifiersOnAClassicServer) {
  // A classic server kind that uses numeric identifiers.
  TestServer server({"--kind", "ZUVA1"});
  ASSERT_TRUE(server.started());
  std::unique_ptr<Connection> a(anna(server));
  auto r = a->edycja.edit_request_open("1001");  // B1
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetValue("DOK_ID"), "1001");
  EXPECT_EQ(r->GetValue("CZASOPISMO"), "Język Polski"_cp);
  r->SetValue("NUMER", "4");
  std::string key = "1001";
  a->edycja.edit_request_save(key, *r);
  EXPECT_TRUE(r->errors.empty());
  // Saving an existing record leaves its key unchanged.
  EXPECT_EQ(key, "1001");
}

// --- the demo action files ---

// The action files the test server sends follow the action-file format: a header line
// "[EVENT pattern]" (captures written <name>), then one program of the script language.
TEST(DemoActionFiles, HeadersAndProgramsCompile) {
  // The expected headers per file, with each <name> capture written as '&'.
  const std::vector<std::pair<std::string, std::vector<std::string>>> files = {
      {"A.act", {"SHOW OPIS", "EXIT AUTOR", "EXIT ROK", "EXIT ISBN", "HELP AUTOR", "HELP H.&", "HELP SPRAWDZ"}},
      {"B.act", {"SHOW OPIS", "EXIT ROK", "EXIT CZASOPISMO", "HELP AUTOR", "HELP H.&"}},
      {"klasyczny.act", {"EXIT AUTOR", "EXIT ROK"}},
  };
  for (const auto& [name, want] : files) {
    // Reads the CP1250, CR LF form of the file, as the client stores it.
    std::istringstream in(demoFormFile(name));
    forms::script_reader reader(in);
    std::vector<std::string> messages;
    std::vector<std::string> headers;
    std::string line;
    while (reader.read_line(line)) {
      // Empty lines and lines starting with '{' are skipped.
      if (line.empty() || line[0] == '{') continue;
      std::string event;
      // Finds "[" followed by the event word and cuts after "[", the word and one more character.
      // For example, "[EXIT ROK]" leaves "ROK]".
      for (const char* word : {"ENTER", "CHANGE", "EXIT", "HELP", "SHOW"}) {
        const std::size_t at = line.find(std::string("[") + word);
        if (at == std::string::npos) continue;
        event = word;
        line = line.substr(at + 1 + event.size() + 1);
        break;
      }
      ASSERT_FALSE(event.empty()) << name << ": " << line;
      // The pattern runs up to ']'.
      std::string pattern = line.substr(0, line.find(']'));
      std::vector<std::string> captures;
      // Each <name> is recorded as a capture and replaced by '&'. For example, "H.<n>" gives "H.&"
      // with the capture "n".
      for (std::size_t lt; (lt = pattern.find('<')) != std::string::npos;) {
        const std::size_t gt = pattern.find('>', lt);
        ASSERT_NE(gt, std::string::npos);
        captures.push_back(pattern.substr(lt + 1, gt - lt - 1));
        pattern.replace(lt, gt - lt + 1, "&");
      }
      headers.push_back(event + " " + pattern);
      // compile_script reads the program from the same reader, so the next read_line returns the
      // following header.
      auto program = forms::compile_script(reader, captures, name,
                                           [&](const std::string& m) { messages.push_back(m); });
      EXPECT_NE(program, nullptr) << name << ": " << headers.back();
    }
    EXPECT_EQ(headers, want) << name;
    // The compiler must report nothing for any of the files.
    EXPECT_TRUE(messages.empty()) << name << ": " << (messages.empty() ? "" : messages[0]);
  }
}
