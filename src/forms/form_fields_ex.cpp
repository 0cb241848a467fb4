/*
 * Adds the masked, date, number, spin and dictionary-lookup elements of a form. Each pairs a
 * design element, whose build creates a Qt control, with an ed_value node that reads and writes
 * the record. Masked edits pass the record value through convert on the way in (toDisplay true)
 * and on the way out (false), so DATE and NUMBER only override makeNode and convert. A date node
 * wraps the callback it inherits with its own checker. Spin nodes write normalised text back when
 * built or loaded, and a dictionary field asks the host through a command action and then reloads.
 */
#include "forms/form_fields_ex.h"

#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/codepage.h"
#include "session/my_record.h"
#include "session/text_utils.h"

using namespace platform::literals;

namespace forms {

namespace {


std::string withoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

std::string padLeft(std::string s, std::size_t n) {
  if (s.size() < n) s.insert(0, n - s.size(), ' ');
  return s;
}

// Characters from..to (1-based, inclusive) of s, as far as s has them.
std::string chars(const std::string& s, std::size_t from, std::size_t to) {
  // from is 1-based and must be at least 1. A range running past the end is cut to what s has, and
  // one starting after the end gives an empty string.
  if (from > s.size()) return {};
  return s.substr(from - 1, to - from + 1);
}

}  // namespace

// ---- masked field ----------------------------------------------------------------------------

my_mask::my_mask(std::int32_t x, std::int32_t y, std::int32_t width,
                 std::string variable, std::string mask)
    : my_value(x, y, width, kLineHeight, std::move(variable)), mask(std::move(mask)) {}

std::unique_ptr<ed_mask_editor> my_mask::makeNode(my_editor* editor, std::string name) const {
  return std::make_unique<ed_mask_editor>(editor, std::move(name));
}

void my_mask::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  auto node = makeNode(editor, substitute_names(variable, subst));
  // The host hears of the node before the edit exists; the mask is set before the control is
  // placed, and finishBuild runs last.
  node->notify(form_action::created, node->name());
  auto* edit = new TMaskEdit(editor->parentControl());
  edit->setEditMask(mask);
  node->setControl(edit);
  my_editor::placeControl(edit, dx, dy, x, y, width, kLineHeight);
  QFont font = form_font(true);
  // An empty maskFont setting leaves the form's edit font as it is.
  if (!form_settings().maskFont.empty()) apply_font_definition(font, form_settings().maskFont);
  edit->setFont(font);
  node->finishBuild();
  editor->append(std::move(node));
}

ed_mask_editor::ed_mask_editor(const my_editor* parent, std::string name)
    : ed_value(parent, std::move(name)) {}

// The plain masked field stores the edit's text as it stands; DATE and NUMBER override this.
std::string ed_mask_editor::convert(const std::string& value, bool) const { return value; }

void ed_mask_editor::setReadOnly(bool readOnly) {
  ed_value::setReadOnly(readOnly);
  if (edit()) edit()->setReadOnly(readOnly);
}

void ed_mask_editor::load() {
  edit()->setValue(convert(record()->GetValue(name_), true));
}

// The blanks the mask leaves at the end are trimmed before conversion, so a partly filled field
// converts only what was typed.
std::string ed_mask_editor::value() const { return convert(session::TrimRight(edit()->value()), false); }

void ed_mask_editor::connectChange() {
  QObject::connect(edit(), &QLineEdit::textChanged, context(),
                   [this] { form_guarded([this] { onChange(); }); });
}

void ed_mask_editor::onLeave() {
  if (readOnly_) return;
  QPointer<QObject> alive = context();
  ed_value::onLeave();
  if (!alive) return;  // the host's leave handling destroyed the form
  // The reload shows the value as the record now holds it, including any change the leave handling
  // made.
  if (control_) load();  // a different text raises change again, as the toolkit does
}

// ---- DATE ------------------------------------------------------------------------------------

my_date::my_date(std::int32_t x, std::int32_t y, std::int32_t width,
                 std::string variable)
    : my_mask(x, y, width, std::move(variable), kMask) {}

std::unique_ptr<ed_mask_editor> my_date::makeNode(my_editor* editor, std::string name) const {
  return std::make_unique<ed_date>(editor, std::move(name));
}

ed_date::ed_date(const my_editor* parent, std::string name)
    : ed_mask_editor(parent, std::move(name)), given_(callback()), givenData_(callbackData()) {
  setCallback(&ed_date::check_date, this);
}

std::string ed_date::convert(const std::string& value, bool toDisplay) const {
  // The record holds YYYYMMDD and the mask shows DDMMYYYY, so characters 7-8, 5-6 and 1-4 are
  // reordered. Going back, a short text is first padded with blanks to 8; the blanks stay in the
  // stored value, and check_date then reports a format error.
  if (toDisplay) return chars(value, 7, 8) + chars(value, 5, 6) + chars(value, 1, 4);
  if (value.empty()) return {};
  std::string t = value;
  if (t.size() < 8) t.append(8 - t.size(), ' ');
  return chars(t, 5, 8) + chars(t, 3, 4) + chars(t, 1, 2);
}

bool valid_calendar_date(int day, int month, int year) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Under the Gregorian rule, a year divisible by 100 is a leap year only when it is also
  // divisible by 400.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<StringList> ed_date::check_date(void* data, unsigned char action,
                                              session::my_record* record,
                                              const std::string& name) {
  auto* self = static_cast<ed_date*>(data);
  const std::string value = record->GetValue(name);
  // Only leave with a non-empty value is checked. An empty date is accepted, and other actions go
  // straight to the wrapped callback.
  if (action == form_action::leave && !value.empty()) {
    if (value.size() != 8 || value.find(' ') != std::string::npos) {
      record->AddError("Data powinna mieć postać DD.MM.RRRR"_cp, name);
    } else {
      // The date is read as day.month.year by a calendar check of our own: no process-wide date
      // format is touched.
      const std::string shown = value.substr(6, 2) + "." + value.substr(4, 2) + "." + value.substr(0, 4);
      const bool digits = std::all_of(value.begin(), value.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
      // The digit test comes first, so the calendar test only sees numbers read from all-digit
      // text.
      if (!digits || !valid_calendar_date(std::atoi(value.substr(6, 2).c_str()),
                                          std::atoi(value.substr(4, 2).c_str()),
                                          std::atoi(value.substr(0, 4).c_str())))
        record->AddError("Błędna data"_cp + " \"" + shown + "\"", name);
    }
  }
  // The wrapped callback's answer is dropped; check_date always returns no lines.
  if (self->given_) (void)self->given_(self->givenData_, action, record, name);
  return std::nullopt;
}

// ---- NUMBER ----------------------------------------------------------------------------------

my_number::my_number(std::int32_t x, std::int32_t y, std::int32_t width,
                     std::string variable, std::int32_t n_, std::int32_t d_)
    : my_mask(x, y, width, std::move(variable), ""),
      n(std::clamp<std::int32_t>(n_, 1, kMaxLength)),
      d(std::clamp<std::int32_t>(d_, 0, n - 1)) {
  // d was clamped using the already clamped n, so it stays below n. Example: n 3 and d 9 give d 2
  // and the mask ",99".
  mask = maskFor(n, d);
}

std::string my_number::maskFor(int n, int d) {
  // n counts the separator: n 5 and d 2 give "99,99" followed by the shared ";0; " suffix, while d
  // 0 gives five nines.
  if (d == 0) return std::string(std::size_t(n), '9') + ";0; ";
  return std::string(std::size_t(n - d - 1), '9') + "," + std::string(std::size_t(d), '9') +
         ";0; ";
}

std::unique_ptr<ed_mask_editor> my_number::makeNode(my_editor* editor, std::string name) const {
  return std::make_unique<ed_number>(editor, std::move(name), n, d);
}

ed_number::ed_number(const my_editor* parent, std::string name, int n, int d)
    : ed_mask_editor(parent, std::move(name)), n_(n), d_(d) {}

std::string ed_number::convert(const std::string& value, bool toDisplay) const {
  // whole is the number of integer places: n 5 and d 2 give 2.
  const std::size_t n = std::size_t(n_), d = std::size_t(d_), whole = n - d - 1;
  if (toDisplay) {
    if (withoutBlanks(value).empty()) return {};
    std::string t = padLeft(value, n);
    // The record text is right-aligned to n, then its separator is removed for display.
    if (d > 0) t.erase(std::remove(t.begin(), t.end(), form_settings().decimalSeparator), t.end());
    return t;
  }
  if (value.empty()) return {};
  std::string t;
  if (d == 0) return padLeft(withoutBlanks(value), n);
  // With n 5 and d 2, the text " 150" splits into integer " 1" and fraction "50", stored as " 1",
  // the separator, then "50". "15" is no longer than whole, so it becomes "15" with "00" as its
  // fraction.
  if (value.size() > whole) {
    const std::string fraction = withoutBlanks(chars(value, n - d, n - 1));
    const std::string integer = withoutBlanks(chars(value, 1, whole));
    t = padLeft(integer, whole) + fraction;
    // A short fraction is filled with zeros on the right, so " 15" is read as " 1" and "50".
    if (fraction.size() < d) t.append(d - fraction.size(), '0');
  } else {
    t = padLeft(withoutBlanks(value), whole) + std::string(d, '0');
  }
  // The separator goes before the last d characters.
  return t.substr(0, t.size() - d) + form_settings().decimalSeparator + t.substr(t.size() - d);
}

// ---- SPIN ------------------------------------------------------------------------------------

bool parse_form_integer(const std::string& text, int& out) {
  const std::size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  const std::string t = text.substr(b, text.find_last_not_of(' ') - b + 1);
  // Blanks around the number are ignored and one sign is allowed. Blanks inside fail, and so does
  // a sign alone.
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
    // The magnitude may reach INT_MAX + 1 so that "-2147483648" parses; the range test after the
    // sign rejects "+2147483648". Any further digit fails at once, so v cannot overflow.
    if (v > 1LL + INT_MAX) return false;
  }
  if (t[0] == '-') v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  // out is written only on success.
  out = int(v);
  return true;
}

my_spin::my_spin(std::int32_t x, std::int32_t y, std::int32_t width,
                 std::string variable, std::int32_t n_, std::int32_t minimum_,
                 std::int32_t maximum_)
    : my_value(x, y, width, kLineHeight, std::move(variable)),
      n(std::clamp<std::int32_t>(n_, 0, kMaxLength)),
      minimum(minimum_),
      maximum(std::max(minimum_, maximum_)) {}

void my_spin::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  auto node = std::make_unique<ed_spinedit>(editor, substitute_names(variable, subst), n,
                                            minimum, maximum);
  node->notify(form_action::created, node->name());
  auto* spin = new QSpinBox(editor->parentControl());
  node->setControl(spin);
  my_editor::placeControl(spin, dx, dy, x, y, width, kLineHeight);
  spin->setFont(form_font(true));
  spin->setRange(minimum, maximum);
  // A value that is not a number becomes 0 when the range holds 0, else the minimum; building
  // writes the value text back, so the stored value is normalised.
  node->loadWithFallback(minimum < 0 && 0 <= maximum ? 0 : minimum);
  node->finishBuild();
  editor->append(std::move(node));
}

ed_spinedit::ed_spinedit(const my_editor* parent, std::string name, int n, int, int)
    : ed_value(parent, std::move(name)), n_(n) {}

// Right-aligns the number to n_ characters: n 4 and 7 give "   7". A longer number is kept whole,
// and n 0 adds nothing.
std::string ed_spinedit::valueText(int v) const { return padLeft(std::to_string(v), std::size_t(n_)); }

void ed_spinedit::loadWithFallback(int fallback) {
  int v = fallback;
  if (!parse_form_integer(record()->GetValue(name_), v)) v = fallback;
  // A parsed value outside the range is clamped, so 12 in the range 3..9 becomes 9.
  v = std::clamp(v, spin()->minimum(), spin()->maximum());
  QPointer<QObject> alive = context();
  if (spin()->value() != v) spin()->setValue(v);  // its change event may close the form
  if (!alive || !spin()) return;
  // The text is written back even when the spin box already showed the value, so the record holds
  // the padded form: "7" becomes "   7" with n 4.
  record()->SetValue(name_, valueText(spin()->value()));
}

// A later load falls back to the minimum, not to the 0 that building prefers.
void ed_spinedit::load() { loadWithFallback(spin()->minimum()); }

std::string ed_spinedit::value() const { return valueText(spin()->value()); }

void ed_spinedit::setReadOnly(bool readOnly) {
  ed_value::setReadOnly(readOnly);
  if (spin()) spin()->setReadOnly(readOnly);
}

void ed_spinedit::connectChange() {
  QObject::connect(spin(), &QSpinBox::valueChanged, context(),
                   [this] { form_guarded([this] { onChange(); }); });
}

void ed_spinedit::onChange() {
  // The host is told of the change even when the field is read-only and nothing was stored.
  if (!readOnly_) store();
  notify(form_action::change, name_);
}

// ---- DICTIONARY ------------------------------------------------------------------------------

QImage lookup_glyph() {
  // Draws a 12 by 12 transparent image: five short lines in columns 1-6 on the even rows, and a
  // triangle that spans rows 1-11 at column 12 and narrows to one pixel at column 7, row 6.
  QImage img(12, 12, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  const QRgb black = qRgb(0, 0, 0);
  // Pixel (column, row), both counted from 1.
  auto set = [&](int column, int row) { img.setPixel(column - 1, row - 1, black); };
  for (int row : {2, 4, 6, 8, 10})
    for (int column = 1; column <= 6; ++column) set(column, row);
  // The triangle: column 12 spans rows 1-11, each column to the left one row less at each end.
  for (int column = 12, top = 1, bottom = 11; column >= 7; --column, ++top, --bottom)
    for (int row = top; row <= bottom; ++row) set(column, row);
  return img;
}

my_KHW::my_KHW(std::int32_t x, std::int32_t y, std::int32_t width,
               std::string variable)
    : my_lineedit(x, y, width, std::move(variable)) {}

void my_KHW::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  auto node = std::make_unique<ed_KHW_editor>(editor, substitute_names(variable, subst));
  auto* button = new QToolButton(editor->parentControl());
  button->setObjectName(platform::toQt(node->name() + "_lookup"));
  button->setFocusPolicy(Qt::NoFocus);  // a speed button: the edit keeps the focus
  button->setAutoRaise(true);
  button->setIcon(QIcon(QPixmap::fromImage(lookup_glyph())));
  button->setToolTip(platform::toQt("Wyszukaj w kartotece wzorcowej"_cp));
  // The button takes the last kLineHeight design units of the width, and the edit built below gets
  // the rest.
  my_editor::placeControl(button, dx, dy, x + width - kLineHeight, y, kLineHeight, kLineHeight);
  node->setButton(button);
  buildEdit(node.get(), editor, dx, dy, width - kLineHeight);
  // The connection ends when the node's context object is destroyed, so the captured node pointer
  // is not used after that.
  QObject::connect(button, &QToolButton::clicked, node->context(), [n = node.get()] {
    form_guarded([n] { n->lookup(); });
  });
  button->show();
  editor->append(std::move(node));
}

ed_KHW_editor::ed_KHW_editor(const my_editor* parent, std::string name)
    : ed_lineedit(parent, std::move(name), 0) {}

void ed_KHW_editor::setButton(QToolButton* button) {
  button_ = button;
  adoptControl(button);
}

void ed_KHW_editor::setReadOnly(bool readOnly) {
  ed_lineedit::setReadOnly(readOnly);
  // The button follows the edit, so a read-only field cannot start a lookup.
  if (button_) button_->setEnabled(!readOnly);
}

std::vector<QWidget*> ed_KHW_editor::controls() const {
  auto out = ed_lineedit::controls();
  if (button_) out.push_back(button_);
  return out;
}

void ed_KHW_editor::lookup() {
  if (!edit()) return;
  // The typed text goes to the record first, so the host's command handling sees it.
  record()->SetValue(name_, value());
  QPointer<QObject> alive = context();
  notify(form_action::command, name_);
  if (!alive || !edit()) return;  // the host's lookup may have closed the form
  load();  // the host may have stored the chosen value
  focusControl(edit());
}

}  // namespace forms
