/*
 * Keeps the pattern-to-program table in step with the [PLIKI] settings section, opens files
 * through it, and edits it in the parameter dialog. Loading goes through add_file_program, and
 * saving rewrites the section whole. For editing, the table becomes R.n and P.n parameters for the
 * form built here, the callback serves the program fields' lookup buttons, and the confirmed
 * result rebuilds the table.
 */
#include "forms/external_programs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStandardPaths>

#include <map>
#include <utility>

#include "forms/form_fields.h"
#include "forms/form_fields_ex.h"
#include "forms/form_list.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "platform/paths.h"
#include "session/ini_file.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"
#include "session/my_record.h"
#include "session/run_program.h"
#include "session/text_utils.h"

using namespace platform::literals;

namespace forms {

namespace {

constexpr const char* kSection = "PLIKI";

// The folder part of a path with its separator; "" for a bare name.
std::string folderOf(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\");
  // Both separators count: "/opt/app/view" gives "/opt/app/".
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// The row number of a result name R.n: its text from the third character, at most five digits;
// 0 when that is not a number.
int rowNumber(const std::string& name) {
  // Callers pass only names matching "R.*", so substr has its two bytes. "R.12" gives 12, "R.x"
  // and "R." give 0.
  const std::string digits = name.substr(2, 5);
  if (digits.empty()) return 0;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Folders and executable files only: programs on this platform carry no extension.
class ProgramFilesFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    // Under any other source model nothing is filtered out.
    if (!files) return true;
    const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
    return info.isDir() || (info.isFile() && info.isExecutable());
  }
};

}  // namespace

bool program_exists(const std::string& program) {
  if (program.empty()) return false;
  const QString path = platform::localPath(program);
  // An existing file counts whatever its rights; only a bare name is looked up on the search path,
  // so a missing path containing '/' is false.
  if (QFileInfo(path).isFile()) return true;
  return !path.contains('/') && !QStandardPaths::findExecutable(path).isEmpty();
}

void add_file_program(file_program_table& table, const std::string& pattern, const std::string& program) {
  table.patterns.push_back(pattern);
  table.programs.push_back(program);
  if (!program_exists(program)) platform::showPlainMessage("Brak programu "_cp + program);
}

void load_file_programs(file_program_table& table, const session::IniFile& settings) {
  for (const std::string& key : settings.ReadSection(kSection))
    add_file_program(table, key, session::ExpandMacros(settings.ReadString(kSection, key, "")));
}

bool save_file_programs(const file_program_table& table, session::IniFile& settings) {
  // Erasing first removes patterns no longer in the table. Each write runs even after a failure,
  // since the call precedes "&& ok", and WriteFailed is checked last.
  bool ok = settings.EraseSection(kSection);
  for (std::size_t i = 0; i < table.patterns.size(); ++i)
    ok = settings.WriteString(kSection, table.patterns[i], table.programs[i]) && ok;
  return ok && !settings.WriteFailed();
}

std::string quote_argument(const std::string& argument) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');  // each backslash doubled, then the quote escaped
    } else {
      out.append(backslashes, '\\');
    }
    out.push_back(c);
    backslashes = 0;
  }
  out.append(backslashes * 2, '\\');  // before the closing quote
  out.push_back('"');
  return out;
}

int open_with_program(const file_program_table& table, const std::string& fileName) {
  for (std::size_t i = 0; i < table.patterns.size(); ++i) {
    // The first matching pattern decides, even when its program then fails to start.
    if (!session::WildMatch(fileName, table.patterns[i])) continue;
    const std::string program = table.programs[i];
    // A bare program name gives an empty working folder.
    const int r = session::RunProgram(program, quote_argument(fileName), folderOf(program),
                                      session::SW_SHOWNORMAL);
    if (r <= 32) session::ShowError("Błąd uruchomienia programu \""_cp + program + "\"");
    return r;
  }
  return 0;
}

std::unique_ptr<my_formular> build_file_programs_form() {
  auto root = std::make_unique<my_formular>(0, 0);
  root->add<my_label>(2, 2, "Typ pliku:");
  root->add<my_label>(104, 2, "Skojarzony program:");
  auto* list = root->add<my_list>(0, 16, 484, 120, 5, "*");
  list->add<my_lineedit>(2, 1, 100, "R.*");
  list->add<my_KHW>(104, 1, 380, "P.*");
  return root;
}

std::string file_programs_parameters(const file_program_table& table) {
  std::string out;
  for (std::size_t i = 0; i < table.patterns.size(); ++i) {
    // Rows are numbered from 1, so the first pair is R.1 and P.1.
    const std::string n = std::to_string(i + 1);
    append_param(out, "R." + n, table.patterns[i]);
    append_param(out, "P." + n, table.programs[i]);
  }
  return out;
}

void apply_file_programs_result(file_program_table& table, const std::string& result) {
  std::map<std::string, std::string> values;  // the first pair of each name
  int rows = 0;
  for (param_pair& p : read_param_string(result)) {
    if (p.name.empty()) continue;
    // The row count is the highest R number seen, so gaps in the numbering are allowed.
    if (session::WildMatch(p.name, "R.*")) rows = std::max(rows, rowNumber(p.name));
    values.emplace(p.name, std::move(p.value));
  }
  file_program_table chosen;
  // Example: R.1 *.txt, P.1 edit, R.3 *.pdf and an empty P.3 give rows 3; row 2 is missing and row
  // 3 has no program, so only *.txt remains. A result with no usable row empties the table.
  for (int r = 1; r <= rows; ++r) {
    const std::string n = std::to_string(r);
    const auto pattern = values.find("R." + n);
    const auto program = values.find("P." + n);
    if (pattern == values.end() || program == values.end()) continue;
    std::string pat = session::TrimBlanks(pattern->second);
    std::string prog = session::TrimBlanks(program->second);
    if (pat.empty() || prog.empty()) continue;
    chosen.patterns.push_back(std::move(pat));
    chosen.programs.push_back(std::move(prog));
  }
  table = std::move(chosen);
}

void edit_file_programs(file_program_table& table) {
  TOknoParametrow& dialog = TOknoParametrow::instance();
  std::unique_ptr<my_formular> form = build_file_programs_form();
  std::string result;
  dialog.run_form("Modyfikuj skojarzenia plików"_cp, *form, result, file_programs_parameters(table),
                  &file_programs_callback, &dialog);
  // An empty result leaves the table unchanged. The dialog also serves as the callback's data, the
  // picker's parent.
  if (!result.empty()) apply_file_programs_result(table, result);
}

std::optional<StringList> file_programs_callback(void* data, unsigned char action,
                                                 session::my_record* record,
                                                 const std::string& name) {
  // Only the command action on a P.* field with a record is handled; anything else returns
  // nothing.
  if (action != form_action::command || !record || !session::WildMatch(name, "P.*"))
    return std::nullopt;
  const std::optional<std::string> chosen =
      pick_program(static_cast<QWidget*>(data), record->GetValue(name));
  if (!chosen) return std::nullopt;
  record->SetValue(name, *chosen);
  // The returned list names the one field whose value changed.
  return StringList{name};
}

std::optional<std::string> pick_program(QWidget* parent, const std::string& start) {
  QFileDialog dialog(parent, platform::toQt("Otwórz"_cp));
  dialog.setObjectName("OpenDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // the filter below needs the Qt dialog
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  dialog.setProxyModel(new ProgramFilesFilter(&dialog));
  // This filter matches every file; the proxy model narrows the list to folders and executables.
  dialog.setNameFilter(platform::toQt("Pliki programów (*)"_cp));
  // A folder start opens the picker there; otherwise its folder, when it exists, is opened and its
  // file name preselected.
  if (!start.empty()) {
    const QFileInfo info(platform::localPath(start));
    if (info.isDir()) {
      dialog.setDirectory(info.absoluteFilePath());
    } else {
      if (info.dir().exists()) dialog.setDirectory(info.absolutePath());
      dialog.selectFile(info.fileName());
    }
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return platform::fromQt(files.first());
}

}  // namespace forms
