/*
 * Runs the parameter forms the catalogue server sends. Each form text, and any action script, is
 * written to a temporary file in the caller's folder. The script's actions are loaded into the
 * shared server-form list, and the parameter dialog runs the form. When the form has a script, a
 * callback runs that list on the form's events, against the edited record and with the caller's
 * session and EXTERNAL hook. The callback turns the answered lines into record errors or variable
 * refreshes. ScopedServerFormActions saves and restores the shared list around a nested use.
 */
#include "forms/server_params.h"

#include <utility>

#include "forms/capped_messages.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "session/message_boxes.h"
#include "session/my_record.h"
#include "session/text_utils.h"

using namespace platform::literals;

namespace forms {

namespace {

void showInfo(const std::string& text) { session::ShowInfo(text); }

// Writes one of the temporary files; a failure is shown and stops the run.
bool writeTemp(const std::string& fileName, const std::string& text) {
  if (write_text_pieces(fileName, text)) return true;
  session::ShowError("Błąd zapisu pliku \""_cp + fileName + "\"");
  return false;
}

// Replaces the current action list with the script's actions.
bool loadScript(const std::string& folder, const std::string& script) {
  const std::string file = folder + "act.tmp";
  if (!writeTemp(file, script)) return false;
  action_list actions;
  {
    CappedMessages messages(&showInfo);
    // The messages scope closes before the lists are swapped.
    actions = load_action_file(file, messages.hook());
  }
  // The previous list goes through free_actions before the loaded one is moved in.
  free_actions(server_form_actions());
  server_form_actions() = std::move(actions);
  return true;
}

}  // namespace

action_list& server_form_actions() {
  // A function-local static, created on first use and shared by every run and callback.
  static action_list actions;
  return actions;
}

// std::exchange puts an empty list in place and keeps the previous one in saved_ until
// destruction.
ScopedServerFormActions::ScopedServerFormActions() : saved_(std::exchange(server_form_actions(), action_list())) {}
ScopedServerFormActions::~ScopedServerFormActions() {
  free_actions(server_form_actions());
  server_form_actions() = std::move(saved_);
}

bool write_text_pieces(const std::string& fileName, const std::string& text) {
  std::string out;
  // Leaves room for about one added LF per 16 characters.
  out.reserve(text.size() + text.size() / 16);
  std::size_t at = 0;
  for (;;) {
    const std::size_t cr = text.find('\r', at);
    if (cr == std::string::npos) {
      out.append(text, at, std::string::npos);
      break;
    }
    out.append(text, at, cr - at);
    out.append("\r\n");
    at = cr + 1;
    // A lone LF is kept as text. For example, "a\rb\n" becomes "a\r\nb\n", and "a\r\nb" stays
    // "a\r\nb".
    if (at < text.size() && text[at] == '\n') ++at;  // a CR LF pair is one line end
  }
  return bool(platform::replaceWhole(fileName, out));
}

bool run_server_form(const std::string& caption, const std::string& folder,
                     const std::string& formText, std::string& parameters,
                     const std::string& actionScript, script_session* session,
                     const ScriptExternalHook& external) {
  TOknoParametrow& dialog = TOknoParametrow::instance();
  const std::string formFile = folder + "epr.tmp";
  std::string result;
  if (!actionScript.empty()) {
    // The script is loaded first, so if the form file fails, the new action list is still in
    // place.
    if (!loadScript(folder, actionScript) || !writeTemp(formFile, formText)) return false;
    dialog.run_file_cb(caption, formFile, result, parameters, server_form_callback(session, external));
  } else {
    if (!writeTemp(formFile, formText)) return false;
    dialog.run_file(caption, formFile, result, parameters);
  }
  // An empty result counts as cancelled and leaves parameters unchanged.
  if (result.empty()) return false;
  parameters = result;
  return true;
}

void run_server_form_filtered(const std::string& caption, const std::string& folder,
                              const std::string& formText, std::string& result,
                              std::string& parameters, const std::string& actionScript,
                              script_session* session, const ScriptExternalHook& external) {
  TOknoParametrow& dialog = TOknoParametrow::instance();
  const std::string formFile = folder + "epr.tmp";
  // Cleared first, so a failed write leaves result empty.
  result.clear();
  if (!actionScript.empty()) {
    if (!loadScript(folder, actionScript) || !writeTemp(formFile, formText)) return;
    dialog.run_file_filtered(caption, formFile, result, parameters, server_form_callback(session, external));
  } else {
    if (!writeTemp(formFile, formText)) return;
    dialog.run_file_filtered_nocb(caption, formFile, result, parameters);
  }
}

host_form_callback server_form_callback(script_session* scripts, ScriptExternalHook external) {
  // An empty hook is replaced by one that answers empty text, so the lambda can always call it.
  if (!external) external = [](const std::string&) { return std::string(); };
  return [scripts, external = std::move(external)](void* data, unsigned char action, session::my_record* record,
                                                   const std::string& name) -> std::optional<StringList> {
    // Enter events, codes above command and calls without a record run nothing and answer nothing.
    if (action == form_action::enter || action > form_action::command || !record) return std::nullopt;
    StringList lines = run_actions(server_form_actions(), "", record, external, &showInfo, action, name, scripts);
    // For created, the lines go back to the dialog instead of being applied here.
    if (action == form_action::created) return lines;
    // When data is null, lines without "|" are dropped.
    auto* root = static_cast<my_editor*>(data);
    for (const std::string& line : lines) {
      if (const auto cut = session::CutAt(line))  // "name|message", the name may be empty
        record->AddError(cut->first, cut->second);
      else if (root)
        root->refresh(line);
    }
    return std::nullopt;
  };
}

}  // namespace forms
