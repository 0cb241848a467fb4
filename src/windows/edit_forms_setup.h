#pragma once
// The editing forms as the record editor holds them. The editing client keeps compiled forms and
// action lists behind type-erased handles; in this program a CompiledForm handle always holds a
// forms::my_formular (the root of a compiled description) and an ActionList handle a
// forms::action_list. These calls make and read such handles, and install the form compiler and
// the action-file loader that every editing client uses.
#include <memory>

#include "forms/actions.h"
#include "forms/form_engine.h"
#include "windows/tcp_edytor.h"

namespace windows {

// Handles that own what they hold; an empty form or list gives an empty handle.
CompiledForm MakeCompiledForm(std::unique_ptr<forms::my_formular> form);
ActionList MakeActionList(forms::action_list actions);
// What a handle holds; nullptr for an empty handle.
forms::my_formular* FormOf(const CompiledForm& handle);
const forms::action_list* ActionsOf(const ActionList& handle);

// Installs the form-description compiler and the action-file loader (start-up, and tests that
// fetch real forms from a server).
void InstallEditCompilers();

}  // namespace windows
