#pragma once
// Value elements beyond the plain FIELD: FIELD with an edit mask, DATE, NUMBER, SPIN and
// DICTIONARY (a field with a lookup button whose command, action 4, the host answers: the record
// editor with the authority-file window, other hosts with their own choices; a host that answers
// nothing leaves the field as it was).
#include <QImage>
#include <QSpinBox>
#include <QToolButton>

#include "forms/form_engine.h"
#include "forms/form_fields.h"
#include "forms/masked_edit.h"

namespace forms {

// ---- masked fields ---------------------------------------------------------------------------

// FIELD ... MASK: a masked edit; the stored value is the control's text without trailing blanks.
class my_mask : public my_value {
 public:
  my_mask(std::int32_t x, std::int32_t y, std::int32_t width,
          std::string variable, std::string mask);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;

  std::string mask;

 protected:
  // The live node of this kind of masked field.
  virtual std::unique_ptr<class ed_mask_editor> makeNode(my_editor* editor,
                                                         std::string name) const;
};

class ed_mask_editor : public ed_value {
 public:
  ed_mask_editor(const my_editor* parent, std::string name);
  TMaskEdit* edit() const { return static_cast<TMaskEdit*>(control()); }

  // The stored value as the edit shows it (toDisplay), or back; the base changes nothing.
  virtual std::string convert(const std::string& value, bool toDisplay) const;

  // Stores, clears the field's errors, sends leave, then shows the stored value again.
  void onLeave() override;

 protected:
  void setReadOnly(bool readOnly) override;
  void load() override;
  std::string value() const override;
  void connectChange() override;
};

// DATE: stored as YYYYMMDD, shown as DD.MM.YYYY; leaving checks the date into the record's errors.
class my_date : public my_mask {
 public:
  static constexpr const char* kMask = "99.99.9999;0; ";
  my_date(std::int32_t x, std::int32_t y, std::int32_t width,
          std::string variable);

 protected:
  std::unique_ptr<ed_mask_editor> makeNode(my_editor* editor, std::string name) const override;
};

class ed_date : public ed_mask_editor {
 public:
  ed_date(const my_editor* parent, std::string name);
  std::string convert(const std::string& value, bool toDisplay) const override;

  // Put in front of the node's callback: on leave with a stored value, adds the record error of a
  // date that is incomplete or not in the calendar; then calls the callback it was given.
  static std::optional<StringList> check_date(void* data, unsigned char action,
                                              session::my_record* record,
                                              const std::string& name);

 private:
  form_callback given_;
  void* givenData_;
};

// Whether day.month.year is a date of the (proleptic Gregorian) calendar, years 1 to 9999.
bool valid_calendar_date(int day, int month, int year);

// NUMBER n, d: n characters in all (the separator included), d decimals.
class my_number : public my_mask {
 public:
  // Counts are clamped to what makes a mask: 1 <= n <= kMaxLength, 0 <= d < n.
  static constexpr int kMaxLength = 255;
  my_number(std::int32_t x, std::int32_t y, std::int32_t width,
            std::string variable, std::int32_t n, std::int32_t d);
  static std::string maskFor(int n, int d);

  int n;
  int d;

 protected:
  std::unique_ptr<ed_mask_editor> makeNode(my_editor* editor, std::string name) const override;
};

class ed_number : public ed_mask_editor {
 public:
  ed_number(const my_editor* parent, std::string name, int n, int d);
  std::string convert(const std::string& value, bool toDisplay) const override;

 private:
  int n_;
  int d_;
};

// ---- SPIN ------------------------------------------------------------------------------------

// SPIN: a spin edit; the stored value is the number right-aligned in n characters. Building
// normalises the stored value.
class my_spin : public my_value {
 public:
  static constexpr int kMaxLength = 255;
  my_spin(std::int32_t x, std::int32_t y, std::int32_t width,
          std::string variable, std::int32_t n, std::int32_t minimum = 1,
          std::int32_t maximum = 10000);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;

  int n;
  int minimum;
  int maximum;
};

class ed_spinedit : public ed_value {
 public:
  ed_spinedit(const my_editor* parent, std::string name, int n, int minimum, int maximum);
  QSpinBox* spin() const { return static_cast<QSpinBox*>(control()); }

  // The number right-aligned with blanks in n characters (longer numbers are not cut).
  std::string valueText(int v) const;
  // Sets the control from the stored value (fallback when it is not a number) and writes the value
  // text back to the record.
  void loadWithFallback(int fallback);

  bool focus_first() override { return my_editor::focus_first(); }  // never a SPIN
  void onChange() override;

 protected:
  void setReadOnly(bool readOnly) override;
  void load() override;  // fallback: the minimum
  std::string value() const override;
  void connectChange() override;

 private:
  int n_;
};

// The stored text as a whole number after blanks are trimmed; false when it is not one.
bool parse_form_integer(const std::string& text, int& out);

// ---- DICTIONARY ------------------------------------------------------------------------------

// The lookup button's 12 x 12 picture: five short list lines and a triangle pointing left.
QImage lookup_glyph();

class my_KHW : public my_lineedit {
 public:
  my_KHW(std::int32_t x, std::int32_t y, std::int32_t width,
         std::string variable);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
  std::int64_t control_count() const override { return 2; }  // the edit and its button
};

class ed_KHW_editor : public ed_lineedit {
 public:
  ed_KHW_editor(const my_editor* parent, std::string name);
  QToolButton* button() const { return button_; }
  void setButton(QToolButton* button);
  std::vector<QWidget*> controls() const override;
  // The button: stores the edit's text, sends command, reloads the edit and focuses it.
  void lookup();

 protected:
  void setReadOnly(bool readOnly) override;

 private:
  QPointer<QToolButton> button_;
};

}  // namespace forms
