#pragma once
// zform DESCRIPTION [--record FILE] [--actions FILE] [--set NAME=VALUE ...] [--png FILE]: compiles
// a form description, builds it offscreen over a record, runs its events and actions as the record
// editor does and prints what was built, for trying forms by hand. The whole logic is here;
// tools/zform.cpp is its main.
#include <ostream>
#include <string>
#include <vector>

namespace forms {

// args are the command-line arguments after the program name (the locale's encoding). The record
// file holds "name=value" lines in UTF-8 (lines without "=" are skipped); the action file is an
// action file as the server sends it (CP1250). Each --set is typed into the control bound to NAME
// and left, so its change and leave events run. Printed to out, UTF-8: one line per built element,
// "kind name x y w h value" (positions in the form's window, "-" for an empty name), then the
// record's fields after the run as "name=value". The compiler's messages, the scripts' messages and
// any dialog's text go to err. Dialogs and FORM windows a script opens are answered at once (OK,
// closed). Returns 0 when the form was built, 1 when the compiler refused it, 2 when an input could
// not be read (or the arguments are wrong). Needs a QApplication (the offscreen platform will do).
int RunFormTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace forms
