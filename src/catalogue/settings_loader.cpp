/*
 * Builds the settings file name from the arguments, reads the program-wide values at start-up and
 * writes the changed ones back at exit. Reading first resets every field, then reads keys in a
 * fixed order interleaved with the registered owners' own section reads. It loads the converters
 * last, all while one settings object is open. Writing defers every key into one file update and
 * reports failure through the message callback.
 */
#include "catalogue/settings_loader.h"

#include <climits>
#include <exception>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "session/ini_file.h"
#include "session/multi_ini.h"
#include "catalogue/settings_rules.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;
using settings_sections::Owner;

}  // namespace

std::string withSlash(std::string folder) {
  folder = platform::slashes(std::move(folder));
  // An empty folder stays empty rather than becoming "/", while "C:/x" becomes "C:/x/".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string workingFolderOf(const std::string& value, const std::string& programFolder) {
  std::string v = platform::slashes(value);
  // An empty value gives the program folder. "./dane" becomes program folder + "dane/", and
  // "../dane" becomes program folder + "../dane/"; any other value stands as given.
  if (v.empty()) return programFolder;
  if (v.rfind("./", 0) == 0) v = programFolder + v.substr(2);
  else if (v.rfind("../", 0) == 0) v = programFolder + v;
  return withSlash(v);
}

int keepAliveOf(const session::IniFile& ini, int current) {
  const long long seconds = ini.ReadInteger("TCP", "timeout", 0);
  // Seconds win over the milliseconds key "timout". Worked example: 300 s gives 300000 ms, and a
  // very large value is capped at INT_MAX.
  if (seconds > 0) return static_cast<int>(std::min<long long>(seconds * 1000, INT_MAX));
  const int ms = ini.ReadInteger("TCP", "timout", 0);
  // When neither key is positive, the current value stays, which is 300000 ms after the reset.
  return ms > 0 ? ms : current;
}

std::string NazwaPlikuUstawien(const std::vector<std::string>& args, const std::string& programFolder,
                               const std::string& defaultName) {
  // Worked example: args {"moje"} with folder "C:/p/" give "C:/p/moje.INI", while "D:/x/a.cfg"
  // stays as it is.
  if (args.empty() || args.front().empty()) return programFolder + defaultName;
  std::string name = args.front();
  const std::size_t slash = name.find_last_of("/\\");
  if (slash == std::string::npos) name = programFolder + name;
  // The extension is looked for only after the last separator, so "C:/v1.2/moje" still gets
  // ".INI".
  const std::size_t nameStart = name.find_last_of("/\\");
  if (name.find('.', nameStart == std::string::npos ? 0 : nameStart + 1) == std::string::npos)
    name += ".INI";
  return name;
}

std::vector<CatalogueEntry> WczytajKonfiguracje(ProgramSettings& s, const settings_sections::Registry& sections,
                                                const std::string& settingsFile,
                                                const std::string& programFolderIn, const SettingsMessage& errors) {
  // Resetting first means keys absent from the file keep the defaults rather than values from an
  // earlier load.
  s = ProgramSettings{};
  s.settingsFile = settingsFile;
  s.programFolder = withSlash(programFolderIn);
  const std::string& pf = s.programFolder;
  std::vector<CatalogueEntry> menu;
  {
    session::TMultiIniFile ini(settingsFile);
    menu = WczytajMenuKatalogow(ini);

    s.reportParameters = ini.ReadString("ZESTAWIENIA", "wartości"_cp, "");
    s.reportFont = ini.ReadString("ZESTAWIENIA", "font", "");
    s.specialCriteria = ini.ReadString("KOLEKCJA", "wartości"_cp, "");
    s.querySort = ini.ReadInteger("KOLEKCJA", "sortowanie", 0);
    // The working folder has to be read before the labels file and the slip printer settings
    // below, since both are built on it.
    s.workingFolder =
        workingFolderOf(session::ExpandMacros(ini.ReadString("KOLEKCJA", "ścieżka"_cp, pf)), pf);
    s.attachmentFolderText = ini.ReadString("MULTIMEDIA", "path", "");
    // The raw text, the expanded value as read and the live value that the dialogs may change are
    // all kept, so that ZapiszKonfiguracje can compare the last two.
    s.attachmentFolder = s.attachmentFolderRead = session::ExpandMacros(s.attachmentFolderText);
    s.labelsFile = s.workingFolder + ini.ReadString("NAKLEJKI", "plik", "NAKLEJKI.DAT");
    s.labelProgram = session::ExpandMacros(ini.ReadString("NAKLEJKI", "program", ""));

    settings_sections::Read(sections, Owner::FilePrograms, ini, errors);

    s.helpFile = session::ExpandMacros(ini.ReadString("POMOC", "plik", pf + "zuva_tcp.html"));

    s.scale = ini.ReadFloat("EDYCJA", "skala", 1.0);
    s.listFontName = ini.ReadString("LISTA", "czcionka", "");
    s.listFontSize = ini.ReadInteger("LISTA", "wielkość"_cp, 0);
    s.rowHeight = ini.ReadInteger("LISTA", "wysokość"_cp, 65);
    s.noSaveAtExit = ini.ReadString("ZESTAWIENIA", "zapis", "") == "N";
    s.slipDescription = session::ExpandMacros(ini.ReadString("REZERWACJA", "kwit", ""));
    s.slipPrinter = ini.ReadString("REZERWACJA", "drukarka", "");
    s.slipPrinterSettings =
        session::ExpandMacros(ini.ReadString("REZERWACJA", "ustawienia", s.workingFolder + "rewersy.prs"));
    s.printSlips = ini.ReadBool("REZERWACJA", "drukuj", false);

    s.keepAliveMs = keepAliveOf(ini, s.keepAliveMs);

    settings_sections::Read(sections, Owner::BasicQuery, ini, errors);
    settings_sections::Read(sections, Owner::Z3950, ini, errors);
    settings_sections::Read(sections, Owner::Import, ini, errors);
    // HasSources is asked only after those owners have read their sections.
    s.z3950Sources = settings_sections::HasSources(sections, Owner::Z3950);
    s.importSources = settings_sections::HasSources(sections, Owner::Import);

    // Converters load after every section has been read, while the settings object is still open.
    s.converters.LoadConverters(ini, errors, pf);
  }  // the settings object closes here
  return menu;
}

bool ZapiszKonfiguracje(const ProgramSettings& s, const settings_sections::Registry& sections, double scale,
                        const SettingsMessage& show) {
  if (s.noSaveAtExit) return true;
  bool ok = false;
  try {
    session::IniFile ini(s.settingsFile);
    ini.DeferWrites();  // one replace of the file for all the keys below
    ini.WriteString("ZESTAWIENIA", "wartości"_cp, s.reportParameters);
    ini.WriteString("ZESTAWIENIA", "font", s.reportFont);
    ini.WriteString("KOLEKCJA", "wartości"_cp, s.specialCriteria);
    ini.WriteInteger("KOLEKCJA", "sortowanie", s.querySort);
    ini.WriteString("MULTIMEDIA", "path",
                    s.attachmentFolder == s.attachmentFolderRead ? s.attachmentFolderText
                                                                 : s.attachmentFolder);
    ini.WriteFloat("EDYCJA", "skala", scale);
    ini.WriteString("LISTA", "czcionka", s.listFontName);
    ini.WriteInteger("LISTA", "wielkość"_cp, s.listFontSize);
    ini.WriteInteger("LISTA", "wysokość"_cp, s.rowHeight);
    settings_sections::Write(sections, Owner::FilePrograms, ini);
    ini.WriteBool("REZERWACJA", "drukuj", s.printSlips);
    ini.WriteString("REZERWACJA", "drukarka", s.slipPrinter);
    settings_sections::Write(sections, Owner::BasicQuery, ini);
    settings_sections::Write(sections, Owner::Z3950, ini);
    settings_sections::Write(sections, Owner::Import, ini);
    // Success needs both the single file update and no failed write; an exception also counts as
    // failure.
    ok = ini.UpdateFile() && !ini.WriteFailed();
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok && show) show("Błąd zapisu aktualnej konfiguracji programu"_cp);
  return ok;
}

}  // namespace windows
