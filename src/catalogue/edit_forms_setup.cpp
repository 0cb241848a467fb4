/*
 * Builds the edit forms the server announces. For each announced name it fetches the form template
 * into the working folder and compiles it, using the given compile function or else the form
 * compiler. It then fetches and loads that form's action file, using the given load function or
 * else the action-file loader. Thrown errors go as text to the client's error callback. A form
 * that does not compile is left out, while a failed action file only leaves the form without
 * actions.
 */
#include "catalogue/edit_forms_setup.h"

#include <exception>

#include "forms/capped_messages.h"
#include "forms/form_compiler.h"
#include "platform/message_dialog.h"

namespace windows {

namespace {

// Does nothing when the client has no error callback set, so the text is then lost.
void report(const session::TZuvaClient& client, const std::string& text) {
  if (const auto& hook = client.GetErrorCallback()) hook(text);
}

}  // namespace

std::vector<EditForm> fetch_edit_forms(TEdycja& edycja, const std::string& workingFolder,
                                       const FormCompile& compile, const ActionLoad& load) {
  session::TZuvaClient& client = edycja.Client();
  std::vector<EditForm> forms;
  for (auto& [name, caption] : edycja.announced_forms()) {
    const std::string formFile = edycja.fetch_form_template(name, workingFolder);
    // An empty path means no template was fetched, so the name gets no form and no action file.
    if (formFile.empty()) continue;
    std::unique_ptr<forms::my_formular> form;
    try {
      if (compile) {
        // A caller-given compile function replaces the form compiler, without the capped message
        // box.
        form = compile(formFile);
      } else {
        // A faulty description from the server is one box, however many faults it holds.
        forms::CappedMessages messages([](const std::string& text) { platform::showPlainMessage(text); });
        form = forms::compile_form(formFile, messages.hook());
      }
    } catch (const std::exception& e) {
      // A throw leaves form null, so the check below drops this name.
      report(client, e.what());
    }
    if (!form) continue;  // left out, and its action file is not asked for
    std::shared_ptr<forms::action_list> actions;
    const std::string actionFile = edycja.fetch_action_file(name, workingFolder);
    if (!actionFile.empty()) {
      try {
        forms::CappedMessages messages(client.GetErrorCallback());
        // The given loader gets the client's error callback directly, while the built-in loader
        // reports through the capped messages.
        forms::action_list list = load ? load(actionFile, client.GetErrorCallback())
                                       : forms::load_action_file(actionFile, messages.hook());
        // The deleter runs free_actions on the list's contents before deleting it, whenever the
        // last holder lets go.
        actions = std::shared_ptr<forms::action_list>(new forms::action_list(std::move(list)),
                                                      [](forms::action_list* l) {
                                                        forms::free_actions(*l);
                                                        delete l;
                                                      });
      } catch (const std::exception& e) {
        report(client, e.what());
      }
    }
    // actions is still null when there was no action file or loading it threw.
    forms.push_back({std::move(name), std::move(caption), std::move(form), std::move(actions)});
  }
  return forms;
}

}  // namespace windows
