#pragma once
// The choice elements of the form engine: COMBO (a drop-down list of labelled values) and CHECK
// (a check box storing "T" or "F"). Neither is chosen by focus_first nor stored by commit: both
// store at the moment of the choice.
#include <QCheckBox>
#include <QComboBox>

#include "forms/form_engine.h"

namespace forms {

// COMBO: the value list ("value|label|" pairs) is read at construction; faults are shown then in the
// plain message box ("Brak listy wartości pola ", "Błąd pola COMBO: " with the variable) and the
// entries read so far stay. There is always at least one entry.
class my_combo : public my_value {
 public:
  my_combo(std::int32_t x, std::int32_t y, std::int32_t width,
           const std::string& valueList, std::string variable);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;

  std::vector<std::string> values;
  std::vector<std::string> labels;
};

// The live COMBO. Building and refresh select the entry whose value equals the stored one; when none
// does, the first entry is selected and its value stored (no event). A choice stores, clears the
// field's errors and sends 2; leaving sends 3 when the control is enabled.
class ed_combo_editor : public ed_value {
 public:
  ed_combo_editor(const my_editor* parent, std::string name, const my_combo* description);
  QComboBox* combo() const { return static_cast<QComboBox*>(control()); }

  bool focus_first() override { return my_editor::focus_first(); }
  void commit() override { my_editor::commit(); }
  void onChange() override;
  void onLeave() override;

 protected:
  void setReadOnly(bool readOnly) override;
  void load() override;
  std::string value() const override;
  void connectChange() override;

 private:
  const my_combo* description_;
};

// CHECK: variable, caption, width.
class my_check : public my_value {
 public:
  my_check(std::int32_t x, std::int32_t y, std::int32_t width,
           std::string variable, std::string caption);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;

  std::string caption;
};

// The live CHECK: marked exactly when the value is "T", enabled exactly when the flag is zero. The
// mark changing, by the user or by a refresh, stores "T" or "F", clears the field's errors and sends
// 2; leaving sends 3 when the box is enabled.
class ed_check_editor : public ed_value {
 public:
  ed_check_editor(const my_editor* parent, std::string name);
  QCheckBox* box() const { return static_cast<QCheckBox*>(control()); }

  bool focus_first() override { return my_editor::focus_first(); }
  void commit() override { my_editor::commit(); }
  void onChange() override;
  void onLeave() override;

 protected:
  void setReadOnly(bool readOnly) override;
  void load() override;
  std::string value() const override;
  void connectChange() override;
};

}  // namespace forms
