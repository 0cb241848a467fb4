// Konwertuj of the Z39.50 window, clicked through the window against yaz-ztest and the test
// catalogue server: the converter the destination's record kinds pick, the records it returns
// opened under their kinds on a letter-typed catalogue, and the chain of records on a classic one
// (records the catalogue already holds, parents' captions replaced on saving, captions never
// repeated, a missing editing form stopping the chain).
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include "common/demo_catalogue.h"
#include "common/test_support.h"
#include "common/yaz_ztest.h"
#include "editing_session.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "common/startup_test_util.h"
#include "windows/application.h"
#include "windows/editor/converted_records.h"
#include "catalogue/settings_loader.h"
#include "windows/queries/z3950_window.h"
#include "windows/tabs/tab_layer.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::Box;
using Kind = session::MessageKind;

namespace {

const std::string kConverters = ZUVA_TEST_CONVERTERS;
// Plan records of books the demo catalogue holds as record 15 and as record 2.
const std::string kRecord15 = "#A\nAUTOR=Gombrowicz, Witold\nTYTUL=Ferdydurke\nROK=1986\n";
const std::string kRecord2 = "#A\nAUTOR=Sienkiewicz, Henryk\nTYTUL=Quo vadis : powieść z czasów Nerona\nROK=2001\n";

// A logged-in editing session, the Z39.50 window's settings on yaz-ztest with converter sections,
// and the main window's tab refresh as the editor's record-change callback.
class KonwertujTest : public zuva_test::EditingSession {
 protected:
  explicit KonwertujTest(std::vector<std::string> serverArgs = {}) : EditingSession(std::move(serverArgs)) {}

  void SetUp() override {
    if (!zuva_test::YazZtest::available()) GTEST_SKIP() << "yaz-ztest is not available";
    EditingSession::SetUp();
    target = std::make_unique<zuva_test::YazZtest>();
    ASSERT_TRUE(target->started());
    parts.pages = &pages;
    parts.identifierBox = &box;
    tabs = std::make_unique<Zakladki>(parts, app);
    App()->OknoEdycji().load_forms(*app.CurrentCatalogue(), workFolder, [this](const std::string& o, const std::string& n) {
      changes.emplace_back(o, n);
      tabs->OdswiezZakladki(o, n);
    });
  }
  void TearDown() override {
    App()->OknoZ3950().hide();
    EditingSession::TearDown();
    tabs.reset();
  }

  // Loads the settings with these converter sections (UTF-8), shows the window and searches for
  // five hits; the first hit is then the current one.
  void showWithConverters(const std::string& sections) {
    startup_test::writeSettings(
        folder.file("ZUVA_TCP.INI"),
        "[Z3950]\nquestion=Q.1|@|T.1|5|\n[Z3950_KATALOG1]\nnazwa=Ztest\nip=127.0.0.1\nport=" +
            std::to_string(target->port()) + "\nbaza=Default\nv=0\nq=0\n" + sections);
    App()->State().LoadSettings(folder.file("ZUVA_TCP.INI"), folder.path);
    forms::SetPictureFolder(std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/");
    App()->OknoZ3950().Pokaz();
    zuva_test::whenModalShown([](QWidget*) { forms::TOknoParametrow::instance().executeButton()->click(); });
    App()->OknoZ3950().ZapytanieClick();
    ASSERT_NE(App()->OknoZ3950().browser(), nullptr);
  }
  // A converter section for the test library that returns the records of the plan file.
  std::string planConverter(const std::string& kinds) {
    return "[KONWERTER1]\ndll=" + kConverters + "/kdz_test_plan.so\nz=U\ndo=" + kinds +
           "\nplan=" + folder.file("plan.txt") + "\n";
  }
  // The records the plan library returns next (UTF-8 text, written as CP1250).
  void plan(const std::string& utf8) { zuva_test::writeBytes(folder.file("plan.txt"), platform::utf8ToCp1250(utf8)); }
  void konwertuj() {
    ASSERT_TRUE(App()->OknoZ3950().convertButton()->isEnabled());
    App()->OknoZ3950().convertButton()->click();
  }

  TOknoEdycji& editor() { return App()->OknoEdycji(); }
  edit_sheet* tab(const std::string& openingKey) {
    for (int i = 0; i < editor().count(); ++i)
      if (editor().sheet(i)->openingKey() == openingKey) return editor().sheet(i);
    return nullptr;
  }
  // Each open tab's opening key and DOK_IDO, in tab order.
  std::vector<std::string> chain() {
    std::vector<std::string> out;
    for (int i = 0; i < editor().count(); ++i)
      out.push_back(editor().sheet(i)->openingKey() + "=" + editor().sheet(i)->record().GetValue("DOK_IDO"));
    return out;
  }
  // Saves a tab; the identifier the server gave it (the last record change).
  std::string save(const std::string& openingKey) {
    edit_sheet* s = tab(openingKey);
    if (!s) return "<no tab " + openingKey + ">";
    editor().pages()->setCurrentWidget(s);
    const std::size_t before = changes.size();
    editor().save_record();
    return changes.size() > before ? changes.back().second : "<not saved>";
  }
  std::vector<Box> errorBoxes() const {
    std::vector<Box> out;
    for (const Box& b : boxes)
      if (b.kind == Kind::Error) out.push_back(b);
    return out;
  }

  std::unique_ptr<zuva_test::YazZtest> target;
  startup_test::Folder folder;
  QTabWidget pages;
  QComboBox box;
  MainWindowParts parts;
  std::unique_ptr<Zakladki> tabs;
};

class KonwertujLetterTyped : public KonwertujTest {};

class KonwertujClassic : public KonwertujTest {
 protected:
  KonwertujClassic() : KonwertujTest({"--kind", "ZUVA1"}) {}
  static std::string book(const std::string& title) {
    return "#A\nAUTOR=Nowak, Jan\nTYTUL=" + title + "\nROK=2020\nMIEJSCE=Kraków\n";
  }
};

TEST_F(KonwertujLetterTyped, EachRecordOpensUnderItsKindWithItsForm) {
  showWithConverters("[KONWERTER1]\ndll=" + kConverters + "/kdz_test_full.so\nz=U\ndo=AB\n");
  TOknoZ3950& w = App()->OknoZ3950();
  // The first hit is current after the search, without a click.
  EXPECT_EQ(w.browser()->SelectedKey, "1");
  boxes.clear();
  konwertuj();
  // The library's message came through the error box; it made a record of kind A and one of B.
  EXPECT_EQ(boxes, (std::vector<Box>{{Kind::Error, "translate|1"}}));
  ASSERT_EQ(editor().count(), 2);
  const edit_sheet* a = editor().sheet(0);
  const edit_sheet* b = editor().sheet(1);
  EXPECT_EQ(a->openingKey(), "#A");
  EXPECT_EQ(a->formName(), "A");
  EXPECT_EQ(a->key(), "A");
  EXPECT_EQ(a->record().GetValue("ZRODLO"), "U");
  EXPECT_EQ(b->openingKey(), "#B");
  EXPECT_EQ(b->formName(), "B");
  const std::string title = a->record().GetValue("245Z.1.1.1.1");
  EXPECT_FALSE(title.empty());
  EXPECT_EQ(b->record().GetValue("TYTUL"), title);
}

TEST_F(KonwertujLetterTyped, AKindTextNamingALocalRecordStillSavesANewRecord) {
  showWithConverters(planConverter("AB"));
  const std::unique_ptr<session::my_record> before = serverCopy("A1");
  ASSERT_NE(before, nullptr);
  plan("#A1\nAUTOR=Nowak, Jan\nTYTUL=Nowa książka\nROK=2020\nMIEJSCE=Kraków\n");
  konwertuj();
  ASSERT_EQ(editor().count(), 1);
  edit_sheet* s = editor().active();
  EXPECT_EQ(s->openingKey(), "#A1");
  EXPECT_EQ(s->formName(), "A");
  // The tab's key asks the server for a new record of the form, not for record A1.
  EXPECT_EQ(s->key(), "A");
  ASSERT_NE(s->findChild<QLineEdit*>("MIEJSCE"), nullptr);
  EXPECT_EQ(s->findChild<QLineEdit*>("MIEJSCE")->text(), QString::fromUtf8("Kraków"));

  const std::string id = save("#A1");
  ASSERT_EQ(editor().count(), 0) << id;
  EXPECT_NE(id, "A1");
  const std::unique_ptr<session::my_record> saved = serverCopy(id);
  ASSERT_NE(saved, nullptr) << id;
  EXPECT_EQ(saved->GetValue("TYTUL"), "Nowa książka"_cp);
  const std::unique_ptr<session::my_record> after = serverCopy("A1");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->GetValue("TYTUL"), before->GetValue("TYTUL"));
  EXPECT_EQ(after->GetValue("AUTOR"), before->GetValue("AUTOR"));
}

TEST_F(KonwertujLetterTyped, ARecordWhoseFormTheEditorLacksStopsTheChain) {
  showWithConverters(planConverter("AB"));
  // "a": has_form would say yes (it ignores case), but the editor opens only the form "A".
  plan("#A\nTYTUL=Pierwsza\n#a\nTYTUL=Druga\n#B\nTYTUL=Trzecia\n");
  boxes.clear();
  konwertuj();
  EXPECT_EQ(boxes, (std::vector<Box>{{Kind::Error, "Brak formularza edycji \"a\""}}));
  ASSERT_EQ(editor().count(), 1);
  EXPECT_EQ(editor().sheet(0)->openingKey(), "#A");
}

TEST_F(KonwertujLetterTyped, WithoutAConverterOrItsTranslateNothingOpens) {
  // The catalogue's record kinds are A and B: a converter writing C is no converter for it.
  showWithConverters("[KONWERTER1]\ndll=" + kConverters + "/kdz_test_full.so\nz=U\ndo=C\n"
                     "[KONWERTER2]\ndll=" + kConverters + "/kdz_test_full.so\nz=X\ndo=A\n");
  EXPECT_FALSE(App()->OknoZ3950().convertButton()->isEnabled());
  App()->OknoZ3950().KonwertujClick();
  EXPECT_EQ(editor().count(), 0);

  // A library without translate is offered, and clicking it only says so.
  const std::string path = kConverters + "/kdz_test_no_translate.so";
  showWithConverters("[KONWERTER1]\ndll=" + path + "\nz=U\ndo=BA\n");
  boxes.clear();
  konwertuj();
  EXPECT_EQ(boxes, (std::vector<Box>{{Kind::Error, "Brak funkcji translate w module "_cp + path}}));
  EXPECT_EQ(editor().count(), 0);
}

TEST_F(KonwertujClassic, ARecordTheCatalogueHoldsBecomesTheParentOfTheNext) {
  showWithConverters(planConverter("") + "[KONWERTER2]\ndll=" + kConverters + "/kdz_test_full.so\nz=U\ndo=AB\n");
  // One record is open already: the new tab is the second.
  App()->OknoEdycji().open_record_of_form("", "1");
  ASSERT_EQ(editor().count(), 1);
  plan(kRecord15 + book("Dalszy ciąg"));
  boxes.clear();
  konwertuj();
  EXPECT_EQ(errorBoxes(), std::vector<Box>{});
  ASSERT_EQ(editor().count(), 2);
  EXPECT_EQ(chain(), (std::vector<std::string>{"1=", "ZUVA #2=        15"}));
  const edit_sheet* s = tab("ZUVA #2");
  EXPECT_EQ(s->formName(), "");
  EXPECT_EQ(s->key(), "");
  EXPECT_EQ(s->record().GetValue("TYTUL"), "Dalszy ciąg"_cp);

  // Every record already there: nothing opens, and the librarian is told.
  plan(kRecord15 + kRecord2);
  boxes.clear();
  konwertuj();
  EXPECT_EQ(boxes, (std::vector<Box>{{Kind::Error, "Rekord został przeniesiony wcześniej"_cp}}));
  EXPECT_EQ(editor().count(), 2);
}

TEST_F(KonwertujClassic, AParentSavedFirstGivesItsChildTheRealIdentifier) {
  showWithConverters(planConverter(""));
  plan(book("Rodzic pierwszy") + book("Dziecko pierwsze"));
  konwertuj();
  EXPECT_EQ(chain(), (std::vector<std::string>{"ZUVA #1=", "ZUVA #2=ZUVA #1"}));
  const std::string parent = save("ZUVA #1");
  ASSERT_EQ(editor().count(), 1) << parent;
  EXPECT_EQ(chain(), (std::vector<std::string>{"ZUVA #2=" + parent}));
  EXPECT_EQ(tab("ZUVA #2")->findChild<QLineEdit*>("DOK_IDO")->text().toStdString(), parent);

  // A second pair while the first child is open: no caption in use is handed out again, so the
  // first child's save cannot give the new child a parent.
  plan(book("Rodzic drugi") + book("Dziecko drugie"));
  konwertuj();
  EXPECT_EQ(chain(), (std::vector<std::string>{"ZUVA #2=" + parent, "ZUVA #3=", "ZUVA #4=ZUVA #3"}));
  const std::string child = save("ZUVA #2");
  EXPECT_EQ(chain(), (std::vector<std::string>{"ZUVA #3=", "ZUVA #4=ZUVA #3"}));
  const std::unique_ptr<session::my_record> stored = serverCopy(child);
  ASSERT_NE(stored, nullptr) << child;
  EXPECT_EQ(stored->GetValue("DOK_IDO"), parent);
  EXPECT_EQ(stored->GetValue("TYTUL"), "Dziecko pierwsze");
}

TEST_F(KonwertujClassic, TwoBooksOfOneSeriesOpenTheSeriesOnce) {
  showWithConverters(planConverter(""));
  const std::string series = "#A\nDOK_IDT=SERIA:Biblioteka Narodowa\nAUTOR=\nTYTUL=Biblioteka Narodowa\nROK=2020\n";
  // book() begins with its kind line "#A".
  plan(series + "#A\nDOK_IDT=pl000303\n" + book("Pan Tadeusz").substr(3));
  konwertuj();
  plan(series + "#A\nDOK_IDT=pl000304\n" + book("Kordian").substr(3));
  boxes.clear();
  konwertuj();
  // The series of the second book is the tab the first one opened.
  EXPECT_EQ(chain(), (std::vector<std::string>{"ZUVA #1=", "ZUVA #2=ZUVA #1", "ZUVA #3=ZUVA #1"}));
  EXPECT_EQ(errorBoxes(), std::vector<Box>{});

  editor().save_all();
  ASSERT_EQ(editor().count(), 0) << ::testing::PrintToString(errorBoxes());
  ASSERT_EQ(changes.size(), 3u);
  const std::string seriesId = changes[0].second;
  for (std::size_t i = 1; i < 3; ++i) {
    const std::unique_ptr<session::my_record> stored = serverCopy(changes[i].second);
    ASSERT_NE(stored, nullptr) << changes[i].second;
    EXPECT_EQ(stored->GetValue("DOK_IDO"), seriesId) << stored->GetValue("TYTUL");
  }
  EXPECT_EQ(serverCopy(seriesId)->GetValue("TYTUL"), "Biblioteka Narodowa");
}

// A classic catalogue whose single form the editor could not load.
class KonwertujClassicWithoutForm : public KonwertujTest {
 protected:
  KonwertujClassicWithoutForm() : KonwertujTest({"--kind", "ZUVA1", "--catalogue", catalogueWithoutForm()}) {}
  static std::string catalogueWithoutForm() {
    static const zuva_test::Catalogue copy;
    QFile::remove(copy.file("forms/klasyczny.epr"));
    return copy.path();
  }
};

TEST_F(KonwertujClassicWithoutForm, NothingOpensAndNoParentPointsAtAMissingTab) {
  showWithConverters(planConverter(""));
  plan(kRecord15 + "#A\nTYTUL=Nowa\nROK=2020\n#A\nTYTUL=Dziecko\nROK=2020\n");
  boxes.clear();
  konwertuj();
  // The record the catalogue holds needs no form; the first to open stops the chain, once.
  EXPECT_EQ(boxes, (std::vector<Box>{{Kind::Error, "Brak formularza edycji \"\""}}));
  EXPECT_EQ(editor().count(), 0);
}

}  // namespace
