/*
 * Parses the command line into a description, optional record, action and picture files and a list
 * of NAME=VALUE assignments, then compiles the form and builds it into a top-level QWidget over a
 * record read from UTF-8 text. An ActionHost is passed as the opaque callback data of the root
 * editor, so element events reach run_actions and their output comes back into the tree as
 * refreshes, record errors or nested commands. After building, the event loop is drained and each
 * assignment is typed into the value element of that name. The tree is then walked once more to
 * print every element's geometry and value, followed by the record's fields.
 */
#include "forms/zform_tool.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <fstream>
#include <functional>
#include <memory>

#include "forms/actions.h"
#include "forms/capped_messages.h"
#include "forms/form_choice.h"
#include "forms/form_command.h"
#include "forms/form_compiler.h"
#include "forms/form_containers.h"
#include "forms/form_fields.h"
#include "forms/form_fields_ex.h"
#include "forms/form_list.h"
#include "forms/form_memo.h"
#include "forms/masked_edit.h"
#include "forms/rich_memo.h"
#include "platform/codepage.h"
#include "platform/save_file.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/my_record.h"
#include "session/text_utils.h"

namespace forms {

namespace {

// Printed to err on every argument error, just before returning 2.
constexpr const char* kUsage =
    "Użycie: zform OPIS [--record PLIK] [--actions PLIK] [--set NAZWA=WARTOŚĆ ...] [--png PLIK]";

// The explicit size keeps an embedded NUL from cutting the argument short.
QString localName(const std::string& arg) {
  return QString::fromLocal8Bit(arg.data(), static_cast<qsizetype>(arg.size()));
}

// A command-line name (the locale's encoding) as the engine names files (CP1250).
std::string engineName(const std::string& arg) { return platform::fromQt(localName(arg)); }

// Record and engine text is CP1250, so every string written to out or err passes through here
// first.
std::string utf8(const std::string& cp1250) { return platform::cp1250ToUtf8(cp1250); }

bool readRecord(const std::string& arg, session::my_record& record) {
  // QFile::encodeName turns the decoded name back into the file system's encoding for ifstream.
  std::ifstream in(QFile::encodeName(localName(arg)).toStdString(), std::ios::binary);
  if (!in.is_open()) return false;
  std::string line;
  while (std::getline(in, line)) {
    // Dropping a trailing CR lets CRLF files give the same fields as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string text = platform::utf8ToCp1250(line);
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    // The split is at the first '=', so "A=b=c" gives field "A" with value "b=c".
    record.AddField(std::string_view(text).substr(0, eq), std::string_view(text).substr(eq + 1));
  }
  // End of file sets failbit, not badbit, so a complete read returns true, and an empty file gives
  // an empty record.
  return !in.bad();
}

// Only opening is tried; f closes the file when it leaves scope.
bool readableFile(const std::string& arg) {
  QFile f(localName(arg));
  return f.open(QIODevice::ReadOnly);
}

// The events of the form run the actions as the record editor runs them: the SHOW lines go to the
// element that asked, CHANGE and EXIT output refreshes fields, files errors and runs "|" commands
// as HELP actions, a command runs HELP actions.
class ActionHost {
 public:
  // Only references are kept, so record, actions and err must outlive the host; RunFormTool
  // declares them before it.
  ActionHost(session::my_record& record, const action_list& actions, std::ostream& err)
      : record_(record), actions_(actions), err_(err) {}

  // Called after the root editor exists, because the editor takes the host as callback data when
  // it is constructed; until then, refresh lines are dropped.
  void setRoot(my_editor* root) { root_ = root; }

  // Matches the editor's callback signature and recovers the host from data. Only a created
  // element gets lines back (its SHOW output); change and leave output is applied here, and every
  // other action returns nothing.
  static std::optional<StringList> callback(void* data, unsigned char action,
                                            session::my_record*, const std::string& name) {
    auto* host = static_cast<ActionHost*>(data);
    switch (action) {
      case form_action::created: return host->run(EV_SHOW, name);
      case form_action::change:
      case form_action::leave:
        host->apply(host->run(action == form_action::change ? EV_CHANGE : EV_EXIT, name));
        return std::nullopt;
      case form_action::command: host->command(name); return std::nullopt;
      default: return std::nullopt;
    }
  }

 private:
  // As the record editor: commands that keep raising commands stop at this depth.
  static constexpr int kMaxCommandDepth = 16;

  // Runs the actions for one event and element name with an empty first string and nullptr as the
  // last argument, passing a lambda that maps any string to an empty one; script messages go to
  // err as UTF-8.
  StringList run(int event, const std::string& name) {
    return run_actions(
        actions_, "", &record_, [](const std::string&) { return std::string(); },
        [this](const std::string& m) { err_ << utf8(m) << "\n"; }, event, name, nullptr);
  }

  // session::CutAt decides each line's role: a line it cannot cut is a refresh for the root, a cut
  // with an empty first part is a command, and any other cut records an error against the first
  // part.
  void apply(const StringList& lines) {
    for (const std::string& line : lines) {
      const auto cut = session::CutAt(line);
      if (!cut) {
        if (root_) root_->refresh(line);
      } else if (cut->first.empty()) {
        command(cut->second);
      } else {
        record_.AddError(cut->first, cut->second);
      }
    }
  }

  void command(const std::string& text) {
    // Command output can contain further commands, so depth_ counts the nesting; at 16 the command
    // is reported and dropped instead of recursing.
    if (depth_ >= kMaxCommandDepth) {
      // The fixed text is converted to CP1250 so that it joins text, which is in the engine's
      // encoding, before the whole is printed as UTF-8.
      err_ << utf8(platform::utf8ToCp1250("Zbyt głęboko zagnieżdżone polecenia formularza: ") +
                   text)
           << "\n";
      return;
    }
    ++depth_;
    apply(run(EV_HELP, text));
    // Restored after each level, so sibling commands start from the same depth.
    --depth_;
  }

  session::my_record& record_;
  const action_list& actions_;
  std::ostream& err_;
  // Stays null until setRoot; it is checked before each refresh.
  my_editor* root_ = nullptr;
  int depth_ = 0;
};

// One built element for the listing.
struct Element {
  // A string literal, printed first on each output line.
  const char* kind;
  std::string name;
  // May be null, which prints an empty rectangle.
  QWidget* widget;
  // CP1250: the record's value for bound elements, otherwise the widget's text.
  std::string value;
  ed_value* node = nullptr;  // value elements, for --set
};

// Converts widget text back to the engine's encoding, so every Element value has one encoding.
std::string shown(const QString& text) { return platform::fromQt(text); }

// The live tree in order, with LIST rows and DYNAMIC entries, which are not among the children.
void collect(my_editor* node, std::vector<Element>& out) {
  const session::my_record* record = node->record();
  // The first cast that matches decides the kind, and a value node matching none of them is listed
  // as VALUE.
  if (auto* v = dynamic_cast<ed_value*>(node)) {
    const char* kind = dynamic_cast<ed_KHW_editor*>(v)     ? "DICTIONARY"
                       : dynamic_cast<ed_date*>(v)         ? "DATE"
                       : dynamic_cast<ed_number*>(v)       ? "NUMBER"
                       : dynamic_cast<ed_mask_editor*>(v)  ? "MASK"
                       : dynamic_cast<ed_lineedit*>(v)     ? "FIELD"
                       : dynamic_cast<ed_spinedit*>(v)     ? "SPIN"
                       : dynamic_cast<ed_mark_editor*>(v)  ? "MARKERS"
                       : dynamic_cast<ed_memo_editor*>(v)  ? "MEMO"
                       : dynamic_cast<ed_combo_editor*>(v) ? "COMBO"
                       : dynamic_cast<ed_check_editor*>(v) ? "CHECK"
                                                           : "VALUE";
    // Only value elements keep their node, which is how --set finds its target.
    out.push_back({kind, v->name(), v->control(), record->GetValue(v->name()), v});
  } else if (auto* l = dynamic_cast<ed_label*>(node)) {
    out.push_back({"LABEL", "", l->label(), l->label() ? shown(l->label()->text()) : ""});
  } else if (auto* t = dynamic_cast<ed_text*>(node)) {
    out.push_back({"TEXT", t->name(), t->edit(), t->edit() ? shown(t->edit()->toPlainText()) : ""});
  } else if (auto* c = dynamic_cast<ed_command*>(node)) {
    out.push_back({dynamic_cast<ed_speed*>(c) ? "SPEED" : "BUTTON", c->name(), c->button(),
                   c->button() ? shown(c->button()->text()) : ""});
  } else if (auto* m = dynamic_cast<ed_menu*>(node)) {
    out.push_back({"MENU", "", m->holder(), m->holder() ? shown(m->holder()->text()) : ""});
  } else if (auto* f = dynamic_cast<ed_form*>(node)) {
    out.push_back({"FORM", f->name(), f->button(), record->GetValue(f->name())});
  } else if (auto* tabs = dynamic_cast<ed_tabs*>(node)) {
    const QTabWidget* pages = tabs->pages();
    const std::string caption =
        pages && tabs->sheet() ? shown(pages->tabText(pages->indexOf(tabs->sheet()))) : "";
    out.push_back({"TABS", caption, tabs->sheet(), ""});
  } else if (auto* list = dynamic_cast<ed_list*>(node)) {
    // A LIST's value is the index of its first shown row, and its rows are listed right after it.
    out.push_back({"LIST", "", list->scrollBar(), std::to_string(list->firstRow())});
    for (int i = 0; i < list->rowCount(); ++i)
      if (auto* row = const_cast<my_editor*>(list->row(i))) collect(row, out);
  } else if (auto* dynamic = dynamic_cast<ed_dynamic*>(node)) {
    out.push_back({"DYNAMIC", dynamic->name(), dynamic->box(), dynamic->layoutText()});
    for (my_editor* entry : dynamic->subforms()) collect(entry, out);
  }
  // Each node is listed before its children, and a LIST's rows or a DYNAMIC's entries come before
  // its children.
  for (const auto& child : node->children()) collect(child.get(), out);
}

// Types value into the node's control as a user would (its change event runs), then leaves it.
void typeInto(ed_value* node, const std::string& value) {
  QWidget* w = node->control();
  // The sequence mirrors a user: enter the control, change it, then leave it.
  form_guarded([node] { node->onEnter(); });
  // The change can run actions that rebuild part of the form; if the node's context object is
  // destroyed meanwhile, alive becomes null and onLeave is skipped.
  QPointer<QObject> alive = node->context();
  if (auto* mask = qobject_cast<TMaskEdit*>(w)) {
    mask->setValue(value);
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(platform::toQt(value));
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    // Text that is not a number becomes 0 through toInt.
    spin->setValue(platform::toQt(value).trimmed().toInt());
  } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
    text->setPlainText(platform::toQt(value));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // Only an exact item text selects anything; an unknown value leaves the combo unchanged. Qt
    // emits activated only on user choice, so it is emitted here by hand.
    const int i = combo->findText(platform::toQt(value));
    if (i >= 0) {
      combo->setCurrentIndex(i);
      emit combo->activated(i);
    }
  } else if (auto* check = qobject_cast<QAbstractButton*>(w)) {
    // "T" means checked and anything else unchecked; click() toggles and emits clicked as a press
    // would, and it is skipped when the state already matches.
    if (check->isChecked() != (value == "T")) check->click();
  }
  if (alive) form_guarded([node] { node->onLeave(); });
}

// Lets queued work (DYNAMIC rebuilds) run.
void settle() {
  // Work done in one pass may post more events, so it runs a fixed eight passes; anything still
  // posting after that stays pending.
  for (int i = 0; i < 8; ++i) QApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

int RunFormTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string description, recordFile, actionsFile, pngFile;
  std::vector<std::pair<std::string, std::string>> sets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Without a following argument, an option falls through to the last branch and is a usage
    // error.
    const bool hasValue = i + 1 < args.size();
    if (a == "--record" && hasValue) recordFile = args[++i];
    else if (a == "--actions" && hasValue) actionsFile = args[++i];
    else if (a == "--png" && hasValue) pngFile = args[++i];
    else if (a == "--set" && hasValue) {
      // Converted to CP1250 before the split so NAME compares with names as the engine holds them;
      // VALUE may itself contain '='.
      const std::string pair = engineName(args[++i]);
      const std::size_t eq = pair.find('=');
      if (eq == std::string::npos) {
        err << kUsage << "\n";
        return 2;
      }
      sets.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    } else if (description.empty() && (a.empty() || a[0] != '-')) {
      description = a;
    } else {
      err << kUsage << "\n";
      return 2;
    }
  }
  if (description.empty()) {
    err << kUsage << "\n";
    return 2;
  }
  // Checked before compiling, so a missing input returns 2 without any compiler output.
  for (const std::string* file : {&description, &recordFile, &actionsFile})
    if (!file->empty() && !readableFile(*file)) {
      err << "Brak pliku \"" << localName(*file).toStdString() << "\"\n";
      return 2;
    }

  // Every dialog of the run is answered at once; its text goes to err.
  auto say = [&err](const std::string& text) { err << utf8(text) << "\n"; };
  // Both hooks live until the function returns, so messages from compiling, building, typing and
  // teardown all reach err.
  const platform::ScopedPlainMessageSink sink(say);
  const session::ScopedMessageBoxHook boxes([&say](session::MessageKind, const std::string& text) {
    say(text);
    return session::ID_OK;
  });

  // The compilers' messages bounded as the program's boxes are: the first ones and a count.
  std::unique_ptr<my_formular> form;
  {
    // Each CappedMessages is scoped to a single load, so its cap applies to that load alone.
    CappedMessages messages(say);
    form = compile_form(engineName(description), messages.hook());
  }
  if (!form) return 1;

  session::my_record record;
  if (!recordFile.empty() && !readRecord(recordFile, record)) {
    err << "Brak pliku \"" << localName(recordFile).toStdString() << "\"\n";
    return 2;
  }
  action_list actions;
  if (!actionsFile.empty()) {
    CappedMessages messages(say);
    // Load errors are only reported; the form still runs with whatever loaded.
    actions = load_action_file(engineName(actionsFile), messages.hook());
  }

  QWidget window;
  window.setObjectName("zform");
  window.setFocusPolicy(Qt::ClickFocus);
  // As big as the form, within what a picture can sensibly hold.
  window.resize(std::clamp(form->right() + 4, 100, 4000), std::clamp(form->bottom() + 4, 60, 4000));
  // A FORM window a script opens is closed again at once, so the run never waits for a user.
  QTimer closer;
  // A zero-interval timer fires on each pass of any event loop, including a modal's own loop,
  // which lets it close that modal.
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  closer.start(0);

  ActionHost host(record, actions, err);
  // host must outlive the tree; root is reset before the function returns.
  auto root = std::make_unique<my_editor>(&window, &record, &ActionHost::callback, &host);
  host.setRoot(root.get());
  form->build(root.get(), 0, 0, "");
  window.show();
  window.activateWindow();
  root->focus_first();
  // The window is shown and activated first so focus_first can take effect; settle lets deferred
  // rebuilds finish before the first --set.
  settle();

  // Each assignment, in command-line order, gets a fresh listing, because an earlier one may have
  // rebuilt DYNAMIC parts and freed their nodes.
  for (const auto& [name, value] : sets) {
    std::vector<Element> elements;
    collect(root.get(), elements);
    ed_value* target = nullptr;
    // When several value elements share a name, the last one listed wins.
    for (const Element& e : elements)
      if (e.node && e.name == name) target = e.node;
    if (!target) {
      err << "Brak pola " << utf8(name) << "\n";
      // An unknown name is only reported and does not change the exit code.
      continue;
    }
    typeInto(target, value);
    settle();
  }

  std::vector<Element> elements;
  collect(root.get(), elements);
  for (const Element& e : elements) {
    // Positions are mapped into the window's coordinates, so nested elements print absolute
    // positions.
    const QRect r = e.widget ? QRect(e.widget->mapTo(&window, QPoint(0, 0)), e.widget->size())
                             : QRect();
    out << e.kind << " " << (e.name.empty() ? std::string("-") : utf8(e.name)) << " " << r.x()
        << " " << r.y() << " " << r.width() << " " << r.height() << " " << utf8(e.value) << "\n";
  }
  for (const auto& field : record.fields) out << utf8(field->name) << "=" << utf8(field->value) << "\n";
  // A failed picture write is only reported, and the exit code stays 0.
  if (!pngFile.empty() && !platform::replaceWhole(localName(pngFile), [&window](QIODevice& file) {
        return window.grab().save(&file, "PNG");
      }))
    err << "Błąd zapisu pliku \"" << localName(pngFile).toStdString() << "\"\n";
  out.flush();
  err.flush();
  // The tree is destroyed before free_actions releases the actions it ran.
  root.reset();
  free_actions(actions);
  return 0;
}

}  // namespace forms
