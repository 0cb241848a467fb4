#pragma once
// The editing forms as the record editor holds them, and the form engine's settings of the
// server. The editing client writes the server's form descriptions and action files to the
// working folder; here they are compiled and loaded from those files, so that the compiler's
// "Linia:" messages point into them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/actions.h"
#include "forms/form_engine.h"
#include "session/record_id.h"
#include "session/tcp_edytor.h"

namespace windows {

using session::TEdycja;

// One editing form of the server with what its fetch gave.
struct EditForm {
  std::string name;     // a record-kind letter, or the empty name of a classic server's form
  std::string caption;  // shown in the new-record menus
  std::shared_ptr<forms::my_formular> form;           // never empty in a form table
  std::shared_ptr<forms::action_list> actions;  // empty when the action file could not be had
};

// The editing forms of the logged-in server, in the server's order; only forms that compiled.
class EditFormTable {
 public:
  void clear() { forms_.clear(); }
  void assign(std::vector<EditForm> forms);
  const std::vector<EditForm>& forms() const { return forms_; }
  bool empty() const { return forms_.empty(); }
  // Whether a form of that name is held, letter case ignored.
  bool has(const std::string& name) const;
  // The form of exactly that name, or nullptr.
  const EditForm* find(const std::string& name) const;

 private:
  std::vector<EditForm> forms_;
};

// Compiles a form description file (CP1250 name); nullptr when it does not compile.
using FormCompile = std::function<std::unique_ptr<forms::my_formular>(const std::string& file)>;
// Loads an action file (CP1250 name), its messages to the hook.
using ActionLoad =
    std::function<forms::action_list(const std::string& file, const session::ErrorCallback& hook)>;

// Every form the server announces, in order: 'F', the written file compiled, and, for a form that
// compiled, 'A' and the written action file loaded with the session's error callback as its
// message hook. Forms that do not compile are left out; a compiler's exception is reported to the
// session's error callback and counts as not compiling. The compiler and loader are the program's
// own unless a caller gives others.
std::vector<EditForm> fetch_edit_forms(TEdycja& edycja, const std::string& workingFolder,
                                       const FormCompile& compile = {}, const ActionLoad& load = {});

// The form engine's settings for the database kind of the logged-in server (editor_form_values)
// put in force.
void apply_form_settings(session::DatabaseKind kind, const std::string& wersja);

}  // namespace windows
