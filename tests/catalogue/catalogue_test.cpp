// The catalogue object against the test catalogue server, without windows: its editing client from
// login to logout, and closing it in its order with a holder that lets go when it is told. The
// windows that hold a catalogue are tested letting go of it in tests/windows.
#include "catalogue/catalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/catalogue_fixture.h"
#include "common/wait_for.h"
#include "platform/codepage.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::countLines;
using zuva_test::linesFrom;
using zuva_test::RecordingFeedback;
using zuva_test::ServedCatalogue;

TEST(CatalogueObject, TheEditingClientLivesFromLoginToLogout) {
  ServedCatalogue served({}, zuva_test::serverWaits(2000, 10));
  Catalogue& catalogue = served.catalogue;
  ASSERT_TRUE(catalogue.Files()->Opened());
  EXPECT_EQ(catalogue.EditClient(), nullptr);
  EXPECT_EQ(catalogue.LoginForEditing("jan", "Zażółć gęślą jaźń"_cp), "Brak uprawnień"_cp);
  EXPECT_EQ(catalogue.EditClient(), nullptr);

  EXPECT_EQ(catalogue.LoginForEditing("anna", "Tajne-hasło1"_cp), "");
  TEdycja* first = catalogue.EditClient();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&first->Client(), &catalogue.Files()->Client());
  EXPECT_EQ(catalogue.LoginForEditing("ewa", "ewa-haslo"), "");
  EXPECT_EQ(catalogue.EditClient(), first);  // the connection keeps its editing client

  catalogue.EndEditClient();
  EXPECT_EQ(catalogue.EditClient(), nullptr);
  EXPECT_FALSE(catalogue.Files()->Client().LoggedIn());
  EXPECT_EQ(countLines(served.server.trace(), "128 user="), 1);
}

// A holder is told while the session and the collection are still whole; then the server sees the
// logout, the release of the history's result sets and the closing request, in that order, and the
// collection file is gone. A logout of the user tells the holders too but keeps the session; a
// closed catalogue tells nobody again.
TEST(CatalogueObject, ClosingTellsItsHoldersFirstAndThenEndsInItsOrder) {
  ServedCatalogue served({}, zuva_test::serverWaits(2000, 10));
  Catalogue& catalogue = served.catalogue;
  session::zuva_files* files = catalogue.Files();
  ASSERT_TRUE(files->Opened());
  QTemporaryDir work;
  std::vector<std::string> shown;
  catalogue.MakeLocalCollection(QDir(work.path()).absolutePath().toStdString() + "/",
                                [&shown](const std::string& t) { shown.push_back(t); });
  ASSERT_NE(catalogue.LocalCollection(), nullptr);
  const QString collectionFile = QDir(work.path()).filePath(QString::fromStdString(catalogue.LocalCollection()->FileName()));
  ASSERT_TRUE(QFile::exists(collectionFile));
  ASSERT_EQ(catalogue.LoginForEditing("anna", "Tajne-hasło1"_cp), "");
  RecordingFeedback feedback;
  add_to_history(catalogue, "lem", run_query(feedback, catalogue, "\"Autor\" POCZĄTEK \"lem\""_cp));
  ASSERT_EQ(catalogue.History().numbers, std::vector<std::string>{"1"});

  // What a holder sees each time it is told.
  std::vector<std::string> told;
  QObject::connect(&catalogue, &Catalogue::closing, [&] {
    told.push_back(std::string(catalogue.Files() == files ? "session" : "no session") +
                   (catalogue.EditClient() ? " editing" : "") +
                   (QFile::exists(collectionFile) ? " collection" : "") +
                   (catalogue.Closed() ? " closed" : ""));
  });
  catalogue.LoggedOut();
  EXPECT_EQ(told, std::vector<std::string>{"session editing collection"});
  EXPECT_EQ(catalogue.Files(), files);

  catalogue.Close();
  // The editing session ends before the holders are told.
  EXPECT_EQ(told, (std::vector<std::string>{"session editing collection", "session collection closed"}));
  EXPECT_TRUE(catalogue.Closed());
  EXPECT_EQ(catalogue.Files(), nullptr);
  EXPECT_EQ(catalogue.Scripts(), nullptr);
  EXPECT_EQ(catalogue.LocalCollection(), nullptr);
  EXPECT_EQ(catalogue.EditClient(), nullptr);
  EXPECT_TRUE(catalogue.History().numbers.empty());
  EXPECT_FALSE(QFile::exists(collectionFile));

  // Once closed: nothing is said or sent again.
  catalogue.Close();
  catalogue.LoggedOut();
  EXPECT_EQ(told.size(), 2u);
  const std::vector<std::string> closing = {"128 user=", "30", "6 1", "0"};
  // The closing request gets no answer: the server notes it when it has read it.
  zuva_test::waitFor([&] { return linesFrom(served.server.trace(), "128 user=").size() >= closing.size(); });
  EXPECT_EQ(linesFrom(served.server.trace(), "128 user="), closing);
  EXPECT_TRUE(shown.empty());
}
