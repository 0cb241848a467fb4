/*
 * Builds MEMO and MARKERS elements and converts their values between the record and the controls.
 * Multi-line memos swap the record's ESC "/" line breaks for CR LF when loading and back when
 * storing, while one-line memos and marker memos drop every control character when read. Each
 * node's load skips unchanged text, reloads with signals blocked and then reports one change, but
 * only after connectChange has set connected_.
 */
#include "forms/form_memo.h"

#include <QSignalBlocker>
#include <QTextDocument>

#include "platform/codepage.h"
#include "session/my_record.h"
#include "session/text_utils.h"

namespace forms {

namespace {
const std::string kLineBreakValue = "\x1B/";
const std::string kLineBreakText = "\r\n";

// The search resumes after the inserted text, so a replacement that contains from is never scanned
// again.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}
}  // namespace

std::string memo_value_to_text(const std::string& value) {
  return replaceAll(value, kLineBreakValue, kLineBreakText);
}

// Only whole CR LF pairs are converted; a lone CR or LF is stored as it is.
std::string memo_text_to_value(const std::string& text) {
  return replaceAll(text, kLineBreakText, kLineBreakValue);
}

std::string remove_control_characters(std::string text) {
  // The unsigned cast keeps bytes of 128 and above, so only ASCII control characters, CR, LF and
  // tab among them, are removed.
  std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 32; });
  return text;
}

// ---- MEMO ------------------------------------------------------------------------------------

my_memo::my_memo(std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, std::string variable)
    : my_value(x, y, width, height, std::move(variable)) {}

void my_memo::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  auto node = std::make_unique<ed_memo_editor>(editor, substitute_names(variable, subst), multiline);
  node->notify(form_action::created, node->name());
  auto* edit = new TLRichEdit(editor->parentControl());
  node->setControl(edit);
  my_editor::placeControl(edit, dx, dy, x, y, width, height);
  edit->setFont(form_font(true));
  // A negative limit is treated as 0.
  edit->setMaxLength(std::max(0, limit));
  edit->setAcceptsLineBreaks(multiline);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  node->finishBuild();
  editor->append(std::move(node));
}

ed_memo_editor::ed_memo_editor(const my_editor* parent, std::string name, bool multiline)
    : ed_value(parent, std::move(name)), multiline_(multiline) {}

void ed_memo_editor::setReadOnly(bool readOnly) {
  ed_value::setReadOnly(readOnly);
  if (edit()) edit()->setReadOnly(readOnly);
}

void ed_memo_editor::load() {
  TLRichEdit* e = edit();
  const std::string stored = record()->GetValue(name_);
  const std::string shown = multiline_ ? memo_value_to_text(stored) : stored;
  // Unchanged text is left alone, which keeps the undo history and sends no change.
  if (e->text() == shown) return;
  {
    const QSignalBlocker quiet(e);  // one change event for the whole reload
    e->setText(shown);
    // Clearing the undo stacks keeps undo from going back to the text before the reload.
    e->document()->clearUndoRedoStacks();
  }
  // Before connectChange has run, a reload reports nothing.
  if (connected_) form_guarded([this] { onChange(); });
}

std::string ed_memo_editor::value() const {
  const std::string text = edit()->text();
  // A one-line memo loses any line break typed or pasted into it.
  return multiline_ ? memo_text_to_value(text) : remove_control_characters(text);
}

void ed_memo_editor::connectChange() {
  QObject::connect(edit(), &QTextEdit::textChanged, context(),
                   [this] { form_guarded([this] { onChange(); }); });
  connected_ = true;
}

void ed_memo_editor::onChange() { notify(form_action::change, name_); }

// ---- MARKERS ---------------------------------------------------------------------------------

my_markedit::my_markedit(std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, std::string variable, std::string markers)
    : my_value(x, y, width, height, std::move(variable)), markers(std::move(markers)) {}

int my_markedit::bottom() const {
  // With height 0 the bottom is one line below y plus 1, matching the height build gives such a
  // memo.
  return height > 0 ? my_value::bottom() : scaled(double(y) + kLineHeight) + 1;
}

void apply_marker_spec(TSMemo* memo, const std::string& definition) {
  const std::vector<std::string> pieces = session::SplitBars(definition, session::BarList::Pieces);
  if (!pieces[0].empty()) memo->setMarker(pieces[0][0]);
  // Pieces from index 1 come in pairs of marker text and description, ending at the first empty
  // marker text. For "$|a|Title|bb|Note" the marker character is '$', 'a' gets "Title", and 'b' is
  // repeatable with "Note*".
  for (std::size_t i = 1; i < pieces.size() && !pieces[i].empty(); i += 2) {
    const std::string& marker = pieces[i];
    const std::string description = i + 1 < pieces.size() ? pieces[i + 1] : std::string();
    const bool repeatable = marker.size() > 1;
    memo->AddSequence(marker[0], std::string(1, marker[0]),
                      repeatable ? description + "*" : description, repeatable);
  }
}

void my_markedit::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  auto node = std::make_unique<ed_mark_editor>(editor, substitute_names(variable, subst));
  node->notify(form_action::created, node->name());
  auto* memo = new TSMemo(editor->parentControl());
  node->setControl(memo);
  if (height > 0) {
    my_editor::placeControl(memo, dx, dy, x, y, width, height);
  } else {
    my_editor::placeControl(memo, dx, dy, x, y, width, kLineHeight);
    // The one-line memo is then set to exactly one scaled line plus 1 high, with no wrapping.
    memo->resize(memo->width(), scaled(kLineHeight) + 1);
    memo->setLineWrapMode(QTextEdit::NoWrap);
  }
  memo->setFont(form_font(true));
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  apply_marker_spec(memo, markers);
  node->finishBuild();
  editor->append(std::move(node));
}

ed_mark_editor::ed_mark_editor(const my_editor* parent, std::string name)
    : ed_value(parent, std::move(name)) {}

void ed_mark_editor::setReadOnly(bool readOnly) {
  ed_value::setReadOnly(readOnly);
  if (memo()) memo()->setReadOnly(readOnly);
}

void ed_mark_editor::load() {
  TSMemo* m = memo();
  const std::string stored = record()->GetValue(name_);
  // Unlike the MEMO, this comparison is made only once connected, so the first load always fills
  // the memo.
  if (connected_ && m->value() == stored) return;
  {
    const QSignalBlocker quiet(m);  // one change event for the whole reload
    m->LoadValue(stored);
  }
  if (connected_) form_guarded([this] { onChange(); });
}

std::string ed_mark_editor::value() const { return remove_control_characters(memo()->value()); }

void ed_mark_editor::connectChange() {
  QObject::connect(memo(), &QTextEdit::textChanged, context(),
                   [this] { form_guarded([this] { onChange(); }); });
  connected_ = true;
}

}  // namespace forms
