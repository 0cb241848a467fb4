// Deleting, creating linked and re-parenting records that are not open, against the test server
// on a letter-typed and a classic database.
#include "windows/editor/record_ops.h"

#include <QDirIterator>
#include <QFile>

#include "common/demo_catalogue.h"
#include "common/test_support.h"
#include "editing_session.h"

using namespace windows;
using platform::literals::operator""_cp;
using session::MessageKind;
using zuva_test::Box;
using zuva_test::EditingSession;

namespace {

using Changes = std::vector<std::pair<std::string, std::string>>;

class RecordOps : public EditingSession {};

class ClassicRecordOps : public EditingSession {
 protected:
  // "--kind ZUVA1" starts a classic database, whose record numbers are right-aligned in ten
  // characters, as the tests below pass them.
  ClassicRecordOps() : EditingSession({"--kind", "ZUVA1"}) {}
};

// The demo catalogue whose server has no linking program.
std::string catalogueWithoutLinking() {
  // The catalogue copy is built once per test process and shared by every RecordOpsWithoutLinking
  // test; the path it returns stays valid for the whole run.
  static const zuva_test::Catalogue copy;
  // The flag stops the edit from running again: a second pass would no longer find the "cal" entry
  // it replaces.
  static bool made = false;
  if (!made) {
    copy.change("catalogue.json", [](std::string& text) {
      const std::string cal = "\"cal\": \"WIAZANIE|NADRZEDNY\"";
      // The linking entry must be present in catalogue.json: if find returns npos,
      // std::string::replace throws std::out_of_range.
      text.replace(text.find(cal), cal.size(), "\"cal\": \"POWIAZ\"");
    });
    made = true;
  }
  return copy.path();
}

class RecordOpsWithoutLinking : public EditingSession {
 protected:
  RecordOpsWithoutLinking() : EditingSession({"--catalogue", catalogueWithoutLinking()}) {}
};

const std::string kQuestionB1 = "Nastąpi bezpowrotne usunięcie rekordu B1.\r\rCzy jesteś pewien?"_cp;

}  // namespace

TEST_F(RecordOps, DeletingAfterTakRemovesTheRecordAndTellsTheTabs) {
  EXPECT_TRUE(delete_record(App()->OknoEdycji(), "B1"));
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::YesNoDefault, kQuestionB1}}));
  EXPECT_EQ(changes, (Changes{{"B1", ""}}));
  EXPECT_EQ(serverCopy("B1"), nullptr);
  const std::string trace = server.trace();
  // Comparing positions in the trace proves the record was opened (locked) before the delete
  // request was sent.
  EXPECT_LT(trace.find("200 O B1"), trace.find("200 D B1"));
}

TEST_F(RecordOps, AnsweringNieReleasesTheLockAndKeepsTheRecord) {
  // A "no" answer must still send one release (X) and no delete (D), so another user can open the
  // record afterwards.
  answers = {session::ID_NO};
  EXPECT_FALSE(delete_record(App()->OknoEdycji(), "B1"));
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::YesNoDefault, kQuestionB1}}));
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(zuva_test::countLines(server.trace(), "200 X B1"), 1);
  EXPECT_EQ(zuva_test::countLines(server.trace(), "200 D B1"), 0);
  EXPECT_NE(serverCopy("B1"), nullptr);  // unlocked: another user opens it
}

TEST_F(RecordOps, ARefusedDeletionIsShownAfterTheRecordWasReleased) {
  EXPECT_FALSE(delete_record(App()->OknoEdycji(), "A1"));  // it has copies
  // The first box is the confirmation question and the second is the server's refusal; the trace
  // shows the refused D came before the release.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], (Box{MessageKind::Error,
                           "Nie można usunąć rekordu, do którego należą egzemplarze"_cp}));
  EXPECT_TRUE(changes.empty());
  const std::string trace = server.trace();
  EXPECT_LT(trace.find("200 D A1"), trace.find("200 X A1"));
  EXPECT_NE(serverCopy("A1"), nullptr);
}

TEST_F(RecordOps, ARecordThatCannotBeLockedIsNotAskedAbout) {
  // When the lock fails, the only box is the server's error, and no question is asked.
  EXPECT_FALSE(delete_record(App()->OknoEdycji(), "B999"));
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error, "Nie ma rekordu B999"}}));
  EXPECT_EQ(zuva_test::countLines(server.trace(), "200 D B999"), 0);
}

TEST_F(RecordOps, NothingHappensWhileNobodyIsLoggedInForEditing) {
  ASSERT_TRUE(App()->OknoEdycji().end_edit_session());
  EXPECT_FALSE(delete_record(App()->OknoEdycji(), "B1"));
  // Seeding "x" proves create_linked_record clears the number when the session is closed, rather
  // than leaving it untouched.
  std::string number = "x";
  create_linked_record(App()->OknoEdycji(), "A1", number);
  EXPECT_EQ(number, "");
  std::string error;
  // With no session, set_record_parent puts its message into error instead of showing a box, and
  // none of the three calls sends an open request.
  set_record_parent(App()->OknoEdycji(), "A2", "A1", error);
  EXPECT_EQ(error, "Operacja niedostępna z tego programu"_cp);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(server.trace().find("200 O"), std::string::npos);
}

TEST_F(RecordOps, ALinkedRecordIsMadeOfTheParentsKindAndLinkedByTheServersProgram) {
  std::string number;
  create_linked_record(App()->OknoEdycji(), "A1", number);
  // The new record takes its parent's letter, here "A" from "A1", and the server's WIAZANIE
  // program links it: parameters name the parent, target names the new number.
  ASSERT_EQ(number.substr(0, 1), "A");
  EXPECT_NE(serverCopy(number), nullptr);
  EXPECT_EQ(zuva_test::countLines(server.trace(), "201 X WIAZANIE parameters=NADRZEDNY|A1| target=" +
                                                      number + "|"),
            1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(plain.empty());    // the program said nothing
  EXPECT_TRUE(changes.empty());  // the caller adds the record to its own tree
}

TEST_F(RecordOpsWithoutLinking, ALetterTypedServerWithoutALinkingProgramMakesNothing) {
  std::string number;
  create_linked_record(App()->OknoEdycji(), "A1", number);
  EXPECT_EQ(number, "");
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error, "Serwer nie realizuje tej funkcji"}}));
  // Without the linking program, the error comes before any U request reaches the server.
  EXPECT_EQ(server.trace().find("200 U"), std::string::npos);
}

TEST_F(ClassicRecordOps, ALinkedRecordCarriesItsParentInDokIdo) {
  std::string number;
  create_linked_record(App()->OknoEdycji(), "         1", number);
  ASSERT_FALSE(number.empty());
  auto created = serverCopy(number);
  ASSERT_NE(created, nullptr);
  // On a classic database the parent's padded number is stored in kParentField of the new record;
  // an unknown parent such as 9999 yields an error box and an empty number.
  EXPECT_EQ(created->GetValue(kParentField), "         1");
  EXPECT_TRUE(boxes.empty());

  create_linked_record(App()->OknoEdycji(), "      9999", number);
  EXPECT_EQ(number, "");
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error, "Nie ma rekordu nadrzędnego 9999"_cp}}));
}

TEST_F(ClassicRecordOps, SettingAndClearingTheParentOfARecord) {
  std::string error = "x";
  set_record_parent(App()->OknoEdycji(), "         2", "         1", error);
  EXPECT_EQ(error, "");
  // The tabs are told with the unpadded number as the second element; kNoParent then removes the
  // parent field entirely rather than emptying it.
  EXPECT_EQ(changes, (Changes{{"", "2"}}));
  auto linked = serverCopy("2");
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->GetValue(kParentField), "         1");

  set_record_parent(App()->OknoEdycji(), "         2", kNoParent, error);
  EXPECT_EQ(error, "");
  auto cleared = serverCopy("2");
  ASSERT_NE(cleared, nullptr);
  EXPECT_EQ(cleared->FindField(kParentField), nullptr);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ClassicRecordOps, ARefusedParentReleasesTheRecordAndReturnsTheServersText) {
  std::string error;
  set_record_parent(App()->OknoEdycji(), "         2", "      9999", error);
  // A refused save returns the server's text in error, releases the record once and leaves it
  // unchanged; a record that cannot be opened returns its own error text, again without a box.
  EXPECT_EQ(error, "Rekord zawiera błędy i nie został zapisany"_cp);
  EXPECT_EQ(zuva_test::countLines(server.trace(), "200 X 2"), 1);
  EXPECT_NE(serverCopy("2"), nullptr);
  EXPECT_TRUE(changes.empty());

  set_record_parent(App()->OknoEdycji(), "      9999", "         1", error);  // cannot be opened
  EXPECT_EQ(error, "Nie ma rekordu 9999");
  EXPECT_TRUE(boxes.empty());  // the caller shows the text
}
