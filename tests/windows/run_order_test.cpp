// The order of a run's closing and switching as the server sees it: ending the editing session,
// releasing the query history's result sets and the closing request, for a catalogue switch and
// for the program's exit.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "common/message_capture.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "common/startup_test_util.h"
#include "windows/main/login_dialog.h"
#include "windows/main/main_window.h"
#include "windows/application.h"
#include "catalogue/queries.h"
#include "windows/editor/record_editor.h"
#include "windows/common/query_feedback.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

std::string catalogue(int n, int port) {
  return "[KATALOG" + std::to_string(n) + "]\nnazwa=Katalog " + std::to_string(n) +
         "\nip=127.0.0.1\nport=" + std::to_string(port) + "\nuser=anna\n";
}

void loginAsAnna(TForm1& window) {
  zuva_test::whenModalShown([](QWidget* w) {
    auto* d = qobject_cast<TOknoLogowania*>(w);
    ASSERT_NE(d, nullptr);
    d->Edit2->setText(platform::toQt("Tajne-hasło1"_cp));
    d->Button1->click();
  });
  window.LoginButton->click();
}

// The requests of a trace after its last query: what ending the catalogue sent.
std::vector<std::string> afterLastQuery(const std::string& trace) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < trace.size()) {
    std::size_t nl = trace.find('\n', at);
    if (nl == std::string::npos) nl = trace.size();
    const std::string line = trace.substr(at, nl - at);
    at = nl + 1;
    if (line.rfind("15 ", 0) == 0) lines.clear();
    else lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(RunOrder, SwitchAndExitSendTheirRequestsInTheSameOrder) {
  TestServer first, second;
  ASSERT_TRUE(first.started() && second.started());
  zuva_test::MessageCapture<> shown;
  startup_test::Folder folder;
  startup_test::writeSettings(folder.file("ZUVA_TCP.INI"), "[KOLEKCJA]\nścieżka=.\\\n" +
                                                              catalogue(1, first.port()) +
                                                              catalogue(2, second.port()));
  Application app;
  auto window = StartZuvaTcp(app, {}, folder.path);

  const auto work = [&] {
    loginAsAnna(*window);
    ASSERT_EQ(window->AccessState(), kLoggedInTyped);
    WindowQueryFeedback feedback;
    for (int i = 0; i < 2; ++i)
      add_to_history(*app.CurrentCatalogue(), "lem",
                     run_query(feedback, *app.CurrentCatalogue(), "\"Autor\" POCZĄTEK \"lem\""_cp));
  };
  work();
  window->KatalogMenu->actions()[1]->trigger();
  ASSERT_EQ(window->Session()->Port(), second.port());
  work();
  EXPECT_TRUE(window->close());
  window.reset();

  // The editing session ends (its logout, then the information string read again), the
  // history's result sets are released in order, and the connection closes.
  const std::vector<std::string> closing = {"128 user=", "30", "6 1", "6 2", "0"};
  // The closing request gets no answer: the server notes it when it has read it.
  for (const TestServer* s : {&first, &second})
    zuva_test::waitFor([&] { return afterLastQuery(s->trace()).size() >= closing.size(); });
  EXPECT_EQ(afterLastQuery(first.trace()), closing);
  EXPECT_EQ(afterLastQuery(second.trace()), closing);
}
