/*
 * Keeps printer device settings as encoded device blocks: a DevModeEnv copies a printer's settings
 * into a block and later selects that printer again and puts the block back on it.
 * BrevotanDefaultPrinter owns the blocks for the whole run, each keyed by a name and a settings
 * file, and writes them to and reads them from files. select_saved_printer selects a printer by
 * name, resets it to its defaults, then applies the remembered block or loads one from the file.
 * choose_printer adds the print dialog, then recaptures the confirmed settings and saves them.
 * Capturing, applying and loading all change the printer's current index.
 */
#include "printer/brevotan_printers.h"

#include <QFile>
#include <cassert>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "printer/device_block.h"

namespace printer {

using platform::literals::operator""_cp;

namespace {

// Letter case is ignored through the Qt comparison, so a block remembered as "HP" is found for
// "hp".
bool sameName(const std::string& a, const std::string& b) {
  return platform::toQt(a).compare(platform::toQt(b), Qt::CaseInsensitive) == 0;
}

// Anything longer than this is no block of ours; reading it whole would only cost memory.
constexpr qint64 kMaxFileBytes = 65536;

}  // namespace

DevModeEnv::DevModeEnv(BrevotanDefaultPrinter& printer, int index) : printer_(printer) {
  // A negative index means the printer's current one; capture(false) then selects it.
  index_ = index < 0 ? printer.PrinterIndex() : index;
  capture(false);
}

void DevModeEnv::readNames() {
  const platform::PrinterInfo* info = printer_.Current();
  deviceName_ = info ? info->name : std::string();
  driverName_ = info ? info->driver : std::string();
  portName_ = info ? info->port : std::string();
}

void DevModeEnv::capture(bool takeCurrentIndex) {
  copy_.clear();
  captured_ = false;
  if (takeCurrentIndex)
    index_ = printer_.PrinterIndex();
  else
    printer_.SetPrinterIndex(index_);
  readNames();
  // Only the declared size in this block's header is read by Size(), not copy_.size().
  copy_ = EncodeDeviceBlock(deviceName_, printer_.Settings());
  captured_ = true;
}

void DevModeEnv::apply() {
  assert(captured_ && "device_mode zaalokowany");
  printer_.SetPrinterIndex(index_);
  readNames();
  platform::DeviceSettings settings = printer_.Settings();
  // Decoding into the current settings keeps whatever the block does not carry; a block that fails
  // to decode changes nothing.
  if (DecodeDeviceBlock(copy_, settings)) printer_.ApplySettings(settings);
}

std::size_t DevModeEnv::Size() const {
  assert(captured_ && "zainicjalizowany");
  return ReadBlockHeader(copy_).declaredSize;
}

const std::string& DevModeEnv::Bytes() const {
  assert(captured_ && "device_mode allocated");
  return copy_;
}

void DevModeEnv::Read(const std::string& bytes) {
  assert(captured_ && "device_mode allocated");
  const std::size_t size = Size();
  assert(bytes.size() >= size);
  // The size is this block's own declared size, so the bytes read must hold a block of that size;
  // LoadEnvFromFile compares the two sizes before calling Read.
  copy_ = bytes.substr(0, size);
  apply();
}

// ---------------------------------------------------------------------------------------------

BrevotanDefaultPrinter::BrevotanDefaultPrinter(platform::PrinterList list)
    : platform::Printer(std::move(list)) {}

BrevotanDefaultPrinter::~BrevotanDefaultPrinter() = default;

DevModeEnv* BrevotanDefaultPrinter::FindEnv(const std::string& name) { return FindEnv(name, {}); }

DevModeEnv* BrevotanDefaultPrinter::FindEnv(const std::string& name, const std::string& settingsFile) {
  // The settings file must match exactly and the name ignoring case; the first match is returned.
  for (Remembered& r : envs_)
    if (r.settingsFile == settingsFile && sameName(r.name, name)) return r.env.get();
  return nullptr;
}

DevModeEnv* BrevotanDefaultPrinter::CaptureEnv(const std::string& name, int index, const std::string& settingsFile) {
  DevModeEnv* env = FindEnv(name, settingsFile);
  if (!env) {
    // The unique_ptr keeps each block at a fixed address while envs_ grows, so last_ and returned
    // pointers stay valid.
    envs_.push_back({name, settingsFile, std::make_unique<DevModeEnv>(*this, index)});
    env = envs_.back().env.get();
  }
  // For a new block, the constructor has already selected index. An existing block ignores index
  // and takes whatever printer is current.
  env->capture(true);
  last_ = env;
  return env;
}

std::string BrevotanDefaultPrinter::SaveEnvToFile(const std::string& name, const std::string& file) {
  DevModeEnv* env = FindEnv(name, file);
  assert(env);
  if (!env) return {};
  const platform::FileWrite written = platform::replaceWhole(file, env->Bytes());
  if (!written) return "Błąd zapisu pliku "_cp + file + ": " + written.reason;
  return {};
}

std::string BrevotanDefaultPrinter::LoadEnvFromFile(const std::string& name, const std::string& file) {
  QFile in(platform::localPath(file));
  if (!in.open(QIODevice::ReadOnly))
    return "Błąd odczytu pliku "_cp + file + ": " + platform::fromQt(in.errorString());
  // A file longer than kMaxFileBytes is read only up to that limit.
  const QByteArray data = in.read(kMaxFileBytes);
  const std::string bytes(data.constData(), std::size_t(data.size()));

  const BlockHeader header = ReadBlockHeader(bytes);
  const int index = FindSavedPrinter(header.deviceName);
  if (index < 0) return "Nazwa drukarki zapisanej w pliku nie występuje w systemie"_cp;
  // This selects the found printer and captures its current settings before the size check, so a
  // rejected file still leaves a block remembered.
  DevModeEnv* env = CaptureEnv(name, index, file);
  // A short file or a block that is not ours is read as one of another size: nothing of it is
  // applied.
  if (!header.ours || env->Size() != header.declaredSize)
    return "Wielkosc zapisanego i aktualnego bufora jest rozna. Prawdopodobnie podmieniono sterownk drukarki.";
  env->Read(bytes);
  return {};
}

int BrevotanDefaultPrinter::FindSavedPrinter(const std::string& deviceName) const {
  const auto& list = Printers();
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string listed = list[i].name;
    // For example, "HP LaserJet on LPT1:" becomes "HP LaserJet", which matches a saved device name
    // of "HP".
    const std::size_t on = listed.find(" on ");
    if (on != std::string::npos) listed.resize(on);
    if (listed.compare(0, deviceName.size(), deviceName) == 0 && listed.size() >= deviceName.size())
      return int(i);
  }
  return -1;
}

void BrevotanDefaultPrinter::ResetPrinterDevMode() { ApplyDefaults(); }

// ---------------------------------------------------------------------------------------------

bool select_saved_printer(BrevotanDefaultPrinter& printer, const std::string& name,
                          const std::string& settingsFile) {
  printer.SetPrinterIndex(-1);
  const auto& list = printer.Printers();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) {
      printer.SetPrinterIndex(int(i));
      break;
    }
  if (printer.PrinterIndex() < 0) return false;
  // Resetting first means that, with no block, no settings from an earlier print carry over.
  printer.ResetPrinterDevMode();
  if (DevModeEnv* env = printer.FindEnv(name, settingsFile)) {
    env->apply();
    return true;
  }
  if (!settingsFile.empty() && QFile::exists(platform::localPath(settingsFile))) {
    const std::string failure = printer.LoadEnvFromFile(name, settingsFile);
    if (!failure.empty()) {
      platform::showPlainMessage(failure);
      return false;
    }
    // A successful load always remembers a block under this name and file, so FindEnv cannot
    // return null here.
    printer.FindEnv(name, settingsFile)->apply();
  }
  return true;
}

bool choose_printer(BrevotanDefaultPrinter& printer, std::string& name, const std::string& settingsFile,
                    int orientation) {
  // The result is not used; Current() tells whether any printer could be selected.
  select_saved_printer(printer, name, settingsFile);
  if (!printer.Current()) {
    platform::showPlainMessage("UWAGA: brak zainstalowanych drukarek"_cp);
    return false;
  }
  // Any other orientation value leaves the orientation unchanged.
  if (orientation == 1 || orientation == 2) printer.SetOrientation(orientation);
  if (!printer.RunPrintDialog()) return false;

  // What the user confirmed is what is printed and saved, also on a printer another print
  // remembered before: a slip confirmed with one copy after a report of two prints once.
  name = printer.Current()->name;
  // An existing block takes the index of the printer confirmed in the dialog and its confirmed
  // settings.
  printer.CaptureEnv(name, printer.PrinterIndex(), settingsFile);
  if (!settingsFile.empty()) {
    const std::string failure = printer.SaveEnvToFile(name, settingsFile);
    if (!failure.empty()) platform::showPlainMessage(failure);
  }
  return true;
}

}  // namespace printer
