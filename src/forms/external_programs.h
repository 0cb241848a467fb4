#pragma once
// The external-program table: which program opens a file, chosen by the first file-name pattern
// that the whole name matches. Kept in the settings section [PLIKI] (pattern = program) and edited
// in a dialog built from form elements.
#include <memory>
#include <optional>
#include <string>

#include "forms/form_engine.h"

class QWidget;

namespace session {
class IniFile;
}

namespace forms {

// Two parallel lists of equal length, in table order.
struct file_program_table {
  StringList patterns;
  StringList programs;
};

// The run's table is filled at start-up and written back at exit; its owner hands it to the
// functions below.

// Reads every key of [PLIKI] in file order, its macros expanded, through add_file_program.
void load_file_programs(file_program_table& table, const session::IniFile& settings);
// Replaces [PLIKI] with the table. false when the file could not be written.
bool save_file_programs(const file_program_table& table, session::IniFile& settings);
// Appends the pair; a program that cannot be found is reported ("Brak programu ") and kept.
void add_file_program(file_program_table& table, const std::string& pattern, const std::string& program);
// Whether a program of that path (or, for a bare name, on the search path) exists.
bool program_exists(const std::string& program);

// Opens the file with the program of the first pattern it matches (case counts); the file name is
// the program's one argument and the program's folder its working folder. Returns what the
// launcher returned (a failure, 32 or below, is shown as "Błąd uruchomienia programu "), or 0 when
// no pattern matched (nothing is opened or shown).
int open_with_program(const file_program_table& table, const std::string& fileName);

// The Windows-style command-line form of one argument: the launcher splits it back to exactly
// that text.
std::string quote_argument(const std::string& argument);

// The editing dialog over the parameter dialog; a confirmed run replaces the table.
void edit_file_programs(file_program_table& table);
// The form of the editing dialog: two captions and a LIST of five rows, each a pattern field R.*
// and a program field with a lookup button P.*.
std::unique_ptr<my_formular> build_file_programs_form();
// The parameters of the editing dialog for the current table: R.i | pattern | P.i | program |.
std::string file_programs_parameters(const file_program_table& table);
// Replaces the table from a confirmed result of the editing dialog; rows with an empty pattern or
// program are left out.
void apply_file_programs_result(file_program_table& table, const std::string& result);
// The editing dialog's callback (data = the window that owns the picker): the lookup button of a
// program field opens the program picker on the field's value; a chosen file goes into the field.
std::optional<StringList> file_programs_callback(void* data, unsigned char action,
                                                 session::my_record* record,
                                                 const std::string& name);
// The program picker: an open dialog that lists folders and executable files. The chosen file,
// or nothing when cancelled.
std::optional<std::string> pick_program(QWidget* parent, const std::string& start);

}  // namespace forms
