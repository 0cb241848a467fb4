/*
 * Builds the basic query dialog's rows and window and turns the accepted rows into one query text.
 * Each showing runs through BudujZapytanie: it makes one row widget per shown criterion (index,
 * criterion or filter), sizes the window and centres it on the work area, and runs it modally. On
 * "Wykonaj" it asks every row for its query part, which also stores the row's value in the shared
 * criterion memory. After any row action that leaves the client broken, the dialog is rejected.
 * Rows are deleted after each showing, so only the memory, the sort index and the default filter
 * state outlast it.
 */
#include "windows/queries/basic_query.h"
#include "windows/common/errors_once.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

#include "forms/form_engine.h"
#include "forms/form_pictures.h"
#include "forms/server_params.h"
#include "platform/codepage.h"
#include "session/ini_file.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"
#include "session/tcp_client.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"
#include "windows/queries/filter_window.h"
#include "windows/lookups/authority_windows.h"
#include "catalogue/queries.h"
#include "windows/queries/sort_box.h"
#include "catalogue/settings_loader.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

// Design units of the rows and of the button panel; every one is scaled with the editor's scale.
constexpr int kRowWidth = 410;
constexpr int kRowHeight = 40;
constexpr int kPanelHeight = 48;

int S(double v) { return forms::scaled(v); }

QString qt(const std::string& cp1250) { return platform::toQt(cp1250); }

// A caption from the server: an "&" is shown, never an accelerator.
QString caption(const std::string& text) { return qt(text).replace('&', "&&"); }

// All four design values are scaled, so a row's children sit at the same scaled offsets as the row
// itself.
void place(QWidget* w, int x, int y, int width, int height) { w->setGeometry(S(x), S(y), S(width), S(height)); }

// A session that failed during a row's action closes the dialog: its owner reports the failure
// (the connection's error routine, or the window whose session it is), and nothing is asked of it
// any more.
void closeIfBroken(QWidget* row, session::zuva_files& files) {
  // Nothing happens while the client is usable; a broken one rejects the row's top-level dialog,
  // which ends exec in BudujZapytanie with no query text.
  if (!files.Client().Broken()) return;
  if (auto* dialog = qobject_cast<QDialog*>(row->window())) dialog->reject();
}

// A row button with its picture from the program's folder; one that cannot be loaded leaves the
// button without a picture.
QToolButton* rowButton(QWidget* parent, const char* name, const char* picture, int x) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(forms::glyph_icon(forms::try_form_picture(picture)));
  b->setIconSize(QSize(16, 16));
  // Tab focus only, so clicking the button does not take focus from the edit.
  b->setFocusPolicy(Qt::TabFocus);
  place(b, x, 16, 20, 20);
  return b;
}

// The read-only edit of criterion and filter rows, on a light grey ground.
QLineEdit* valueEdit(QWidget* parent, int width) {
  auto* e = new QLineEdit(parent);
  e->setObjectName("Edit");
  // The value is set only by the row's own buttons, never typed.
  e->setReadOnly(true);
  QPalette p = e->palette();
  p.setColor(QPalette::Base, QColor(224, 224, 224));
  e->setPalette(p);
  place(e, 2, 16, width, 20);
  return e;
}

}  // namespace

namespace nowe_kryteria {

AnyItem::AnyItem(QWidget* parent) : QGroupBox(parent) { setFont(forms::form_font(true)); }

// ---- IndexItem --------------------------------------------------------------------------------

IndexItem::IndexItem(QWidget* parent, session::zuva_files& files, const session::zuva_criterium& criterion,
                     const CriterionMemory& memory, const KhwRecordCalls& calls)
    : AnyItem(parent), files_(files), calls_(calls), row_(IndexRow::Restore(criterion, memory)) {
  // row_ starts from the criterion as restored from the shared memory, so the last run's text and
  // mode reappear.
  setObjectName("IndexItem");
  setTitle(caption(criterion.nam));
  Edit = new QLineEdit(this);
  Edit->setObjectName("Edit");
  place(Edit, 2, 16, 230, 20);
  // The look-up button exists only for a criterion with an authority prefix; otherwise KhwButton
  // stays null.
  if (!criterion.khw.empty()) {
    KhwButton = rowButton(this, "KhwButton", "khw.bmp", 232);
    connect(KhwButton, &QToolButton::clicked, this, [this] { forms::form_guarded([this] { khw(); }); });
  }
  ModeCombo = new QComboBox(this);
  ModeCombo->setObjectName("ModeCombo");
  for (const SearchModeText& mode : SearchModes()) ModeCombo->addItem(qt(mode.label));
  // The restored mode indexes the SearchModes list the combo was just filled from.
  ModeCombo->setCurrentIndex(row_.mode);
  place(ModeCombo, 270, 16, 118, 20);
  ClearButton = rowButton(this, "ClearButton", "usun.bmp", 388);
  connect(ClearButton, &QToolButton::clicked, Edit, &QLineEdit::clear);
  // The clear button follows the edit's live text, not row_, which changes only in query_part.
  connect(Edit, &QLineEdit::textChanged, this, [this] { ClearButton->setVisible(current().clear_shown()); });
  Edit->setText(qt(row_.text));
  // Needed as well, because setText emits no change when the restored text is empty.
  ClearButton->setVisible(row_.clear_shown());
}

IndexRow IndexItem::current() const {
  IndexRow row = row_;
  row.text = platform::fromQt(Edit->text());
  // currentIndex is -1 for a combo with no current item; that becomes mode 0.
  row.mode = std::max(0, ModeCombo->currentIndex());
  return row;
}

std::string IndexItem::saved_value() const { return current().saved_value(); }

std::string IndexItem::query_part(CriterionMemory& memory) {
  // The shown text and mode become the row's state before the part is composed, so the memory
  // stores what was shown.
  row_ = current();
  return row_.query_part(memory);
}

void IndexItem::khw() {
  const std::string& prefix = row_.criterion().khw;
  // Only the first authority file with an index of the prefix is opened; with none, the button
  // does nothing.
  for (const session::zuva_KHW& file : files_.AuthorityFiles()) {
    const bool found = std::any_of(file.indexes.begin(), file.indexes.end(),
                                   [&prefix](const session::zuva_KHW_index& i) { return i.pre == prefix; });
    if (!found) continue;
    std::string heading;
    {
      // The purpose covers exactly the look-up dialog and ends before the edit is changed.
      session::TZuvaClient::PurposeScope purpose(files_.Client(), session::TZuvaClient::Purpose::AuthorityLookup);
      heading = khw_file_dialog(files_, file, 'K', platform::fromQt(Edit->text()), calls_);
    }
    // An empty heading leaves the text as it was.
    if (!heading.empty()) Edit->setText(qt(heading));
    closeIfBroken(this, files_);
    return;
  }
}

// ---- CriteriumItem ----------------------------------------------------------------------------

CriteriumItem::CriteriumItem(QWidget* parent, session::zuva_files& files, const ProgramSettings& settings,
                             const session::zuva_criterium& criterion, const CriterionMemory& memory,
                             forms::ScriptExternalHook hostCommands)
    : AnyItem(parent),
      files_(files),
      settings_(settings),
      hostCommands_(std::move(hostCommands)),
      row_(CriteriumRow::Restore(criterion, memory)) {
  setObjectName("CriteriumItem");
  setTitle(caption(criterion.nam));
  Edit = valueEdit(this, 366);
  SelectButton = rowButton(this, "SelectButton", "szczegol.bmp", 368);
  ClearButton = rowButton(this, "ClearButton", "usun.bmp", 388);
  connect(SelectButton, &QToolButton::clicked, this, [this] { forms::form_guarded([this] { select(); }); });
  connect(ClearButton, &QToolButton::clicked, this, [this] { clear(); });
  // Shows the restored value and sets the clear button to match it.
  showValue();
}

void CriteriumItem::showValue() {
  ClearButton->setVisible(row_.clear_shown());
  Edit->setText(qt(row_.text()));
  // Cursor at 0, so a long value shows its start.
  Edit->setCursorPosition(0);
}

void CriteriumItem::select() {
  const session::zuva_criterium& c = row_.criterion();
  // A criterion with a parameter form gets its value from the form; one without is switched on.
  if (row_.has_form()) {
    // A cancelled form leaves an empty result and the row's value as it was.
    std::string result;
    // The form gets a copy of the row's value; row_ itself changes only through form_result.
    std::string last = row_.value;
    session::TZuvaClient::PurposeScope purpose(files_.Client(), session::TZuvaClient::Purpose::CriterionForm);
    forms::files_script_session scripts(files_);
    // The parameter forms write their temporary files to the working folder.
    forms::run_server_form_filtered(c.nam, settings_.workingFolder, c.par, result, last, c.act, scripts.WhileOpen(),
                                    hostCommands_);
    row_.form_result(result);
  } else {
    row_.switch_on();
  }
  showValue();
  // Checked after the value is shown, so the row is updated even when the broken session then
  // rejects the dialog.
  closeIfBroken(this, files_);
}

void CriteriumItem::clear() {
  row_.clear();
  showValue();
}

// ---- FilterItem -------------------------------------------------------------------------------

FilterItem::FilterItem(QWidget* parent, session::zuva_files& files, bool sessionChanged, std::string& defaultState,
                       TOknoFiltrow& filters)
    : AnyItem(parent), files_(files), defaultState_(defaultState), filters_(filters) {
  setObjectName("FilterItem");
  setTitle("Filtr");
  Edit = valueEdit(this, 386);
  SelectButton = rowButton(this, "SelectButton", "szczegol.bmp", 388);
  connect(SelectButton, &QToolButton::clicked, this, [this] { forms::form_guarded([this] { select(); }); });
  // The default state is read into the dialog's string only after a session change; otherwise the
  // state read earlier is kept.
  if (sessionChanged) {
    std::string error;
    defaultState.clear();
    files.Client().GetFilters(error, defaultState);
    if (!error.empty()) {
      // A failed read leaves the default empty rather than partly filled.
      defaultState.clear();
      // A failed connection is reported by the session's owner, once.
      if (!files.Client().Broken()) session::ShowError(error);
    }
  }
  describe();
}

void FilterItem::describe() {
  std::string error, state, description;
  // The current state is read anew for each description, so the text follows the choices made in
  // the filters window.
  files_.Client().GetFilters(error, state);
  if (!error.empty()) {
    if (!files_.Client().Broken()) session::ShowError(error);
  } else description = FilterDescription(files_.Filters(), defaultState_, state);
  Edit->setText(qt(FilterText(description)));
  Edit->setCursorPosition(0);
}

void FilterItem::select() {
  // The filters window opens at the button's top-left corner, in screen coordinates.
  const QPoint at = SelectButton->mapToGlobal(QPoint(0, 0));
  {
    // The purpose spans both the choosing and the re-reading of the state.
    session::TZuvaClient::PurposeScope purpose(files_.Client(), session::TZuvaClient::Purpose::Filters);
    filters_.choose(at.x(), at.y(), files_);
    describe();
  }
  closeIfBroken(this, files_);
}

}  // namespace nowe_kryteria

// ---- the dialog -------------------------------------------------------------------------------


TOknoNoweKryteria::TOknoNoweKryteria(const ProgramSettings& settings, TOknoFiltrow& filters, KhwRecordCalls recordCalls,
                                     forms::ScriptExternalHook hostCommands, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      settings_(settings),
      filters_(filters),
      recordCalls_(std::move(recordCalls)),
      hostCommands_(std::move(hostCommands)) {
  setObjectName("TOknoNoweKryteria");
  setWindowTitle(qt("Dostępne kryteria"_cp));
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Not resizable: the rows panel keeps the fixed size placeWindow gives it, and the scroll area
  // scrolls over it.
  ScrollBox1->setWidgetResizable(false);
  rowsPanel_ = new QWidget;
  rowsPanel_->setObjectName("Rows");
  ScrollBox1->setWidget(rowsPanel_);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  GroupBox1 = new QGroupBox(qt("Sortowanie wyniku"_cp), Panel1);
  GroupBox1->setObjectName("GroupBox1");
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setObjectName("ComboBox1");
  Button1 = new QPushButton("Wykonaj", Panel1);
  Button1->setObjectName("Button1");
  // Default button, so Enter in a row accepts the dialog.
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TOknoNoweKryteria::makeRows(session::zuva_files& files, bool sessionChanged) {
  using namespace nowe_kryteria;
  // A filter row is requested only when the session has filters; RowsOf decides the rows and their
  // order.
  for (const ShownRow& shown : RowsOf(files.Criteria(), !files.Filters().empty())) {
    AnyItem* row = nullptr;
    switch (shown.kind) {
      case RowKind::Filter:
        row = new FilterItem(rowsPanel_, files, sessionChanged, defaultFilterState_, filters_);
        break;
      case RowKind::Index:
        // Index and criterion rows dereference the shown criterion, which RowsOf supplies for
        // those kinds.
        row = new IndexItem(rowsPanel_, files, *shown.criterion, memory_, recordCalls_);
        break;
      case RowKind::Criterium:
        row = new CriteriumItem(rowsPanel_, files, settings_, *shown.criterion, memory_, hostCommands_);
        break;
    }
    rows_.push_back(row);
  }
}

void TOknoNoweKryteria::placeWindow() {
  const int rowWidth = S(kRowWidth);
  // Rows are stacked at a fixed scaled height: at scale 1, five rows give bottom 200 and, with the
  // panel, a client height of 248.
  const int rowHeight = S(kRowHeight);
  int bottom = 0;
  for (nowe_kryteria::AnyItem* row : rows_) {
    row->setGeometry(0, bottom, rowWidth, rowHeight);
    row->show();
    bottom += rowHeight;
  }
  rowsPanel_->setFixedSize(rowWidth, bottom);

  const int panelHeight = S(kPanelHeight);
  GroupBox1->setGeometry(S(4), S(2), S(300), S(44));
  ComboBox1->setGeometry(S(8), S(18), S(284), S(20));
  Button1->setGeometry(S(322), S(16), S(82), S(26));

  // Taller than the work area less the panel: the rows scroll above the panel, vertically only.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // Without any screen, a 1024 by 768 work area is assumed.
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The frame as the platform reports it for the native window (a window manager may tell it
  // only once the window has been shown: then the last showing's frame counts).
  winId();
  const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  // The larger of the reported margins and the frame the geometry shows, and never negative.
  const int frame = std::max({0, margins.top() + margins.bottom(), frameGeometry().height() - geometry().height()});
  int scrollWidth = rowWidth;
  int scrollHeight = bottom;
  int clientHeight = scrollHeight + panelHeight;
  const int limit = work.height() - panelHeight;
  // Example at scale 1: twenty rows give 800 + 48 = 848; on a 700-pixel work area the limit is
  // 652, and with a 30-pixel frame 652 < 878, so the client height becomes 622, the rows get 574
  // and the width grows by the scroll bar.
  if (limit < clientHeight + frame) {
    clientHeight = std::max(panelHeight, limit - frame);
    scrollHeight = clientHeight - panelHeight;
    scrollWidth = rowWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox1);
  }
  ScrollBox1->setGeometry(0, 0, scrollWidth, scrollHeight);
  // Each showing starts scrolled to the first row.
  ScrollBox1->verticalScrollBar()->setValue(0);
  Panel1->setGeometry(0, scrollHeight, scrollWidth, panelHeight);
  setFixedSize(scrollWidth, clientHeight);
  const int frameWidth = std::max({0, margins.left() + margins.right(), frameGeometry().width() - geometry().width()});
  // Centred on the work area, clamped so that a window larger than the work area starts at its
  // top-left corner.
  move(work.x() + std::max(0, (work.width() - scrollWidth - frameWidth) / 2),
       work.y() + std::max(0, (work.height() - clientHeight - frame) / 2));
}

void TOknoNoweKryteria::freeRows() {
  // The rows are children of rowsPanel_; deleting each one removes it from the panel before the
  // next showing makes new ones.
  for (nowe_kryteria::AnyItem* row : rows_) delete row;
  rows_.clear();
}

std::string TOknoNoweKryteria::BudujZapytanie(session::zuva_files& files) {
  // A call made while exec is running returns empty at once and leaves the showing in progress
  // alone.
  if (running_) return {};  // one showing at a time
  // A broken connection, or one that breaks while the rows read their values, is said once and
  // the dialog is not shown.
  ErrorsOnce once(files.Client());
  // A connection already broken shows nothing and returns empty.
  if (once.broken()) return {};
  running_ = true;
  const bool changed = sessionChanged_;
  // The change flag serves this showing only; forget_session sets it again.
  sessionChanged_ = false;
  makeRows(files, changed);
  placeWindow();
  // The rows asked the session for its filters: when that failed, the dialog does not open.
  if (files.Client().Broken()) {
    freeRows();
    running_ = false;
    return {};
  }

  // The sort keys are read once per showing, and the same list composes the query, so the chosen
  // index matches the keys shown.
  const std::vector<std::string> keys = files.ResultSortOrders();
  FillSortBox(*ComboBox1, *GroupBox1, keys, sortIndex_);

  std::string text;
  // A break reported while the rows were made skips the dialog; otherwise only "Wykonaj" gives a
  // query.
  if (!once.broken() && exec() == QDialog::Accepted) {
    std::vector<std::string> parts;
    // Every row contributes in display order, empty parts included, and each stores its value in
    // memory_ as it does.
    for (nowe_kryteria::AnyItem* row : rows_) parts.push_back(row->query_part(memory_));
    const int index = std::max(0, ComboBox1->currentIndex());
    text = nowe_kryteria::ComposeQuery(parts, keys, index);
    // With no sort keys the index is not kept, so the previous choice carries over a session
    // without sorting.
    if (!keys.empty()) sortIndex_ = index;
  }
  // Rows are freed on both the accepted and the cancelled path.
  freeRows();
  running_ = false;
  return text;
}


}  // namespace windows
