/*
 * Builds and runs the COMBO and CHECK elements. Each description's build makes a live node, sends
 * it the created notice, creates and places its Qt control under the editor's parent control, then
 * calls finishBuild and appends the node. A live node's load puts the record's value into the
 * control, and value reads it back. connectChange routes a change to onChange, which stores it,
 * clears the field's errors and sends the change notice.
 */
#include "forms/form_choice.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/my_record.h"
#include "session/text_utils.h"

using namespace platform::literals;

namespace forms {

// ---- COMBO -----------------------------------------------------------------------------------

my_combo::my_combo(std::int32_t x, std::int32_t y, std::int32_t width,
                   const std::string& valueList, std::string variable)
    : my_value(x, y, width, kLineHeight, std::move(variable)) {
  // An empty list still yields one entry, an empty value labelled "*", so values is never empty;
  // load relies on this when it falls back to values.front().
  if (valueList.empty()) {
    values.emplace_back();
    labels.emplace_back("*");
    platform::showPlainMessage("Brak listy wartości pola "_cp + this->variable);
    return;
  }
  // Pairs value "|" label "|". The last piece is the text after the last "|": a value there has
  // lost its bar and becomes empty, a label there its bar; either ends the list with a message.
  const std::vector<std::string> pieces = session::SplitBars(valueList, session::BarList::Pieces);
  const std::size_t last = pieces.size() - 1;
  // Each pass adds one value and one label, so both lists stay equal in length. With pieces
  // {"A","Alpha","B","Beta",""}, last is 4: the passes at 0 and 2 add A and B, and the empty last
  // piece ends the loop. With {"A","Alpha","B"}, the pass at 2 adds an empty value labelled "*"
  // and reports.
  for (std::size_t i = 0; i < last || !pieces[last].empty(); i += 2) {
    values.push_back(i < last ? pieces[i] : std::string());
    if (i + 1 >= last) {
      labels.emplace_back("*");
      platform::showPlainMessage("Błąd pola COMBO: "_cp + this->variable);
      break;
    }
    labels.push_back(pieces[i + 1].empty() ? "*" : pieces[i + 1]);
  }
}

void my_combo::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  auto node = std::make_unique<ed_combo_editor>(editor, substitute_names(variable, subst), this);
  node->notify(form_action::created, node->name());
  auto* combo = new QComboBox(editor->parentControl());
  node->setControl(combo);
  my_editor::placeControl(combo, dx, dy, x, y, width, kLineHeight);
  combo->setFont(form_font(true));
  combo->setEditable(false);
  // Items follow the order of labels, so item i stands for values[i]; at most 35 show before the
  // list scrolls.
  for (const std::string& label : labels) combo->addItem(platform::toQt(label));
  combo->setMaxVisibleItems(std::min<int>(35, int(labels.size())));
  node->finishBuild();
  editor->append(std::move(node));
}

ed_combo_editor::ed_combo_editor(const my_editor* parent, std::string name,
                                 const my_combo* description)
    : ed_value(parent, std::move(name)), description_(description) {}

void ed_combo_editor::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (!control_) return;
  control_->setEnabled(!readOnly);
  setReadOnlyColours(control_, readOnly);
}

void ed_combo_editor::load() {
  const std::string stored = record()->GetValue(name_);
  const auto& values = description_->values;
  const auto it = std::find(values.begin(), values.end(), stored);
  // Example: with values {"A","B"} and a stored "C", index 0 is selected and "A" is written into
  // the record, so the record holds a value the list offers.
  const int index = it == values.end() ? 0 : int(it - values.begin());
  combo()->setCurrentIndex(index);  // a selection from the program raises no choice
  if (it == values.end()) record()->SetValue(name_, values.front());
}

std::string ed_combo_editor::value() const {
  const int index = combo()->currentIndex();
  const auto& values = description_->values;
  // currentIndex is -1 when no item is selected, which gives an empty string.
  return index >= 0 && index < int(values.size()) ? values[index] : std::string();
}

void ed_combo_editor::connectChange() {
  // activated fires only on a user's choice, so the selection that load sets never reaches
  // onChange.
  QObject::connect(combo(), &QComboBox::activated, context(),
                   [this] { form_guarded([this] { onChange(); }); });
}

void ed_combo_editor::onChange() {
  store();
  record()->ClearErrors(name_);
  notify(form_action::change, name_);
}

void ed_combo_editor::onLeave() {
  if (control_ && control_->isEnabled()) notify(form_action::leave, name_);
}

// ---- CHECK -----------------------------------------------------------------------------------

my_check::my_check(std::int32_t x, std::int32_t y, std::int32_t width,
                   std::string variable, std::string caption)
    : my_value(x, y, width, kLineHeight, std::move(variable)), caption(std::move(caption)) {}

void my_check::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  auto node = std::make_unique<ed_check_editor>(editor, substitute_names(variable, subst));
  node->notify(form_action::created, node->name());
  auto* box = new QCheckBox(platform::toQt(caption), editor->parentControl());
  node->setControl(box);
  my_editor::placeControl(box, dx, dy, x, y, width, kLineHeight);
  box->setFont(form_font(false));
  node->finishBuild();
  editor->append(std::move(node));
}

ed_check_editor::ed_check_editor(const my_editor* parent, std::string name)
    : ed_value(parent, std::move(name)) {}

void ed_check_editor::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  // Unlike COMBO, the box is only disabled; it takes no read-only colours.
  if (control_) control_->setEnabled(!readOnly);
}

void ed_check_editor::load() {
  // A changed mark raises the box's click event, as the toolkit does for a mark set by the program.
  box()->setChecked(record()->GetValue(name_) == "T");
}

// Any stored text other than "T" shows unmarked, so it reads back as "F".
std::string ed_check_editor::value() const { return box()->isChecked() ? "T" : "F"; }

void ed_check_editor::connectChange() {
  // toggled fires on every change of the mark, including one made by load, unlike the combo's
  // activated.
  QObject::connect(box(), &QCheckBox::toggled, context(),
                   [this] { form_guarded([this] { onChange(); }); });
}

void ed_check_editor::onChange() {
  store();
  record()->ClearErrors(name_);
  notify(form_action::change, name_);
}

void ed_check_editor::onLeave() {
  if (control_ && control_->isEnabled()) notify(form_action::leave, name_);
}

}  // namespace forms
