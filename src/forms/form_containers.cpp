/*
 * Builds the live controls for the TABS, FORM and DYNAMIC elements, and provides the scroll box
 * and tool buttons they use. Each description node (my_tabs, my_form, my_dynamic) has a build()
 * that creates Qt widgets under the editor's parent control and appends an editor node (ed_tabs,
 * ed_form, ed_dynamic). That node owns the controls and passes refresh, focus_first, commit and
 * controls() on to the editors it holds. control_count() gives the control total that is checked
 * against kMaxFormControls. ed_form builds its children into a fresh editor inside a modal
 * FormWindow each time it opens. ed_dynamic builds one subform per case|key|mode triple read from
 * its record variable, and runs rebuilds one at a time through a global flag and a queue.
 */
#include "forms/form_containers.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <deque>

#include "forms/form_pictures.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/message_dialog.h"
#include "platform/window_thread.h"
#include "session/my_record.h"
#include "session/text_utils.h"

using namespace platform::literals;

namespace forms {

namespace {
// Whether the focus could go to a container: shown and enabled (its policy does not matter).
bool canTakeFocus(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

// Creates a flat tool button owned by parent; a null glyph leaves it with no icon and no icon
// size.
QToolButton* makeGlyphButton(QWidget* parent, const QImage& glyph) {
  auto* button = new QToolButton(parent);
  button->setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
  button->setAutoRaise(true);
  if (!glyph.isNull()) {
    button->setIcon(glyph_icon(glyph));
    button->setIconSize(glyph.size());
  }
  return button;
}
}  // namespace

// ---- scroll box ------------------------------------------------------------------------------

FormScrollBox::FormScrollBox(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
  content_->setObjectName("content");
  setWidget(content_);
  // Not resizable, so the content keeps the size fitContent gives it, and scroll bars appear when
  // elements reach past the viewport.
  setWidgetResizable(false);
  setFocusPolicy(Qt::NoFocus);  // the form gives it the focus; a click on its background does not
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// While auto scroll is off, resizes do not refit the content; turning it on refits once at once.
void FormScrollBox::setAutoScroll(bool on) {
  autoScroll_ = on;
  if (on) fitContent();
}

// Unites the geometry of the content's direct, not hidden child widgets and sizes the content to
// cover that extent and at least fill the viewport. Example: viewport 300x200, children reaching
// right 449 and bottom 99 give content 450x200, so only the horizontal bar shows. With no such
// children the extent is null (right and bottom -1), so the content simply takes the viewport
// size.
void FormScrollBox::fitContent() {
  QRect extent;
  for (QObject* o : content_->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isHidden()) extent = extent.united(w->geometry());
  }
  const QSize view = maximumViewportSize();
  content_->resize(std::max(view.width(), extent.right() + 1),
                   std::max(view.height(), extent.bottom() + 1));
}

// Adds the frame on both sides, so a frame of 1 and a client of 200x100 give a 202x102 box.
void FormScrollBox::setClientSize(int width, int height) {
  resize(width + 2 * frameWidth(), height + 2 * frameWidth());
}

void FormScrollBox::resizeEvent(QResizeEvent* event) {
  // The base handling runs first, so fitContent sees the new viewport size.
  QScrollArea::resizeEvent(event);
  if (autoScroll_) fitContent();
}

// ---- TABS ------------------------------------------------------------------------------------

FormPageControl::FormPageControl(QWidget* parent) : QTabWidget(parent) {
  auto* bar = new QTabBar;
  bar->setObjectName("tabs");
  // Connected before the page control's own handling, so it runs while the old page still shows.
  connect(bar, &QTabBar::currentChanged, this, [this] {
    // If the focus sits on a control inside the page control, it moves to the page control itself,
    // so the field on the page being left loses the focus before that page is hidden.
    QWidget* focused = window()->focusWidget();
    if (focused && focused != this && isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
  });
  setTabBar(bar);
}

my_tabs::my_tabs(std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height)
    : my_formular(x, y), width(width), height(height) {}

// Caption and page group are pushed together, so captions[i] names children[i]; the returned group
// is what the compiler fills.
my_formular* my_tabs::AddPage(std::string caption) {
  captions.push_back(std::move(caption));
  return add<my_formular>(0, 0);
}

// One for the page control, plus 2 per page (sheet and scroll box) and the page's contents.
// Example: two pages of 3 controls each give 1 + 5 + 5 = 11.
std::int64_t my_tabs::control_count() const {
  std::int64_t n = 1;
  for (auto& page : children) n = control_sum(n, control_sum(2, page->control_count()));
  return n;
}

// The sum is taken in double, so x + width cannot overflow std::int32_t before scaling.
int my_tabs::right() const { return scaled(double(x) + width); }
int my_tabs::bottom() const { return scaled(double(y) + height); }

void my_tabs::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  auto* pages = new FormPageControl(editor->parentControl());
  pages->setObjectName("TABS");
  pages->setTabPosition(QTabWidget::East);
  my_editor::placeControl(pages, dx, dy, x, y, width, height);
  // The original family is kept so each page's scroll box can get it back; elements on a page then
  // inherit it rather than the tabs' Times New Roman.
  const QString noted = pages->font().family();
  QFont tabFont = pages->font();
  tabFont.setFamily("Times New Roman");
  set_font_height(tabFont, scaled(form_settings().fontHeight));
  pages->setFont(tabFont);
  for (std::size_t i = 0; i < children.size(); ++i) {
    auto* sheet = new QWidget;
    sheet->setObjectName("page");
    // A page without a matching caption gets an empty tab text.
    pages->addTab(sheet, platform::toQt(i < captions.size() ? captions[i] : std::string()));
    auto* box = new FormScrollBox(sheet);
    box->setFrameShape(QFrame::NoFrame);
    QFont boxFont = box->font();
    boxFont.setFamily(noted);
    box->setFont(boxFont);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    // The box stays hidden while its page's elements are built, and is shown again before
    // fitContent sizes the content to them.
    box->hide();
    // One ed_tabs per page; only the node of page 0 is marked first.
    auto node = std::make_unique<ed_tabs>(editor, pages, sheet, box, i == 0);
    children[i]->build(node.get(), 0, 0, subst);
    editor->append(std::move(node));
    box->show();
    box->fitContent();
  }
  pages->show();
}

// Its parent control is the box's content, so the page's elements are placed inside the scroll
// box.
ed_tabs::ed_tabs(const my_editor* parent, QTabWidget* pages, QWidget* sheet, FormScrollBox* box,
                 bool first)
    : my_editor(parent, box->content()),
      pages_(pages), sheet_(sheet), box_(box), first_(first) {
  adoptControl(sheet);
  // The context object ends this connection when the node goes; focus_first acts only for the node
  // whose sheet is now current.
  QObject::connect(pages, &QTabWidget::currentChanged, context(), [this] {
    form_guarded([this] { focus_first(); });
  });
}

// Children go first. The tab is then removed with signals blocked, so no other page's focus_first
// runs. The node that removes the last tab hides the page control and deletes it later. Guarded
// pointers skip widgets already destroyed.
ed_tabs::~ed_tabs() {
  clearChildren();
  if (!pages_) return;
  const QSignalBlocker quiet(pages_.data());  // pages going away are not pages being shown
  if (sheet_) pages_->removeTab(pages_->indexOf(sheet_));
  if (pages_->count() == 0) {
    pages_->hide();
    pages_->deleteLater();
  }
}

// Pages not shown return false, so a caller can try the next editor.
bool ed_tabs::focus_first() {
  if (!pages_ || !sheet_ || pages_->currentWidget() != sheet_) return false;
  return my_editor::focus_first();
}

std::vector<QWidget*> ed_tabs::controls() const {
  auto out = my_editor::controls();
  if (sheet_) out.push_back(sheet_);
  if (box_) out.push_back(box_);
  // Only the first page's node lists the page control, so it appears once among the form's
  // controls.
  if (first_ && pages_) out.push_back(pages_);
  return out;
}

// ---- FORM ------------------------------------------------------------------------------------

my_form::my_form(std::int32_t x, std::int32_t y, std::int32_t x2,
                 std::int32_t y2, std::string variable, std::string caption,
                 const std::string& glyphFile)
    : my_formular(x, y), variable(std::move(variable)), caption(std::move(caption)),
      glyph(load_form_picture(glyphFile.empty() ? kFormGlyphFile : glyphFile)), offsetX(x2 - x),
      offsetY(y2 - y) {}

std::int64_t my_form::control_count() const {
  // The 3 match the button, window and panel that controls() lists while the window is open.
  return control_sum(3, my_formular::control_count());
}

// The extent is that of the 20x20 button only; the window's contents do not count.
int my_form::right() const { return scaled(double(x) + 20); }
int my_form::bottom() const { return scaled(double(y) + 20); }

// The name is substituted first. Its "created" notice goes out before the button exists. The
// button is enabled only when the record's flag for that name is 0. The window offset is the
// description's x2 - x and y2 - y, scaled.
void my_form::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  const std::string name = substitute_names(variable, subst);
  auto node = std::make_unique<ed_form>(editor, this, name, subst);
  node->notify(form_action::created, name);
  QToolButton* button = makeGlyphButton(editor->parentControl(), glyph);
  button->setObjectName(platform::toQt(name));
  node->adoptControl(button);
  node->button_ = button;
  my_editor::placeControl(button, dx, dy, x, y, 20, 20);
  button->setEnabled(editor->record()->GetFlag(name) == 0);
  node->offset_ = QPoint(scaled(offsetX), scaled(offsetY));
  ed_form* n = node.get();
  QObject::connect(button, &QToolButton::clicked, n->context(), [n] { form_guarded([n] { n->open(); }); });
  button->show();
  editor->append(std::move(node));
}

FormWindow::FormWindow(QWidget* owner, const QString& caption, QSize panelClientSize)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      panel_(new QWidget(this)) {
  setObjectName("FormWindow");
  setWindowTitle(caption);
  // A modal tool window whose background takes the button colour; the layout's fixed size
  // constraint makes the dialog exactly as large as the fixed-size panel.
  setModal(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::Button));
  setPalette(p);
  QFont f("MS Sans Serif");
  set_font_height(f, form_settings().fontHeight);  // the window's own font is not scaled
  f.setBold(false);
  f.setItalic(false);
  setFont(f);
  panel_->setObjectName("panel");
  // Click focus lets done() move the focus onto the panel.
  panel_->setFocusPolicy(Qt::ClickFocus);
  panel_->setFixedSize(panelClientSize);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FormWindow::done(int result) {
  panel_->setFocus(Qt::OtherFocusReason);  // a field being edited stores its value
  QDialog::done(result);
}

ed_form::ed_form(const my_editor* parent, const my_form* description, std::string name,
                 std::string subst)
    : my_editor(parent), description_(description), name_(std::move(name)), subst_(std::move(subst)) {}

// The window's editor goes first. A visible window is rejected so the exec() in open() returns.
// The window is then handed to the node as one of its controls.
ed_form::~ed_form() {
  windowForm_.reset();
  if (window_ && window_->isVisible()) window_->reject();  // ends its modal loop
  if (window_) adoptControl(window_);
}

// Takes the focus off any field being edited, then tells the host. The host's callback may destroy
// this node or open it again, which alive and open_ catch. The window is made once, sized from the
// children's extents with a floor of 100x30 plus 4: children reaching 250,80 give a 254x84 panel.
// Each opening builds the children anew into a fresh editor, which is dropped after exec() before
// "leave" is sent.
void ed_form::open() {
  if (!button_) return;
  QPointer<QObject> alive = context();
  if (QWidget* parent = button_->parentWidget()) parent->setFocus(Qt::OtherFocusReason);
  notify(form_action::command, name_);
  if (!alive || open_) return;
  if (!window_) {
    int right = 100, bottom = 30;
    for (auto& child : description_->children) {
      right = std::max(right, child->right());
      bottom = std::max(bottom, child->bottom());
    }
    window_ = new FormWindow(parentControl(), platform::toQt(description_->caption),
                             QSize(right + 4, bottom + 4));
  }
  // Placed at the button's global top-left corner moved by the scaled offset.
  window_->move(button_->mapToGlobal(QPoint(0, 0)) + offset_);
  windowForm_ = std::make_unique<my_editor>(this, window_->panel());
  open_ = true;
  for (auto& child : description_->children) {
    child->build(windowForm_.get(), 0, 0, subst_);
    if (!alive) return;
  }
  // Gives the focus to the first enabled line edit, text edit or spin box in build order.
  for (QWidget* c : windowForm_->controls()) {
    const bool editType = qobject_cast<QLineEdit*>(c) || qobject_cast<QTextEdit*>(c) ||
                          qobject_cast<QAbstractSpinBox*>(c);
    if (editType && c->isEnabled()) {
      c->setFocus(Qt::OtherFocusReason);  // the window's active control once it is shown
      break;
    }
  }
  window_->exec();
  if (!alive) return;  // the form was destroyed while its window was open
  open_ = false;
  windowForm_.reset();
  notify(form_action::leave, name_);
}

// Other names go to the base editor and, while the window is open, to its editor. The node's own
// name toggles the window: a visible one is closed; a closed one opens if the button's parent
// could take the focus.
void ed_form::refresh(const std::string& name) {
  if (name != name_) {
    my_editor::refresh(name);
    if (open_ && windowForm_) windowForm_->refresh(name);
    return;
  }
  if (open_ && window_ && window_->isVisible()) {
    window_->close();
  } else if (!open_ && button_ && canTakeFocus(button_->parentWidget())) {
    open();
  }
}

// Window, panel and the window's controls are listed only while it is open.
std::vector<QWidget*> ed_form::controls() const {
  auto out = my_editor::controls();
  if (button_) out.push_back(button_);
  if (open_ && window_) {
    out.push_back(window_);
    out.push_back(window_->panel());
    if (windowForm_) {
      auto c = windowForm_->controls();
      out.insert(out.end(), c.begin(), c.end());
    }
  }
  return out;
}

// ---- DYNAMIC ---------------------------------------------------------------------------------

my_dynamic::my_dynamic(std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::string controlVariable, std::string keyPlaceholder)
    : my_formular(x, y), controlVariable(std::move(controlVariable)),
      keyPlaceholder(std::move(keyPlaceholder)), width(width), height(height) {}

my_formular* my_dynamic::AddCase(std::string name) {
  caseNames.push_back(std::move(name));
  return add<my_formular>(0, 0);
}

// One for the scroll box plus only the largest case group. Example: groups of 4 and 7 give 8.
// rebuild checks the real total of its entries itself.
std::int64_t my_dynamic::control_count() const {
  std::int64_t largest = 0;
  for (auto& group : children) largest = std::max(largest, group->control_count());
  return control_sum(1, largest);
}

int my_dynamic::right() const { return scaled(double(x) + width + 5); }
int my_dynamic::bottom() const { return scaled(double(y) + height); }

// Returns the first case with that name; i is bounded by both lists; nullptr when no case matches.
my_formular* my_dynamic::caseGroup(const std::string& name) const {
  for (std::size_t i = 0; i < caseNames.size() && i < children.size(); ++i)
    if (caseNames[i] == name) return children[i].get();
  return nullptr;
}

// The box is placed at the scaled offset, with a client size held at 0 or more. A missing remove
// picture is allowed. rebuild can run callbacks that end the node's context, so the node is
// appended only if its context survived.
void my_dynamic::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  const std::string name = substitute_names(controlVariable, subst);
  auto node = std::make_unique<ed_dynamic>(editor, this, name, subst);
  auto* box = new FormScrollBox(editor->parentControl());
  box->setObjectName(platform::toQt(name));
  node->adoptControl(box);
  node->box_ = box;
  box->move(scaled(double(dx) + x), scaled(double(dy) + y));
  box->setClientSize(std::max(0, scaled(width)), std::max(0, scaled(height)));
  node->notify(form_action::created, name);
  node->removePicture_ = try_form_picture(kRemoveGlyphFile);  // none leaves the buttons blank
  box->show();
  QPointer<QObject> alive = node->context();
  node->rebuild();
  if (alive) editor->append(std::move(node));
}

dyn_speed::dyn_speed(ed_dynamic* node, std::string caseKey, QWidget* parent)
    : QToolButton(parent), node_(node), caseKey_(std::move(caseKey)) {
  setObjectName("dyn_speed");
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(true);
  // The remove button's click runs MyOnClick through form_guarded; the node's context ends the
  // connection.
  connect(this, &QToolButton::clicked, node->context(), [this] { form_guarded([this] { MyOnClick(); }); });
}

void dyn_speed::MyOnClick() {
  if (node_->box_) node_->box_->setFocus(Qt::OtherFocusReason);
  // Example: name "POZ" and caseKey "A.7" send "HELP.POZ.A.7".
  node_->notify(form_action::command, "HELP." + node_->name_ + "." + caseKey_);
}

ed_dynamic::ed_dynamic(const my_editor* parent, const my_dynamic* description, std::string name,
                       std::string subst)
    : my_editor(parent), description_(description), name_(std::move(name)), subst_(std::move(subst)) {}

// Subforms are destroyed before the remove buttons are hidden and deleted later.
ed_dynamic::~ed_dynamic() {
  for (Entry& e : entries_) e.form.reset();
  for (Entry& e : entries_)
    if (e.removeButton) {
      e.removeButton->hide();
      e.removeButton->deleteLater();
    }
}

namespace {
struct Triple {
  std::string caseName, key, mode;
};

// case "|" key "|" mode "|" ...; an incomplete last triple has an empty key or mode.
std::vector<Triple> readTriples(const std::string& value) {
  std::vector<std::string> pieces = session::SplitBars(value, session::BarList::Terminated);
  // Pads with empty pieces to a multiple of three: 4 pieces become (4+2)/3*3 = 6, giving two
  // triples, the second with an empty key and mode.
  pieces.resize((pieces.size() + 2) / 3 * 3);
  std::vector<Triple> out;
  for (std::size_t i = 0; i < pieces.size(); i += 3)
    out.push_back({std::move(pieces[i]), std::move(pieces[i + 1]), std::move(pieces[i + 2])});
  return out;
}

// Rebuilds never run inside one another: one that comes due while another runs (its callbacks may
// run a nested event loop) waits here and is queued again when the running one ends.
bool g_rebuilding = false;
// A waiting rebuild whose context is gone is passed over.
struct WaitingRebuild {
  QPointer<QObject> context;
  std::function<void()> run;
};
std::deque<WaitingRebuild>& waitingRebuilds() {
  static std::deque<WaitingRebuild> waiting;
  return waiting;
}
}  // namespace

// Reads the triples and keeps the longest prefix of entries that equal them in case, key and mode.
// The rest are destroyed from the back, and new entries start at the last kept entry's nextTop.
// Example: entries A|1|U, B|2| and triples A|1|U, C|3| keep 1, drop B, and build C from
// entries_[0].nextTop.
void ed_dynamic::rebuild() {
  if (!box_) return;
  QPointer<QObject> alive = context();
  const std::vector<Triple> triples = readTriples(record()->GetValue(name_));
  box_->setAutoScroll(false);

  std::size_t kept = 0;
  while (kept < triples.size() && kept < entries_.size() &&
         triples[kept].caseName == entries_[kept].caseName &&
         triples[kept].key == entries_[kept].key && triples[kept].mode == entries_[kept].mode)
    ++kept;
  int top = kept > 0 ? entries_[kept - 1].nextTop : 0;
  while (entries_.size() > kept) {
    Entry& e = entries_.back();
    e.form.reset();
    if (e.removeButton) {
      e.removeButton->hide();
      e.removeButton->deleteLater();
    }
    entries_.pop_back();
  }

  // The new entries must keep the whole form within its bound, as the compiler holds descriptions.
  std::int64_t wanted = formControls();
  // Stops summing once over the bound; a "U" entry adds 1 for its remove button (the bool counts
  // as 0 or 1).
  for (std::size_t i = kept; i < triples.size() && wanted <= kMaxFormControls; ++i)
    if (const my_formular* group = description_->caseGroup(triples[i].caseName))
      wanted = control_sum(wanted, control_sum(group->control_count(), triples[i].mode == "U"));
  if (wanted > kMaxFormControls) {
    box_->setAutoScroll(true);
    platform::showPlainMessage("Formularz jest zbyt duży"_cp);
    return;
  }

  my_editor* firstNew = nullptr;
  for (std::size_t i = kept; i < triples.size(); ++i) {
    const Triple& t = triples[i];
    my_formular* group = description_->caseGroup(t.caseName);
    if (!group) continue;
    // Each entry's names also replace keyPlaceholder with its key, after the node's own
    // substitutions.
    const std::string subst = subst_ + subst_pair(description_->keyPlaceholder, t.key);
    auto form = std::make_unique<my_editor>(this, box_->content());
    my_editor* f = form.get();
    entries_.push_back({t.caseName, t.key, t.mode, 0, std::move(form), nullptr});
    group->build(f, 0, top, subst);
    if (!alive || !box_) return;
    if (!firstNew) {
      firstNew = f;
      const StringList names = group->names(subst);
      // Only the first new entry gets this refresh.
      if (!names.empty()) f->refresh(names.front());  // gives that field the focus
      if (!alive || !box_) return;
    }
    int h = group->bottom();
    if (t.mode == "U") {
      // A "U" entry is at least 22 pixels high, so its 20-unit remove button fits.
      h = std::max(h, 22);
      auto* button = new dyn_speed(this, t.caseName + "." + t.key, box_->content());
      if (!removePicture_.isNull()) {
        button->setIcon(glyph_icon(removePicture_));
        button->setIconSize(removePicture_.size());
      }
      // The button sits 40 units left of the box's right edge. Its top is 20 units above top,
      // moved down by the entry's height h, so it ends near the entry's bottom.
      button->setGeometry(scaled(description_->width - 40), scaled(top - 20) + h, scaled(20),
                          scaled(20));
      button->show();
      entries_.back().removeButton = button;
    }
    // h is in pixels, so dividing by the scale returns design units. Example: top 10, h 45, scale
    // 1.5 give 10 + 30 + 1 = 41, clamped to ±kMaxPixels.
    const int next = int(std::clamp<double>(
        top + platform::roundHalfEven(h / form_settings().scale) + 1, -kMaxPixels, kMaxPixels));
    entries_.back().nextTop = next;
    top = next;
  }

  box_->setAutoScroll(true);
  QWidget* into = nullptr;
  // With nothing new it scrolls to the most recently created visible child. Otherwise it scrolls
  // to the first new entry's focused control, or else its last one.
  if (!firstNew) {
    const QObjectList& all = box_->content()->children();
    for (auto it = all.rbegin(); it != all.rend() && !into; ++it) {
      auto* w = qobject_cast<QWidget*>(*it);
      if (w && !w->isHidden()) into = w;
    }
  } else {
    const auto c = firstNew->controls();
    for (QWidget* w : c)
      if (hasFocus(w)) into = w;
    if (!into && !c.empty()) into = c.back();
  }
  if (into && box_->content()->isAncestorOf(into)) box_->ensureWidgetVisible(into);
}

// If a rebuild is running, this one waits in the queue. Otherwise it runs under the flag, and the
// next waiting one is queued on the application object.
void ed_dynamic::runQueuedRebuild() {
  if (g_rebuilding) {
    waitingRebuilds().push_back({context(), [this] { runQueuedRebuild(); }});
    return;
  }
  g_rebuilding = true;
  form_guarded([this] { rebuild(); });
  g_rebuilding = false;
  // The next waiting one runs later through a call that outlives any node: a node destroyed
  // meanwhile is passed over there, and the ones behind it still run.
  if (!waitingRebuilds().empty()) platform::runQueued(qApp, &runNextWaitingRebuild);
}

// Drops waiting entries whose context is gone and runs the first live one. That run calls
// runQueuedRebuild, which queues the next one when it ends.
void ed_dynamic::runNextWaitingRebuild() {
  auto& waiting = waitingRebuilds();
  while (!waiting.empty()) {
    WaitingRebuild w = std::move(waiting.front());
    waiting.pop_front();
    if (w.context) return w.run();
  }
}

// Other names go to the base editor and to every entry. The node's own name focuses the box and
// queues a rebuild.
void ed_dynamic::refresh(const std::string& name) {
  if (name != name_) {
    my_editor::refresh(name);
    for (Entry& e : entries_)
      if (e.form) e.form->refresh(name);
    return;
  }
  if (box_ && canTakeFocus(box_)) box_->setFocus(Qt::OtherFocusReason);
  // After the event that asked for it: a remove button never goes while its own click runs.
  platform::runQueued(context(), [this] { runQueuedRebuild(); });
}

bool ed_dynamic::focus_first() {
  // The node's own controls come first, then the entries in order.
  if (my_editor::focus_first()) return true;
  for (Entry& e : entries_)
    if (e.form && e.form->focus_first()) return true;
  return false;
}

void ed_dynamic::commit() {
  my_editor::commit();
  for (Entry& e : entries_)
    if (e.form) e.form->commit();
}

std::vector<QWidget*> ed_dynamic::controls() const {
  auto out = my_editor::controls();
  for (const Entry& e : entries_)
    if (e.form) {
      auto c = e.form->controls();
      out.insert(out.end(), c.begin(), c.end());
    }
  // Remove buttons follow all the entries' controls.
  for (const Entry& e : entries_)
    if (e.removeButton) out.push_back(e.removeButton);
  return out;
}

// One case|key|mode|nextTop| group per entry, e.g. "A|1|U|41|".
std::string ed_dynamic::layoutText() const {
  std::string out;
  for (const Entry& e : entries_)
    out += e.caseName + "|" + e.key + "|" + e.mode + "|" + std::to_string(e.nextTop) + "|";
  return out;
}

std::vector<dyn_speed*> ed_dynamic::removeButtons() const {
  std::vector<dyn_speed*> out;
  for (const Entry& e : entries_)
    if (e.removeButton) out.push_back(e.removeButton);
  return out;
}

std::vector<my_editor*> ed_dynamic::subforms() const {
  std::vector<my_editor*> out;
  for (const Entry& e : entries_)
    if (e.form) out.push_back(e.form.get());
  return out;
}

}  // namespace forms
