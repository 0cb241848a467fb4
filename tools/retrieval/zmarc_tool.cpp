/*
 * Reads a file of ISO 2709 records and lists them. The arguments are parsed into Options, and
 * those options are copied into a MarcReaderState that lasts for the whole run. MarcRecordStream
 * hands out each record's text, and ReadIso2709 reads it. Each record's kind and fields are passed
 * through utf.Convert and written to out, and the reader's messages go to err. The tool returns 2
 * for bad usage, 1 for an unreadable file, and 0 otherwise.
 */
#include "retrieval/zmarc_tool.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/codepage.h"
#include "retrieval/ala_coder.h"
#include "retrieval/marc_reader.h"
#include "retrieval/marc_state.h"

namespace retrieval {
namespace {

constexpr const char* kUsage =
    "Użycie: zmarc [--charset ala|utf8|plain] [--keep-1xx] [--default-kind L] PLIK";

struct Options {
  const session::converter* charset = &ala_to_win();
  bool keep1xx = false;
  char defaultKind = 'U';
  std::string file;
};

std::optional<Options> parse(const std::vector<std::string>& args) {
  Options o;
  bool haveFile = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option with no value after it falls through to the final else, because it starts with
    // '-'. So "--charset" given last is a usage error.
    if (a == "--charset" && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (v == "ala") o.charset = &ala_to_win();
      else if (v == "utf8") o.charset = &session::utf_to_win();
      else if (v == "plain") o.charset = &plain_converter();
      else return std::nullopt;
    } else if (a == "--keep-1xx") {
      o.keep1xx = true;
    } else if (a == "--default-kind" && i + 1 < args.size()) {
      // One character of the program's code page, given in UTF-8.
      const std::string letter = platform::utf8ToCp1250(args[++i]);
      // Anything other than exactly one non-NUL byte after conversion, such as "ab", is rejected.
      if (letter.size() != 1 || letter[0] == '\0') return std::nullopt;
      o.defaultKind = letter[0];
    } else if (!haveFile && !a.empty() && (a[0] != '-' || a == "-")) {
      o.file = a;
      haveFile = true;
    } else {
      return std::nullopt;
    }
  }
  if (!haveFile) return std::nullopt;
  return o;
}

}  // namespace

int RunZmarcTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<Options> o = parse(args);
  if (!o) {
    err << kUsage << "\n";
    return 2;
  }
  std::ifstream in(o->file, std::ios::binary);
  // Passing ec keeps is_directory from throwing.
  std::error_code ec;
  if (!in || std::filesystem::is_directory(o->file, ec)) {
    err << "Nie można odczytać pliku " << o->file << "\n";
    return 1;
  }
  MarcReaderState state;
  state.charset = o->charset;
  state.keep1xx = o->keep1xx;
  state.defaultKind = o->defaultKind;

  const session::win_utf& utf = session::win_to_utf();
  const MarcMessageHook message = [&](const std::string& text) {
    err << utf.Convert(text) << "\n";
  };
  bool first = true;
  MarcRecordStream records(in);
  for (std::string_view text; records.Next(text);) {
    const auto record = ReadIso2709(text, state, message);
    if (!first) out << "\n";
    first = false;
    out << "kind=" << utf.Convert(record->identifier) << "\n";
    for (const auto& f : record->fields)
      out << utf.Convert(f->name) << "=" << utf.Convert(f->value) << "\n";
  }
  out.flush();
  // Records read before the failure have already been written to out, so exit code 1 can come with
  // partial output.
  if (records.failed()) {
    err << "Nie można odczytać pliku " << o->file << "\n";
    return 1;
  }
  return 0;
}

}  // namespace retrieval
