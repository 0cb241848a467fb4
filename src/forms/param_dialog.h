#pragma once
// The parameter dialog: one form description run modally over a set of named values that come in
// and go out as a param_string. It asks for report, query, link and program parameters and runs
// the query forms of both programs.
//
// param_string: pairs name "|" value "|" in the order of the record's fields; a "|" inside a value
// is written as ESC "1" (names never hold "|"). The empty text means cancelled; "||" means
// confirmed without values.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_engine.h"
#include "forms/script_compiler.h"
#include "platform/scoped_slot.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QWidget;

namespace session {
class my_record;
}

namespace forms {

// ---- param_string ----------------------------------------------------------------------------
constexpr char kParamEscape = 27;

struct param_pair {
  std::string name;
  std::string value;
};

// "|" becomes ESC "1".
std::string encode_param_value(std::string_view value);
// ESC "1" becomes "|"; every other byte stays.
std::string decode_param_value(std::string_view value);
// Appends name "|" encoded value "|".
void append_param(std::string& out, std::string_view name, std::string_view value);
// Splits at "|" into name, value pairs, decoding every piece; a last name without its value gets
// an empty one. "" and "||" give no pair with a name.
std::vector<param_pair> read_param_string(std::string_view text);
// Every field of the record in its order; "||" when the record has none.
std::string record_param_string(const session::my_record& record);
// The pairs of text whose name matches one of the patterns (WildMatch), re-encoded in order; "||"
// when none does.
std::string filter_param_string(std::string_view text, const StringList& patterns);

// ---- the form compiler, reached through one hook --------------------------------------------
// Compiles a form-description file; nullptr when the file cannot be read. Description errors go to
// message (the dialog passes the plain message box). May throw when a picture file of the form
// cannot be loaded.
using FormCompileHook = std::function<std::unique_ptr<my_formular>(
    const std::string& file, const ScriptMessageHook& message)>;
// The form-description compiler is used unless a test puts a stand-in in place with the guard
// below.
// Puts a stand-in compiler (the compiler itself for an empty function) in place while it lives and the one before it back at its end, so guards nest.
class ScopedFormCompiler : public platform::ScopedSlot<FormCompileHook> {
 public:
  explicit ScopedFormCompiler(FormCompileHook value);
};
// Compiles through the hook: nullptr for a missing file or when the compiler failed (its failure
// text is shown in the error box).
std::unique_ptr<my_formular> compile_form_file(const std::string& file);

// ---- the dialog ------------------------------------------------------------------------------
// The host's callback of a form run with logic of its own (the *_cb runs): called as a
// form_callback, it may carry what the host's logic works on.
using host_form_callback = std::function<std::optional<StringList>(void* data, unsigned char action,
                                                                   session::my_record* record,
                                                                   const std::string& name)>;

class TOknoParametrow : public QDialog {
  Q_OBJECT
 public:
  // The program's one dialog, made at the first use and kept for the run.
  static TOknoParametrow& instance();
  explicit TOknoParametrow(QWidget* parent = nullptr);
  ~TOknoParametrow() override;

  // "bez sortowania" followed by the names; index selected (0 when outside the list). The group
  // "Sortowanie wyniku" shows for the next run only.
  void set_sort_options(const StringList& names, int index);
  // After a run: 0 = "bez sortowania", k = the k-th name given to set_sort_options.
  int sort_index() const;

  // Runs the description over the parameters. result: the param_string of a confirmed run, "" when
  // cancelled. A run asked for while another is open is refused as cancelled.
  void run_form(const std::string& caption, my_formular& description, std::string& result,
                const std::string& parameters, form_callback callback, void* data);
  // run_form with params_adapter_callback over the host's callback (data = the live root).
  void run_form_cb(const std::string& caption, my_formular& description,
                   std::string& result, const std::string& parameters, host_form_callback callback);
  // Compiles the file and runs it; result "" when it does not compile.
  void run_file_raw(const std::string& caption, const std::string& file, std::string& result,
                    const std::string& parameters, form_callback callback, void* data);
  void run_file(const std::string& caption, const std::string& file, std::string& result,
                const std::string& parameters);
  void run_file_cb(const std::string& caption, const std::string& file, std::string& result,
                   const std::string& parameters, host_form_callback callback);
  // As run_file_cb; a confirmed run leaves its whole result in parameters and only the pairs the
  // form's own names match in result ("||" when none). Cancelled: result "", parameters unchanged.
  void run_file_filtered(const std::string& caption, const std::string& file, std::string& result,
                         std::string& parameters, host_form_callback callback);
  void run_file_filtered_nocb(const std::string& caption, const std::string& file,
                              std::string& result, std::string& parameters);

  // The form callback of hosts without logic: returns nothing.
  static std::optional<StringList> params_empty_callback(void* data, unsigned char action,
                                                         session::my_record* record,
                                                         const std::string& name);
  // Installed by the *_cb runs (data = the dialog): calls the host's callback with the running
  // form's live root as its data and returns what it returns.
  static std::optional<StringList> params_adapter_callback(void* data, unsigned char action,
                                                           session::my_record* record,
                                                           const std::string& name);

  // The running form's live root (nullptr between runs); whether a run is open.
  my_editor* live_root() const { return root_.get(); }
  bool running() const { return running_; }

  // The window's parts, named as objects so tests can drive them.
  QFrame* formPanel() const { return PanelFormularza; }
  QPushButton* executeButton() const { return Button1; }
  QGroupBox* sortGroup() const { return GroupBox1; }
  QComboBox* sortCombo() const { return ComboBox1; }

 private:
  void confirm();
  void runDescription(const std::string& caption, my_formular& description,
                      std::string& result, const std::string& parameters, form_callback callback,
                      void* data, host_form_callback hostCallback);

  QWidget* Panel1;
  QPushButton* Button1;
  QGroupBox* GroupBox1;
  QComboBox* ComboBox1;
  QFrame* PanelFormularza;

  std::unique_ptr<my_editor> root_;
  host_form_callback hostCallback_;
  bool running_ = false;
};

}  // namespace forms
