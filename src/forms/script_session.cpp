#include "forms/script_session.h"

namespace forms {

namespace {
script_session* g_current = nullptr;
}  // namespace

script_session* current_script_session() { return g_current; }

void set_current_script_session(script_session* session) { g_current = session; }

}  // namespace forms
