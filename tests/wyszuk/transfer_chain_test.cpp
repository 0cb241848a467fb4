// The chain of converted records taken over into a classic catalogue (the test server as ZUVA1
// with its classic form), without the main window: which records open under which captions with
// which parents, the message when the last one was there already, and the parents handed on when
// the chain's records are saved.
#include "wyszuk/transfer_chain.h"

#include <QLineEdit>
#include <QString>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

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
  // Goes into DOK_IDT unchanged. The rows expect an empty value to open under a "ZUVA #n" caption
  // and link to nothing, and a padded value to open trimmed while the chain's list keeps the
  // padding.
  std::string idt;
  std::string title;
};

// Kept in the same _cp form as the titles the records carry, because records() compares TYTUL
// values against it byte for byte to pick the held author.
const std::string kHeld = "Zniewolony umysł"_cp;

class TransferChainTest : public zuva_test::EditingSession {
 protected:
  // The server runs as a classic ZUVA1 catalogue, so records open without a form name and parents
  // are passed through DOK_IDO.
  TransferChainTest() : EditingSession({"--kind", "ZUVA1"}) {}

  void SetUp() override {
    // The base SetUp has to run first: the editor and the current catalogue used below come from
    // it.
    EditingSession::SetUp();
    // The record-change callback the main window gives the editor.
    windows::App()->OknoEdycji().load_forms(*app.CurrentCatalogue(), workFolder, [this](const std::string& o, const std::string& n) {
      // Each save reports (old caption, new identifier). It is logged first so save() can see
      // whether the save happened, and then handed to the chain so it can set the identifier as
      // the parent of the next record.
      changes.emplace_back(o, n);
      chain.PoZapisie(windows::App()->OknoEdycji(), o, n);
    });
  }

  // Only the held title gets "Miłosz, Czesław" as author; every record gets the year 1999. With
  // the same title, author and year as catalogue record 12, the server's duplicate check finds it,
  // and every other record counts as new.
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
    // Clearing the chain first makes each call begin a new transfer list. PrzeniesRekordy takes
    // the records out of the list, so an empty list afterwards shows each one was taken.
    retrieval::RecordList list = records(recs);
    chain.Clear();
    chain.PrzeniesRekordy(windows::App()->OknoEdycji(), list);
    EXPECT_TRUE(list.empty());
  }
  TOknoEdycji& editor() { return windows::App()->OknoEdycji(); }
  // Each open tab as caption=DOK_IDO.
  std::vector<std::string> tabs() {
    std::vector<std::string> out;
    // An empty DOK_IDO shows as a bare "=", for example "#A=", so an unlinked tab is easy to tell
    // from a linked one.
    for (int i = 0; i < editor().count(); ++i)
      out.push_back(editor().sheet(i)->openingKey() + "=" + editor().sheet(i)->record().GetValue("DOK_IDO"));
    return out;
  }
  windows::edit_sheet* tab(const std::string& caption) {
    // Returns the first sheet whose opening key matches, or nullptr when no open tab has that
    // caption.
    for (int i = 0; i < editor().count(); ++i)
      if (editor().sheet(i)->openingKey() == caption) return editor().sheet(i);
    return nullptr;
  }
  // Saves a tab; the identifier the server gave it.
  std::string save(const std::string& caption) {
    // save_record takes no caption, so the sheet is made current first. A missing tab and an
    // unsaved record give marker strings rather than "", so a failed assertion shows which one
    // happened.
    windows::edit_sheet* s = tab(caption);
    if (!s) return "<no tab " + caption + ">";
    editor().pages()->setCurrentWidget(s);
    const std::size_t before = changes.size();
    editor().save_record();
    return changes.size() > before ? changes.back().second : "<not saved>";
  }
  std::string shownParent(const std::string& caption) {
    // Reads the DOK_IDO field on the live form rather than the record, so the test sees what the
    // user would see.
    windows::edit_sheet* s = tab(caption);
    QLineEdit* e = s ? s->findChild<QLineEdit*>("DOK_IDO") : nullptr;
    return e ? platform::fromQt(e->text()) : "<no DOK_IDO control>";
  }

  TransferChain chain;
};

TEST_F(TransferChainTest, OpensTheRecordsTheCatalogueLacksUnderTheirDokIdt) {
  // Expected as the one error when the chain's last record is already in the catalogue; the
  // records before it still open.
  const std::string moved = "Rekord został przeniesiony wcześniej"_cp;
  struct Row {
    const char* name;
    std::vector<Rec> chain;
    std::vector<std::string> tabs;  // caption=DOK_IDO
    std::vector<std::string> list;  // the transfer list, newest first
    std::vector<Box> boxes;
  };
  // Row "first held": A matches record 12, so it opens no tab, and B's parent is 12 padded in the
  // server's form. Row "empty DOK_IDT between": the middle record still takes 12 as its parent,
  // while C links to nothing.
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
    // Every tab the chain opens is expected to have no form name and no key, since none of them is
    // stored yet.
    for (int i = 0; i < editor().count(); ++i) {
      EXPECT_EQ(editor().sheet(i)->formName(), "");
      EXPECT_EQ(editor().sheet(i)->key(), "");
    }
    // Every close asks whether to save, and ID_NO closes without saving. Sixteen answers is more
    // than any row has tabs. They are cleared afterwards so no leftover answer reaches the next
    // row.
    answers.assign(16, session::ID_NO);
    while (editor().count() > 0) editor().close_record();
    answers.clear();
  }
}

TEST_F(TransferChainTest, SavingARecordGivesTheNextItsIdentifier) {
  // Two records without a DOK_IDT: each has a caption of its own, and none links across them.
  transfer({{"A", "Pierwsza"}, {" B ", "Druga"}, {"", "Trzecia"}, {"", "Czwarta"}, {"E", "Piąta"_cp}});
  // The records without a DOK_IDT are named by position, as the third and fourth.
  ASSERT_EQ(tabs(), (std::vector<std::string>{"#A=", "#B=", "ZUVA #3=", "ZUVA #4=", "#E="}));

  const std::string a = save("#A");
  ASSERT_EQ(changes.back().first, "#A");
  // Saving #A closes its tab and gives #B the new identifier as DOK_IDO. "ZUVA #3" still has no
  // parent because an empty DOK_IDT breaks the link on both sides.
  EXPECT_EQ(tabs(), (std::vector<std::string>{"#B=" + a, "ZUVA #3=", "ZUVA #4=", "#E="}));
  // The live form shows the link: leaving the field must not write the old value back.
  EXPECT_EQ(shownParent("#B"), a);
  // commit copies the form into the record. If the form still held the old empty DOK_IDO, the
  // record would lose the link here.
  tab("#B")->commit();
  EXPECT_EQ(tab("#B")->record().GetValue("DOK_IDO"), a);

  const std::string b = save("#B");
  // After #B is saved, "ZUVA #3" still has an empty parent: the link stops at the record with no
  // DOK_IDT.
  EXPECT_EQ(tabs(), (std::vector<std::string>{"ZUVA #3=", "ZUVA #4=", "#E="}));
  save("ZUVA #3");
  save("ZUVA #4");
  EXPECT_EQ(tabs(), (std::vector<std::string>{"#E="}));

  const std::unique_ptr<my_record> storedB = serverCopy(b);
  ASSERT_NE(storedB, nullptr) << b;
  // Trimmed before comparing, because the server may pad the identifier it stores. DOK_IDT keeps
  // its padding exactly.
  EXPECT_EQ(QString::fromStdString(storedB->GetValue("DOK_IDO")).trimmed().toStdString(), a);
  EXPECT_EQ(storedB->GetValue("DOK_IDT"), " B ");
  EXPECT_EQ(storedB->GetValue("TYTUL"), "Druga");

  // A saved record outside the chain, and a delete, link nothing.
  chain.PoZapisie(windows::App()->OknoEdycji(), "", a);
  // An empty old caption is a record that was not in the chain, and an empty new identifier is a
  // delete. Neither should set any tab's parent.
  chain.PoZapisie(windows::App()->OknoEdycji(), "#E", "");
  EXPECT_EQ(tabs(), (std::vector<std::string>{"#E="}));
}

TEST_F(TransferChainTest, ASeriesClosedUnsavedNamesTheBooksLeftWithoutIt) {
  // The main window's watcher of tabs closed unsaved.
  editor().set_closed_unsaved([this](const std::string& caption) { chain.PoZamknieciu(editor(), caption); });
  transfer({{"SERIA:Poezje", "Pierwsza"}, {"pl1", "Druga"}});
  ASSERT_EQ(tabs(), (std::vector<std::string>{"#SERIA:Poezje=", "#pl1="}));
  // The series tab is made current because close_record acts on the current page. The single ID_NO
  // answer makes this a close without saving.
  editor().pages()->setCurrentWidget(tab("#SERIA:Poezje"));
  boxes.clear();
  answers = {session::ID_NO};
  editor().close_record();
  answers.clear();
  EXPECT_EQ(tabs(), std::vector<std::string>{"#pl1="});
  // The first box is the save question; the second is the chain's note naming each child left
  // without its parent.
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(boxes[0].kind, Kind::YesNoCancel);
  EXPECT_EQ(boxes[1], (Box{Kind::Note, "Rekord nadrzędny \"#SERIA:Poezje\" został zamknięty bez zapisania: "
                                       "bez powiązania z nim pozostają rekordy: #pl1"_cp}));
  // Closing the parent unsaved drops every link that waited for it.
  EXPECT_EQ(chain.links(), std::vector<TransferChain::Link>{});
}

// A hit taken over as it is (its kind letter's form, the server's template overlaid with its
// fields) on a letter-typed catalogue offering the MARC form "U".
class MarcTakeOver : public zuva_test::EditingSession {
 protected:
  MarcTakeOver() : EditingSession({"--marc-form"}) {}
  void pobierz(const std::string& iso2709) {
    // A default-constructed state, as a freshly opened Z39.50 window has. The record's kind
    // letter, read with this state, picks the form to open.
    const retrieval::MarcReaderState state;  // as a Z39.50 window starts
    const std::unique_ptr<my_record> record = retrieval::ReadIso2709(iso2709, state);
    windows::App()->OknoEdycji().new_record_of_form(std::string(1, retrieval::RecordKindLetter(*record, state)),
                                                    record.get());
  }
};

// The title carries CR LF and then text that looks like a "DOK_IDO=1" line. After saving, the
// stored DOK_IDO must stay empty and that text must remain inside TYTUL, and ROK must come out as
// the bare year from field 260.
TEST_F(MarcTakeOver, ALineBreakInAFieldStaysInsideItsValue) {
  // A title whose text carries CR LF and a line that would read as a parent link.
  pobierz(zuva_test::marcRecord({{"100", "1 \x1F" "aNowak, Jan"},
                                 {"245", "10\x1F" "aTytu\xB3 z ko\xF1" "cem\r\nDOK_IDO=1"},
                                 {"260", "  \x1F" "aKrak\xF3w :\x1F" "bZnak,\x1F" "c2003."}}));
  TOknoEdycji& editor = windows::App()->OknoEdycji();
  ASSERT_EQ(editor.count(), 1);
  EXPECT_EQ(editor.sheet(0)->formName(), "U");
  editor.save_record();
  // No tab left means the save went through and closed the tab. Otherwise the last box, turned
  // into UTF-8, explains why.
  ASSERT_EQ(editor.count(), 0) << (boxes.empty() ? "" : platform::cp1250ToUtf8(boxes.back().text));
  ASSERT_FALSE(changes.empty());
  const std::unique_ptr<my_record> stored = serverCopy(changes.back().second);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("DOK_IDO"), "");
  EXPECT_NE(stored->GetValue("TYTUL").find("DOK_IDO=1"), std::string::npos) << stored->GetValue("TYTUL");
  EXPECT_EQ(stored->GetValue("ROK"), "2003");
}

TEST_F(MarcTakeOver, AnAuthorityRecordAsksForAFormTheCatalogueLacks) {
  // Nothing must open here: the test's name says the form this record's kind asks for is not in
  // the catalogue.
  pobierz(zuva_test::marcRecord({{"100", "1 \x1F" "aNowak, Jan"}}, "nzx a22"));
  EXPECT_EQ(windows::App()->OknoEdycji().count(), 0);
}

}  // namespace

// The chains over a fake editor and catalogue: which tabs open, which links wait, and what each
// record is stored with, whatever the order of the saves.
namespace {

// origin is set only on tabs opened by Import, and storedId only on tabs opened by openStored.
// TabOf and StoredTab search by these two fields.
struct FakeTab {
  std::string caption, title, parent;
  std::string origin;    // an imported record's
  std::string storedId;  // a stored record's, open again
};
struct FakeStored {
  std::string title, parent;
};

// Stands in for the editor and catalogue over plain containers. Its chain calls back into this
// object, and everything it says is logged in said with a one-letter prefix.
class FakeEditor : public wyszuk::ChainEditor {
 public:
  std::vector<FakeTab> tabs;
  std::map<std::string, FakeStored> stored;  // by identifier
  std::vector<std::string> said;             // "E:" errors, "N:" notes, "S:" tabs shown
  wyszuk::TransferChain chain;
  std::string brokenCheck;  // non-empty: the duplicate check cannot be made
  int saves = 0;

  std::string Held(my_record& record, std::string& error) override {
    // Each check reports brokenCheck as its error, so setting it makes every later check fail.
    // Records count as duplicates by title alone; the first matching identifier in map order is
    // returned, or "" when none matches.
    error = brokenCheck;
    for (const auto& [id, s] : stored)
      if (s.title == record.GetValue("TYTUL")) return id;
    return {};
  }
  bool CanImport() override { return true; }
  // Counts the tabs open now, so with two tabs open the next import is "ZUVA #3". Closing a tab
  // can therefore make a caption come up again.
  std::string ImportCaption() override { return "ZUVA #" + std::to_string(tabs.size() + 1); }
  void Import(const std::string& caption, const my_record& record, const std::string& origin) override {
    // The tab takes its parent from the record's DOK_IDO as it arrives from the chain.
    tabs.push_back({caption, record.GetValue("TYTUL"), record.GetValue("DOK_IDO"), origin, {}});
  }
  std::string TabOf(const std::string& origin) override {
    // An empty origin matches no tab, so tabs opened by openStored are never found by origin.
    for (const FakeTab& t : tabs)
      if (!origin.empty() && t.origin == origin) return t.caption;
    return {};
  }
  std::string StoredTab(const std::string& id) override {
    for (const FakeTab& t : tabs)
      if (!id.empty() && t.storedId == id) return t.caption;
    return {};
  }
  bool IsOpen(const std::string& caption) override { return find(caption) != tabs.end(); }
  void Show(const std::string& caption) override { said.push_back("S:" + caption); }
  // Every open tab with that caption gets the parent.
  void SetOpenParent(const std::string& caption, const std::string& parentId) override {
    for (FakeTab& t : tabs)
      if (t.caption == caption) t.parent = parentId;
  }
  void SetStoredParent(const std::string& id, const std::string& parentId, std::string& error) override {
    // An identifier missing from the catalogue is reported as an error and changes nothing; the
    // last block of LinksGoWithTheirTabs depends on this.
    if (!stored.count(id)) {
      error = "brak rekordu";
      return;
    }
    stored[id].parent = parentId;
  }
  // Messages are turned into UTF-8 so the expected strings can be written as plain literals.
  void Error(const std::string& text) override { said.push_back("E:" + platform::cp1250ToUtf8(text)); }
  void Note(const std::string& text) override { said.push_back("N:" + platform::cp1250ToUtf8(text)); }

  // Konwertuj of a chain of (DOK_IDT, title) records.
  void convert(const std::vector<Rec>& recs, const std::string& source = "cel:210/BN") {
    retrieval::RecordList list;
    for (const Rec& r : recs) {
      auto m = std::make_unique<my_record>();
      m->SetValue("DOK_IDT", r.idt);
      m->SetValue("TYTUL", r.title);
      list.push_back(std::move(m));
    }
    chain.PrzeniesRekordy(*this, list, source);
  }
  // Zapisz of a tab as the editor does it: stored, the change reported, the tab closed.
  // A stored record stays under its identifier.
  std::string save(const std::string& caption) {
    // New records get 100, 101 and so on, in save order. A reopened stored tab keeps its
    // identifier, so saving it overwrites the same entry and does not add a duplicate.
    auto t = find(caption);
    if (t == tabs.end()) return "<no tab " + caption + ">";
    const std::string id = t->storedId.empty() ? std::to_string(100 + saves++) : t->storedId;
    // Stored before PoZapisie, so the chain can set a parent on this record. The tab is removed
    // only after PoZapisie, so the chain still sees it open during the callback.
    stored[id] = {t->title, t->parent};
    chain.PoZapisie(*this, caption, id);
    tabs.erase(find(caption));
    return id;
  }
  // Saves in opening order, always the front tab, until no tab is left.
  void saveAll() {
    while (!tabs.empty()) save(tabs.front().caption);
  }
  // Zamknij answered "Nie": the editor tells the chain.
  void close(const std::string& caption) {
    // The tab is removed before the chain is told, as after a close without saving in the editor.
    tabs.erase(find(caption));
    chain.PoZamknieciu(*this, caption);
  }
  // A stored record opened in a tab of its own (keyed by its identifier, as the editor keys it).
  void openStored(const std::string& id) { tabs.push_back({id, stored[id].title, stored[id].parent, {}, id}); }
  // "<not stored>" is kept separate from "", which means stored with no parent.
  std::string parentOf(const std::string& title) const {
    for (const auto& [id, s] : stored)
      if (s.title == title) return s.parent;
    return "<not stored>";
  }
  // Used to show that a series met in two conversions was stored only once.
  int storedCount(const std::string& title) const {
    int n = 0;
    for (const auto& [id, s] : stored) n += s.title == title;
    return n;
  }
  std::string idOf(const std::string& title) const {
    for (const auto& [id, s] : stored)
      if (s.title == title) return id;
    return "<not stored>";
  }
  std::vector<std::string> captions() const {
    std::vector<std::string> out;
    for (const FakeTab& t : tabs) out.push_back(t.caption);
    return out;
  }

 private:
  std::vector<FakeTab>::iterator find(const std::string& caption) {
    return std::find_if(tabs.begin(), tabs.end(), [&](const FakeTab& t) { return t.caption == caption; });
  }
};

TEST(TransferChains, TwoBooksOfOneSeriesKeepTheSeriesAsParentInEveryOrderOfSaving) {
  const std::string waitNote =
      "N:Rekord nadrzędny \"#SERIA:Poezje\" nie jest jeszcze zapisany: powiązanie z nim zostanie dodane po jego "
      "zapisaniu";
  // Sorted first so next_permutation goes through all six save orders of the three tabs.
  std::vector<std::string> order = {"#SERIA:Poezje", "#pl1", "#pl2"};
  std::sort(order.begin(), order.end());
  do {
    SCOPED_TRACE(::testing::PrintToString(order));
    FakeEditor f;
    // Two conversions share the series. The second must find the series tab the first opened, not
    // open a new one.
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl2", "Kordian"}});
    // The series of the second book is the tab the first chain opened.
    EXPECT_EQ(f.captions(), (std::vector<std::string>{"#SERIA:Poezje", "#pl1", "#pl2"}));
    EXPECT_EQ(f.chain.links(), (std::vector<wyszuk::TransferChain::Link>{{"#SERIA:Poezje", "#pl1", ""},
                                                                          {"#SERIA:Poezje", "#pl2", ""}}));
    // Holds only the second conversion's DOK_IDTs, newest first.
    EXPECT_EQ(f.chain.list(), (std::vector<std::string>{"pl2", "SERIA:Poezje"}));
    std::vector<std::string> notes;
    bool seriesSaved = false;
    for (const std::string& caption : order) {
      f.save(caption);
      // A book saved while the series is still unsaved gets the wait note. For example, the order
      // pl1, SERIA, pl2 gives one note, from pl1.
      if (caption == "#SERIA:Poezje") seriesSaved = true;
      else if (!seriesSaved) notes.push_back(waitNote);
    }
    EXPECT_EQ(f.said, notes);
    EXPECT_EQ(f.storedCount("Poezje"), 1);
    EXPECT_EQ(f.parentOf("Pan Tadeusz"), f.idOf("Poezje"));
    EXPECT_EQ(f.parentOf("Kordian"), f.idOf("Poezje"));
    // Once everything is saved, no link is left waiting.
    EXPECT_EQ(f.chain.links(), std::vector<wyszuk::TransferChain::Link>{});
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(TransferChains, LinksGoWithTheirTabsAndNothingElseChanges) {
  {
    SCOPED_TRACE("the series closed unsaved: the books link to nothing, a later series is theirs");
    FakeEditor f;
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
    // Closing the series unsaved names #pl1 at once, so the later save of #pl1 says nothing more
    // and stores no parent.
    f.close("#SERIA:Poezje");
    f.save("#pl1");
    EXPECT_EQ(f.said, std::vector<std::string>{"N:Rekord nadrzędny \"#SERIA:Poezje\" został zamknięty bez zapisania: "
                                               "bez powiązania z nim pozostają rekordy: #pl1"});
    EXPECT_EQ(f.parentOf("Pan Tadeusz"), "");
    // The new series tab from this conversion becomes the parent only of the book converted with
    // it.
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl2", "Kordian"}});
    f.save("#SERIA:Poezje");
    f.save("#pl2");
    EXPECT_EQ(f.parentOf("Kordian"), f.idOf("Poezje"));
    EXPECT_EQ(f.parentOf("Pan Tadeusz"), "");
  }
  {
    SCOPED_TRACE("a book closed unsaved takes nothing; the series saved later is the other's");
    FakeEditor f;
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl2", "Kordian"}});
    // The closed book drops out of the chain, so the series save only reaches #pl2, which gets the
    // series identifier in its open tab.
    f.close("#pl1");
    f.save("#SERIA:Poezje");
    EXPECT_EQ(f.tabs.size(), 1u);
    EXPECT_EQ(f.tabs[0].parent, f.idOf("Poezje"));
  }
  {
    SCOPED_TRACE("the series stored already: the second book names it, nothing waits");
    FakeEditor f;
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
    const std::string series = f.save("#SERIA:Poezje");
    // The series is now held, so the check finds it: no series tab opens, and both open books get
    // its identifier at once.
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl2", "Kordian"}});
    EXPECT_EQ(f.captions(), (std::vector<std::string>{"#pl1", "#pl2"}));
    EXPECT_EQ(f.tabs[0].parent, series);
    EXPECT_EQ(f.tabs[1].parent, series);
    EXPECT_EQ(f.chain.links(), std::vector<wyszuk::TransferChain::Link>{});
  }
  {
    SCOPED_TRACE("a chain of three saved from its end: each record stored again with its parent");
    FakeEditor f;
    f.convert({{"A", "Pierwsza"}, {"B", "Druga"}, {"C", "Trzecia"}});
    // Each record is saved before its parent. Each parent's save stores the child again with its
    // identifier, and each early save gets one wait note, two in all.
    f.save("#C");
    f.save("#B");
    f.save("#A");
    EXPECT_EQ(f.parentOf("Trzecia"), f.idOf("Druga"));
    EXPECT_EQ(f.parentOf("Druga"), f.idOf("Pierwsza"));
    EXPECT_EQ(f.parentOf("Pierwsza"), "");
    EXPECT_EQ(f.said.size(), 2u);
  }
  {
    SCOPED_TRACE("the same hit converted twice opens nothing and shows its tab");
    FakeEditor f;
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
    // The second conversion opens no tab; it only brings the book's tab forward with Show. No link
    // is added twice.
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
    EXPECT_EQ(f.captions(), (std::vector<std::string>{"#SERIA:Poezje", "#pl1"}));
    EXPECT_EQ(f.chain.links().size(), 1u);
    EXPECT_EQ(f.said, std::vector<std::string>{"S:#pl1"});
  }
  {
    SCOPED_TRACE("a check that cannot be made keeps every chain as it was");
    FakeEditor f;
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
    // Every later duplicate check now fails with this text.
    f.brokenCheck = "GETINTEGER: zerwane połączenie"_cp;
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl2", "Kordian"}});
    // The failed check is said once, and the second conversion opens nothing and leaves the first
    // chain's links and list as they were.
    EXPECT_EQ(f.said, std::vector<std::string>{"E:GETINTEGER: zerwane połączenie"});
    EXPECT_EQ(f.captions(), (std::vector<std::string>{"#SERIA:Poezje", "#pl1"}));
    EXPECT_EQ(f.chain.links().size(), 1u);
    EXPECT_EQ(f.chain.list(), (std::vector<std::string>{"pl1", "SERIA:Poezje"}));
  }
  {
    SCOPED_TRACE("a parent that cannot be set on the catalogue is said");
    FakeEditor f;
    f.convert({{"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
    const std::string book = f.save("#pl1");
    // Removing the stored book makes the later SetStoredParent fail, and that failure must be said
    // as an error naming both identifiers.
    f.stored.erase(book);  // gone meanwhile
    f.said.clear();
    f.save("#SERIA:Poezje");
    ASSERT_EQ(f.said.size(), 1u);
    EXPECT_EQ(f.said[0], "E:Nie udało się powiązać rekordu " + book + " z rekordem nadrzędnym " + f.idOf("Poezje") +
                             ": brak rekordu");
  }
}

// Every shape in which a link could be lost: each ends with the parent stored as the chain gave
// it, or with the note that names the record left without it; never neither.
TEST(TransferChains, NoLinkIsLostUnsaid) {
  // Used both as the series title and as part of its DOK_IDT, so captions and parents can be
  // compared in one name.
  const std::string bn = "Biblioteka Narodowa";
  // Builds the note said when a parent tab closes unsaved, naming the children left without it.
  const auto closedNote = [](const std::string& parent, const std::string& children) {
    return "N:Rekord nadrzędny \"" + parent + "\" został zamknięty bez zapisania: bez powiązania z nim pozostają rekordy: " +
           children;
  };
  const auto waitNote = [](const std::string& parent) {
    return "N:Rekord nadrzędny \"" + parent + "\" nie jest jeszcze zapisany: powiązanie z nim zostanie dodane po jego "
           "zapisaniu";
  };
  struct Row {
    const char* name;
    std::function<void(FakeEditor&)> steps;
    // title -> the title of the parent it is stored with ("" none)
    std::map<std::string, std::string> parents;
    // what was said, "{title}" standing for the identifier the record was stored under
    std::vector<std::string> said;
  };
  const std::vector<Row> rows = {
      {"the series closed unsaved, another volume converted, all saved",
       [&](FakeEditor& f) {
         // The series closes unsaved before anything is saved, so Quo vadis stays without a
         // parent. The next conversion opens a new series tab at the end, and Lalka links to it.
         f.convert({{"SERIA:" + bn, bn}, {"pl000302", "Quo vadis"}});
         f.close("#SERIA:" + bn);
         f.convert({{"SERIA:" + bn, bn}, {"pl000301", "Lalka"}});
         EXPECT_EQ(f.captions(), (std::vector<std::string>{"#pl000302", "#SERIA:" + bn, "#pl000301"}));
         f.saveAll();
       },
       {{"Quo vadis", ""}, {bn, ""}, {"Lalka", bn}},
       {closedNote("#SERIA:" + bn, "#pl000302")}},
      {"a book saved first, its series closed unsaved, a tab of that caption opened again and saved",
       [&](FakeEditor& f) {
         // The book is saved first and gets a wait note. The closed-series note then names it by
         // its stored identifier, which is why the expected text uses the "{Tom pierwszy}"
         // placeholder.
         f.convert({{"SERIA:Seria Mala", "Seria Mala"}, {"pl1", "Tom pierwszy"}});
         f.save("#pl1");
         f.close("#SERIA:Seria Mala");
         f.convert({{"SERIA:Seria Mala", "Seria Mala"}, {"pl2", "Tom drugi"}});
         f.save("#SERIA:Seria Mala");
         f.save("#pl2");
       },
       {{"Tom pierwszy", ""}, {"Seria Mala", ""}, {"Tom drugi", "Seria Mala"}},
       {waitNote("#SERIA:Seria Mala"), closedNote("#SERIA:Seria Mala", "{Tom pierwszy}")}},
      {"a book's tab open again after its series were stored: it takes the series the check found",
       [&](FakeEditor& f) {
         // The series Poezje is closed while its own parent is then saved. The later conversions
         // find both series held by title, so the reconverted book's open tab is only shown and
         // given Poezje as its parent.
         f.convert({{"SERIA:Nadrzędna", "Nadrzędna"}, {"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
         f.close("#SERIA:Poezje");
         f.save("#SERIA:Nadrzędna");
         f.convert({{"SERIA:Nadrzędna", "Nadrzędna"}, {"SERIA:Poezje", "Poezje"}, {"pl2", "Kordian"}});
         f.save("#SERIA:Poezje");
         f.save("#pl2");
         // Both series held now: the open book is brought forward with its parent set.
         f.said.clear();
         f.convert({{"SERIA:Nadrzędna", "Nadrzędna"}, {"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
         EXPECT_EQ(f.said, std::vector<std::string>{"S:#pl1"});
         f.save("#pl1");
       },
       {{"Nadrzędna", ""}, {"Poezje", "Nadrzędna"}, {"Kordian", "Poezje"}, {"Pan Tadeusz", "Poezje"}},
       {"S:#pl1"}},
      {"one 001 in two sources: two records, each with its own series",
       [&](FakeEditor& f) {
         f.convert({{"SERIA:" + bn, bn}, {"pl000301", "Lalka"}});
         // The same DOK_IDT from another source opens its own tab, with " (2)" added to the
         // caption, and gets its own series.
         f.convert({{"SERIA:Inna", "Inna seria"}, {"pl000301", "Inna ksiazka z innej biblioteki"}}, "inny:210/X");
         // The first source's book converted again is the tab it has.
         f.convert({{"SERIA:" + bn, bn}, {"pl000301", "Lalka"}});
         EXPECT_EQ(f.captions(),
                   (std::vector<std::string>{"#SERIA:" + bn, "#pl000301", "#SERIA:Inna", "#pl000301 (2)"}));
         f.saveAll();
       },
       {{bn, ""}, {"Lalka", bn}, {"Inna seria", ""}, {"Inna ksiazka z innej biblioteki", "Inna seria"}},
       {"S:#pl000301"}},
      {"a stored book open in this program's own tab gets its series there",
       [&](FakeEditor& f) {
         f.convert({{"SERIA:Poezje", "Poezje"}, {"pl1", "Pan Tadeusz"}});
         // The book is saved before its series and then reopened under its identifier. When the
         // series is saved, the parent goes into that open tab through StoredTab, and saving the
         // tab again stores it.
         const std::string book = f.save("#pl1");
         f.openStored(book);
         f.save("#SERIA:Poezje");
         ASSERT_EQ(f.captions(), std::vector<std::string>{book});
         EXPECT_EQ(f.tabs[0].parent, f.idOf("Poezje"));
         f.save(book);
       },
       {{"Poezje", ""}, {"Pan Tadeusz", "Poezje"}},
       {waitNote("#SERIA:Poezje")}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FakeEditor f;
    r.steps(f);
    std::vector<std::string> said = r.said;
    // Each "{title}" in an expected line is replaced by that record's stored identifier. Only the
    // first occurrence in each line is replaced.
    for (std::string& line : said)
      for (const auto& [title, parent] : r.parents) {
        const std::string mark = "{" + title + "}";
        if (const auto at = line.find(mark); at != std::string::npos) line.replace(at, mark.size(), f.idOf(title));
      }
    EXPECT_EQ(f.said, said);
    EXPECT_TRUE(f.tabs.empty());
    // Equal counts, together with storedCount of 1 for each title, show that no record was stored
    // twice.
    EXPECT_EQ(f.stored.size(), r.parents.size());
    for (const auto& [title, parent] : r.parents) {
      SCOPED_TRACE(title);
      EXPECT_EQ(f.storedCount(title), 1);
      EXPECT_EQ(f.parentOf(title), parent.empty() ? "" : f.idOf(parent));
    }
  }
}

}  // namespace
