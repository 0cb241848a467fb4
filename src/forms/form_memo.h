#pragma once
// The multi-line text elements of the form engine: MEMO (with or without MULTILINE) on a rich edit,
// and MARKERS, a one-field editor of subfield markers. Both follow the value-element pattern of
// form_engine.h with the differences noted at each class.
#include "forms/form_engine.h"
#include "forms/marker_memo.h"
#include "forms/rich_memo.h"

namespace forms {

// MEMO [MULTILINE] [LIMIT n]: variable, rectangle, limit (0 = none) and the multi-line flag, both
// set after construction.
class my_memo : public my_value {
 public:
  my_memo(std::int32_t x, std::int32_t y, std::int32_t width,
          std::int32_t height, std::string variable);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;

  std::int32_t limit = 0;
  bool multiline = false;
};

// MULTILINE values keep their line breaks as ESC "/" in the record; the control shows CR LF.
std::string memo_value_to_text(const std::string& value);
std::string memo_text_to_value(const std::string& text);
// A one-line memo's stored text: every character below 32 removed.
std::string remove_control_characters(std::string text);

// The live MEMO. A change only reports (2) without storing: the text is stored on leave (and by
// commit), so a host reading the record while the memo has the focus must commit first.
class ed_memo_editor : public ed_value {
 public:
  ed_memo_editor(const my_editor* parent, std::string name, bool multiline);
  TLRichEdit* edit() const { return static_cast<TLRichEdit*>(control()); }
  void onChange() override;

 protected:
  void setReadOnly(bool readOnly) override;
  void load() override;
  std::string value() const override;
  void connectChange() override;

 private:
  bool multiline_;
  bool connected_ = false;
};

// MARKERS: variable, width, height (0 = one line without word wrap) and the marker definition:
// the marker character, then pairs of a marker text (its first character is the code, a longer text
// makes the subfield repeatable) and a description, all separated by "|".
class my_markedit : public my_value {
 public:
  my_markedit(std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, std::string variable, std::string markers);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
  int bottom() const override;

  std::string markers;
};

// Gives the memo its marker character and subfield definitions from a marker definition.
void apply_marker_spec(TSMemo* memo, const std::string& definition);

class ed_mark_editor : public ed_value {
 public:
  ed_mark_editor(const my_editor* parent, std::string name);
  TSMemo* memo() const { return static_cast<TSMemo*>(control()); }

 protected:
  void setReadOnly(bool readOnly) override;
  void load() override;
  // The memo's raw value with its markers, every character below 32 removed.
  std::string value() const override;
  void connectChange() override;

 private:
  bool connected_ = false;
};

}  // namespace forms
