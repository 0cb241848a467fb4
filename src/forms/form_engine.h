#pragma once
// The form engine: a compiled form description (a tree of my_formular nodes) is built into a live
// form (a tree of my_editor nodes owning the controls) bound to one my_record. Every user event on
// a control is stored into the record and reported to the host through one form_callback.
//
// How a new element kind plugs in:
//  - a description class derived from my_formular (or my_value for an element bound to one
//    variable) holds what the description says; the compiler makes it with parent->add<T>(...),
//    which appends it to the parent's children; it implements build (and right, bottom, names
//    when the defaults of my_value do not fit);
//  - build makes the live node with the parent live node as its template (my_editor(parent)),
//    creates the control in editor->parentControl(), places it with placeControl, and appends
//    the node with editor->append;
//  - a live class bound to a variable derives from ed_value, which holds the value-element
//    pattern: give it the control with setControl, then finishBuild (flag, colours, load, events);
//    override load/value for the control's text, connectChange for its change signal, and
//    onChange/onEnter/onLeave where the element's events differ. Other live classes derive from
//    my_editor and give their controls to adoptControl, so they go when the node goes;
//  - connections use context() as their context object and focus events go through watchFocus, so
//    nothing reaches a node after it is destroyed.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFont;

namespace session {
class my_record;
}

namespace forms {

// ---- engine settings: one set for the program, read whenever a control is built --------------
struct FormSettings {
  double scale = 1.0;                          // multiplies every design-unit position and size
  int fontHeight = -11;                        // negative = character height in pixels, before scaling
  std::string pictureFolder;                   // put in front of every picture file name of an element
  int maxRows = 999;                           // highest row a LIST scrolls to
  char decimalSeparator = '.';                 // the separator NUMBER stores
  std::string maskFont = "Courier New/-14/B";  // font definition of masked fields; "" = field font
  std::string browserPictureFolder;            // the list browsers' pictures (lm_browser.h)
  std::string viewPictureFolder;               // the record views' pictures (record_view.h)
};

// The owner of a set of form settings: while it lives its set is the one in force. The
// application object holds one for the run; a test makes its own for the values it needs and
// drops it. A new owner starts from the set in force; owners go in the reverse order of their
// making, and when one goes the set of the one before it is in force again.
class FormSettingsOwner {
 public:
  FormSettingsOwner();
  ~FormSettingsOwner();
  FormSettingsOwner(const FormSettingsOwner&) = delete;
  FormSettingsOwner& operator=(const FormSettingsOwner&) = delete;

  FormSettings values;

 private:
  FormSettingsOwner* previous_;
};

// The set in force: the newest owner's, or the defaults while no owner lives.
FormSettings& form_settings();

// v design units in pixels: v * form_settings().scale to the nearest whole number, halves to even, held
// within +-kMaxPixels (a description may name any coordinate; the toolkit takes far less).
constexpr int kMaxPixels = 1 << 24;
int scaled(double v);

// Coordinates and sizes a compiled description may give, in design units; the compiler holds
// larger ones at these limits, so sums over nested groups cannot overflow.
constexpr std::int32_t kMaxDesignUnits = 1'000'000;

// Deepest chain of form events reported inside one another (see my_editor::ask).
constexpr int kMaxEventDepth = 32;

// ---- callback -------------------------------------------------------------------------------
using StringList = std::vector<std::string>;

// The actions a form reports; the numbers are what hosts and action files see.
namespace form_action {
constexpr unsigned char created = 0;  // a control bound to a variable was made (TEXT asks its lines)
constexpr unsigned char enter = 1;    // a control received the focus
constexpr unsigned char change = 2;   // the user (or a refresh) changed a value
constexpr unsigned char leave = 3;    // a control lost the focus, its value stored; or after a command
constexpr unsigned char command = 4;  // a button, lookup button, menu item or the like was used
}  // namespace form_action

// The host's callback: (user data, action, record, variable name) -> lines, or nothing. The
// returned list belongs to the engine (only TEXT reads it).
using form_callback = std::optional<StringList> (*)(void* data, unsigned char action,
                                                     session::my_record* record,
                                                     const std::string& name);

// ---- text operations -------------------------------------------------------------------------
// One substitution pair: from "|" to "|". A substitution list is a run of such pairs.
std::string subst_pair(const std::string& from, const std::string& to);
// Replaces, pair by pair in order, every occurrence of from in name by to (case significant).
std::string substitute_names(std::string name, const std::string& subst);
// Applies "name/height/style": a non-empty name sets the family, a non-empty height sets the
// height to scaled(height) (negative heights are character pixel heights), the style is bold when
// it holds 'B', otherwise regular.
void apply_font_definition(QFont& font, const std::string& definition);
// The font of form controls: height scaled(form_settings().fontHeight), bold or regular.
QFont form_font(bool bold);
// Sets a control's font height as the toolkit's heights read (the magnitude in pixels).
void set_font_height(QFont& font, int height);

// Runs engine code from an event handler: a failure is shown and the handler returns, never ending
// the program.
void form_guarded(const std::function<void()>& fn);
// The same, showing the failure's text through report (a window's error box).
void form_guarded(const std::function<void()>& fn, const std::function<void(const std::string&)>& report);

class my_editor;

// ---- description tree ------------------------------------------------------------------------
// A plain my_formular is a group: a form's root (at 0, 0), an ON group, a TABS page, a DYNAMIC case.
class my_formular {
 public:
  // A root belongs to its maker; every other node is made by its parent's add and belongs to it.
  my_formular(std::int32_t x, std::int32_t y);
  virtual ~my_formular();
  my_formular(const my_formular&) = delete;
  my_formular& operator=(const my_formular&) = delete;

  // Creates this node's live nodes and controls inside editor; dx, dy are the design-unit offset of
  // the parent group, subst the substitution list. A group builds its children at (dx+x, dy+y).
  virtual void build(my_editor* editor, int dx, int dy, const std::string& subst);
  // The variable names the node's controls are bound to; a group collects its children's, dropping
  // a name already present regardless of letter case.
  virtual StringList names(const std::string& subst) const;
  // Edges in pixels. A group: the largest of its own unscaled x (y) and, over its children, the
  // child's edge plus scaled(x) (scaled(y)).
  virtual int right() const;
  virtual int bottom() const;
  // The most controls one build of the node makes (a FORM's window content and one DYNAMIC entry
  // of its largest case included), held at kMaxFormControls + 1 once it passes the bound. A group
  // makes none of its own: the sum of its children's.
  virtual std::int64_t control_count() const;

  // Makes a node of type T from args, appends it to the children and returns it; the parent owns
  // it. A constructor that throws (a picture that cannot be loaded) leaves the children as they were.
  template <class T, class... Args>
  T* add(Args&&... args) {
    auto node = std::make_unique<T>(std::forward<Args>(args)...);
    T* made = node.get();
    children.push_back(std::move(node));
    return made;
  }

  std::int32_t x;
  std::int32_t y;
  std::vector<std::unique_ptr<my_formular>> children;
};

// Most controls one live form may hold: a larger description is refused by the compiler and a
// DYNAMIC rebuild that would pass it is refused ("Formularz jest zbyt duży").
constexpr std::int64_t kMaxFormControls = 10'000;
// a + b and a * b held at kMaxFormControls + 1, for control counts.
std::int64_t control_sum(std::int64_t a, std::int64_t b);
std::int64_t control_product(std::int64_t a, std::int64_t b);

// An element bound to one variable and one line high unless it says otherwise: edges
// scaled(x + width) and scaled(y + height); names gives the variable after substitution.
class my_value : public my_formular {
 public:
  my_value(std::int32_t x, std::int32_t y, std::int32_t width,
           std::int32_t height, std::string variable);
  StringList names(const std::string& subst) const override;
  int right() const override;
  int bottom() const override;
  // One control.
  std::int64_t control_count() const override;

  std::string variable;
  std::int32_t width;
  std::int32_t height;
};

// The height of one-line controls in design units.
constexpr int kLineHeight = 20;

// ---- live tree -------------------------------------------------------------------------------
// A plain my_editor is a live container: the root of a live form, a LIST row, a FORM window's
// content, a DYNAMIC entry. Destroying a node destroys its children and its controls (the record
// stays with the host).
class my_editor {
 public:
  // A root or container over a control (the host control, a panel, a scroll box).
  my_editor(QWidget* parentControl, session::my_record* record, form_callback callback, void* data);
  // A node that shares the parent control, record, callback and user data of another live node.
  explicit my_editor(const my_editor* like);
  // A container inside another live node's form (a LIST row, a TABS page, a FORM window, a DYNAMIC
  // entry): its record, callback and user data, over its own control.
  my_editor(const my_editor* like, QWidget* parentControl);
  virtual ~my_editor();
  my_editor(const my_editor&) = delete;
  my_editor& operator=(const my_editor&) = delete;

  // Reloads every control bound to that name from the record (the base: each child in order).
  virtual void refresh(const std::string& name);
  // Gives the focus to the first editable control; true when it did (the base: the first child
  // that does).
  virtual bool focus_first();
  // Every window control of the node and its descendants.
  virtual std::vector<QWidget*> controls() const;
  // A control that has the focus stores its value as its leave event does.
  virtual void commit();

  // Calls the callback with (data, action, record, name) and drops what it returns. A change of a
  // field raised while that field's change is being reported is not reported again, and a chain
  // of events reported inside one another stops at kMaxEventDepth (the plain dialog says so once).
  void notify(unsigned char action, const std::string& name);
  // The same, handing back what the callback returned (nothing when the event was not reported).
  std::optional<StringList> ask(unsigned char action, const std::string& name);

  // Appends a live node to the children and returns it.
  my_editor* append(std::unique_ptr<my_editor> child);

  QWidget* parentControl() const { return parentControl_; }
  session::my_record* record() const { return record_; }
  form_callback callback() const { return callback_; }
  void* callbackData() const { return data_; }
  const std::vector<std::unique_ptr<my_editor>>& children() const { return children_; }
  // Destroys the children (a container that rebuilds its content).
  void clearChildren();

  // ---- helpers for element classes ----
  // The context object of the node's connections and focus watches; it goes first when the node
  // is destroyed, so no event reaches a node that is gone.
  QObject* context();
  // The control belongs to the node: at destroy it is hidden and deleted once its events are done.
  void adoptControl(QWidget* control);
  // How many controls the live form this node belongs to holds now.
  std::int64_t formControls() const { return *formControls_; }
  // onEnter / onLeave run when the focus moves to or from the control within its window (see
  // FocusWatch); both run inside form_guarded.
  void watchFocus(QWidget* control, std::function<void()> onEnter, std::function<void()> onLeave);

  // Places a control at scaled(dx + x), scaled(dy + y), scaled(w) x scaled(h); sizes below zero
  // give zero.
  static void placeControl(QWidget* control, int dx, int dy, int x, int y, int w, int h);
  // The read-only grey ($E0E0E0) or editable white ($FFFFFF) background.
  static void setReadOnlyColours(QWidget* control, bool readOnly);
  // Whether the focus could go to the control: enabled and visible in a visible window.
  static bool canFocus(const QWidget* control);
  // Whether the control (or a widget inside it) is the focused control of its window.
  static bool hasFocus(const QWidget* control);
  // Gives the control the focus when it can; a failure is ignored. True when it could.
  static bool focusControl(QWidget* control);

 protected:
  void setCallback(form_callback callback, void* data) {
    callback_ = callback;
    data_ = data;
  }

 private:
  QWidget* parentControl_;
  session::my_record* record_;
  form_callback callback_;
  void* data_;
  std::vector<std::unique_ptr<my_editor>> children_;
  std::unique_ptr<QObject> context_;
  std::vector<QPointer<QWidget>> owned_;
  std::shared_ptr<std::int64_t> formControls_;  // shared by every node of one live form
};

// The live side of a value element: one control bound to one variable. Build steps: the node is
// made with the variable after substitution; notify(created) is sent before the control is placed;
// setControl and finishBuild then apply the flag, load the value and attach the events (so building
// sends no change). Events: a change stores the value and sends change; the focus arriving sends
// enter; the focus leaving, unless read-only, stores, clears the field's errors and sends leave.
class ed_value : public my_editor {
 public:
  const std::string& name() const { return name_; }
  QWidget* control() const { return control_; }
  bool isReadOnly() const { return readOnly_; }

  // For its own variable: the flag again (with colours), the value reloaded, the focus given when
  // the control can take it and is editable. Other names go to the children.
  void refresh(const std::string& name) override;
  // Focuses the control unless read-only.
  bool focus_first() override;
  // Runs the leave handling when the control has the focus.
  void commit() override;
  std::vector<QWidget*> controls() const override;

  // The event handlers, public so hosts and tests can drive them as the controls do.
  virtual void onChange();
  virtual void onEnter();
  virtual void onLeave();

  // Build steps for the description's build: the control (named after the variable, owned by the
  // node), then, once it is placed, flag and colours, value, events, shown.
  void setControl(QWidget* control);
  void finishBuild();

 protected:
  ed_value(const my_editor* parent, std::string name);

  // Reads the field's flag and applies it (base: colours, enabled); sets readOnly_.
  virtual void applyFlag();
  virtual void setReadOnly(bool readOnly);
  // Puts the record's value into the control; only a different text is written.
  virtual void load() = 0;
  // The value the control holds, as it is stored.
  virtual std::string value() const = 0;
  // Connects the control's change signal to onChange (with context()).
  virtual void connectChange() = 0;
  // Stores value() into the record.
  void store();

  std::string name_;
  QPointer<QWidget> control_;
  bool readOnly_ = false;
};

}  // namespace forms
