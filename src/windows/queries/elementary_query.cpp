/*
 * Runs the elementary query window for one index and the special criterion query. ElementaryQuery
 * holds the alternatives from the upper memo, the expression from the lower memo and the search
 * mode. The window copies widgets into it with readWidgets before each action and copies them back
 * with writeWidgets. The fold buttons merge the alternatives into the expression through
 * FoldAlternatives, and OK runs the expression prefixed by the quoted index name. The "Poprzednie"
 * button steps back through the expressions of earlier successful queries, which the logic object
 * keeps across showings. SpecialQuestion runs a criterion, with or without its server parameter
 * form, straight to a result set.
 */
#include "windows/queries/elementary_query.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "forms/param_dialog.h"
#include "forms/server_params.h"
#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "session/text_utils.h"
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

// Lines are joined with no separator, so a multi-line expression becomes one text.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}


// Memo lines as the engine's text; the empty memo has no lines.
std::vector<std::string> memoLines(const QPlainTextEdit* memo) {
  // Text "a\n" gives {"a", ""}; the trailing empty line is kept and later skipped by the fold.
  std::vector<std::string> out;
  const QString text = memo->toPlainText();
  if (text.isEmpty()) return out;
  for (const QString& line : text.split('\n')) out.push_back(platform::fromQt(line));
  return out;
}

void setMemoLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << qt(line);
  memo->setPlainText(list.join('\n'));
}

}  // namespace

// Each word carries blanks on both sides so that it can be concatenated directly; the final return
// covers values outside the enum, such as a cast button id.
std::string ModeWord(SearchMode mode) {
  switch (mode) {
    case SearchMode::Rowny: return " RÓWNY "_cp;
    case SearchMode::Poczatek: return " POCZĄTEK "_cp;
    case SearchMode::Slowo: return " SŁOWO "_cp;
    case SearchMode::Liczba: return " LICZBA ";
    case SearchMode::Wzorzec: return " WZORZEC ";
  }
  return " POCZĄTEK "_cp;
}

std::string OperatorLub() { return " LUB "; }
std::string OperatorI() { return " I "; }
std::string OperatorOprocz() { return " OPRÓCZ "_cp; }

// Each quote, #, &, bracket or | gets a backslash in front, so a"b becomes a\"b inside the quoted
// alternative.
std::string EscapeAlternative(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '"' || c == '#' || c == '&' || c == '(' || c == ')' || c == '|') out += '\\';
    out += c;
  }
  return out;
}

// Example: alternatives {"a", "b"} with mode Poczatek and op " LUB " give ' POCZĄTEK "a"  LUB
// POCZĄTEK "b"'. An existing expression X becomes "(X)  LUB " in front of that. When nothing
// folds, both lists are left as they were and false is returned.
bool FoldAlternatives(std::vector<std::string>& alternatives, std::vector<std::string>& expression,
                      SearchMode mode, const std::string& op) {
  const std::string word = ModeWord(mode);
  std::string text;
  bool used = false;
  for (const std::string& line : alternatives) {
    if (line.empty()) continue;
    if (used) text += " " + op;
    text += word + "\"" + EscapeAlternative(line) + "\"";
    used = true;
  }
  if (!used) return false;
  alternatives.clear();
  std::string previous = joined(expression);
  // Starting a fresh expression with OPRÓCZ puts DOWOLNY in front, so the exclusion has a
  // left-hand side.
  if (!previous.empty()) previous = "(" + previous + ") " + op;
  else if (op == OperatorOprocz()) previous = "DOWOLNY " + op;
  // The expression collapses to one line; the alternatives were cleared above, ready for the next
  // set.
  expression.assign(1, previous + text);
  return true;
}

void ElementaryQuery::Begin(const std::string& indexName) {
  indexName_ = indexName;
  // Starts at the newest stored expression, so each opening of the window walks back from the
  // latest query.
  pointer_ = static_cast<int>(previous_.size()) - 1;
}

void ElementaryQuery::Reset() {
  mode = SearchMode::Poczatek;
  alternatives.clear();
  expression.clear();
}

// Only the first expression line is replaced. The pointer then moves back, and once it passes the
// oldest entry further presses do nothing.
void ElementaryQuery::Previous() {
  if (pointer_ < 0 || pointer_ >= static_cast<int>(previous_.size())) return;
  const std::string& text = previous_[static_cast<std::size_t>(pointer_)];
  if (expression.empty()) expression.push_back(text);
  else expression.front() = text;
  --pointer_;
}

std::string ElementaryQuery::Caption() const { return "Szukaj wg \"" + indexName_ + "\""; }
std::string ElementaryQuery::IndexPart() const { return QuoteName(indexName_); }
std::string ElementaryQuery::Expression() const { return joined(expression); }

bool ElementaryQuery::Ok(QueryFeedback& feedback, Catalogue& catalogue, int sortIndex) {
  std::string text = Expression();
  if (session::TrimBlanks(text).empty()) {
    // Blanks alone would become "(  ) LUB ..." and break the query: the fold starts afresh.
    expression.clear();
    Fold("LUB");
    text = Expression();
  }
  // The history line is the index part plus the text, while the query that is run and stored as
  // the last query also carries the sort prefix.
  const std::string described = IndexPart() + " " + text;
  session::zuva_files* files = catalogue.Files();
  if (!files) return false;
  const std::string query = SortPrefix(files->ResultSortOrders(), sortIndex) + described;
  std::int32_t n = 0;
  {
    Hourglass hourglass;
    n = run_query(feedback, catalogue, query);
  }
  if (n == 0) return false;
  set_last_query(catalogue, query);
  add_to_history(catalogue, described, n);
  // Only expressions of queries that found something become available to Previous.
  previous_.push_back(text);
  feedback.ShowResult(n);
  return true;
}

// A pair whose value is blank is dropped; names are trimmed but kept values are not. Empty input
// gives "".
std::string KeepFilledPairs(std::string_view parameters) {
  std::string out;
  for (const forms::param_pair& pair : forms::read_param_string(parameters)) {
    if (session::TrimRight(pair.value).empty()) continue;
    forms::append_param(out, session::TrimBlanks(pair.name), pair.value);
  }
  return out;
}

std::string SpecialQueryText(const std::string& prefix, const std::string& name, const std::string& pairs) {
  return prefix + QuoteName(name) + " \"" + EscapeQuotes(pairs) + "\"";
}

// Unlike the query text, each value here is trimmed, quoted and followed by a blank.
std::string SpecialHistoryLine(const std::string& name, const std::string& pairs) {
  std::string line = QuoteName(name);
  for (const forms::param_pair& pair : forms::read_param_string(pairs))
    line += "\"" + session::TrimBlanks(pair.value) + "\" ";
  return line;
}

void SpecialQuestion(QueryFeedback& feedback, Catalogue& catalogue, ProgramSettings& settings,
                     const session::zuva_criterium& criterion, const forms::ScriptExternalHook& hostCommands) {
  session::zuva_files* files = catalogue.Files();
  if (!files) return;
  const std::vector<std::string> keys = files->ResultSortOrders();
  std::string query;
  std::string line;
  std::int32_t n = 0;
  // A criterion with parameters goes through the server form first; one without parameters runs
  // directly.
  if (!criterion.par.empty()) {
    forms::TOknoParametrow& dialog = forms::TOknoParametrow::instance();
    // The form offers sorting only when the session has sort keys; without keys no prefix is used
    // and querySort is left alone.
    if (!keys.empty()) dialog.set_sort_options(keys, settings.querySort);
    std::string result;
    forms::files_script_session scripts(*files);
    forms::run_server_form_filtered(criterion.nam, settings.workingFolder, criterion.par, result,
                                    settings.specialCriteria, criterion.act, scripts.WhileOpen(), hostCommands);
    // An empty result means the form was cancelled, and nothing is run or recorded.
    if (result.empty()) return;  // cancelled
    const std::string pairs = KeepFilledPairs(result);
    // The stored special-criteria string is reduced to filled pairs as well, whether or not the
    // query then finds anything.
    settings.specialCriteria = KeepFilledPairs(settings.specialCriteria);
    // This hourglass lasts to the end of the branch, so it covers run_query.
    Hourglass hourglass;
    std::string prefix;
    if (!keys.empty()) {
      settings.querySort = dialog.sort_index();
      prefix = SortPrefix(keys, settings.querySort);
    }
    query = SpecialQueryText(prefix, criterion.nam, pairs);
    line = SpecialHistoryLine(criterion.nam, pairs);
    n = run_query(feedback, catalogue, query);
  } else {
    // Always this prefix, with sort keys or without.
    query = "SORTUJ \"\" " + QuoteName(criterion.nam);
    line = QuoteName(criterion.nam);
    Hourglass hourglass;
    n = run_query(feedback, catalogue, query);
  }
  // A zero count leaves history and the last query untouched.
  if (n == 0) return;
  set_last_query(catalogue, query);
  add_to_history(catalogue, line, n);
  feedback.ShowResult(n);
}

// ---- the window ---------------------------------------------------------------------------


TOknoElementarne::TOknoElementarne(ProgramSettings& settings, forms::ScriptExternalHook hostCommands, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      settings_(settings),
      hostCommands_(std::move(hostCommands)) {
  setObjectName("TOknoElementarne");
  setWindowTitle(qt("Zapytanie elementarne"_cp));

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* memoLabel = new QLabel(qt("Szukany tekst (alternatywy w kolejnych liniach)"_cp), this);
  left->addWidget(memoLabel);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setMinimumSize(300, 100);
  memoLabel->setBuddy(Memo1);
  left->addWidget(Memo1, 1);
  top->addLayout(left, 1);

  RadioGroup1 = new QGroupBox(this);
  RadioGroup1->setObjectName("RadioGroup1");
  auto* radios = new QVBoxLayout(RadioGroup1);
  modes_ = new QButtonGroup(this);
  // The button ids are the SearchMode values as ints, so readWidgets can cast a checked id
  // straight back to a mode.
  const struct {
    const char* caption;
    const char* name;
    SearchMode mode;
  } modes[] = {{"Równy", "RownyRadio", SearchMode::Rowny},
               {"Początek", "PoczatekRadio", SearchMode::Poczatek},
               {"Słowo", "SlowoRadio", SearchMode::Slowo},
               {"Liczba", "LiczbaRadio", SearchMode::Liczba},
               {"Wzorzec", "WzorzecRadio", SearchMode::Wzorzec}};
  for (const auto& m : modes) {
    auto* radio = new QRadioButton(QString::fromUtf8(m.caption), RadioGroup1);
    radio->setObjectName(m.name);
    modes_->addButton(radio, static_cast<int>(m.mode));
    radios->addWidget(radio);
  }
  top->addWidget(RadioGroup1);

  auto* foldButtons = new QVBoxLayout;
  PoszerzButton = new QPushButton("Poszerz (lub)", this);
  PoszerzButton->setObjectName("PoszerzButton");
  ZawezButton = new QPushButton(qt("Zawęż (i)"_cp), this);
  ZawezButton->setObjectName("ZawezButton");
  OproczButton = new QPushButton(qt("Zawęż (oprócz)"_cp), this);
  OproczButton->setObjectName("OproczButton");
  foldButtons->addWidget(PoszerzButton);
  foldButtons->addWidget(ZawezButton);
  foldButtons->addWidget(OproczButton);
  foldButtons->addStretch();
  top->addLayout(foldButtons);
  layout->addLayout(top, 1);

  auto* exprLabel = new QLabel(qt("Wyrażenie wyszukiwawcze"_cp), this);
  layout->addWidget(exprLabel);
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName("Memo2");
  Memo2->setMinimumHeight(60);
  exprLabel->setBuddy(Memo2);
  layout->addWidget(Memo2, 1);

  auto* bottom = new QHBoxLayout;
  GroupBox1 = new QGroupBox(qt("Sortowanie wyniku"_cp), this);
  GroupBox1->setObjectName("GroupBox1");
  auto* sortLayout = new QVBoxLayout(GroupBox1);
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setObjectName("ComboBox1");
  sortLayout->addWidget(ComboBox1);
  bottom->addWidget(GroupBox1, 1);
  bottom->addStretch();
  PoprzednieButton = new QPushButton("Poprzednie", this);
  PoprzednieButton->setObjectName("PoprzednieButton");
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  bottom->addWidget(PoprzednieButton);
  bottom->addWidget(Button1);
  layout->addLayout(bottom);

  connect(PoszerzButton, &QPushButton::clicked, this, [this] { fold(OperatorLub()); });
  connect(ZawezButton, &QPushButton::clicked, this, [this] { fold(OperatorI()); });
  connect(OproczButton, &QPushButton::clicked, this, [this] { fold(OperatorOprocz()); });
  // The widgets are read first so that edits made in the window are not lost when Previous
  // replaces the first expression line.
  connect(PoprzednieButton, &QPushButton::clicked, this, [this] {
    readWidgets();
    logic_.Previous();
    writeWidgets();
  });
  connect(Button1, &QPushButton::clicked, this, [this] { onOk(); });
  connect(ComboBox1, &QComboBox::activated, this, [this](int index) { settings_.querySort = index; });
}

// Begin resets the history pointer and sets the index name before exec(), so the caption and the
// Previous walk match this index.
void TOknoElementarne::question(Catalogue& catalogue, const std::string& indexName, QueryFeedback& feedback) {
  catalogue_ = &catalogue;
  feedback_ = &feedback;
  logic_.Begin(indexName);
  setWindowTitle(qt(logic_.Caption()));
  exec();
  catalogue_ = nullptr;
  feedback_ = nullptr;
}

// A thin wrapper that passes the window's settings and host commands to the free function.
void TOknoElementarne::SpecialQuestion(Catalogue& catalogue, const session::zuva_criterium& criterion,
                                       QueryFeedback& feedback) {
  windows::SpecialQuestion(feedback, catalogue, settings_, criterion, hostCommands_);
}

void TOknoElementarne::showEvent(QShowEvent* event) {
  // Every showing starts with mode Poczatek and both memos empty; only the stored previous
  // expressions carry over.
  logic_.Reset();
  writeWidgets();
  session::zuva_files* files = catalogue_ ? catalogue_->Files() : nullptr;
  const std::vector<std::string> keys = files ? files->ResultSortOrders() : std::vector<std::string>{};
  FillSortBox(*ComboBox1, *GroupBox1, keys, settings_.querySort);
  Memo1->setFocus();
  QDialog::showEvent(event);
}

void TOknoElementarne::readWidgets() {
  logic_.alternatives = memoLines(Memo1);
  logic_.expression = memoLines(Memo2);
  const int id = modes_->checkedId();
  // With no mode button checked, the mode falls back to Poczatek.
  logic_.mode = id >= 0 ? static_cast<SearchMode>(id) : SearchMode::Poczatek;
}

void TOknoElementarne::writeWidgets() {
  setMemoLines(Memo1, logic_.alternatives);
  setMemoLines(Memo2, logic_.expression);
  if (QAbstractButton* b = modes_->button(static_cast<int>(logic_.mode))) b->setChecked(true);
}

// The widgets are rewritten only when something was folded, so with blank alternatives the memos
// stay as typed.
void TOknoElementarne::fold(const std::string& op) {
  readWidgets();
  if (logic_.Fold(op)) writeWidgets();
}

// After a failed query the widgets are written back, because Ok may have refolded the expression
// when it was blank.
void TOknoElementarne::onOk() {
  if (!catalogue_ || !feedback_) return;
  readWidgets();
  const bool found = logic_.Ok(*feedback_, *catalogue_, ComboBox1->currentIndex());
  if (found) {
    accept();
  } else {
    writeWidgets();
  }
}

}  // namespace windows
