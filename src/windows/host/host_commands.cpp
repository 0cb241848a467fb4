/*
 * Carries out the editor's host commands: the first character of a command picks the action and
 * the second often picks a variant. Each command returns its answer as a string, and an empty
 * string usually means nothing found, cancelled or refused. Index look-ups (ED, EL, L, S) go
 * through the HostIndex interface, which SessionIndex backs with the session's files. The file
 * dialog is taken from a shared, replaceable hook. The per-run HostDialogMemory keeps the last
 * font and every path picked in a file dialog, and only those paths may leave the working folder
 * when FO and FS read or write.
 */
#include "windows/host/host_commands.h"
#include "platform/hourglass.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "forms/dialog_filter.h"
#include "forms/external_programs.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "session/message_boxes.h"
#include "session/my_record.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"
#include "windows/lookups/authority_windows.h"
#include "windows/reports/labels.h"
#include "catalogue/pickers.h"
#include "windows/editor/record_editor.h"
#include "windows/editor/edit_forms_setup.h"
#include "windows/common/editor_calls.h"
#include "windows/common/picker_calls.h"
#include "windows/common/run_state.h"

namespace windows {

using platform::literals::operator""_cp;
using platform::fromQt;
using platform::toQt;
using session::DatabaseKind;
using session::ZuvaRecordPtr;

namespace {

// The largest text file FO reads into a script value.
constexpr qint64 kMaxScriptFile = 16 * 1024 * 1024;
// The most entries S collects, so a server that never ends an index cannot hang the editor.
constexpr int kMaxListEntries = 100000;

// The text is built once on first use and returned by reference. A and O show it and also return
// it when the editor has no editing client; N shows it but returns empty.
const std::string& notAvailable() {
  static const std::string text = "Operacja niedostępna z tego programu"_cp;
  return text;
}

using Hourglass = platform::Hourglass;

// Adapts the session's files to HostIndex so that command_ED, command_EL, command_L and command_S
// can work on any index. Every call is passed on unchanged.
class SessionIndex : public HostIndex {
 public:
  explicit SessionIndex(session::zuva_files& files) : files_(files) {}
  DatabaseKind Kind() const override { return files_.Kind(); }
  ZuvaRecordPtr First(int code, std::int32_t sub, const std::string& prefix,
                      std::int32_t format) override {
    return files_.First(code, sub, prefix, format);
  }
  ZuvaRecordPtr Seek(int code, std::int32_t sub, const std::string& prefix, const std::string& key,
                     std::int32_t format) override {
    return files_.Seek(code, sub, prefix, key, format);
  }
  ZuvaRecordPtr Last(int code, std::int32_t sub, const std::string& prefix,
                     std::int32_t format) override {
    return files_.Last(code, sub, prefix, format);
  }
  ZuvaRecordPtr Next(std::int32_t sub, const session::TZuvaRecord* entry, const std::string& prefix,
                     std::int32_t format) override {
    return files_.Next(sub, entry, prefix, format);
  }
  ZuvaRecordPtr Prev(std::int32_t sub, const session::TZuvaRecord* entry, const std::string& prefix,
                     std::int32_t format) override {
    return files_.Prev(sub, entry, prefix, format);
  }

 private:
  // Borrowed, not owned: host_command creates the adapter for one command only, while the session
  // lives on.
  session::zuva_files& files_;
};

// The text after the first "|" of a command; empty when it has none.
std::string afterBar(const std::string& command) { return session::SplitAtBar(command).second; }

// The text from position from up to the first "|" after it (to the end when there is none).
std::string upToBar(const std::string& command, std::size_t from) {
  // Keeps substr from going past the end: "A" with from 1 gives an empty text, because from equals
  // the size.
  if (from >= command.size()) return {};
  return session::SplitAtBar(std::string_view(command).substr(from)).first;
}

// Splits at every "|".
std::vector<std::string> splitBars(std::string_view text) {
  // A text that ends in "|" gives an empty last piece, and writeFileCommand drops that piece
  // itself.
  return session::SplitBars(text, session::BarList::Pieces);
}


// Blanks appended up to five characters; nothing for a text of five or more.
std::string fillToFive(std::size_t length) {
  // Length 2 gives three blanks and length 7 gives none. command_EL uses this to pad the parts of
  // its key.
  return length < 5 ? std::string(5 - length, ' ') : std::string();
}

// A null entry gives an empty text, so a failed look-up answers with nothing rather than with a
// lone "|".
std::string itemsThreeSix(const ZuvaRecordPtr& entry) {
  return entry ? entry->item(3) + "|" + entry->item(6) : std::string();
}

// When files is set, it answers file dialogs instead of the Qt dialog.
struct Dialogs {
  FileDialogHook files;
};
// A function-local static, so every caller and ScopedHostDialogs share the same slot.
Dialogs& dialogs() {
  static Dialogs d;
  return d;
}

// Save dialogs accept any name, while open dialogs accept only existing files. The filter is split
// at ";;" into Qt name filters. A cancel or an empty selection gives nullopt.
std::optional<std::string> runFileDialog(QWidget* parent, const FileDialogRequest& request) {
  if (dialogs().files) return dialogs().files(request);
  QFileDialog dialog(parent);
  dialog.setObjectName(request.save ? "SaveDialog1" : "OpenDialog1");
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.folder.empty()) dialog.setDirectory(platform::localPath(request.folder));
  if (!request.defaultSuffix.empty()) dialog.setDefaultSuffix(toQt(request.defaultSuffix));
  if (!request.filter.empty()) dialog.setNameFilters(toQt(request.filter).split(";;"));
  if (!request.fileName.empty()) dialog.selectFile(platform::localPath(request.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return fromQt(dialog.selectedFiles().first());
}

// DO and DS: "D?" anything "|" file name ["|" filter].
std::string fileDialogCommand(TOknoEdycji& editor, HostDialogMemory& memory, const std::string& command, bool save) {
  // For "DO|data.txt|filter", the file name is "data.txt"; the filter goes through dialog_filter
  // first.
  const auto [fileName, filter] = session::SplitAtBar(afterBar(command));
  FileDialogRequest request;
  request.save = save;
  request.fileName = fileName;
  request.filter = forms::dialog_filter(filter);
  const std::string plain = platform::plainFileName(request.fileName);
  // The suffix comes after the last dot of the plain name ("txt" here), so a name typed without a
  // suffix gets it.
  if (const std::size_t dot = plain.rfind('.'); dot != std::string::npos)
    request.defaultSuffix = plain.substr(dot + 1);
  request.folder = editor.workingFolder();
  std::optional<std::string> chosen = runFileDialog(&editor, request);
  // A cancelled dialog answers empty and remembers nothing.
  if (!chosen) return {};
  memory.chosenPaths.insert(*chosen);  // the user picked it: scripts may read and write it as it is
  return *chosen;
}

// Text after the "|" is applied to the remembered font first, so the dialog starts from it. The
// dialog edits a copy, so a cancel leaves the remembered font unchanged and answers empty. An
// accepted font is remembered for the next DF and answered in "name/charset/size/flags" form.
std::string fontDialogCommand(TOknoEdycji& editor, HostDialogMemory& memory, const std::string& command) {
  FontChoice& font = memory.font;
  const std::string text = afterBar(command);
  if (!text.empty()) apply_font_text(font, text);
  FontChoice edited = font;
  if (!forms::RunFontDialog(&editor, edited)) return {};
  font = edited;
  return font_text(font);
}

// FO: every line with "|" written as "\|", each followed by "|".
std::string readFileCommand(TOknoEdycji& editor, const HostDialogMemory& memory, const std::string& command) {
  const std::string name = afterBar(command);
  // Relative names resolve inside the working folder, while paths picked in a dialog pass as they
  // are; an empty result means the name was refused.
  const std::string path = script_file_path(name, editor.workingFolder(), memory.chosenPaths);
  if (path.empty()) {
    session::ShowError("Nieprawidłowa nazwa pliku"_cp);
    return {};
  }
  QFile file(platform::localPath(path));
  // A file larger than the limit is refused before any byte is read.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxScriptFile) {
    session::ShowError("Brak pliku \""_cp + name + "\"");
    return {};
  }
  // One byte more than the limit is read, so a file that grew after the size check is still
  // refused.
  const QByteArray bytes = file.read(kMaxScriptFile + 1);
  if (bytes.size() > kMaxScriptFile) {
    session::ShowError("Brak pliku \""_cp + name + "\"");
    return {};
  }
  const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  std::string out;
  std::size_t i = 0;
  // Lines end at CR, at LF or at a CR LF pair taken as one break. "a|b\r\nc" gives "a\|b|c|", a
  // final line break adds no empty line, and "a\r\rb" gives "a||b|".
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) end = text.size();
    for (std::size_t k = i; k < end; ++k) {
      if (text[k] == '|') out += '\\';
      out += text[k];
    }
    out += '|';
    i = end;
    if (i < text.size()) i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  }
  return out;
}

// FS: the content's pieces, trimmed, one line each; a piece ending in "\" continues the line
// after a "|".
std::string writeFileCommand(TOknoEdycji& editor, const HostDialogMemory& memory, const std::string& command) {
  // "FS|name|content": the name is cut off first, and the content's pieces are taken from there
  // on.
  const auto [name, content] = session::SplitAtBar(afterBar(command));
  std::vector<std::string> pieces = splitBars(content);
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();  // the "|" ending the last piece
  std::string bytes;
  for (const std::string& raw : pieces) {
    std::string piece = session::TrimBlanks(raw);
    // This mirrors FO: "a\|b|" gives the pieces "a\" and "b", which are written as one line, "a|b"
    // followed by CR LF.
    if (!piece.empty() && piece.back() == '\\') {
      piece.pop_back();
      bytes += piece + "|";
    } else {
      bytes += piece + "\r\n";
    }
  }
  const std::string path = script_file_path(name, editor.workingFolder(), memory.chosenPaths);
  std::string error;
  // An empty path means script_file_path refused the name, so nothing is written.
  bool failed = path.empty();
  if (failed) {
    error = "Nieprawidłowa nazwa pliku"_cp;
  } else {
    // A script's name with folders keeps them: they are made inside the working folder as needed.
    if (!memory.chosenPaths.count(name)) QDir().mkpath(QFileInfo(platform::localPath(path)).absolutePath());
    const platform::FileWrite written = platform::replaceWhole(path, bytes);
    failed = !written;
    if (failed) error = written.reason;
  }
  // Success answers empty; a failure shows the box and also answers the error text.
  if (!failed) return {};
  session::ShowError("Błąd zapisu \""_cp + error + "\"");
  return error;
}

// Matches the form name ignoring case through Qt's comparison; the first match wins, and nullptr
// means there is none.
const EditForm* formIgnoringCase(const TOknoEdycji& editor, const std::string& name) {
  for (const EditForm& form : editor.forms().forms())
    if (toQt(form.name).compare(toQt(name), Qt::CaseInsensitive) == 0) return &form;
  return nullptr;
}

// A and N: a new record from the form's template with the record text applied; A opens it in a
// tab, N stores it at once.
std::string newRecordCommand(TOknoEdycji& editor, const std::string& command, bool store) {
  TEdycja* edycja = editor.EditClient();
  // Without an editing client, A answers the refusal text, while N answers empty so that no key is
  // mistaken for one.
  if (!edycja) {
    session::ShowError(notAvailable());
    return store ? std::string() : notAvailable();
  }
  // The form name lies between the command letter and the first "|", so "Aksiazka|..." names the
  // form "ksiazka". An unknown form answers empty and shows nothing.
  const EditForm* form = formIgnoringCase(editor, upToBar(command, 1));
  if (!form) return {};
  // The hourglass covers only the server calls and is released before any box or sheet appears.
  Hourglass wait;
  std::unique_ptr<session::my_record> record = edycja->edit_request_new(form->name);
  // A refused template would be an empty record that can never be stored.
  if (!record || !edycja->Answer(1).empty()) {
    const std::string message = edycja->Answer(1);
    wait.release();
    session::ShowError(message);
    return store ? std::string() : message;
  }
  // Every field in the given text is added when the template lacks it, then gets the given value
  // and read-only flag.
  std::unique_ptr<session::my_record> given = session::record_from_text(afterBar(command));
  for (const auto& field : given->fields) {
    if (!record->FindField(field->name)) record->AddField(field->name, "");
    record->SetValue(field->name, field->value);
    record->SetFlag(field->name, field->readonly);
  }
  if (!store) {
    wait.release();
    editor.open_sheet(*form, std::move(record), form->name, std::string());
    return {};
  }
  std::string key = form->name;
  // The broken state is read before the save, so only a break caused by this request counts as
  // already reported.
  const bool wasBroken = edycja->Client().Broken();
  edycja->edit_request_save(key, *record);
  wait.release();
  // On success the answer is the key as edit_request_save left it.
  if (record->errors.empty()) return key;
  // A connection that broke during the request has been reported by the session already.
  if (edycja->Client().Broken() && !wasBroken) return {};
  // The refusal itself stands for the record when the server named no field: it is said once.
  std::string message = edycja->Answer(1);
  for (const auto& error : record->errors)
    if (!(error->fields == "*" && error->message == edycja->Answer(1))) message += "\r\n" + error->message;
  session::ShowError(message);
  return {};
}

}  // namespace

// "KHWabc" looks only for a file whose id is "abc". Any other text is compared with the trimmed
// prefix of each index of each file. The first match wins, and nullptr means none.
const session::zuva_KHW* find_authority_file(const session::zuva_files& files, const std::string& text) {
  if (text.rfind("KHW", 0) == 0) {
    for (const session::zuva_KHW& file : files.AuthorityFiles())
      if (file.id == text.substr(3)) return &file;
    return nullptr;
  }
  for (const session::zuva_KHW& file : files.AuthorityFiles())
    for (const session::zuva_KHW_index& index : file.indexes)
      if (session::TrimBlanks(index.pre) == text) return &file;
  return nullptr;
}

namespace {

// X opens a found file in mode 'K' and Y in mode 'F'. When no file matches, X runs a search with
// the text, and Y builds a one-index value list whose prefix is the authority text.
std::string authorityCommand(session::zuva_files& files, const std::string& command, bool values,
                             const KhwRecordCalls& calls) {
  const std::string authority = upToBar(command, 1);
  const std::string start = afterBar(command);
  if (const session::zuva_KHW* file = find_authority_file(files, authority))
    return khw_file_dialog(files, *file, values ? 'F' : 'K', start, calls);
  if (!values) return khw_search_dialog(files, start, authority);
  session::zuva_KHW list;
  list.nam = "Lista wartości"_cp;
  session::zuva_KHW_index index;
  index.nam = "indeks " + authority;
  index.tab = 22;
  index.ind = 2;
  index.pre = authority;
  list.indexes.push_back(index);
  return khw_file_dialog(files, list, 'F', start, calls);
}

// The editor's editing client is preferred to the session's connection; null means neither exists,
// and U then answers empty.
session::TZuvaClient* loginClient(const TOknoEdycji& editor, session::zuva_files* files) {
  if (TEdycja* edycja = editor.EditClient()) return &edycja->Client();
  if (files) return &files->Client();
  return nullptr;
}

// Every entry is followed by "|": {"a","b"} gives "a|b|", and an empty list gives an empty text.
std::string joinedWithBars(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& s : list) out += s + "|";
  return out;
}

}  // namespace

// --- look-ups ---

std::string command_ED(HostIndex& index, const std::string& command) {
  // "ED" prefix "|" key.
  const auto cut = session::CutAt(command);
  // The part before the cut must hold at least the two letters "ED"; whatever follows them is the
  // prefix.
  if (!cut || cut->first.size() < 2) return {};
  const std::string prefix = cut->first.substr(2);
  const std::string& key = cut->second;
  ZuvaRecordPtr entry = index.Seek(6, 3, prefix, key, 0);
  // When nothing is found at or after the key, the last entry under the prefix is answered.
  if (!entry) return itemsThreeSix(index.Last(6, 3, prefix, 0));
  // When the found entry's item 3 is not exactly the prefix plus the key, the entry before it is
  // answered. The found entry is answered only when nothing comes before it.
  if (entry->item(3) != prefix + key)
    if (ZuvaRecordPtr before = index.Prev(3, entry.get(), prefix, 0)) return itemsThreeSix(before);
  return itemsThreeSix(entry);
}

// From the first dot on, each run of digits becomes one character with the code 48 plus its value,
// capped at 1000000 and cut to a byte. Any non-digit acts as a separator. "x.1.12" gives '1' (49)
// and '<' (60), padded to "1<   ". "a." gives "0    ", and a text without a dot gives five blanks.
std::string compact_form(std::string_view text) {
  std::string out;
  const std::size_t dot = text.find('.');
  if (dot != std::string_view::npos) {
    std::size_t i = dot;
    while (i < text.size()) {
      ++i;  // the separator
      std::uint32_t value = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(text[i] - '0'), 1000000);
        ++i;
      }
      out += static_cast<char>(static_cast<unsigned char>((48 + value) & 0xFF));
    }
  }
  return out + fillToFive(out.size());
}

std::string command_EL(HostIndex& index, const std::string& command) {
  // On Zuva1 the answer is the last entry under the text after the two command letters.
  if (index.Kind() == DatabaseKind::Zuva1)
    return itemsThreeSix(index.Last(6, 3, command.size() > 2 ? command.substr(2) : "", 0));
  const auto [untrimmed, rest] = session::SplitAtBar(command);
  const std::string head = session::TrimBlanks(untrimmed);
  // The code is at most 15 characters of the trimmed head after "EL"; an empty code still looks up
  // the last entry.
  const std::string code = head.size() > 2 ? head.substr(2, 15) : std::string();
  ZuvaRecordPtr kind = index.Last(21, 5, code, 0);
  if (!kind) return {};
  std::string key = kind->item(2) + kind->item(3);
  // On Zuva2 each part is padded to five characters, and only as many characters of the compact
  // form as rest has are used. With rest "12", that is the first two characters.
  if (index.Kind() == DatabaseKind::Zuva2) {
    key += fillToFive(kind->item(3).size()) + rest + fillToFive(rest.size()) +
           compact_form(kind->item(4)).substr(0, rest.size()) + fillToFive(rest.size());
  } else {
    const std::string& item4 = kind->item(4);
    const std::size_t dot = item4.find('.');
    // Other servers join with "|" and append item 4 from its dot on, or the whole of item 4 when
    // it has no dot.
    key += "|" + rest + (dot == std::string::npos ? item4 : item4.substr(dot));
  }
  ZuvaRecordPtr entry = index.First(21, 2, key, 0);
  return entry ? entry->item(6) : std::string();
}

std::string command_L(HostIndex& index, const std::string& command) {
  const std::string args = command.substr(std::min<std::size_t>(1, command.size()));
  // On servers other than Zuva1, "Labc|def" looks up the prefix "abcdef" and answers item 4.
  if (index.Kind() != DatabaseKind::Zuva1) {
    const auto [before, after] = session::SplitAtBar(args);
    const std::string prefix = before + after;
    ZuvaRecordPtr entry = index.Last(22, 2, prefix, 0);
    return entry ? entry->item(4) : std::string();
  }
  std::vector<std::string> parts = splitBars(args);
  // On Zuva1 the command is "code|sub|prefix|item", and missing parts become empty. "L6|3|AB|4"
  // answers item 4 of the last entry under "AB".
  parts.resize(std::max<std::size_t>(parts.size(), 4));
  const std::optional<std::int32_t> code = session::DecodeDecimal(session::TrimBlanks(parts[0]));
  const std::optional<std::int32_t> sub = session::DecodeDecimal(session::TrimBlanks(parts[1]));
  const std::optional<std::int32_t> item = session::DecodeDecimal(session::TrimBlanks(parts[3]));
  // A part that does not decode as a number answers empty without a look-up.
  if (!code || !sub || !item) return {};
  ZuvaRecordPtr entry = index.Last(*code, *sub, session::TrimBlanks(parts[2]), 0);
  return entry ? entry->item(*item) : std::string();
}

std::string command_S(HostIndex& index, const std::string& command) {
  const std::string prefix = command.substr(std::min<std::size_t>(1, command.size()));
  std::string out;
  ZuvaRecordPtr entry = index.First(8, 1, prefix, 0);
  // Each entry adds its right-trimmed items 2 and 3, each followed by "|". The list stops at the
  // end of the prefix or at kMaxListEntries entries.
  for (int n = 0; entry && n < kMaxListEntries; ++n) {
    out += session::TrimRight(entry->item(2)) + "|" + session::TrimRight(entry->item(3)) + "|";
    entry = index.Next(1, entry.get(), prefix, 0);
  }
  return out;
}

// --- fonts and files ---

void apply_font_text(FontChoice& font, std::string_view text) {
  // Reads "name/charset/size/flags": "Arial/0/10/BI" gives Arial, charset 0, size 10, bold and
  // italic. A number that does not decode leaves the old value. The flags are looked for anywhere
  // in the rest, so leaving them out clears both.
  std::string rest(text);
  const std::size_t slash = rest.find('/');
  font.name = rest.substr(0, slash);
  rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  auto number = [&rest](int& property) {
    const std::size_t end = rest.find('/');
    if (auto value = session::DecodeDecimal(session::TrimBlanks(rest.substr(0, end))))
      property = *value;
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  };
  number(font.charset);
  number(font.size);
  font.bold = rest.find('B') != std::string::npos;
  font.italic = rest.find('I') != std::string::npos;
}

// The inverse of apply_font_text: the flags are "B", "I", both or neither, and the separators are
// always written.
std::string font_text(const FontChoice& font) {
  return font.name + "/" + std::to_string(font.charset) + "/" + std::to_string(font.size) + "/" +
         (font.bold ? "B" : "") + (font.italic ? "I" : "");
}

// The file hook goes into the shared slot through ScopedSlot, while the font hook stays in this
// object.
ScopedHostDialogs::ScopedHostDialogs(FileDialogHook files, FontDialogHook font)
    : ScopedSlot(dialogs().files, std::move(files)), font_(std::move(font)) {}

std::string script_file_path(const std::string& name, const std::string& workingFolder,
                             const std::set<std::string>& chosenPaths) {
  // A name that was picked in a dialog is trusted as it is, even when absolute.
  if (!name.empty() && chosenPaths.count(name)) return name;
  const std::string path = platform::slashes(name);
  // Absolute names ("/x", "\\server\x", "C:\x", "C:x") would leave the working folder.
  if (path.empty() || path.front() == '/' || path.back() == '/' || (path.size() > 1 && path[1] == ':'))
    return {};
  std::string relative;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, end - at);
    if (part == "..") return {};
    // Empty and "." parts are dropped and ".." refuses the name: "a//./b.txt" gives "a/b.txt"
    // under the working folder, while "a/../b" gives empty.
    if (!part.empty() && part != ".") relative += (relative.empty() ? "" : "/") + part;
    if (end == path.size()) break;
    at = end + 1;
  }
  if (relative.empty()) return {};
  return platform::joinPath(workingFolder, relative);
}


// --- the routine ---

std::string host_command(RunState& state, PickerCalls& pickers, EditorCalls& editorCalls, TOknoEdycji& editor,
                         const std::string& command) {
  // An empty command answers empty. files is null when there is no session; most look-ups then
  // answer empty, while R and Z echo their argument.
  if (command.empty()) return {};
  session::zuva_files* files = state.Session();
  // '\0' stands for a missing second character, so a one-letter command falls through to the
  // default branches.
  const char second = command.size() > 1 ? command[1] : '\0';
  switch (command[0]) {
    case '!': {
      const std::string name = command.substr(1);
      if (name.empty()) return {};
      // The name is made absolute before it goes to open_with_program with the run's file
      // programs.
      forms::open_with_program(state.FilePrograms(), fromQt(QFileInfo(platform::localPath(name)).absoluteFilePath()));
      return {};
    }
    case 'A':
      return newRecordCommand(editor, command, false);
    case 'N':
      return newRecordCommand(editor, command, true);
    case 'B': {
      const std::string identifier = upToBar(command, 1);
      if (identifier.empty()) {
        session::ShowError("Przed wydrukiem naklejki trzeba wypełnić identyfikator!"_cp);
        return {};
      }
      // "B" needs an identifier before the "|"; the text after it goes to the label along with the
      // identifier.
      AddLabel(state, identifier, afterBar(command));
      return {};
    }
    case 'D':
      switch (second) {
        case 'E':
          session::ShowError(afterBar(command));
          return {};
        case 'M':
          session::ShowInfo(afterBar(command));
          return {};
        case 'W':
          session::ShowNote(afterBar(command));
          return {};
        case 'Q':
          // DQ answers empty for yes and "N" for anything else, including a closed box.
          return session::AskYesNo(afterBar(command)) == session::ID_YES ? std::string() : "N";
        case 'F':
          return fontDialogCommand(editor, state.HostDialogs(), command);
        case 'O':
          return fileDialogCommand(editor, state.HostDialogs(), command, false);
        case 'S':
          return fileDialogCommand(editor, state.HostDialogs(), command, true);
        case 'L':
          return pickers.chooseFromList(afterBar(command), std::string());
        case 'T':
          return pickers.chooseFromTree(afterBar(command), std::string());
        default:
          return {};
      }
    case 'E': {
      // Only ED and EL exist; any other E command, or a missing session, answers empty.
      if (!files || (second != 'D' && second != 'L')) return {};
      SessionIndex index(*files);
      return second == 'D' ? command_ED(index, command) : command_EL(index, command);
    }
    case 'F':
      if (second == 'O') return readFileCommand(editor, state.HostDialogs(), command);
      if (second == 'S') return writeFileCommand(editor, state.HostDialogs(), command);
      return {};
    case 'H':
      // HO and HZ answer the recently opened and recently saved lists, each entry followed by "|".
      if (second == 'O') return joinedWithBars(editor.recentlyOpened());
      if (second == 'Z') return joinedWithBars(editor.recentlySaved());
      return {};
    case 'I': {
      if (!files) return {};
      const std::string formatType = upToBar(command, 1);
      const auto [heading, qualifier] = session::SplitAtBar(afterBar(command));
      return khw_exact_lookup(*files, formatType, heading, qualifier);
    }
    case 'L': {
      if (!files) return {};
      SessionIndex index(*files);
      return command_L(index, command);
    }
    case 'O': {
      if (!editor.EditClient()) {
        session::ShowError(notAvailable());
        return notAvailable();
      }
      const std::string identifier = command.substr(1);
      // The form is chosen by the identifier's first character.
      editor.open_record_of_form(identifier.substr(0, 1), identifier);
      return {};
    }
    case 'R':
      return files ? pickers.pickRecord(*files, command.substr(1)) : command.substr(1);
    case 'S': {
      if (!files) return {};
      SessionIndex index(*files);
      return command_S(index, command);
    }
    case 'U': {
      session::TZuvaClient* client = loginClient(editor, files);
      if (!client || !client->LoggedIn()) return {};
      // UN, UP and UR answer only while someone is logged in on the chosen connection.
      if (second == 'N') return client->UserName();
      if (second == 'P') return client->Profile();
      if (second == 'R') return client->Rights();
      return {};
    }
    case 'V': {
      const std::string key = upToBar(command, 1);
      const auto cut = session::CutAt(command);
      // The format type follows the cut and is "referencja" when there is no cut. Without a
      // session the key itself is answered as "** key **".
      const std::string formatType = cut ? cut->second : std::string("referencja");
      if (files) return reference_text(*files, key, formatType);
      return key.empty() ? std::string() : "** " + key + " **";
    }
    case 'W':
      return files ? pickers.pickStructureNode(*files, upToBar(command, 1), afterBar(command))
                   : std::string();
    case 'X':
    case 'Y':
      // Y asks for a value list and X for an authority record; both use the editor's calls for
      // authority records.
      return files ? authorityCommand(*files, command, command[0] == 'Y', khw_editor_calls(editorCalls)) : std::string();
    case 'Z':
      return files ? pickers.pickOrderList(*files, command.substr(1)) : command.substr(1);
    // Unknown commands answer empty and do nothing.
    default:
      return {};
  }
}

}  // namespace windows
