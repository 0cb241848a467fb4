/*
 * Runs the composite query window. TOknoZlozone builds the widgets and keeps the catalogue and
 * feedback only for the length of run(). On each show it refills the sort box and the history
 * list. A double click on a history line folds that line's result number into the text through
 * CombineWithResult, using the sign from DoubleClickChoice. OK hands the text to RunCompositeQuery
 * and closes the window only when that query finds something.
 */
#include "windows/queries/compound_query.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "platform/message_dialog.h"
#include "session/zuva_files.h"
#include "catalogue/catalogue.h"
#include "catalogue/queries.h"
#include "catalogue/settings_loader.h"
#include "windows/queries/sort_box.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

using Hourglass = platform::Hourglass;

QString qt(const std::string& cp1250) { return platform::toQt(cp1250); }

}  // namespace

// For example, text 12, number 7 and sign '/' give "(12)/7", so each further click nests the
// earlier text in brackets.
std::string CombineWithResult(const std::string& text, const std::string& number, char sign) {
  if (text.empty()) return number;
  return "(" + text + ")" + sign + number;
}

// A zero count covers both no results and a failed run; then nothing goes to history and the
// window stays open.
bool RunCompositeQuery(QueryFeedback& feedback, Catalogue& catalogue, const std::string& text, int sortIndex) {
  if (text.empty()) {
    platform::showPlainMessage("Wypełnij pole wyrażenia wyszukiwawczego"_cp);
    return false;
  }
  session::zuva_files* files = catalogue.Files();
  if (!files) return false;
  // The sort prefix goes only into the text that is run, not into the history line.
  const std::string prefix = SortPrefix(files->ResultSortOrders(), sortIndex);
  std::int32_t n = 0;
  {
    // The hourglass is scoped to the query run alone and is gone before history is updated or the
    // result shown.
    Hourglass hourglass;
    n = run_query(feedback, catalogue, prefix + text);
  }
  if (n == 0) return false;
  add_to_history(catalogue, text, n);
  feedback.ShowResult(n);
  return true;
}


TOknoZlozone::TOknoZlozone(ProgramSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      settings_(settings) {
  setObjectName("TOknoZlozone");
  setWindowTitle(qt("Zapytanie złożone"_cp));

  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(qt("Wyrażenie wyszukiwawcze"_cp), this);
  layout->addWidget(label);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  label->setBuddy(Edit1);
  layout->addWidget(Edit1);

  auto* listLabel = new QLabel(qt("Lista zapytań"_cp), this);
  layout->addWidget(listLabel);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setMinimumSize(420, 160);
  layout->addWidget(ListBox1, 1);

  auto* row = new QHBoxLayout;
  const DoubleClickChoice choice = MakeDoubleClickChoice(this, Qt::Vertical);
  RadioGroup1 = choice.group;
  PoszerzRadio = choice.poszerz;
  ZawezRadio = choice.zawez;
  OproczRadio = choice.oprocz;
  operators_ = choice.operators;
  row->addWidget(RadioGroup1);

  GroupBox1 = new QGroupBox(qt("Sortowanie wyniku"_cp), this);
  GroupBox1->setObjectName("GroupBox1");
  auto* sortLayout = new QVBoxLayout(GroupBox1);
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setObjectName("ComboBox1");
  sortLayout->addWidget(ComboBox1);
  sortLayout->addStretch();
  row->addWidget(GroupBox1, 1);
  layout->addLayout(row);

  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  layout->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, [this] { onOk(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { onDoubleClick(ListBox1->row(item)); });
  // The program's choice raises nothing; only the user's choice sets the shared index.
  connect(ComboBox1, &QComboBox::activated, this, [this](int index) { settings_.querySort = index; });
}

// Button ids are the sign characters themselves. checkedId() gives -1 when nothing is checked, and
// that case, like any other id, falls back to '*'.
char DoubleClickChoice::sign() const {
  const int id = operators->checkedId();
  return id == '+' || id == '/' ? static_cast<char>(id) : '*';
}

// The button group is parented to owner, not to the group box, and the ids '+', '*' and '/' are
// what sign() returns.
DoubleClickChoice MakeDoubleClickChoice(QWidget* owner, Qt::Orientation orientation) {
  DoubleClickChoice c;
  c.group = new QGroupBox(qt("podwójne kliknięcie"_cp), owner);
  c.group->setObjectName("RadioGroup1");
  QBoxLayout* radios = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(c.group))
                                                   : new QHBoxLayout(c.group);
  c.poszerz = new QRadioButton(qt("poszerz (\"lub\")"_cp), c.group);
  c.poszerz->setObjectName("PoszerzRadio");
  c.zawez = new QRadioButton(qt("zawęż (\"i\")"_cp), c.group);
  c.zawez->setObjectName("ZawezRadio");
  c.oprocz = new QRadioButton(qt("zawęż (\"oprócz\")"_cp), c.group);
  c.oprocz->setObjectName("OproczRadio");
  c.operators = new QButtonGroup(owner);
  c.operators->addButton(c.poszerz, '+');
  c.operators->addButton(c.zawez, '*');
  c.operators->addButton(c.oprocz, '/');
  c.zawez->setChecked(true);
  for (QRadioButton* r : {c.poszerz, c.zawez, c.oprocz}) radios->addWidget(r);
  return c;
}

char TOknoZlozone::operatorSign() const {
  // Rebuilds the struct from the stored widgets only to reuse sign(), which reads only the button
  // group.
  return DoubleClickChoice{RadioGroup1, PoszerzRadio, ZawezRadio, OproczRadio, operators_}.sign();
}

// The pointers are set before exec() so that showEvent and the handlers see the catalogue, and
// they are cleared afterwards so later signals do nothing. The text field is emptied on every run,
// but the operator choice carries over.
void TOknoZlozone::run(Catalogue& catalogue, QueryFeedback& feedback) {
  catalogue_ = &catalogue;
  feedback_ = &feedback;
  Edit1->clear();
  exec();
  catalogue_ = nullptr;
  feedback_ = nullptr;
}

// Refilled on every show, so the sort keys and history follow the current catalogue and the shared
// sort index.
void TOknoZlozone::showEvent(QShowEvent* event) {
  session::zuva_files* files = catalogue_ ? catalogue_->Files() : nullptr;
  const std::vector<std::string> keys = files ? files->ResultSortOrders() : std::vector<std::string>{};
  FillSortBox(*ComboBox1, *GroupBox1, keys, settings_.querySort);
  fillHistory();
  QDialog::showEvent(event);
}

void TOknoZlozone::fillHistory() {
  ListBox1->clear();
  if (!catalogue_) return;
  for (const std::string& line : catalogue_->History().lines) ListBox1->addItem(qt(line));
}

void TOknoZlozone::onDoubleClick(int row) {
  if (!catalogue_) return;
  const QueryHistory& h = catalogue_->History();
  // Rows index the history's numbers list; a row beyond that list, such as when lines outnumber
  // numbers, is ignored.
  if (row < 0 || row >= static_cast<int>(h.numbers.size())) return;
  Edit1->setText(qt(CombineWithResult(platform::fromQt(Edit1->text()), h.numbers[static_cast<std::size_t>(row)],
                                      operatorSign())));
}

// After a failed query the window stays open and the history list is read again.
void TOknoZlozone::onOk() {
  if (!catalogue_ || !feedback_) return;
  if (RunCompositeQuery(*feedback_, *catalogue_, platform::fromQt(Edit1->text()), ComboBox1->currentIndex())) {
    accept();
  } else {
    fillHistory();
  }
}

}  // namespace windows
