#pragma once
// The field elements of the form engine: LABEL, NO (a label from a template), TEXT (read-only lines
// supplied by the host) and FIELD (a one-line edit, optionally with a length limit).
#include <QLabel>
#include <QLineEdit>

#include "forms/form_engine.h"
#include "forms/rich_memo.h"

namespace forms {

// LABEL: a label with its text as written; edges scaled(x), scaled(y) whatever the text.
class my_label : public my_formular {
 public:
  my_label(std::int32_t x, std::int32_t y, std::string text);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
  StringList names(const std::string&) const override { return {}; }
  std::int64_t control_count() const override { return 1; }
  int right() const override;
  int bottom() const override;

  std::string text;
};

// NO: a label whose text is the template after substitution ("*." shows a LIST row's number).
class my_lp : public my_label {
 public:
  my_lp(std::int32_t x, std::int32_t y, std::string templ);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
};

class ed_label : public my_editor {
 public:
  ed_label(const my_editor* parent, QLabel* label);
  void refresh(const std::string&) override {}
  bool focus_first() override { return false; }
  std::vector<QWidget*> controls() const override;
  QLabel* label() const { return label_; }

 private:
  QPointer<QLabel> label_;
};

// TEXT: a read-only rich edit filled from the lines the host returns for action 0.
class my_text : public my_value {
 public:
  my_text(std::int32_t x, std::int32_t y, std::int32_t width,
          std::int32_t height, std::string variable);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
};

class ed_text : public my_editor {
 public:
  ed_text(const my_editor* parent, std::string name, TLRichEdit* edit);
  // Asks the host for the lines (action 0) and shows them.
  void fill();
  void refresh(const std::string& name) override;
  std::vector<QWidget*> controls() const override;
  const std::string& name() const { return name_; }
  TLRichEdit* edit() const { return edit_; }

 private:
  std::string name_;
  QPointer<TLRichEdit> edit_;
};

// Shows host lines in a rich edit: pieces joined by one blank, ESC commands up to SUB ("/" new
// line, "C" colour letter or "$" hex BGR, "S" style letters B and I); other commands are dropped.
void fill_text_lines(TLRichEdit* edit, const StringList& lines);

// FIELD [LIMIT n]: a one-line edit; limit 0 (or below) is none.
class my_lineedit : public my_value {
 public:
  my_lineedit(std::int32_t x, std::int32_t y, std::int32_t width,
              std::string variable);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;

  std::int32_t limit = 0;

 protected:
  // Build steps shared with DICTIONARY: the node for the edit of the given design width.
  void buildEdit(class ed_lineedit* node, my_editor* editor, int dx, int dy, int editWidth) const;
};

class ed_lineedit : public ed_value {
 public:
  ed_lineedit(const my_editor* parent, std::string name, int limit);
  QLineEdit* edit() const { return static_cast<QLineEdit*>(control()); }

 protected:
  void setReadOnly(bool readOnly) override;
  void load() override;
  std::string value() const override;
  void connectChange() override;
  // The toolkit's limit stops typing only: a longer value from the record is shown whole.
  void applyLimit();

  int limit_;
};

}  // namespace forms
