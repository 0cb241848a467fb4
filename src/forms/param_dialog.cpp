/*
 * Builds and filters parameter strings, compiles form files, and runs the modal parameter dialog.
 * A parameter string is a sequence of name|value| pairs in which a '|' inside a value is escaped.
 * compile_form_file goes through a replaceable hook and turns compiler exceptions into messages.
 * TOknoParametrow is one dialog kept for the run. runDescription sizes it from the description,
 * loads the parameters into a fresh record, builds a live editor in the form panel and, on
 * Wykonaj, returns the record as a parameter string. The run_file variants compile first, and the
 * filtered one trims the result to the form's names.
 */
#include "forms/param_dialog.h"

#include "forms/capped_messages.h"
#include "forms/form_compiler.h"

#include <algorithm>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/my_record.h"
#include "session/text_utils.h"

using namespace platform::literals;

namespace forms {

// ---- param_string ----------------------------------------------------------------------------

std::string encode_param_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  // Only '|' is escaped, so the separator never appears inside an encoded value.
  for (char c : value) {
    if (c == '|') {
      out.push_back(kParamEscape);
      out.push_back('1');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string decode_param_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // An escape character that is not followed by '1', including one at the very end, is copied
    // unchanged.
    if (value[i] == kParamEscape && i + 1 < value.size() && value[i + 1] == '1') {
      out.push_back('|');
      ++i;
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

void append_param(std::string& out, std::string_view name, std::string_view value) {
  // Each pair ends with '|', so the pairs a=1 and b=2 give "a|1|b|2|".
  out.append(name);
  out.push_back('|');
  out.append(encode_param_value(value));
  out.push_back('|');
}

std::vector<param_pair> read_param_string(std::string_view text) {
  std::vector<param_pair> pairs;
  for (const auto& [name, value] : session::BarPairs(text))
    pairs.push_back({decode_param_value(name), decode_param_value(value)});
  return pairs;
}

std::string record_param_string(const session::my_record& record) {
  std::string out;
  for (const auto& field : record.fields) append_param(out, field->name, field->value);
  // A record with no fields gives "||" rather than an empty string, because callers such as
  // run_file_filtered read an empty result as a cancelled run.
  return out.empty() ? "||" : out;
}

std::string filter_param_string(std::string_view text, const StringList& patterns) {
  std::string out;
  for (const param_pair& p : read_param_string(text)) {
    // Pairs with an empty name are dropped; each kept pair is appended once, at its first matching
    // pattern, in the input's order.
    if (p.name.empty()) continue;
    for (const std::string& pattern : patterns) {
      if (session::WildMatch(p.name, pattern)) {
        append_param(out, p.name, p.value);
        break;
      }
    }
  }
  return out.empty() ? "||" : out;
}

// ---- compiler hook ---------------------------------------------------------------------------

namespace {
FormCompileHook builtInCompiler() {
  return [](const std::string& file, const ScriptMessageHook& message) {
    return compile_form(file, message);
  };
}

FormCompileHook& compilerHook() {
  // The hook lives in a function-local static, so it exists before any ScopedFormCompiler replaces
  // it.
  static FormCompileHook hook = builtInCompiler();
  return hook;
}
}  // namespace

// An empty compiler installs the built-in one for the guard's lifetime, so the slot never holds an
// empty function.
ScopedFormCompiler::ScopedFormCompiler(FormCompileHook compiler) : ScopedSlot(compilerHook(), compiler ? std::move(compiler) : builtInCompiler()) {}

std::unique_ptr<my_formular> compile_form_file(const std::string& file) {
  const FormCompileHook& compile = compilerHook();
  CappedMessages messages([](const std::string& text) { platform::showPlainMessage(text); });
  try {
    return compile(file, messages.hook());
  } catch (const std::exception& e) {
    messages.flush();  // what the compiler said before it failed comes first
    session::ShowError(e.what());
  } catch (...) {
    messages.flush();
    session::ShowError("Nieznany błąd"_cp);
  }
  // After a failure the caller gets null, which the run_file variants treat as a run that returns
  // an empty result.
  return nullptr;
}

// ---- the dialog ------------------------------------------------------------------------------

namespace {

// The engine settings of a parameter form, set for one run and restored after it whatever
// happens in between.
class RunSettings {
 public:
  // The old values are taken in the initializer list before the body overwrites them for the run.
  RunSettings()
      : maxRows_(form_settings().maxRows),
        separator_(form_settings().decimalSeparator),
        maskFont_(form_settings().maskFont) {
    form_settings().maxRows = 999;
    form_settings().decimalSeparator = ',';
    form_settings().maskFont = "Courier New/-14/B";
  }
  ~RunSettings() {
    form_settings().maxRows = maxRows_;
    form_settings().decimalSeparator = separator_;
    form_settings().maskFont = maskFont_;
  }
  RunSettings(const RunSettings&) = delete;
  RunSettings& operator=(const RunSettings&) = delete;

 private:
  int maxRows_;
  char separator_;
  std::string maskFont_;
};

// Height of the button strip; runDescription adds it to the description's bottom to get the window
// height.
constexpr int kPanelHeight = 48;

}  // namespace

TOknoParametrow& TOknoParametrow::instance() {
  // The dialog is created on first use with no parent and is never destroyed by this code.
  static TOknoParametrow* dialog = new TOknoParametrow;  // kept for the run
  return *dialog;
}

TOknoParametrow::TOknoParametrow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("TOknoParametrow");
  setWindowTitle(platform::toQt("Parametry zestawienia"));
  setModal(true);
  QFont f("MS Sans Serif");
  f.setPixelSize(14);
  setFont(f);

  PanelFormularza = new QFrame(this);
  PanelFormularza->setObjectName("PanelFormularza");
  PanelFormularza->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PanelFormularza->setLineWidth(1);
  // A field being edited stores its value when the focus goes to its panel.
  PanelFormularza->setFocusPolicy(Qt::ClickFocus);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(kPanelHeight);
  Button1 = new QPushButton(platform::toQt("Wykonaj"), Panel1);
  Button1->setObjectName("Button1");
  Button1->setGeometry(0, 1, 92, 45);
  Button1->setDefault(true);
  GroupBox1 = new QGroupBox(platform::toQt("Sortowanie wyniku"), Panel1);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(103, 0, 249, 44);
  GroupBox1->hide();
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setEditable(false);
  ComboBox1->setGeometry(8, 16, 233, 22);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PanelFormularza, 1);
  layout->addWidget(Panel1);

  connect(Button1, &QPushButton::clicked, this, [this] { form_guarded([this] { confirm(); }); });
  resize(517, 271);
}

// The live form is released here, while the whole dialog and its panels still exist.
TOknoParametrow::~TOknoParametrow() { root_.reset(); }

void TOknoParametrow::set_sort_options(const StringList& names, int index) {
  ComboBox1->clear();
  ComboBox1->addItem(platform::toQt("bez sortowania"));
  for (const std::string& name : names) ComboBox1->addItem(platform::toQt(name));
  // Item 0 is "bez sortowania" and the names start at 1, so index 2 selects the second name; an
  // out-of-range index selects item 0.
  if (index < 0 || index >= ComboBox1->count()) index = 0;
  ComboBox1->setCurrentIndex(index);
  GroupBox1->show();
}

// currentIndex is -1 only when the combo is empty, and that case reports 0.
int TOknoParametrow::sort_index() const { return std::max(0, ComboBox1->currentIndex()); }

void TOknoParametrow::confirm() {
  if (!root_) return;
  // root_ is checked again after commit, so the dialog is accepted only while the form still
  // exists.
  root_->commit();
  if (root_) accept();
}

void TOknoParametrow::run_form(const std::string& caption, my_formular& description,
                               std::string& result, const std::string& parameters,
                               form_callback callback, void* data) {
  runDescription(caption, description, result, parameters, callback, data, nullptr);
}

void TOknoParametrow::runDescription(const std::string& caption, my_formular& description,
                                     std::string& result, const std::string& parameters,
                                     form_callback callback, void* data,
                                     host_form_callback hostCallback) {
  result.clear();
  if (running_) return;  // one form at a time: a nested run is refused as cancelled
  running_ = true;
  hostCallback_ = std::move(hostCallback);
  // A null callback becomes the one that answers nothing, so the editor always gets a callable.
  if (!callback) callback = &params_empty_callback;

  setWindowTitle(platform::toQt(caption));
  // The minimum width is the right edge of the visible part of the strip plus 5: with the sort box
  // shown 103 + 249 + 5 = 357, otherwise 0 + 92 + 5 = 97.
  const int minWidth = GroupBox1->isHidden() ? Button1->geometry().right() + 1 + 5
                                             : GroupBox1->geometry().right() + 1 + 5;
  // A description's edges may lie far beyond any screen; the window stays within what one can show.
  constexpr int kMaxSide = 8192;
  // A description ending at 400 gives a width of 402 and one ending lower at 200 gives a height of
  // 200 + 48 + 10 = 258; the width never drops below minWidth, even above 8192.
  const int width = std::clamp(description.right() + 2, minWidth, std::max(minWidth, kMaxSide));
  const int height = std::clamp(description.bottom() + kPanelHeight + 10, 0, kMaxSide);
  setFixedSize(width, height);

  auto record = std::make_unique<session::my_record>();
  // Pairs with an empty name are not put into the record.
  for (const param_pair& p : read_param_string(parameters))
    if (!p.name.empty()) record->SetValue(p.name, p.value);

  RunSettings settings;
  // Whatever happens, the live form goes before its record and the settings, and the dialog is
  // left as it was.
  struct RunEnd {
    TOknoParametrow* dialog;
    ~RunEnd() {
      dialog->root_.reset();
      dialog->hostCallback_ = nullptr;
      dialog->running_ = false;
      dialog->GroupBox1->hide();
    }
  } end{this};
  // The editor is built into the form panel and works on the record; the description fills it
  // starting from 0,0.
  root_ = std::make_unique<my_editor>(PanelFormularza, record.get(), callback, data);
  description.build(root_.get(), 0, 0, "");
  if (exec() == QDialog::Accepted && root_) {
    // The WYKONAJ command is sent before the record is turned into the result, so its changes to
    // the record are part of the result; a cancelled run leaves the result empty.
    root_->notify(form_action::command, "WYKONAJ");
    result = record_param_string(*record);
  }
}

void TOknoParametrow::run_form_cb(const std::string& caption, my_formular& description,
                                  std::string& result, const std::string& parameters,
                                  host_form_callback callback) {
  runDescription(caption, description, result, parameters, &params_adapter_callback, this,
                 std::move(callback));
}

void TOknoParametrow::run_file_raw(const std::string& caption, const std::string& file,
                                   std::string& result, const std::string& parameters,
                                   form_callback callback, void* data) {
  result.clear();
  // A file that fails to compile leaves the result empty, as a cancelled run would.
  std::unique_ptr<my_formular> description = compile_form_file(file);
  if (!description) {
    GroupBox1->hide();  // the sort choice was for this run
    return;
  }
  run_form(caption, *description, result, parameters, callback, data);
}

void TOknoParametrow::run_file(const std::string& caption, const std::string& file,
                               std::string& result, const std::string& parameters) {
  run_file_raw(caption, file, result, parameters, &params_empty_callback, nullptr);
}

void TOknoParametrow::run_file_cb(const std::string& caption, const std::string& file,
                                  std::string& result, const std::string& parameters,
                                  host_form_callback callback) {
  result.clear();
  std::unique_ptr<my_formular> description = compile_form_file(file);
  if (!description) {
    GroupBox1->hide();
    return;
  }
  run_form_cb(caption, *description, result, parameters, std::move(callback));
}

void TOknoParametrow::run_file_filtered(const std::string& caption, const std::string& file,
                                        std::string& result, std::string& parameters,
                                        host_form_callback callback) {
  result.clear();
  std::unique_ptr<my_formular> description = compile_form_file(file);
  if (!description) {
    GroupBox1->hide();
    return;
  }
  // The adapter callback receives this dialog as its data and forwards each call to the host
  // callback stored for this run.
  runDescription(caption, *description, result, parameters, &params_adapter_callback, this,
                 std::move(callback));
  // An empty result means the run was cancelled or refused, and then the parameters stay as they
  // were given.
  if (result.empty()) return;
  parameters = result;
  // parameters receives the full accepted result and result only the matching pairs: if names("")
  // gives {"a"}, then "a|1|b|2|" becomes "a|1|".
  result = filter_param_string(parameters, description->names(""));
}

void TOknoParametrow::run_file_filtered_nocb(const std::string& caption, const std::string& file,
                                             std::string& result, std::string& parameters) {
  run_file_filtered(caption, file, result, parameters, nullptr);
}

std::optional<StringList> TOknoParametrow::params_empty_callback(void*, unsigned char,
                                                                 session::my_record*,
                                                                 const std::string&) {
  return std::nullopt;
}

std::optional<StringList> TOknoParametrow::params_adapter_callback(void* data,
                                                                   unsigned char action,
                                                                   session::my_record* record,
                                                                   const std::string& name) {
  auto* dialog = static_cast<TOknoParametrow*>(data);
  // With no dialog or no host callback the adapter answers nothing; otherwise the host receives
  // the live editor instead of the data pointer.
  if (!dialog || !dialog->hostCallback_) return std::nullopt;
  return dialog->hostCallback_(dialog->root_.get(), action, record, name);
}

}  // namespace forms
