#pragma once
// The container elements of the form engine: TABS (groups on tab pages), FORM (a group edited in
// its own modal window opened from a small button) and DYNAMIC (a sequence of sub-forms chosen by
// the value of a control variable, rebuilt when that variable is refreshed).
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>

#include "forms/form_engine.h"

namespace forms {

// A scroll box: controls are placed in content() at absolute positions; with automatic scrolling
// on, the content grows to hold every visible control and scroll bars appear as needed.
class FormScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit FormScrollBox(QWidget* parent);
  QWidget* content() const { return content_; }
  void setAutoScroll(bool on);
  bool autoScroll() const { return autoScroll_; }
  // Sizes the content to the larger of the viewport and the extent of its visible controls.
  void fitContent();
  // Sets the client (viewport) size, the border added.
  void setClientSize(int width, int height);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_;
  bool autoScroll_ = true;
};

// ---- TABS ------------------------------------------------------------------------------------

// The page control of TABS. When the page changes while a control of the old page has the focus,
// the focus first goes to the page control (the control runs its leave handling) and the new page's
// first editable field is then chosen by the form, never by the toolkit's own focus chain.
class FormPageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit FormPageControl(QWidget* parent);
};

// TABS ON x, y, w, h: one group per page (at 0, 0), made by AddPage.
class my_tabs : public my_formular {
 public:
  my_tabs(std::int32_t x, std::int32_t y, std::int32_t width,
          std::int32_t height);
  // Adds a page with that caption and returns its group (owned by the TABS).
  my_formular* AddPage(std::string caption);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
  int right() const override;
  int bottom() const override;
  // The page control, and per page its sheet, scroll box and elements.
  std::int64_t control_count() const override;

  std::int32_t width;
  std::int32_t height;
  std::vector<std::string> captions;
};

// One page of a live TABS: its elements live in the page's scroll box. The page control goes with
// the last page.
class ed_tabs : public my_editor {
 public:
  ed_tabs(const my_editor* parent, QTabWidget* pages, QWidget* sheet, FormScrollBox* box,
          bool first);
  ~ed_tabs() override;
  // Only while its sheet is the active page.
  bool focus_first() override;
  // Its elements' controls, the sheet, the scroll box and, for the first page, the page control.
  std::vector<QWidget*> controls() const override;

  QTabWidget* pages() const { return pages_; }
  QWidget* sheet() const { return sheet_; }
  FormScrollBox* box() const { return box_; }

 private:
  QPointer<QTabWidget> pages_;
  QPointer<QWidget> sheet_;
  QPointer<FormScrollBox> box_;
  bool first_;
};

// ---- FORM ------------------------------------------------------------------------------------

// FORM variable MASK caption [SPEED glyph] ON x, y, x2, y2: the children are the sub-form; (x2, y2)
// places the window relative to the button. The glyph is loaded at construction (a file that cannot
// be loaded throws form_picture_error and nothing is added to the parent).
class my_form : public my_formular {
 public:
  my_form(std::int32_t x, std::int32_t y, std::int32_t x2, std::int32_t y2,
          std::string variable, std::string caption, const std::string& glyphFile);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
  int right() const override;
  int bottom() const override;
  // The button, and the window with its panel and the sub-form's elements.
  std::int64_t control_count() const override;

  std::string variable;
  std::string caption;
  QImage glyph;
  std::int32_t offsetX;  // x2 - x
  std::int32_t offsetY;  // y2 - y
};

// The window of a FORM: closing it gives the focus to its panel first, so a field being edited
// stores its value and sends its leave.
class FormWindow : public QDialog {
  Q_OBJECT
 public:
  FormWindow(QWidget* owner, const QString& caption, QSize panelClientSize);
  QWidget* panel() const { return panel_; }
  void done(int result) override;

 private:
  QWidget* panel_;
};

class ed_form : public my_editor {
 public:
  ed_form(const my_editor* parent, const my_form* description, std::string name,
          std::string subst);
  ~ed_form() override;

  // Its own variable closes the open window, or opens it when the button's parent can take the
  // focus; other names go to the children and to the open window's form.
  void refresh(const std::string& name) override;
  // The button and, while the window is open, the window, its panel and its form's controls.
  std::vector<QWidget*> controls() const override;

  const std::string& name() const { return name_; }
  QToolButton* button() const { return button_; }
  FormWindow* window() const { return window_; }
  my_editor* windowForm() const { return windowForm_.get(); }
  bool isOpen() const { return open_; }
  // Opens the window modally and returns when it has closed (sends 4 before and 3 after).
  void open();

 private:
  friend class my_form;
  const my_form* description_;
  std::string name_;
  std::string subst_;
  QPoint offset_;
  QPointer<QToolButton> button_;
  QPointer<FormWindow> window_;
  std::unique_ptr<my_editor> windowForm_;
  bool open_ = false;
};

// ---- DYNAMIC ---------------------------------------------------------------------------------

// DYNAMIC control variable OF key placeholder ON x, y, w, h: one group per case (at 0, 0), made by
// AddCase. The control variable's value is a run of triples case "|" key "|" mode "|"; each shows
// the case's group with the placeholder replaced by the key, mode "U" adding a remove button.
class my_dynamic : public my_formular {
 public:
  my_dynamic(std::int32_t x, std::int32_t y, std::int32_t width,
             std::int32_t height, std::string controlVariable, std::string keyPlaceholder);
  my_formular* AddCase(std::string name);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
  int right() const override;
  int bottom() const override;
  // The scroll box and one entry of the largest case; further entries are counted by the rebuild.
  std::int64_t control_count() const override;
  // The group of the case of that name, or nullptr.
  my_formular* caseGroup(const std::string& name) const;

  std::string controlVariable;
  std::string keyPlaceholder;
  std::int32_t width;
  std::int32_t height;
  std::vector<std::string> caseNames;
};

class ed_dynamic;

// A remove button of a DYNAMIC entry: holds its node and case "." key.
class dyn_speed : public QToolButton {
  Q_OBJECT
 public:
  dyn_speed(ed_dynamic* node, std::string caseKey, QWidget* parent);
  const std::string& caseKey() const { return caseKey_; }
  // The click: the focus to the scroll box, then 4 with "HELP." control variable "." case "." key.
  void MyOnClick();

 private:
  ed_dynamic* node_;
  std::string caseKey_;
};

class ed_dynamic : public my_editor {
 public:
  ed_dynamic(const my_editor* parent, const my_dynamic* description, std::string name,
             std::string subst);

  // Its control variable: the focus to the scroll box, and a rebuild queued on the window thread
  // (dropped when the node is destroyed first; rebuilds never run inside one another). Other names
  // go to the sub-forms.
  void refresh(const std::string& name) override;
  // The sub-forms' controls and the remove buttons.
  std::vector<QWidget*> controls() const override;
  // Over the sub-forms, in order.
  bool focus_first() override;
  void commit() override;
  ~ed_dynamic() override;

  const std::string& name() const { return name_; }
  FormScrollBox* box() const { return box_; }
  // One entry per shown sub-form: case "|" key "|" mode "|" next top (design units) "|".
  std::string layoutText() const;
  std::vector<dyn_speed*> removeButtons() const;
  // The live sub-forms in order.
  std::vector<my_editor*> subforms() const;

  // Shows the sub-forms the control variable asks for, keeping the unchanged beginning.
  void rebuild();

 private:
  friend class my_dynamic;
  friend class dyn_speed;
  struct Entry {
    std::string caseName, key, mode;
    int nextTop = 0;
    std::unique_ptr<my_editor> form;  // the live sub-form
    QPointer<dyn_speed> removeButton;
  };
  void runQueuedRebuild();
  static void runNextWaitingRebuild();

  const my_dynamic* description_;
  std::string name_;
  std::string subst_;
  QPointer<FormScrollBox> box_;
  QImage removePicture_;
  std::vector<Entry> entries_;
};

}  // namespace forms
