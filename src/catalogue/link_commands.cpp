#include "catalogue/link_commands.h"

#include <initializer_list>
#include <tuple>

#include <algorithm>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "session/tcp_client.h"
#include "session/text_utils.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

constexpr char kEsc = '\x1b';

// The forms a host may test, in the names the orders below use.
enum class Form {
  Select, Info, Toggle, Collection, Query, Jpg, Blob, Bar, At, Raport, Operacja, Struktura,
  TabSwitch, Powiazania, Amp,
};

bool startsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The text from position `from` (counted from 0); empty past the end.
std::string from(const std::string& text, std::size_t pos) {
  return pos < text.size() ? text.substr(pos) : std::string();
}


// The piece up to the next ESC, taken off the front of rest (all of rest without an ESC).
std::string takeToEsc(std::string& rest) {
  const std::size_t e = rest.find(kEsc);
  std::string piece = rest.substr(0, e);
  rest = e == std::string::npos ? std::string() : rest.substr(e + 1);
  return piece;
}

bool matches(Form f, const std::string& c) {
  switch (f) {
    case Form::Select: return c == "!";
    case Form::Info: return c == "?";
    case Form::Toggle: return c == "*";
    case Form::Collection: return startsWith(c, "kolekcja");
    case Form::Query: return startsWith(c, "zapytanie");
    case Form::Jpg: return startsWith(c, "JPG");
    case Form::Blob: return startsWith(c, "BLOB");
    case Form::Bar: return startsWith(c, "BAR");
    case Form::At: return startsWith(c, "@");
    case Form::Raport: return startsWith(c, "RAPORT");
    case Form::Operacja: return startsWith(c, "OPERACJA");
    case Form::Struktura: return startsWith(c, "STRUKTURA");
    case Form::TabSwitch: return c.find('|') != std::string::npos;
    case Form::Powiazania: return startsWith(c, "powiazania");
    case Form::Amp: return startsWith(c, "&");
  }
  return false;
}

LinkCommand build(Form f, const std::string& c) {
  LinkCommand r;
  switch (f) {
    case Form::Select: r.kind = LinkKind::Select; break;
    case Form::Info: r.kind = LinkKind::CollectionInfo; break;
    case Form::Toggle: r.kind = LinkKind::Toggle; break;
    case Form::Collection:
      r.kind = LinkKind::ShowInLocal;
      r.arg1 = from(c, 9);
      break;
    case Form::Query:
      r.kind = LinkKind::Query;
      r.arg1 = from(c, 9);
      break;
    case Form::Jpg:
      r.kind = LinkKind::Picture;
      r.arg1 = from(c, 4);
      break;
    case Form::Blob:
      r.kind = LinkKind::Attachment;
      r.arg1 = from(c, 4);
      r.arg2 = c.size() >= 3 ? c.substr(c.size() - 3) : c;
      break;
    case Form::Bar: {
      r.kind = LinkKind::Labels;
      std::string rest = session::TrimBlanks(from(c, 3));
      while (!rest.empty()) {
        std::string code = takeToEsc(rest);
        std::string text = takeToEsc(rest);
        if (code.empty()) break;
        r.labels.emplace_back(std::move(code), std::move(text));
      }
      break;
    }
    case Form::At: {
      r.kind = LinkKind::Program;
      const std::string rest = from(c, 1);
      r.hasFolder = rest.find('|') != std::string::npos;
      std::tie(r.arg1, r.arg2) = session::SplitAtBar(rest);
      break;
    }
    case Form::Raport:
    case Form::Operacja: {
      const bool report = f == Form::Raport;
      r.kind = report ? LinkKind::Report : LinkKind::Operation;
      auto [name, values] = session::SplitAtBar(session::TrimLeft(from(c, report ? 6 : 8)));
      r.arg1 = session::TrimBlanks(name);
      r.arg2 = report ? values : values + "|";
      break;
    }
    case Form::Struktura: {
      r.kind = LinkKind::Structure;
      auto [id, kind] = session::SplitAtBar(session::TrimLeft(from(c, 9)));
      r.arg1 = session::TrimBlanks(id);
      r.arg2 = kind.empty() ? "struktura" : kind;
      break;
    }
    case Form::TabSwitch:
      r.kind = LinkKind::TabSwitch;
      std::tie(r.arg1, r.arg2) = session::SplitAtBar(c);
      break;
    case Form::Powiazania: {
      r.kind = LinkKind::Links;
      const std::string kind = session::TrimBlanks(from(c, 10));
      r.arg2 = kind.empty() ? "struktura" : kind;
      break;
    }
    case Form::Amp: r.kind = LinkKind::ReaderService; break;
  }
  return r;
}

LinkCommand firstMatch(const std::string& c, std::initializer_list<Form> order, LinkKind otherwise) {
  for (Form f : order)
    if (matches(f, c)) return build(f, c);
  LinkCommand r;
  r.kind = otherwise;
  return r;
}

}  // namespace

LinkCommand ParseLinkCommand(const std::string& c, LinkHost host) {
  using F = Form;
  switch (host) {
    case LinkHost::IndexTab:
      return firstMatch(c, {F::Select, F::Toggle, F::Collection, F::Query, F::Jpg, F::Blob, F::Bar, F::At,
                            F::Raport, F::Operacja, F::Struktura, F::TabSwitch, F::Powiazania, F::Amp},
                        LinkKind::Other);
    case LinkHost::LocalTab:
      return firstMatch(c, {F::Select, F::Info, F::Toggle, F::Jpg, F::Blob, F::Bar, F::At, F::Raport,
                            F::Operacja, F::Struktura, F::TabSwitch, F::Powiazania, F::Amp},
                        LinkKind::Other);
    case LinkHost::LinksRecordView:
      if (startsWith(c, "&")) return firstMatch(c, {F::Jpg, F::Blob, F::Bar, F::At, F::Amp}, LinkKind::Ignored);
      return firstMatch(c, {F::Jpg, F::Blob, F::Bar, F::At, F::Raport, F::Operacja, F::TabSwitch},
                        LinkKind::Ignored);
    case LinkHost::LinksMenu:
      return firstMatch(c, {F::Raport, F::Operacja}, LinkKind::Ignored);
    case LinkHost::Picker:
      return firstMatch(c, {F::Jpg, F::At, F::TabSwitch, F::Powiazania}, LinkKind::Ignored);
    case LinkHost::ImportWindow:
      return firstMatch(c, {F::Powiazania, F::Blob}, LinkKind::Ignored);
  }
  return {};
}

bool LinkNeedsServer(LinkKind kind) {
  switch (kind) {
    case LinkKind::Picture:
    case LinkKind::Attachment:
    case LinkKind::Report:
    case LinkKind::Operation:
    case LinkKind::Structure:
    case LinkKind::Links:
    case LinkKind::ReaderService:
      return true;
    default:
      return false;
  }
}

std::string TemporaryFileName(const std::string& ext) {
  std::string kept;
  for (unsigned char ch : ext)
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) kept += char(ch);
  return kept.empty() ? "tmp.dat" : "tmp." + kept;
}

std::string TemporaryFolder(const std::string& working) {
  std::string folder = working.empty() ? platform::programFolder() : working;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool ShowServerPicture(session::TZuvaClient& client, const std::string& pictureId, const std::string& workingFolder,
                       PictureView& view) {
  const std::string file = TemporaryFolder(workingFolder) + "tmp.jpg";
  bool fetched = false;
  view.RunWithGauge(client, [&](const PictureView::Step& step) {
    fetched = client.FetchPicture(pictureId, file, step);
  });
  if (!fetched) return false;
  view.ShowPicture(file);
  return true;
}

std::string ZapiszParametry(const std::string& text, const std::string& workingFolder, std::string* failure) {
  const std::string path = TemporaryFolder(workingFolder) + "params.tmp";
  std::string content;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t cr = text.find('\r', at);
    if (cr == std::string::npos) cr = text.size();
    const std::string piece = session::TrimBlanks(std::string_view(text).substr(at, cr - at));
    if (cr == text.size() && piece.empty()) break;  // a trailing empty piece writes no line
    content += piece + "\r\n";
    at = cr + 1;
  }
  // A form left from an earlier report must not run in place of this one: no file, no form.
  if (const platform::FileWrite written = platform::replaceWhole(path, content); !written) {
    if (failure) *failure = "Błąd zapisu pliku \""_cp + path + "\": " + written.reason;
    return {};
  }
  return path;
}

std::string PolaczParametry(const std::string& base, const std::string& changes) {
  // The result as the pieces between its bars, so that joining them again gives back every byte
  // not replaced; the last piece is what follows the last "|". Names are the pieces at even
  // places, each followed by its value.
  std::vector<std::string> result = session::SplitBars(base, session::BarList::Pieces);
  // The changes: name "|" value "|" pairs (the last "|" may be missing), blanks around both removed.
  for (const auto& [name, value] : session::BarPairs(changes, session::BarTrim::Blanks)) {
    if (name.empty()) continue;

    // The first pair of the result with that name gets the value (a last name without its bar
    // takes it after one); the rest stays as it was.
    std::size_t i = 0;
    while (i < result.size() && session::TrimBlanks(result[i]) != name) i += 2;
    if (i < result.size()) {
      if (i + 1 == result.size()) result.emplace_back();
      result[i + 1] = value;
      continue;
    }
    // Otherwise the pair goes at the end, where a name may start: a last name without its value
    // first gets an empty one, and a last value is closed by a bar.
    if (result.size() % 2 == 1 && !result.back().empty()) result.emplace_back();
    if (result.size() % 2 == 0) result.emplace_back();
    result.back() = name;
    result.push_back(value);
    result.emplace_back();
  }
  std::string joined = result.front();
  for (std::size_t i = 1; i < result.size(); ++i) (joined += '|') += result[i];
  return joined;
}

}  // namespace windows
