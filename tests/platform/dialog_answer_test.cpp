// The tests' dialog-answering helper: it answers what comes, in order, and fails when nothing came.
#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "common/dialog_answer.h"

using zuva_test::DialogAnswer;

namespace {

// A message box with a title, a text and buttons, shown as the program shows one.
int ask(const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No) {
  QMessageBox box(QMessageBox::Question, title, text, buttons);
  return box.exec();
}

}  // namespace

TEST(DialogAnswer, AStepNoDialogCameForFailsTheTest) {
  EXPECT_NONFATAL_FAILURE({ zuva_test::Answer<> answer([](QWidget&) {}); }, "no dialog came for step 1");
  EXPECT_NONFATAL_FAILURE(
      {
        DialogAnswer answer;
        answer.press<QMessageBox>("Yes", {"Pytanie", ""}).press<QMessageBox>("No", {"", "Drugie"});
        ask("Pytanie", "Pierwsze");
      },
      "no dialog came for step 2 (QMessageBox saying \"Drugie\")");
  // The one-shot form fails at the test's end.
  EXPECT_NONFATAL_FAILURE(
      {
        zuva_test::whenModalShown([](QWidget*) {});
        zuva_test::endPendingAnswers();
      },
      "no dialog came");
  // A button the dialog does not have fails too, and the dialog is closed rather than left hanging.
  int result = -1;
  EXPECT_NONFATAL_FAILURE(
      {
        DialogAnswer answer;
        answer.press("Anuluj");
        result = ask("Pytanie", "Bez anulowania");
      },
      "no button \"Anuluj\"");
  EXPECT_EQ(result, QDialog::Rejected);
}

TEST(DialogAnswer, AnswersASequenceAndABoxOpenedFromAnotherBoxsAnswer) {
  std::vector<std::string> seen;
  int inner = -1;
  DialogAnswer answer;
  answer
      .then<QMessageBox>([&](QMessageBox& outer) {
        seen.push_back(outer.text().toStdString());
        // While the first box still waits, a second opens over it and is answered by the next step.
        inner = ask("Drugie", "Wewnątrz");
        outer.button(QMessageBox::No)->click();
      })
      .press("Yes", {"Drugie", ""})
      .press("Yes", {"Trzecie", ""});
  EXPECT_EQ(ask("Pierwsze", "Na zewnątrz"), QMessageBox::No);
  EXPECT_EQ(inner, QMessageBox::Yes);
  EXPECT_EQ(ask("Trzecie", "Potem"), QMessageBox::Yes);
  EXPECT_EQ(seen, std::vector<std::string>{"Na zewnątrz"});
  EXPECT_EQ(answer.answered(), 3u);
}

TEST(DialogAnswer, ADialogTheNextStepDoesNotMatchGoesToOthers) {
  // The older helper waits for "B"; "A" is left to the younger one.
  DialogAnswer forB;
  forB.press("Yes", {"B", ""});
  DialogAnswer forA;
  forA.press("No", {"A", ""});
  EXPECT_EQ(ask("A", "pierwsze"), QMessageBox::No);
  EXPECT_EQ(ask("B", "drugie"), QMessageBox::Yes);

  // Past its steps a helper rejects, counts and, when asked to, fails what else comes.
  {
    DialogAnswer rest;
    rest.rejectOthers<QMessageBox>();
    EXPECT_EQ(ask("C", "trzecie", QMessageBox::Ok | QMessageBox::Cancel), QDialog::Rejected);
    EXPECT_EQ(rest.rejected(), 1u);
  }
  EXPECT_NONFATAL_FAILURE(
      {
        DialogAnswer none;
        none.failOthers();
        ask("D", "nieoczekiwane", QMessageBox::Ok | QMessageBox::Cancel);
      },
      "a dialog nobody expected: \"D\"");
}
