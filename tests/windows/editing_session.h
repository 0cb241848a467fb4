#pragma once
// A logged-in editing session over a fresh test server for tests of the editor's neighbours: the
// editor holds the server's forms, message boxes are recorded and answered from a queue (Tak for
// questions when it is empty), plain messages and record-change calls are recorded.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/message_capture.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "windows/editor/edit_forms_setup.h"
#include "windows/application.h"
#include "windows/editor/record_editor.h"

namespace zuva_test {

class EditingSession : public ::testing::Test, protected MessageCapture<Box> {
 protected:
  explicit EditingSession(std::vector<std::string> serverArgs = {})
      : server(std::move(serverArgs)) {
    answer = session::ID_YES;  // a question the queue does not answer
  }

  void SetUp() override {
    ASSERT_TRUE(server.started());
    auto files = std::make_unique<session::zuva_files>(
        "127.0.0.1", server.port(), [this](const std::string& t) { connectionErrors.push_back(t); },
        true, serverWaits(2000, 10));
    ASSERT_TRUE(files->Opened());
    app.AdoptCatalogue(std::make_unique<windows::Catalogue>(std::move(files)));
    db = app.Session();
    using platform::literals::operator""_cp;
    ASSERT_EQ(app.CurrentCatalogue()->LoginForEditing("anna", "Tajne-hasło1"_cp), "");
    workFolder = QDir(work.path()).absolutePath().toStdString() + "/";
    windows::App()->OknoEdycji().load_forms(*app.CurrentCatalogue(), workFolder, [this](const std::string& o, const std::string& n) {
      changes.emplace_back(o, n);
    });
  }

  void TearDown() override {
    windows::TOknoEdycji& w = windows::App()->OknoEdycji();
    answers.assign(64, session::ID_NO);
    while (w.count() > 0) {
      const int before = w.count();
      w.close_record();
      if (w.count() == before) break;
    }
    windows::App()->OknoEdycji().end_edit_session();
    app.CloseCatalogue();
  }

  // A record as another connection of the server sees it now (opened and released again);
  // nullptr when it cannot be opened.
  std::unique_ptr<session::my_record> serverCopy(const std::string& id) {
    session::TZuvaClient other("127.0.0.1", server.port(), {}, serverWaits(2000, 10));
    windows::TEdycja edycja(other);
    std::string result;
    edycja.login_with_right("ewa", "ewa-haslo", result);
    auto r = edycja.edit_request_open(id);
    if (r) edycja.edit_request_close(id, platform::showPlainMessage);
    return r;
  }

  TestServer server;
  QTemporaryDir work;
  std::string workFolder;
  windows::Application app;
  session::zuva_files* db = nullptr;  // the application's current session
  std::vector<std::string> connectionErrors;
  std::vector<std::pair<std::string, std::string>> changes;
};

}  // namespace zuva_test
