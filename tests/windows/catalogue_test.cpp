// Closing the catalogue while the links window and the record editor hold it (the catalogue
// object's own behaviour is tested without windows in tests/catalogue).
#include "catalogue/catalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/message_capture.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "windows/application.h"
#include "windows/links/links_window.h"
#include "catalogue/queries.h"
#include "windows/editor/record_editor.h"
#include "windows/common/query_feedback.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::linesFrom;
using zuva_test::TestServer;

// Closing a catalogue that the links window shows and the record editor edits on: both let go of
// it at once (nothing of the old session or its editing client is used afterwards, which the
// address sanitizer would report), and the server sees the logout, the release of the history's
// result sets and the closing request, in that order, with the collection file gone at the end.
TEST(Catalogue, ClosingWhileTheLinksWindowAndTheEditorHoldItLeavesNoneHoldingIt) {
  TestServer server;
  ASSERT_TRUE(server.started());
  zuva_test::MessageCapture<> shown;
  QTemporaryDir work;
  const std::string collectionFolder = QDir(work.path()).absolutePath().toStdString() + "/";

  Application app;
  Catalogue& catalogue = app.OpenCatalogue("127.0.0.1", server.port(), zuva_test::serverWaits(2000, 10));
  session::zuva_files* files = catalogue.Files();
  ASSERT_TRUE(files->Opened());
  EXPECT_EQ(windows::CurrentFiles(), files);
  catalogue.MakeLocalCollection(collectionFolder, platform::showPlainMessage);
  const QString collectionFile = QDir(work.path()).filePath(QString::fromStdString(catalogue.LocalCollection()->FileName()));
  ASSERT_TRUE(QFile::exists(collectionFile));

  ASSERT_EQ(catalogue.LoginForEditing("anna", "Tajne-hasło1"_cp), "");
  App()->OknoEdycji().load_forms(catalogue, QDir(work.path()).absolutePath().toStdString() + "/", {});
  ASSERT_TRUE(App()->OknoEdycji().has_form("A"));
  ASSERT_EQ(App()->OknoEdycji().EditClient(), catalogue.EditClient());
  WindowQueryFeedback feedback;
  add_to_history(catalogue, "lem", run_query(feedback, catalogue, "\"Autor\" POCZĄTEK \"lem\""_cp));

  App()->OknoPowiazan().ShowLinks(*App()->CurrentCatalogue(), files->DisplayToRecordNumber("A1"), "struktura");
  TOknoPowiazan& links = App()->OknoPowiazan();
  ASSERT_TRUE(links.isVisible());
  ASSERT_EQ(links.Logic().Session(), files);

  // While the signal goes out, the session is still whole.
  bool whole = false;
  QObject::connect(&catalogue, &Catalogue::closing, [&] {
    whole = catalogue.Files() == files && QFile::exists(collectionFile);
  });
  app.CloseCatalogue();
  EXPECT_TRUE(whole);

  EXPECT_EQ(app.CurrentCatalogue(), nullptr);
  EXPECT_EQ(windows::CurrentFiles(), nullptr);
  EXPECT_EQ(links.Logic().Session(), nullptr);
  EXPECT_FALSE(links.isVisible());
  EXPECT_FALSE(links.SessionAlive());
  EXPECT_EQ(App()->OknoEdycji().catalogue(), nullptr);
  EXPECT_EQ(App()->OknoEdycji().EditClient(), nullptr);
  EXPECT_FALSE(QFile::exists(collectionFile));
  // Both windows carry on without the old session.
  App()->OknoPowiazan().RefreshLinks("A1");
  EXPECT_TRUE(App()->OknoEdycji().end_edit_session());
  EXPECT_FALSE(App()->OknoEdycji().has_form("A"));

  const std::vector<std::string> closing = {"128 user=", "30", "6 1", "0"};
  // The closing request gets no answer: the server notes it when it has read it.
  zuva_test::waitFor([&] { return linesFrom(server.trace(), "128 user=").size() >= closing.size(); });
  EXPECT_EQ(linesFrom(server.trace(), "128 user="), closing);
}
