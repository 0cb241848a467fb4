#pragma once
// The settings file of wyszuk_tcp (WYSZUK_TCP.INI): the Z39.50 sources, the destination catalogues,
// the display formats and the program-wide values, read without widgets; and the four values the
// program writes back when its main window goes.
#include <array>
#include <string>
#include <vector>

namespace session {
class TMultiIniFile;
}

namespace wyszuk {

// The default name of the settings file, in the program folder.
inline constexpr const char* kSettingsFileName = "WYSZUK_TCP.INI";

// A Z39.50 source of the "Źródło" menu ([ŹRÓDŁOn]).
struct ZrodloDef {
  std::string caption;   // nazwa
  std::string host;      // ip
  int port = 230;        // 0 or not a number gives 230
  std::string database;  // baza
  std::string user;
  std::string password;  // never written, shown or logged
  int v = 1;             // the presentation choice index
  int q = 0;             // the search choice index
  char defaultKind = 'U';
  int position = 0;      // its menu position
};

// A destination catalogue of the "Wynik" menu ([WYNIKn]).
struct WynikDef {
  std::string caption;  // nazwa
  std::string ip = "127.0.0.1";
  int port = 8000;
  std::string user;     // preset in the login dialog
};

// A display format of the "Format" menu ([FORMATn]): a display file per kind letter (character
// code 1 to 255; empty where none).
struct FormatDef {
  std::string caption;
  std::array<std::string, 256> files;
};

struct WyszukSettings {
  std::string settingsFile;
  std::string programFolder;  // "/" separators, trailing "/"
  std::vector<ZrodloDef> sources;
  int sourcePosition = 0;     // [Z3950] source: the source chosen at start
  std::vector<WynikDef> destinations;
  std::vector<FormatDef> formats;
  std::string dataFolder;     // [KOLEKCJA] ścieżka, trailing "/"
  std::string pictureFolder;  // [ŚCIEŻKI] bmp, trailing "/"
  std::string labelsFile;     // data folder + [NAKLEJKI] plik
  std::string labelProgram;   // [NAKLEJKI] program
  std::string question;       // [Z3950] question: the last attribute query, as it stands
  std::string simple;         // [Z3950] simple: the last simplified query, as it stands
  double scale = 1.0;         // [EDYCJA] skala
  std::string log;            // [Z3950] log expanded; empty for "-": no exchange log
  int keepAliveMs = 0;        // [TCP] timeout / timout; 0 keeps the connection's default
};

// Reads every value of the table from the open settings object. List sections are numbered from
// 1 and read up to the first whose nazwa is empty. programFolder ends with "/".
WyszukSettings ReadWyszukSettings(const session::TMultiIniFile& ini, const std::string& programFolder);

// Writes [Z3950] question, simple and source and [EDYCJA] skala (with a decimal comma) into the
// settings file with the plain writer, every other byte kept. False, after the plain message
// "Błąd zapisu aktualnej konfiguracji programu", when the file could not be written.
bool ZapiszUstawieniaWyszuk(const std::string& settingsFile, const std::string& question,
                            const std::string& simple, int sourcePosition, double scale);

}  // namespace wyszuk
