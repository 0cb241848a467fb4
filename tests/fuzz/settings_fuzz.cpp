// libFuzzer target: the settings readers over arbitrary files: the INI reader and the layered
// settings file with its included file and its macros. The input is the main file, and after a
// line "#==" the included file "z3950.ini"; both lie in a folder of their own.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "session/ini_file.h"
#include "session/multi_ini.h"

namespace {

QTemporaryDir* folder;

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(folder->path().toStdString() + "/" + name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void readAll(const session::IniFile& ini) {
  for (const std::string& section : ini.ReadSections()) {
    for (const std::string& key : ini.ReadSection(section))
      session::ExpandMacros(ini.ReadString(section, key, "brak"));
    ini.ReadSectionValues(section);
    ini.ReadInteger(section, "port", 1);
    ini.ReadFloat(section, "skala", 1.0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  // Writing a settings file syncs it to the disk: in memory where the system offers it.
  folder = new QTemporaryDir(QDir("/dev/shm").exists() ? "/dev/shm/fuzz_settings-XXXXXX" : "");
  if (!folder->isValid()) folder = new QTemporaryDir;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Files are named relative to the folder: a path could name a device that never ends.
  if (input.find_first_of("/\\") != std::string::npos) return 0;
  const std::size_t cut = input.find("\n#==");
  writeFile("ZUVA_TCP.INI", input.substr(0, cut));
  writeFile("z3950.ini", cut == std::string::npos ? "" : input.substr(cut + 4));
  const std::string main = folder->path().toStdString() + "/ZUVA_TCP.INI";
  {
    session::IniFile ini(main);
    readAll(ini);
    // A value written is read back as written, and the rest of the file stays readable.
    const auto sections = ini.ReadSections().size();
    ini.WriteString("FUZZ", "klucz", "wartość");
    if (ini.ReadString("FUZZ", "klucz", "") != "wartość") __builtin_trap();
    if (ini.ReadSections().size() < sections) __builtin_trap();
  }
  session::TMultiIniFile layered(main);
  readAll(layered);
  return 0;
}
