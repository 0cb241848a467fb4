/*
 * Implements the engine's shared services and its two base node kinds. Settings come from a global
 * stack of FormSettingsOwner objects, scaled turns design units into pixels through the scale in
 * force, and the text helpers apply substitution lists and font definitions. my_formular groups
 * recurse over their children for build, names, edges and capped control counts, and my_editor
 * nodes do the same over their live children. Every report to the host goes through ask, where one
 * process-wide EventChain limits events raised inside one another. ed_value ties one control to
 * one record field: setControl, then finishBuild, after which change, enter and leave events store
 * the value and report it.
 */
#include "forms/form_engine.h"
#include "forms/refresh_focus.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "forms/focus_events.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/message_dialog.h"
#include "session/my_record.h"
#include "session/text_utils.h"

namespace forms {

namespace {
// The newest living owner; each owner keeps the one before it in previous_, so the owners form a
// stack.
FormSettingsOwner* g_formSettings = nullptr;
}  // namespace

// values is copied from form_settings() before this owner becomes current, so it starts from the
// set in force, or from the defaults when no owner lives.
FormSettingsOwner::FormSettingsOwner() : values(form_settings()), previous_(g_formSettings) {
  g_formSettings = this;
}

FormSettingsOwner::~FormSettingsOwner() {
  // Restores the previous owner only when this one is still the newest; an owner destroyed out of
  // order leaves g_formSettings unchanged.
  if (g_formSettings == this) g_formSettings = previous_;
}

FormSettings& form_settings() {
  if (g_formSettings) return g_formSettings->values;
  // One function-local defaults set, shared and writable while no owner lives.
  static FormSettings defaults;
  return defaults;
}

int scaled(double v) {
  const double pixels = v * form_settings().scale;
  // Only NaN compares unequal to itself.
  if (!(pixels == pixels)) return 0;  // not a number
  // Clamping before rounding turns infinities into +-kMaxPixels. Example: at scale 1.5, v = 3
  // gives 4.5, which rounds to 4, and v = 5 gives 7.5, which rounds to 8.
  return int(platform::roundHalfEven(std::clamp(pixels, -double(kMaxPixels), double(kMaxPixels))));
}

// ---- text operations -------------------------------------------------------------------------

std::string subst_pair(const std::string& from, const std::string& to) {
  return from + "|" + to + "|";
}

std::string substitute_names(std::string name, const std::string& subst) {
  // Pairs are applied in order, so a later pair sees the output of earlier ones. The search
  // resumes after the inserted text, so a replacement containing from is not replaced again: from
  // "A" and to "AA" turn "xA" into "xAA", and the next search starts at 3 and ends.
  for (const auto& [from, to] : session::BarPairs(subst, session::BarTrim::Keep, session::LoneName::Dropped)) {
    if (from.empty()) continue;  // an empty text occurs everywhere: nothing to replace
    for (std::size_t at = name.find(from); at != std::string::npos;
         at = name.find(from, at + to.size()))
      name.replace(at, from.size(), to);
  }
  return name;
}

void set_font_height(QFont& font, int height) {
  // The pixel size must be positive: -11 and 11 both give 11 pixels, and 0 gives 1.
  font.setPixelSize(std::max(1, std::abs(height)));
}

void apply_font_definition(QFont& font, const std::string& definition) {
  // Example: "Courier New/-14/B" gives the name "Courier New", the height "-14" and the style "B";
  // "Arial" alone sets only the family and still clears bold.
  const std::size_t s1 = definition.find('/');
  const std::string name = definition.substr(0, s1);
  std::string height, style;
  if (s1 != std::string::npos) {
    const std::size_t s2 = definition.find('/', s1 + 1);
    height = definition.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1);
    if (s2 != std::string::npos) style = definition.substr(s2 + 1);
  }
  if (!name.empty()) font.setFamily(platform::toQt(name));
  if (!height.empty()) {
    char* end = nullptr;
    // strtol reads the leading digits, so "12x" gives 12 and a height without digits is skipped;
    // the +-9999 bound keeps scaled() input small.
    const long h = std::strtol(height.c_str(), &end, 10);
    if (end != height.c_str() && h > -10000 && h < 10000) set_font_height(font, scaled(double(h)));
  }
  font.setBold(style.find('B') != std::string::npos);
}

QFont form_font(bool bold) {
  // Starts from the application font, so only the height and the weight are the form's own.
  QFont f = QApplication::font();
  set_font_height(f, scaled(form_settings().fontHeight));
  f.setBold(bold);
  return f;
}

void form_guarded(const std::function<void()>& fn) { form_guarded(fn, platform::showPlainMessage); }

// No exception leaves the handler; a throw of a non-standard type is reported as "?".
void form_guarded(const std::function<void()>& fn, const std::function<void(const std::string&)>& report) {
  try {
    fn();
  } catch (const std::exception& e) {
    report(e.what());
  } catch (...) {
    report("?");
  }
}

// ---- my_formular -----------------------------------------------------------------------------

my_formular::my_formular(std::int32_t x, std::int32_t y) : x(x), y(y) {}

my_formular::~my_formular() = default;

void my_formular::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  // dx and dy stay in design units as they accumulate down the tree; scaling happens only in
  // placeControl.
  for (auto& child : children) child->build(editor, dx + x, dy + y, subst);
}

StringList my_formular::names(const std::string& subst) const {
  StringList out;
  QSet<QString> seen;  // the names so far, case-folded: one look-up per name
  for (auto& child : children)
    for (auto& name : child->names(subst)) {
      // The first spelling met is the one kept; later names that differ only in letter case are
      // dropped.
      const QString key = platform::toQt(name).toCaseFolded();
      if (seen.contains(key)) continue;
      seen.insert(key);
      out.push_back(name);
    }
  return out;
}

std::int64_t control_sum(std::int64_t a, std::int64_t b) {
  // With both inputs already capped at kMaxFormControls + 1, the sum cannot overflow, and the
  // result is capped again.
  return std::min(a + b, kMaxFormControls + 1);
}

std::int64_t control_product(std::int64_t a, std::int64_t b) {
  // Testing zero first keeps the division safe, and the division finds an oversized product
  // without overflowing it: a = 200, b = 60 gives 10001 / 60 = 166, and 200 > 166 gives the cap.
  if (a == 0 || b == 0) return 0;
  return a > (kMaxFormControls + 1) / b ? kMaxFormControls + 1 : std::min(a * b, kMaxFormControls + 1);
}

std::int64_t my_formular::control_count() const {
  std::int64_t n = 0;
  for (auto& child : children) n = control_sum(n, child->control_count());
  return n;
}

int my_formular::right() const {
  int r = x;
  // Each child's edge is in pixels relative to this group's origin, so scaled(x) moves it into the
  // parent's frame.
  for (auto& child : children) r = std::max(r, child->right() + scaled(x));
  return r;
}

int my_formular::bottom() const {
  int b = y;
  for (auto& child : children) b = std::max(b, child->bottom() + scaled(y));
  return b;
}

my_value::my_value(std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::string variable)
    : my_formular(x, y), variable(std::move(variable)), width(width), height(height) {}

StringList my_value::names(const std::string& subst) const {
  return {substitute_names(variable, subst)};
}

// The sum is formed in double, so x + width cannot overflow int32.
int my_value::right() const { return scaled(double(x) + width); }
std::int64_t my_value::control_count() const { return 1; }
int my_value::bottom() const { return scaled(double(y) + height); }

// ---- my_editor -------------------------------------------------------------------------------

my_editor::my_editor(QWidget* parentControl, session::my_record* record, form_callback callback,
                     void* data)
    : parentControl_(parentControl), record_(record), callback_(callback), data_(data),
      formControls_(std::make_shared<std::int64_t>(0)) {}

// Sharing formControls_ makes every node of one live form count into one counter.
my_editor::my_editor(const my_editor* like)
    : parentControl_(like->parentControl_), record_(like->record_), callback_(like->callback_),
      data_(like->data_), formControls_(like->formControls_) {}

my_editor::my_editor(const my_editor* like, QWidget* parentControl)
    : parentControl_(parentControl), record_(like->record_), callback_(like->callback_),
      data_(like->data_), formControls_(like->formControls_) {}

my_editor::~my_editor() {
  // Connections and focus watches go first: hiding a focused control must not run its handlers.
  context_.reset();
  // The children and their controls go before this node's own controls.
  children_.clear();
  *formControls_ -= std::int64_t(owned_.size());
  // The count drops by every adopted entry, even one whose control is already gone, which matches
  // the increments of adoptControl.
  for (auto& control : owned_)
    if (control) {
      control->hide();
      control->deleteLater();  // the control may be in the middle of one of its own events
    }
}

void my_editor::refresh(const std::string& name) {
  for (auto& child : children_) child->refresh(name);
}

bool my_editor::focus_first() {
  // Stops at the first child that takes the focus.
  for (auto& child : children_)
    if (child->focus_first()) return true;
  return false;
}

std::vector<QWidget*> my_editor::controls() const {
  std::vector<QWidget*> out;
  for (auto& child : children_) {
    auto c = child->controls();
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

void my_editor::commit() {
  for (auto& child : children_) child->commit();
}

namespace {
// The host's handling of one event may change values and refresh fields, which raises further
// events inside it. A change raised while that same field's change is being handled is stored but
// not reported again (otherwise a change action that refreshes its own field never ends), and no
// chain of events goes deeper than kMaxEventDepth: the rest is dropped and the plain dialog says
// so once per chain. Values are stored before they are reported, so nothing typed is lost.
struct EventChain {
  // How many reported events are nested inside one another right now.
  int depth = 0;
  bool reported = false;
  // The changes being reported, innermost last, as (record, variable name); the entries are popped
  // in reverse order.
  std::vector<std::pair<const session::my_record*, std::string>> changing;
};
EventChain& eventChain() {
  static EventChain chain;
  return chain;
}

class EventScope {
 public:
  // A scope that is refused leaves runs_ false, so its destructor undoes nothing.
  EventScope(const session::my_record* record, unsigned char action, const std::string& name)
      : change_(action == form_action::change) {
    EventChain& c = eventChain();
    if (change_) {
      for (auto& [r, n] : c.changing)
        if (r == record && n == name) return;  // that field's change is being handled
    }
    if (c.depth >= kMaxEventDepth) {
      if (!c.reported) {
        c.reported = true;
        // Shown once per chain; the message ends with the refused event's variable name.
        platform::showPlainMessage(
            platform::utf8ToCp1250("Zbyt głęboko zagnieżdżone akcje formularza: ") + name);
      }
      return;
    }
    runs_ = true;
    ++c.depth;
    if (change_) c.changing.emplace_back(record, name);
  }
  ~EventScope() {
    if (!runs_) return;
    EventChain& c = eventChain();
    if (change_) c.changing.pop_back();
    // When the outermost event ends, a later chain may show the message again.
    if (--c.depth == 0) c.reported = false;
  }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;
  bool runs() const { return runs_; }

 private:
  bool change_;
  bool runs_ = false;
};
}  // namespace

std::optional<StringList> my_editor::ask(unsigned char action, const std::string& name) {
  // Without a callback nothing is reported and no scope is opened.
  if (!callback_) return std::nullopt;
  EventScope scope(record_, action, name);
  // A dropped event returns nothing, just as a missing callback does.
  if (!scope.runs()) return std::nullopt;
  return callback_(data_, action, record_, name);
}

void my_editor::notify(unsigned char action, const std::string& name) { (void)ask(action, name); }

my_editor* my_editor::append(std::unique_ptr<my_editor> child) {
  children_.push_back(std::move(child));
  return children_.back().get();
}

void my_editor::clearChildren() { children_.clear(); }

QObject* my_editor::context() {
  // Made on first use, so a node without connections has no context object.
  if (!context_) context_ = std::make_unique<QObject>();
  return context_.get();
}

void my_editor::adoptControl(QWidget* control) {
  owned_.emplace_back(control);
  ++*formControls_;
}

void my_editor::watchFocus(QWidget* control, std::function<void()> onEnter,
                           std::function<void()> onLeave) {
  FocusWatch::watch(
      control, context(),
      [onEnter = std::move(onEnter)] {
        // Each handler is moved into its lambda, and an empty handler is skipped.
        if (onEnter) form_guarded(onEnter);
      },
      [onLeave = std::move(onLeave)] {
        if (onLeave) form_guarded(onLeave);
      });
}

void my_editor::placeControl(QWidget* control, int dx, int dy, int x, int y, int w, int h) {
  // Positions are summed in double before scaling, and negative scaled sizes become zero.
  control->setGeometry(scaled(double(dx) + x), scaled(double(dy) + y), std::max(0, scaled(w)),
                       std::max(0, scaled(h)));
}

void my_editor::setReadOnlyColours(QWidget* control, bool readOnly) {
  QPalette p = control->palette();
  const QColor c = platform::colorFromBGR(readOnly ? 0xE0E0E0 : 0xFFFFFF);
  p.setColor(QPalette::Base, c);
  p.setColor(QPalette::Window, c);
  control->setPalette(p);
}

bool my_editor::canFocus(const QWidget* control) {
  return control && control->isEnabled() && control->isVisible() &&
         control->focusPolicy() != Qt::NoFocus;
}

bool my_editor::hasFocus(const QWidget* control) {
  if (!control) return false;
  // focusWidget is the window's focused control, or the one that gets the focus when the window is
  // activated.
  QWidget* focused = control->window()->focusWidget();
  return focused && (focused == control || control->isAncestorOf(focused));
}

bool my_editor::focusControl(QWidget* control) {
  if (!canFocus(control)) return false;
  control->setFocus(Qt::OtherFocusReason);
  return true;
}

// ---- ed_value --------------------------------------------------------------------------------

ed_value::ed_value(const my_editor* parent, std::string name)
    : my_editor(parent), name_(std::move(name)) {}

void ed_value::setControl(QWidget* control) {
  control_ = control;
  // The control carries the variable name as its object name.
  control->setObjectName(platform::toQt(name_));
  adoptControl(control);
}

// The flag comes before load so the colours are set first, and connectChange comes after load so
// loading sends no change; focus watching is attached before the control is shown.
void ed_value::finishBuild() {
  applyFlag();
  load();
  connectChange();
  watchFocus(control_, [this] { onEnter(); }, [this] { onLeave(); });
  control_->show();
}

void ed_value::applyFlag() { setReadOnly(record()->GetFlag(name_) != 0); }

void ed_value::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (!control_) return;
  // A read-only control stays enabled; only the colours and readOnly_ mark it, so it can still
  // take the focus and send enter.
  control_->setEnabled(true);
  setReadOnlyColours(control_, readOnly);
}

void ed_value::store() { record()->SetValue(name_, value()); }

void ed_value::onChange() {
  // The value is stored before the change is reported, so the host reads the new value.
  store();
  notify(form_action::change, name_);
}

void ed_value::onEnter() { notify(form_action::enter, name_); }

void ed_value::onLeave() {
  // A read-only field neither stores a value, nor clears its errors, nor sends leave.
  if (readOnly_) return;
  store();
  record()->ClearErrors(name_);
  notify(form_action::leave, name_);
}

void ed_value::refresh(const std::string& name) {
  my_editor::refresh(name);
  // Children are refreshed for every name, before this node checks its own.
  if (name != name_ || !control_) return;
  applyFlag();
  load();
  // The focus moves only when RefreshTakesFocus allows it for this variable.
  if (!readOnly_ && RefreshTakesFocus(name_)) focusControl(control_);
}

bool ed_value::focus_first() {
  if (readOnly_ || !control_) return false;
  return focusControl(control_);
}

void ed_value::commit() {
  my_editor::commit();
  // The leave runs inside form_guarded, so a failure is shown instead of leaving commit.
  if (hasFocus(control_)) form_guarded([this] { onLeave(); });
}

std::vector<QWidget*> ed_value::controls() const {
  auto out = my_editor::controls();
  if (control_) out.push_back(control_);
  return out;
}

}  // namespace forms
