/*
 * Turns the settings file into a WyszukSettings value and writes a few of its values back.
 * ReadWyszukSettings first gives the program folder a trailing slash with windows::withSlash. It
 * then walks the numbered source, destination and format sections through readList, each callback
 * appending one definition in file order. After the lists it reads the single program-wide keys,
 * defaulting paths to that folder. ZapiszUstawieniaWyszuk opens the file by itself, queues the
 * four values and writes them in one update, showing a message when that fails.
 */
#include "wyszuk/wyszuk_settings.h"

#include <exception>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/ini_file.h"
#include "session/multi_ini.h"
#include "catalogue/settings_rules.h"

namespace wyszuk {
namespace {

using platform::literals::operator""_cp;

// Port given to a source whose port key is missing, zero or negative; it equals the ZrodloDef
// default.
constexpr int kDefaultSourcePort = 230;

// The sections prefix + 1, prefix + 2, ... up to the first whose nazwa is empty.
template <class Fn>
void readList(const session::TMultiIniFile& ini, const std::string& prefix, Fn fn) {
  // There is no upper bound: the loop ends only at the first section without a nazwa. A gap, say
  // ŹRÓDŁO1 and ŹRÓDŁO3 with no ŹRÓDŁO2, therefore hides every section after it.
  for (int n = 1;; ++n) {
    const std::string section = prefix + std::to_string(n);
    const std::string caption = ini.ReadString(section, "nazwa", "");
    if (caption.empty()) return;
    fn(section, caption);
  }
}

}  // namespace

WyszukSettings ReadWyszukSettings(const session::TMultiIniFile& ini, const std::string& programFolder) {
  WyszukSettings s;
  s.settingsFile = ini.FileName();
  s.programFolder = windows::withSlash(programFolder);
  const std::string& pf = s.programFolder;

  // Each source's position is its index in sources at the time it is added, so the first listed
  // section gets 0, the next 1, and so on.
  readList(ini, "ŹRÓDŁO"_cp, [&](const std::string& section, const std::string& caption) {
    ZrodloDef z;
    z.caption = caption;
    z.host = ini.ReadString(section, "ip", "");
    z.port = ini.ReadInteger(section, "port", 0);
    // Anything non-positive, including a missing key read as 0, falls back to the default port.
    if (z.port <= 0) z.port = kDefaultSourcePort;
    z.database = ini.ReadString(section, "baza", "");
    z.user = ini.ReadString(section, "user", "");
    z.password = ini.ReadString(section, "password", "");
    z.v = ini.ReadInteger(section, "v", 1);
    z.q = ini.ReadInteger(section, "q", 0);
    const std::string kind = ini.ReadString(section, "default", "U");
    // An empty default value also gives 'U'; of a longer value only the first character is kept,
    // so "Mxyz" gives 'M'.
    z.defaultKind = kind.empty() ? 'U' : kind[0];
    z.position = static_cast<int>(s.sources.size());
    s.sources.push_back(std::move(z));
  });
  s.sourcePosition = ini.ReadInteger("Z3950", "source", 0);

  readList(ini, "WYNIK", [&](const std::string& section, const std::string& caption) {
    WynikDef w;
    w.caption = caption;
    w.ip = ini.ReadString(section, "IP", "127.0.0.1");
    w.port = ini.ReadInteger(section, "port", 8000);
    w.user = ini.ReadString(section, "user", "");
    s.destinations.push_back(std::move(w));
  });

  readList(ini, "FORMAT", [&](const std::string& section, const std::string& caption) {
    FormatDef f;
    f.caption = caption;
    // The plik key fills the 'U' slot first; a non-empty key named U in the loop below overwrites
    // it, since 'U' lies between '0' and 'Z'.
    f.files['U'] = session::ExpandMacros(ini.ReadString(section, "plik", ""));
    // Keys are the single characters from '0' to 'Z' in character-code order, which also takes in
    // the punctuation between '9' and 'A'; an empty value leaves its slot empty.
    for (int c = '0'; c <= 'Z'; ++c) {
      const std::string value = ini.ReadString(section, std::string(1, char(c)), "");
      if (!value.empty()) f.files[c] = session::ExpandMacros(value);
    }
    s.formats.push_back(std::move(f));
  });

  // The collection path defaults to the program folder and is macro-expanded before being passed,
  // together with pf, to workingFolderOf.
  s.dataFolder = windows::workingFolderOf(
      session::ExpandMacros(ini.ReadString("KOLEKCJA", "ścieżka"_cp, pf)), pf);
  s.pictureFolder = windows::withSlash(session::ExpandMacros(ini.ReadString("ŚCIEŻKI"_cp, "bmp", pf)));
  // Falls back to the program folder when the expanded value comes out empty.
  if (s.pictureFolder.empty()) s.pictureFolder = pf;
  // The file name is appended directly, so this relies on dataFolder ending with "/", as the
  // header states.
  s.labelsFile = s.dataFolder + ini.ReadString("NAKLEJKI", "plik", "NAKLEJKI.DAT");
  s.labelProgram = session::ExpandMacros(ini.ReadString("NAKLEJKI", "program", ""));
  s.question = ini.ReadString("Z3950", "question", "");
  s.simple = ini.ReadString("Z3950", "simple", "");
  s.scale = ini.ReadFloat("EDYCJA", "skala", 1.0);
  const std::string log = session::ExpandMacros(ini.ReadString("Z3950", "log", pf + "Z3950.log"));
  // Only a value of exactly "-" turns the log off, and the comparison is made after macro
  // expansion.
  s.log = log == "-" ? std::string() : log;
  s.keepAliveMs = windows::keepAliveOf(ini, 0);
  return s;
}

bool ZapiszUstawieniaWyszuk(const std::string& settingsFile, const std::string& question,
                            const std::string& simple, int sourcePosition, double scale) {
  bool ok = false;
  try {
    session::IniFile ini(settingsFile);
    ini.DeferWrites();  // one replace of the file for the four keys
    ini.WriteString("Z3950", "question", question);
    ini.WriteString("Z3950", "simple", simple);
    ini.WriteInteger("Z3950", "source", sourcePosition);
    ini.WriteFloat("EDYCJA", "skala", scale);
    // Success needs both a completed file update and no failed queued write; an exception from
    // opening or writing lands in the catch and also counts as failure.
    ok = ini.UpdateFile() && !ini.WriteFailed();
  } catch (const std::exception&) {
    ok = false;
  }
  // Every failure, whether thrown or reported, reaches this one message before false is returned.
  if (!ok) platform::showPlainMessage("Błąd zapisu aktualnej konfiguracji programu"_cp);
  return ok;
}

}  // namespace wyszuk
