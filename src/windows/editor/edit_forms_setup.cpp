/*
 * Turns the form descriptions and action files that the editing client wrote to the working folder
 * into EditForm entries, and keeps them in a table that holds only compiled forms.
 * fetch_edit_forms asks each announced form for its template and then its action file, in that
 * order. It reports compile and load exceptions to the session's error callback, or to a capped
 * message box when no compiler is given, and leaves the form out instead of stopping.
 * apply_form_settings writes the server kind's values into the form engine's global settings.
 */
#include "windows/editor/edit_forms_setup.h"

#include <algorithm>
#include <exception>

#include "forms/capped_messages.h"
#include "forms/form_compiler.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "catalogue/editor_logic.h"

namespace windows {

namespace {

// Errors go nowhere when the session has no callback installed.
void report(const session::TZuvaClient& client, const std::string& text) {
  if (const auto& hook = client.GetErrorCallback()) hook(text);
}

// Both texts are converted to QString first, so letter case is folded for the program's non-ASCII
// letters too, not only for ASCII.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return platform::toQt(a).compare(platform::toQt(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Entries without a form are dropped here, so every held entry has a compiled form.
void EditFormTable::assign(std::vector<EditForm> forms) {
  forms_.clear();
  for (EditForm& f : forms)
    if (f.form) forms_.push_back(std::move(f));
}

bool EditFormTable::has(const std::string& name) const {
  return std::any_of(forms_.begin(), forms_.end(),
                     [&](const EditForm& f) { return sameIgnoringCase(f.name, name); });
}

// Unlike has, the name must match exactly, so a name that has accepts can still get nullptr here.
const EditForm* EditFormTable::find(const std::string& name) const {
  for (const EditForm& f : forms_)
    if (f.name == name) return &f;
  return nullptr;
}

std::vector<EditForm> fetch_edit_forms(TEdycja& edycja, const std::string& workingFolder,
                                       const FormCompile& compile, const ActionLoad& load) {
  session::TZuvaClient& client = edycja.Client();
  std::vector<EditForm> forms;
  // An empty file name means the template could not be written; that form is skipped without a
  // message.
  for (auto& [name, caption] : edycja.announced_forms()) {
    const std::string formFile = edycja.fetch_form_template(name, workingFolder);
    if (formFile.empty()) continue;
    std::unique_ptr<forms::my_formular> form;
    try {
      if (compile) {
        form = compile(formFile);
      } else {
        // A faulty description from the server is one box, however many faults it holds.
        forms::CappedMessages messages([](const std::string& text) { platform::showPlainMessage(text); });
        form = forms::compile_form(formFile, messages.hook());
      }
    } catch (const std::exception& e) {
      report(client, e.what());
    }
    if (!form) continue;  // left out, and its action file is not asked for
    std::shared_ptr<forms::action_list> actions;
    const std::string actionFile = edycja.fetch_action_file(name, workingFolder);
    if (!actionFile.empty()) {
      try {
        // The loader's messages are capped before they reach the session's error callback; a
        // loader the caller gives gets the callback uncapped.
        forms::CappedMessages messages(client.GetErrorCallback());
        forms::action_list list = load ? load(actionFile, client.GetErrorCallback())
                                       : forms::load_action_file(actionFile, messages.hook());
        // The deleter frees the actions the list holds before deleting it, as MakeActionList does.
        actions = std::shared_ptr<forms::action_list>(new forms::action_list(std::move(list)),
                                                      [](forms::action_list* l) {
                                                        forms::free_actions(*l);
                                                        delete l;
                                                      });
      } catch (const std::exception& e) {
        report(client, e.what());
      }
    }
    forms.push_back({std::move(name), std::move(caption), std::move(form), std::move(actions)});
  }
  return forms;
}

// The three values are written into the form engine's shared settings, so they apply to every form
// built afterwards.
void apply_form_settings(session::DatabaseKind kind, const std::string& wersja) {
  const EditorFormValues values = editor_form_values(kind, wersja);
  forms::form_settings().maxRows = values.maxRows;
  forms::form_settings().decimalSeparator = values.decimalSeparator;
  forms::form_settings().maskFont = values.maskFont;
}

}  // namespace windows
