// The chain of converted records taken over into a classic catalogue (the test server as ZUVA1
// with its classic form), without the main window: which records open under which captions with
// which parents, the message when the last one was there already, and the parents handed on when
// the chain's records are saved.
#include "wyszuk/transfer_chain.h"

#include <QLineEdit>
#include <QString>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "../windows/editing_session.h"
#include "platform/codepage.h"
#include "../retrieval/marc_test_support.h"
#include "retrieval/marc_reader.h"
#include "windows/application.h"
#include "windows/editor/record_editor.h"

using platform::literals::operator""_cp;
using session::my_record;
using windows::TOknoEdycji;
using wyszuk::TransferChain;

namespace {

using Kind = session::MessageKind;
using zuva_test::Box;

// One record of a chain: its DOK_IDT and its title; "Zniewolony umysł" is record 12 of the
// catalogue (same author and year), every other title is new.
struct Rec {
  std::string idt;
  std::string title;
};

const std::string kHeld = "Zniewolony umysł"_cp;

class TransferChainTest : public zuva_test::EditingSession {
 protected:
  TransferChainTest() : EditingSession({"--kind", "ZUVA1"}) {}

  void SetUp() override {
    EditingSession::SetUp();
    // The record-change callback the main window gives the editor.
    windows::App()->OknoEdycji().load_forms(*app.CurrentCatalogue(), workFolder, [this](const std::string& o, const std::string& n) {
      changes.emplace_back(o, n);
      chain.PoZapisie(windows::App()->OknoEdycji(), o, n);
    });
  }

  static retrieval::RecordList records(const std::vector<Rec>& recs) {
    retrieval::RecordList out;
    for (const Rec& r : recs) {
      auto m = std::make_unique<my_record>();
      m->SetValue("DOK_IDT", r.idt);
      m->SetValue("AUTOR", r.title == kHeld ? "Miłosz, Czesław"_cp : "Nowak, Jan");
      m->SetValue("TYTUL", r.title);
      m->SetValue("ROK", "1999");
      out.push_back(std::move(m));
    }
    return out;
  }
  void transfer(const std::vector<Rec>& recs) {
    retrieval::RecordList list = records(recs);
    chain.Clear();
    chain.PrzeniesRekordy(windows::App()->OknoEdycji(), list);
    EXPECT_TRUE(list.empty());
  }
  TOknoEdycji& editor() { return windows::App()->OknoEdycji(); }
  // Each open tab as caption=DOK_IDO.
  std::vector<std::string> tabs() {
    std::vector<std::string> out;
    for (int i = 0; i < editor().count(); ++i)
      out.push_back(editor().sheet(i)->openingKey() + "=" + editor().sheet(i)->record().GetValue("DOK_IDO"));
    return out;
  }
  windows::edit_sheet* tab(const std::string& caption) {
    for (int i = 0; i < editor().count(); ++i)
      if (editor().sheet(i)->openingKey() == caption) return editor().sheet(i);
    return nullptr;
  }
  // Saves a tab; the identifier the server gave it.
  std::string save(const std::string& caption) {
    windows::edit_sheet* s = tab(caption);
    if (!s) return "<no tab " + caption + ">";
    editor().pages()->setCurrentWidget(s);
    const std::size_t before = changes.size();
    editor().save_record();
    return changes.size() > before ? changes.back().second : "<not saved>";
  }
  std::string shownParent(const std::string& caption) {
    windows::edit_sheet* s = tab(caption);
    QLineEdit* e = s ? s->findChild<QLineEdit*>("DOK_IDO") : nullptr;
    return e ? platform::fromQt(e->text()) : "<no DOK_IDO control>";
  }

  TransferChain chain;
};

TEST_F(TransferChainTest, OpensTheRecordsTheCatalogueLacksUnderTheirDokIdt) {
  const std::string moved = "Rekord został przeniesiony wcześniej"_cp;
  struct Row {
    const char* name;
    std::vector<Rec> chain;
    std::vector<std::string> tabs;  // caption=DOK_IDO
    std::vector<std::string> list;  // the transfer list, newest first
    std::vector<Box> boxes;
  };
  const std::vector<Row> rows = {
      {"none held", {{"A", "Pierwsza"}, {"B", "Druga"}, {"C", "Trzecia"}}, {"#A=", "#B=", "#C="}, {"C", "B", "A"}, {}},
      {"first held: the next names it in the server's form",
       {{"A", kHeld}, {"B", "Druga"}, {"C", "Trzecia"}}, {"#B=        12", "#C="}, {"C", "B", "A"}, {}},
      {"last held", {{"A", "Pierwsza"}, {"B", "Druga"}, {"C", kHeld}}, {"#A=", "#B="}, {"C", "B", "A"},
       {{Kind::Error, moved}}},
      {"padded DOK_IDT opens trimmed", {{" B ", "Druga"}}, {"#B="}, {" B "}, {}},
      {"empty DOK_IDT between", {{"A", kHeld}, {"", "Druga"}, {"C", "Trzecia"}},
       {"ZUVA #1=        12", "#C="}, {"C", "", "A"}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    boxes.clear();
    transfer(r.chain);
    EXPECT_EQ(tabs(), r.tabs);
    EXPECT_EQ(chain.list(), r.list);
    EXPECT_EQ(boxes, r.boxes);
    for (int i = 0; i < editor().count(); ++i) {
      EXPECT_EQ(editor().sheet(i)->formName(), "");
      EXPECT_EQ(editor().sheet(i)->key(), "");
    }
    answers.assign(16, session::ID_NO);
    while (editor().count() > 0) editor().close_record();
    answers.clear();
  }
}

TEST_F(TransferChainTest, SavingARecordGivesTheNextItsIdentifier) {
  // Two records without a DOK_IDT: each has a caption of its own, and none links across them.
  transfer({{"A", "Pierwsza"}, {" B ", "Druga"}, {"", "Trzecia"}, {"", "Czwarta"}, {"E", "Piąta"_cp}});
  ASSERT_EQ(tabs(), (std::vector<std::string>{"#A=", "#B=", "ZUVA #3=", "ZUVA #4=", "#E="}));

  const std::string a = save("#A");
  ASSERT_EQ(changes.back().first, "#A");
  EXPECT_EQ(tabs(), (std::vector<std::string>{"#B=" + a, "ZUVA #3=", "ZUVA #4=", "#E="}));
  // The live form shows the link: leaving the field must not write the old value back.
  EXPECT_EQ(shownParent("#B"), a);
  tab("#B")->commit();
  EXPECT_EQ(tab("#B")->record().GetValue("DOK_IDO"), a);

  const std::string b = save("#B");
  EXPECT_EQ(tabs(), (std::vector<std::string>{"ZUVA #3=", "ZUVA #4=", "#E="}));
  save("ZUVA #3");
  save("ZUVA #4");
  EXPECT_EQ(tabs(), (std::vector<std::string>{"#E="}));

  const std::unique_ptr<my_record> storedB = serverCopy(b);
  ASSERT_NE(storedB, nullptr) << b;
  EXPECT_EQ(QString::fromStdString(storedB->GetValue("DOK_IDO")).trimmed().toStdString(), a);
  EXPECT_EQ(storedB->GetValue("DOK_IDT"), " B ");
  EXPECT_EQ(storedB->GetValue("TYTUL"), "Druga");

  // A saved record outside the chain, and a delete, link nothing.
  chain.PoZapisie(windows::App()->OknoEdycji(), "", a);
  chain.PoZapisie(windows::App()->OknoEdycji(), "#E", "");
  EXPECT_EQ(tabs(), (std::vector<std::string>{"#E="}));
}

// A hit taken over as it is (its kind letter's form, the server's template overlaid with its
// fields) on a letter-typed catalogue offering the MARC form "U".
class MarcTakeOver : public zuva_test::EditingSession {
 protected:
  MarcTakeOver() : EditingSession({"--marc-form"}) {}
  void pobierz(const std::string& iso2709) {
    const std::unique_ptr<my_record> record = retrieval::ReadIso2709(iso2709);
    windows::App()->OknoEdycji().new_record_of_form(std::string(1, retrieval::RecordKindLetter(*record)), record.get());
  }
};

TEST_F(MarcTakeOver, ALineBreakInAFieldStaysInsideItsValue) {
  // A title whose text carries CR LF and a line that would read as a parent link.
  pobierz(zuva_test::marcRecord({{"100", "1 \x1F" "aNowak, Jan"},
                                 {"245", "10\x1F" "aTytu\xB3 z ko\xF1" "cem\r\nDOK_IDO=1"},
                                 {"260", "  \x1F" "aKrak\xF3w :\x1F" "bZnak,\x1F" "c2003."}}));
  TOknoEdycji& editor = windows::App()->OknoEdycji();
  ASSERT_EQ(editor.count(), 1);
  EXPECT_EQ(editor.sheet(0)->formName(), "U");
  editor.save_record();
  ASSERT_EQ(editor.count(), 0) << (boxes.empty() ? "" : platform::cp1250ToUtf8(boxes.back().text));
  ASSERT_FALSE(changes.empty());
  const std::unique_ptr<my_record> stored = serverCopy(changes.back().second);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("DOK_IDO"), "");
  EXPECT_NE(stored->GetValue("TYTUL").find("DOK_IDO=1"), std::string::npos) << stored->GetValue("TYTUL");
  EXPECT_EQ(stored->GetValue("ROK"), "2003");
}

TEST_F(MarcTakeOver, AnAuthorityRecordAsksForAFormTheCatalogueLacks) {
  pobierz(zuva_test::marcRecord({{"100", "1 \x1F" "aNowak, Jan"}}, "nzx a22"));
  EXPECT_EQ(windows::App()->OknoEdycji().count(), 0);
}

}  // namespace
