// The parameter dialog: param_string in and out, confirming and cancelling, the engine settings of
// a run, the sort choice and the filtered runs over compiled form files.
#include "forms/param_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "common/message_capture.h"
#include "common/test_support.h"
#include "forms/form_fields.h"
#include "forms/form_list.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/my_record.h"

using namespace platform::literals;
using namespace forms;

namespace {

const std::string ESC1 = std::string(1, kParamEscape) + "1";

// A form of two fields A and B.
std::unique_ptr<my_formular> twoFields() {
  auto root = std::make_unique<my_formular>(0, 0);
  root->add<my_label>(2, 2, "Parametry:");
  root->add<my_lineedit>(10, 20, 150, "A");
  root->add<my_lineedit>(10, 50, 150, "B");
  return root;
}

QLineEdit* edit(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }

void clickExecute(QWidget* dialog) {
  static_cast<TOknoParametrow*>(dialog)->executeButton()->click();
}

// What a host callback saw.
struct Seen {
  std::vector<std::pair<int, std::string>> events;
  std::vector<void*> data;
};
Seen* seen = nullptr;
std::optional<StringList> recordingCallback(void* data, unsigned char action, session::my_record*,
                                            const std::string& name) {
  if (seen) {
    seen->events.emplace_back(action, name);
    seen->data.push_back(data);
  }
  return std::nullopt;
}

}  // namespace

TEST(ParamString, EncodesBarsAndReadsPairsBack) {
  EXPECT_EQ(encode_param_value("a|b||"), "a" + ESC1 + "b" + ESC1 + ESC1);
  EXPECT_EQ(decode_param_value("a" + ESC1 + "b\x1b" "2\x1b"), "a|b\x1b" "2\x1b");
  std::string s;
  append_param(s, "TYTUŁ"_cp, "x|y");
  append_param(s, "B", "");
  EXPECT_EQ(s, "TYTUŁ|x"_cp + ESC1 + "y|B||");

  struct Row {
    std::string text;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  const Row rows[] = {
      {"", {}},
      {"||", {{"", ""}}},
      {"A|1|B||", {{"A", "1"}, {"B", ""}}},
      {"A|1" + ESC1 + "2|C", {{"A", "1|2"}, {"C", ""}}},
  };
  for (const Row& r : rows) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const param_pair& p : read_param_string(r.text)) got.emplace_back(p.name, p.value);
    EXPECT_EQ(got, r.pairs) << r.text;
  }

  session::my_record record;
  EXPECT_EQ(record_param_string(record), "||");
  record.SetValue("A", "1|2");
  record.AddField("B", "");
  EXPECT_EQ(record_param_string(record), "A|1" + ESC1 + "2|B||");

  EXPECT_EQ(filter_param_string("A|1|R.1|x" + ESC1 + "|Q|7|R.10|y|", {"R.*", "Z"}),
            "R.1|x" + ESC1 + "|R.10|y|");
  EXPECT_EQ(filter_param_string("A|1|", {"B"}), "||");
}

TEST(ParamDialog, ConfirmedFormReturnsEveryFieldOfItsRecord) {
  TOknoParametrow dialog;
  auto form = twoFields();
  // The run's engine settings, as the form's controls are built and while the dialog is open.
  FormSettingsOwner settings;
  settings.values.maxRows = 200;
  settings.values.decimalSeparator = '.';
  settings.values.maskFont = "";
  struct During {
    int rows = 0;
    char separator = 0;
    std::string maskFont, a, caption;
    QSize client;
  } during;
  zuva_test::whenModalShown([&](QWidget* w) {
    during = {form_settings().maxRows, form_settings().decimalSeparator, form_settings().maskFont, edit(w, "A")->text().toStdString(),
              platform::fromQt(w->windowTitle()), w->size()};
    edit(w, "B")->setText(platform::toQt("ź|ó"_cp));
    clickExecute(w);
  });
  std::string result = "stary";
  Seen s;
  seen = &s;
  // Z is not a field of the form and E's empty value makes no field: Z comes back, E does not.
  dialog.run_form("Zestawienie wypożyczeń"_cp, *form, result, "A|1" + ESC1 + "2|Z|9|E||",
                  &recordingCallback, &dialog);
  seen = nullptr;
  EXPECT_EQ(result, "A|1" + ESC1 + "2|Z|9|B|ź"_cp + ESC1 + "ó|"_cp);
  EXPECT_EQ(during.a, "1|2");
  EXPECT_EQ(during.caption, "Zestawienie wypożyczeń"_cp);
  EXPECT_EQ(during.rows, 999);
  EXPECT_EQ(during.separator, ',');
  EXPECT_EQ(during.maskFont, "Courier New/-14/B");
  // Client size: the form's right edge + 2 (160 + 2), its bottom + the button panel + 10.
  EXPECT_EQ(during.client, QSize(162, 70 + 48 + 10));
  EXPECT_EQ(form_settings().maxRows, 200);
  EXPECT_EQ(form_settings().decimalSeparator, '.');
  EXPECT_EQ(form_settings().maskFont, "");

  // The confirmation reaches the callback as command "WYKONAJ" with the run's own data, last.
  ASSERT_FALSE(s.events.empty());
  EXPECT_EQ(s.events.back(), (std::pair<int, std::string>{4, "WYKONAJ"}));
  EXPECT_EQ(s.data.back(), &dialog);
  EXPECT_EQ(dialog.live_root(), nullptr);
  EXPECT_FALSE(dialog.running());
}

TEST(ParamDialog, CancelGivesEmptyAndAnEmptyRecordGivesTwoBars) {
  TOknoParametrow dialog;
  auto form = twoFields();
  std::string result = "stary";
  zuva_test::whenModalShown([](QWidget* w) {
    edit(w, "A")->setText("x");
    w->close();
  });
  dialog.run_form("P", *form, result, "A|1|", nullptr, nullptr);
  EXPECT_EQ(result, "");

  // Enter in a field confirms as the default button does.
  auto empty = std::make_unique<my_formular>(0, 0);
  empty->add<my_label>(0, 0, "Bez pól"_cp);
  zuva_test::whenModalShown([](QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->findChild<QPushButton*>("Button1"), &press);
  });
  dialog.run_form("P", *empty, result, "", nullptr, nullptr);
  EXPECT_EQ(result, "||");

  zuva_test::whenModalShown([](QWidget* w) {
    edit(w, "B")->setText("b");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit(w, "B"), &press);
  });
  dialog.run_form("P", *form, result, "", nullptr, nullptr);
  EXPECT_EQ(result, "B|b|");
}

TEST(ParamDialog, SortOptionsShowForOneRunAndGiveTheChosenIndex) {
  TOknoParametrow dialog;
  auto form = twoFields();
  const StringList names = {"Autor", "Tytuł"_cp, "Rok"};
  struct During {
    bool shown = false;
    QStringList items;
    int index = -1, width = 0;
  } during;
  dialog.set_sort_options(names, 2);
  zuva_test::whenModalShown([&](QWidget* w) {
    auto* d = static_cast<TOknoParametrow*>(w);
    during.shown = d->sortGroup()->isVisible();
    for (int i = 0; i < d->sortCombo()->count(); ++i) during.items << d->sortCombo()->itemText(i);
    during.index = d->sortCombo()->currentIndex();
    during.width = w->width();
    d->sortCombo()->setCurrentIndex(3);
    clickExecute(w);
  });
  std::string result;
  dialog.run_form("P", *form, result, "", nullptr, nullptr);
  EXPECT_TRUE(during.shown);
  EXPECT_EQ(during.items, (QStringList{"bez sortowania", "Autor", "Tytuł", "Rok"}));
  EXPECT_EQ(during.index, 2);
  EXPECT_EQ(during.width, 103 + 249 + 5);  // the group's right edge decides the smallest width
  EXPECT_EQ(dialog.sort_index(), 3);
  EXPECT_TRUE(dialog.sortGroup()->isHidden());

  // The next run without options shows no sort group.
  bool shownAgain = true;
  zuva_test::whenModalShown([&](QWidget* w) {
    shownAgain = static_cast<TOknoParametrow*>(w)->sortGroup()->isVisible();
    clickExecute(w);
  });
  dialog.run_form("P", *form, result, "", nullptr, nullptr);
  EXPECT_FALSE(shownAgain);

  // An index outside the list selects "bez sortowania".
  dialog.set_sort_options(names, 5);
  EXPECT_EQ(dialog.sort_index(), 0);
  dialog.set_sort_options(names, -1);
  EXPECT_EQ(dialog.sort_index(), 0);
}

// Form files go through the compiler hook; these tests give one that builds forms in code.
// Message boxes are recorded too.
class ParamFileRuns : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  std::vector<std::string> files;  // the files compiled
  ScopedFormCompiler compiler{[this](const std::string& file, const ScriptMessageHook&) {
    files.push_back(file);
    if (file == "brak.epr") return std::unique_ptr<my_formular>();
    if (file == "zly.epr") throw std::runtime_error("Nie można otworzyć pliku obrazka");
    // A field A and a LIST whose rows hold R.# and S.#.
    auto root = std::make_unique<my_formular>(0, 0);
    root->add<my_lineedit>(0, 0, 100, "A");
    auto* list = root->add<my_list>(0, 30, 200, 66, 3, "#");
    list->add<my_lineedit>(0, 0, 90, "R.#");
    list->add<my_lineedit>(100, 0, 90, "S.#");
    return root;
  }};
};

TEST_F(ParamFileRuns, FilteredRunKeepsThePairsTheFormUses) {
  TOknoParametrow dialog;
  std::string result, params = "A|1|Q|7|R.1|x|";
  zuva_test::whenModalShown([](QWidget* w) {
    edit(w, "S.2")->setText("y|z");
    clickExecute(w);
  });
  dialog.run_file_filtered_nocb("P", "formularz.epr", result, params);
  EXPECT_EQ(files, std::vector<std::string>{"formularz.epr"});
  EXPECT_EQ(result, "A|1|R.1|x|S.2|y" + ESC1 + "z|");
  EXPECT_EQ(params, "A|1|Q|7|R.1|x|S.2|y" + ESC1 + "z|");

  // Only pairs the form does not use: "||", the parameters still hold everything.
  params = "Q|7|";
  zuva_test::whenModalShown([](QWidget* w) { clickExecute(w); });
  dialog.run_file_filtered_nocb("P", "formularz.epr", result, params);
  EXPECT_EQ(result, "||");
  EXPECT_EQ(params, "Q|7|");

  // Cancelled: empty result, parameters unchanged.
  params = "A|1|";
  zuva_test::whenModalShown([](QWidget* w) {
    edit(w, "A")->setText("2");
    w->close();
  });
  dialog.run_file_filtered_nocb("P", "formularz.epr", result, params);
  EXPECT_EQ(result, "");
  EXPECT_EQ(params, "A|1|");
}

TEST_F(ParamFileRuns, AFileThatDoesNotCompileGivesTheEmptyResult) {
  TOknoParametrow dialog;
  std::string result = "x", params = "A|1|";
  dialog.set_sort_options({"Autor"}, 1);
  dialog.run_file("P", "brak.epr", result, params);
  EXPECT_EQ(result, "");
  EXPECT_TRUE(dialog.sortGroup()->isHidden());
  dialog.run_file_filtered_nocb("P", "brak.epr", result, params);
  EXPECT_EQ(result, "");
  EXPECT_EQ(params, "A|1|");
  EXPECT_TRUE(boxes.empty());

  // A compiler failure is shown and runs nothing.
  dialog.run_file("P", "zly.epr", result, params);
  EXPECT_EQ(result, "");
  EXPECT_EQ(boxes, std::vector<std::string>{"Nie można otworzyć pliku obrazka"});

  // With the real compiler back, a file that cannot be read is said so and runs nothing.
  const ScopedFormCompiler realCompiler({});
  dialog.run_file("P", "nie-ma-takiego.epr", result, params);
  EXPECT_EQ(result, "");
  EXPECT_EQ(plain, std::vector<std::string>{"Brak pliku \"nie-ma-takiego.epr\""});
}

TEST_F(ParamFileRuns, HostCallbackGetsTheLiveRootAndCanRefreshFields) {
  TOknoParametrow dialog;
  Seen s;
  seen = &s;
  struct Refresh {
    static std::optional<StringList> cb(void* data, unsigned char action,
                                        session::my_record* record, const std::string& name) {
      recordingCallback(data, action, record, name);
      if (action == form_action::change && name == "A") {
        record->SetValue("R.1", "z hosta");
        static_cast<my_editor*>(data)->refresh("R.1");
      }
      return std::nullopt;
    }
  };
  std::string rowText;
  zuva_test::whenModalShown([&](QWidget* w) {
    edit(w, "A")->setText("a");
    rowText = edit(w, "R.1")->text().toStdString();
    clickExecute(w);
  });
  std::string result;
  dialog.run_file_cb("P", "formularz.epr", result, "", &Refresh::cb);
  seen = nullptr;
  EXPECT_EQ(rowText, "z hosta");
  EXPECT_EQ(result, "A|a|R.1|z hosta|");
  ASSERT_FALSE(s.data.empty());
  EXPECT_NE(s.data.front(), nullptr);
  for (void* d : s.data) EXPECT_EQ(d, s.data.front());  // the one live root of the run
}
