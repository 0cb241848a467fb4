/*
 * Wraps compiled forms and action lists in type-erased handles, reads them back, and installs the
 * compiler and loader that produce them. FormOf and ActionsOf cast without checking, so they hold
 * only for handles made here. The installed lambdas send every compile and load through the Make
 * calls, so every handle they return holds the expected type.
 */
#include "windows/edit_forms_setup.h"

#include "forms/form_compiler.h"

namespace windows {

CompiledForm MakeCompiledForm(std::unique_ptr<forms::my_formular> form) {
  // A form that did not compile gives an empty handle rather than a handle that owns a null
  // pointer.
  if (!form) return {};
  return std::shared_ptr<forms::my_formular>(std::move(form));
}

ActionList MakeActionList(forms::action_list actions) {
  // The deleter frees what the list holds with free_actions before deleting the list, so its
  // actions are released when the last handle goes.
  return std::shared_ptr<forms::action_list>(new forms::action_list(std::move(actions)),
                                             [](forms::action_list* list) {
                                               forms::free_actions(*list);
                                               delete list;
                                             });
}

forms::my_formular* FormOf(const CompiledForm& handle) {
  return static_cast<forms::my_formular*>(handle.get());
}

const forms::action_list* ActionsOf(const ActionList& handle) {
  return static_cast<const forms::action_list*>(handle.get());
}

void InstallEditCompilers() {
  SetFormCompiler(
      [](const std::string& fileName) { return MakeCompiledForm(forms::compile_form(fileName)); });
  // Unlike the compiler, the loader passes the caller's hook on, so the file's messages reach
  // whoever asked for the load.
  SetActionLoader([](const std::string& fileName, const session::ErrorCallback& hook) {
    return MakeActionList(forms::load_action_file(fileName, hook));
  });
}

}  // namespace windows
