#pragma once
// Server parameter forms: a form text (and an optional action script) that the catalogue server
// sends with a report, a criterion or a program. The texts are written to "epr.tmp" and "act.tmp"
// in the folder the caller names and run in the parameter dialog, the script hung on the form's
// events. The window that runs a form gives the script session of the catalogue it works on and the
// commands its scripts reach through EXTERNAL (the record editor's host commands); the form's
// scripts use them for as long as the form runs, and nothing else.
#include <optional>
#include <string>

#include "forms/actions.h"
#include "forms/form_engine.h"
#include "forms/interpreter.h"
#include "forms/param_dialog.h"
#include "forms/script_session.h"

namespace forms {

// The action list of server forms: replaced by every run that brings a script, kept otherwise.
action_list& server_form_actions();

// An empty action list in place of the server forms' while it lives; at its end the list then in
// place is freed and the one before it put back.
class ScopedServerFormActions {
 public:
  ScopedServerFormActions();
  ~ScopedServerFormActions();
  ScopedServerFormActions(const ScopedServerFormActions&) = delete;
  ScopedServerFormActions& operator=(const ScopedServerFormActions&) = delete;

 private:
  action_list saved_;
};

// Writes text to a file, split at CR: every piece but the last as a line (CR LF), the last without
// a line end. The file is replaced whole. false (nothing replaced) when it cannot be written.
bool write_text_pieces(const std::string& fileName, const std::string& text);

// Runs the form text in the parameter dialog over parameters. true when confirmed: parameters then
// hold the result. The folder is put in front of "epr.tmp" and "act.tmp" as it is. The script
// looks things up in session (null: no catalogue database) and reaches external through EXTERNAL
// (empty: every command answers "").
bool run_server_form(const std::string& caption, const std::string& folder,
                     const std::string& formText, std::string& parameters,
                     const std::string& actionScript, script_session* session,
                     const ScriptExternalHook& external);
// The same with the filtering of TOknoParametrow::run_file_filtered: result holds the pairs the form
// uses, parameters the whole result (unchanged when cancelled).
void run_server_form_filtered(const std::string& caption, const std::string& folder,
                              const std::string& formText, std::string& result,
                              std::string& parameters, const std::string& actionScript,
                              script_session* session, const ScriptExternalHook& external);

// The form callback of server forms with a script (data = the live root): created answers the
// script's lines; change, leave and command apply them (a line with "|" files an error on the
// record, any other line names a variable to refresh). The script looks things up in session and
// reaches external through EXTERNAL, both as the form's window gave them (null: no catalogue
// database; empty: every command answers "").
host_form_callback server_form_callback(script_session* session, ScriptExternalHook external);

}  // namespace forms
