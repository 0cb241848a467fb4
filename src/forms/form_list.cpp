/*
 * Builds and runs LIST: my_list describes one row of child elements, and build creates an ed_list
 * node with a scroll bar, two markers and a fixed set of row panels, each carrying its own
 * my_editor built from the children. The scroll bar's value is the first shown row's number, and
 * moving it calls scrolled, which rebuilds every row node for the new numbers. Refresh, commit and
 * controls reach the row nodes through ed_list.
 */
#include "forms/form_list.h"

#include <QMouseEvent>

#include "forms/form_pictures.h"
#include "session/my_record.h"

namespace forms {

// rows is kept at least 1, so rowHeight never divides by zero.
my_list::my_list(std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, std::int32_t rows, std::string rowVariable)
    : my_formular(x, y), rowVariable(std::move(rowVariable)), rows(std::max(1, rows)),
      width(width), height(height) {}

StringList my_list::names(const std::string& subst) const {
  return my_formular::names(subst + subst_pair(rowVariable, "*"));
}

StringList my_list::rowPatterns(const std::string& subst) const {
  return my_formular::names(subst + subst_pair(rowVariable, "?"));
}

// With 4 rows and children counting 2, the total is 3 + 4 * (1 + 2) = 15.
std::int64_t my_list::control_count() const {
  return control_sum(3, control_product(rows, control_sum(1, my_formular::control_count())));
}

// The 20 leaves room for the 16-wide scroll bar placed at x + width + 1.
int my_list::right() const { return scaled(double(x) + width + 20); }
int my_list::bottom() const { return scaled(double(y) + height); }

void my_list::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  auto node = std::make_unique<ed_list>(editor, this, subst);
  ed_list* list = node.get();
  QWidget* parent = editor->parentControl();

  auto* bar = new QScrollBar(Qt::Vertical, parent);
  bar->setObjectName("LIST");
  list->adoptControl(bar);
  // For height 100 and 4 rows the bar is scaled(89) high, and it never goes below 0.
  const int barTop = scaled(double(dy) + y + 3), barHeight = std::max(0, scaled(height - rows - 7));
  bar->setGeometry(scaled(double(dx) + x + width + 1), barTop, 16, barHeight);
  bar->setRange(1, std::max(1, form_settings().maxRows));
  bar->setSingleStep(1);
  bar->setPageStep(rows);
  bar->setValue(1);
  list->scrollBar_ = bar;

  // With height 100 and 4 rows, rowHeight is 24 and panel i starts at dy + (i - 1) * 24, first
  // showing row i.
  for (int i = 1; i <= rows; ++i) {
    auto* panel = new QWidget(parent);
    panel->setObjectName("row");
    list->adoptControl(panel);
    my_editor::placeControl(panel, dx, dy + (i - 1) * rowHeight(), x, y, width, rowHeight());
    auto row = list->buildRow(panel, i);
    panel->show();
    list->rows_.push_back({panel, std::move(row)});
  }

  auto* upper = new ed_marker(parent);
  upper->setObjectName("upperMarker");
  upper->move(bar->x(), barTop - 4);
  auto* lower = new ed_marker(parent);
  lower->setObjectName("lowerMarker");
  lower->move(bar->x(), barTop + barHeight + 1);
  list->adoptControl(upper);
  list->adoptControl(lower);
  list->upper_ = upper;
  list->lower_ = lower;
  // setValue fires valueChanged and so scrolls. QScrollBar clamps the value, so with no row fields
  // (highest 0) it goes to row 1.
  lower->onClick = [list] { list->scrollBar_->setValue(list->highestRow()); };

  QObject::connect(bar, &QScrollBar::valueChanged, list->context(),
                   [list] { form_guarded([list] { list->scrolled(); }); });
  list->updateMarkers();
  bar->show();
  editor->append(std::move(node));
}

ed_marker::ed_marker(QWidget* parent) : QLabel(parent) {
  setPixmap(QPixmap::fromImage(list_marker_picture()));
  resize(list_marker_picture().size());
  hide();
}

void ed_marker::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton && onClick) form_guarded(onClick);
}

ed_list::ed_list(const my_editor* parent, const my_list* description, std::string subst)
    : my_editor(parent), description_(description), subst_(std::move(subst)) {}

ed_list::~ed_list() {
  // The rows go before the panels they stand on.
  for (Row& r : rows_) r.node.reset();
}

std::unique_ptr<my_editor> ed_list::buildRow(QWidget* panel, int number) {
  auto node = std::make_unique<my_editor>(this, panel);
  // The row variable becomes the row number, so each child names its fields for that row.
  const std::string rowSubst = subst_ + subst_pair(description_->rowVariable, std::to_string(number));
  for (auto& child : description_->children) child->build(node.get(), 0, 0, rowSubst);
  return node;
}

int ed_list::firstRow() const { return scrollBar_ ? scrollBar_->value() : 1; }

void ed_list::scrolled() {
  // Row builds can run callbacks with a nested event loop in which the bar moves again. That call
  // only sets scrollAgain_, and the loop below rebuilds until no request is left.
  if (scrolling_) {  // a row build is waiting in a nested event loop: scroll again afterwards
    scrollAgain_ = true;
    return;
  }
  scrolling_ = true;
  // alive becomes null if a callback destroys the context, which stops the loop before it touches
  // a destroyed list.
  QPointer<QObject> alive = context();
  do {
    scrollAgain_ = false;
    // The scroll bar takes the focus first, so a field being edited stores its value.
    if (scrollBar_) scrollBar_->setFocus(Qt::OtherFocusReason);
    for (std::size_t i = 0; i < rows_.size() && alive; ++i) {
      QWidget* panel = rows_[i].panel;
      if (!panel) continue;
      panel->hide();
      // firstRow is read again for each row, and the old node is replaced only after the new one
      // is built.
      auto fresh = buildRow(panel, firstRow() + int(i));
      if (!alive) return;  // a callback destroyed the form
      rows_[i].node = std::move(fresh);
      panel->show();
    }
    if (!alive) return;
    updateMarkers();
    if (scrollBar_) scrollBar_->setFocus(Qt::OtherFocusReason);
  } while (scrollAgain_);
  scrolling_ = false;
}

// With first row 3 and 4 rows the shown range is 3 to 6: a field of row 2 shows the upper marker
// and one of row 9 the lower. The scan ends once both show.
void ed_list::updateMarkers() {
  if (!upper_ || !lower_) return;
  const StringList patterns = description_->rowPatterns(subst_);
  const int first = firstRow(), last = first + int(rows_.size()) - 1;
  bool above = false, below = false;
  for (const auto& field : record()->fields) {
    for (const std::string& pattern : patterns) {
      const int r = session::PatternNumber(field->name, pattern);
      if (r <= 0) continue;
      above = above || r < first;
      below = below || r > last;
    }
    if (above && below) break;
  }
  upper_->setVisible(above);
  lower_->setVisible(below);
}

int ed_list::highestRow() const {
  const StringList patterns = description_->rowPatterns(subst_);
  int highest = 0;
  for (const auto& field : record()->fields)
    for (const std::string& pattern : patterns)
      highest = std::max(highest, session::PatternNumber(field->name, pattern));
  return highest;
}

void ed_list::refresh(const std::string& name) {
  my_editor::refresh(name);
  for (Row& r : rows_)
    if (r.node) r.node->refresh(name);
}

bool ed_list::focus_first() {
  return !rows_.empty() && rows_.front().node && rows_.front().node->focus_first();
}

void ed_list::commit() {
  my_editor::commit();
  for (Row& r : rows_)
    if (r.node) r.node->commit();
}

// Null QPointers are skipped, so controls Qt has already destroyed are left out.
std::vector<QWidget*> ed_list::controls() const {
  std::vector<QWidget*> out = my_editor::controls();
  for (QWidget* w : {static_cast<QWidget*>(scrollBar_.data()), static_cast<QWidget*>(lower_.data()),
                     static_cast<QWidget*>(upper_.data())})
    if (w) out.push_back(w);
  for (const Row& r : rows_) {
    if (r.panel) out.push_back(r.panel);
    if (r.node) {
      auto c = r.node->controls();
      out.insert(out.end(), c.begin(), c.end());
    }
  }
  return out;
}

}  // namespace forms
