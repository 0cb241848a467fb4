/*
 * Builds the plain field elements of a form and the editor nodes that keep them in step with the
 * record: labels, read-only text panes filled from host lines, and one-line edits. Each build call
 * substitutes names, creates a Qt control on the editor's parent control, places it from design
 * coordinates offset by dx, dy, and appends the owning node to the editor. Text panes ask the host
 * for their lines when built and again when refreshed under their own name. Line edits load from
 * and store to the record through their ed_value base and keep their length limit in step with the
 * text.
 */
#include "forms/form_fields.h"

#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "forms/rich_memo.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "session/my_record.h"

namespace forms {

// ---- LABEL, NO -------------------------------------------------------------------------------

my_label::my_label(std::int32_t x, std::int32_t y, std::string text)
    : my_formular(x, y), text(std::move(text)) {}

int my_label::right() const { return scaled(x); }
int my_label::bottom() const { return scaled(y); }

namespace {
// Shared by LABEL and NO. The offset is added to the design coordinate in double and the sum is
// scaled once. adjustSize then sizes the label to its text.
void buildLabel(my_editor* editor, int dx, int dy, int x, int y, const std::string& text) {
  auto* label = new QLabel(editor->parentControl());
  label->setTextFormat(Qt::PlainText);  // an '&' is shown, never an accelerator
  label->setFont(form_font(false));
  label->setText(platform::toQt(text));
  label->move(scaled(double(dx) + x), scaled(double(dy) + y));
  label->adjustSize();
  label->show();
  editor->append(std::make_unique<ed_label>(editor, label));
}
}  // namespace

void my_label::build(my_editor* editor, int dx, int dy, const std::string&) {
  buildLabel(editor, dx, dy, x, y, text);
}

my_lp::my_lp(std::int32_t x, std::int32_t y, std::string templ)
    : my_label(x, y, std::move(templ)) {}

void my_lp::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  // Unlike LABEL, the stored text is a template: names in it are replaced from subst on each
  // build, so one element can show different text per build.
  buildLabel(editor, dx, dy, x, y, substitute_names(text, subst));
}

ed_label::ed_label(const my_editor* parent, QLabel* label) : my_editor(parent), label_(label) {
  adoptControl(label);
}

std::vector<QWidget*> ed_label::controls() const {
  auto out = my_editor::controls();
  if (label_) out.push_back(label_);
  return out;
}

// ---- TEXT ------------------------------------------------------------------------------------

my_text::my_text(std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, std::string variable)
    : my_value(x, y, width, height, std::move(variable)) {}

void my_text::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  const std::string name = substitute_names(variable, subst);
  auto* edit = new TLRichEdit(editor->parentControl());
  edit->setObjectName(platform::toQt(name));
  my_editor::placeControl(edit, dx, dy, x, y, width, height);
  edit->setReadOnly(true);
  edit->setAcceptsLineBreaks(false);
  edit->setFont(form_font(true));
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  my_editor::setReadOnlyColours(edit, true);
  auto node = std::make_unique<ed_text>(editor, name, edit);
  node->fill();  // action 0 asks the host for the lines
  ed_text* n = node.get();
  // The focus handler keeps the raw node pointer and reports enter to the host when the edit gains
  // focus. Moving the unique_ptr into the editor does not move the node, so the pointer stays
  // valid.
  n->watchFocus(edit, [n] { n->notify(form_action::enter, n->name()); }, {});
  edit->show();
  editor->append(std::move(node));
}

ed_text::ed_text(const my_editor* parent, std::string name, TLRichEdit* edit)
    : my_editor(parent), name_(std::move(name)), edit_(edit) {
  adoptControl(edit);
}

void ed_text::fill() {
  if (!edit_) return;
  // No answer from the host (an empty optional) clears the pane, just as an empty list does.
  auto lines = ask(form_action::created, name_);
  fill_text_lines(edit_, lines ? *lines : StringList{});
}

void ed_text::refresh(const std::string& name) {
  my_editor::refresh(name);
  // The base refresh runs for every name. The lines are asked for again only when the refreshed
  // name is this pane's own.
  if (name == name_) fill();
}

std::vector<QWidget*> ed_text::controls() const {
  auto out = my_editor::controls();
  if (edit_) out.push_back(edit_);
  return out;
}

namespace {

// Maps a colour command to a BGR number; an empty or unknown command gives 0. With '$' the rest
// must be 1 to 8 hex digits, so "$FF" gives 0xFF, while "$", "$G1" or nine digits give 0.
std::uint32_t colourOfCommand(const std::string& command) {
  // command is the text after 'C'
  if (command.empty()) return 0;
  switch (command[0]) {
    case '$': {
      const std::string hex = command.substr(1);
      if (hex.empty() || hex.size() > 8 ||
          !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return 0;
      return std::uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
    }
    case 'B': return 0xFF0000;
    case 'G': return 0x008000;
    case 'L': return 0x00FF00;
    case 'R': return 0x0000FF;
    case 'Y': return 0x00FFFF;
    default: return 0;
  }
}

}  // namespace

void fill_text_lines(TLRichEdit* edit, const StringList& lines) {
  edit->clear();
  QTextCursor cursor(edit->document());
  QTextCharFormat format;
  format.setForeground(Qt::black);
  format.setFontWeight(QFont::Normal);
  format.setFontItalic(false);
  bool first = true;
  // Each non-empty piece after the very first gets one leading blank, across lines and after a new
  // block too, because first is never reset. Empty pieces are skipped, so two commands in a row
  // add no blank.
  auto addPiece = [&](const std::string& piece) {
    if (piece.empty()) return;
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(platform::toQt(first ? piece : " " + piece), format);
    first = false;
  };
  for (const std::string& line : lines) {
    std::size_t pos = 0;
    while (pos <= line.size()) {
      const std::size_t esc = line.find('\x1B', pos);
      if (esc == std::string::npos) {
        addPiece(line.substr(pos));
        break;
      }
      addPiece(line.substr(pos, esc - pos));
      const std::size_t sub = line.find('\x1A', esc + 1);
      const std::string command =
          line.substr(esc + 1, sub == std::string::npos ? std::string::npos : sub - esc - 1);
      // An ESC without SUB takes the rest of the line as its command, and pos past the end stops
      // the loop. pos equal to the size ends it through an empty remainder. Example: "a", ESC,
      // "SB", SUB, "b" adds "a", switches to bold, then adds " b" in bold.
      pos = sub == std::string::npos ? line.size() + 1 : sub + 1;
      if (command.empty()) continue;
      switch (command[0]) {
        case '/':
          cursor.movePosition(QTextCursor::End);
          cursor.insertBlock();
          break;
        case 'C':
          format.setForeground(platform::colorFromBGR(colourOfCommand(command.substr(1))));
          break;
        case 'S': {
          const std::string letters = command.substr(1);
          format.setFontWeight(letters.find('B') != std::string::npos ? QFont::Bold
                                                                      : QFont::Normal);
          // The letters replace the whole style, so "S" alone resets to normal, upright text.
          format.setFontItalic(letters.find('I') != std::string::npos);
          break;
        }
        default: break;  // other markup commands are dropped with their text
      }
    }
  }
  edit->moveCursor(QTextCursor::Start);
}

// ---- FIELD -----------------------------------------------------------------------------------

my_lineedit::my_lineedit(std::int32_t x, std::int32_t y, std::int32_t width,
                         std::string variable)
    : my_value(x, y, width, kLineHeight, std::move(variable)) {}

void my_lineedit::buildEdit(ed_lineedit* node, my_editor* editor, int dx, int dy,
                            int editWidth) const {
  // The host hears of the node before its control exists. setControl, placing and the font come
  // next, and finishBuild runs last.
  node->notify(form_action::created, node->name());
  auto* edit = new QLineEdit(editor->parentControl());
  node->setControl(edit);
  my_editor::placeControl(edit, dx, dy, x, y, editWidth, kLineHeight);
  edit->setFont(form_font(true));
  node->finishBuild();
}

void my_lineedit::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  auto node = std::make_unique<ed_lineedit>(editor, substitute_names(variable, subst), limit);
  // Here the full design width goes to the edit; DICTIONARY passes a narrower width to leave room
  // for its button.
  buildEdit(node.get(), editor, dx, dy, width);
  editor->append(std::move(node));
}

ed_lineedit::ed_lineedit(const my_editor* parent, std::string name, int limit)
    : ed_value(parent, std::move(name)), limit_(std::max(0, limit)) {}

void ed_lineedit::setReadOnly(bool readOnly) {
  ed_value::setReadOnly(readOnly);
  if (edit()) edit()->setReadOnly(readOnly);
}

void ed_lineedit::applyLimit() {
  QLineEdit* e = edit();
  if (!e) return;
  const int none = 32767;  // the toolkit's own default
  // The maximum never falls below the current text length, so a longer text is not cut. Example:
  // limit 5 with a 7-character text sets 7. Each deletion calls this again through textChanged, so
  // the maximum drops to 6, then to 5, where it stays.
  e->setMaxLength(limit_ > 0 ? std::max(limit_, int(e->text().size())) : none);
}

void ed_lineedit::load() {
  QLineEdit* e = edit();
  const QString text = platform::toQt(record()->GetValue(name_));
  // An unchanged text returns early, so no textChanged is raised.
  if (e->text() == text) return;
  e->setMaxLength(std::max(32767, int(text.size())));  // shown whole, whatever the limit
  e->setText(text);
  applyLimit();
}

std::string ed_lineedit::value() const { return platform::fromQt(edit()->text()); }

void ed_lineedit::connectChange() {
  QObject::connect(edit(), &QLineEdit::textChanged, context(), [this] {
    // The limit is adjusted before the change is handled, so a shortened text tightens it at once.
    applyLimit();
    form_guarded([this] { onChange(); });
  });
}

}  // namespace forms
