#pragma once
// The program-wide printer object and the memory of printer device settings: a block of settings
// remembered per name for the run, saved to and loaded from printer-settings files (such as
// "rewersy.prs"), the selection of a remembered printer before printing, and the printer choice
// through the print dialog. Window thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/printing.h"

namespace printer {

class BrevotanDefaultPrinter;

// One remembered device-settings block of a printer.
class DevModeEnv {
 public:
  // Captured at once from the printer at that index (negative: the current one), which becomes
  // the current printer.
  DevModeEnv(BrevotanDefaultPrinter& printer, int index);

  // Drops the copy and takes the printer's settings anew: from its current printer, which becomes
  // the block's, when takeCurrentIndex; otherwise the block's printer is selected first.
  void capture(bool takeCurrentIndex);
  // Selects the block's printer and puts the block's settings on it.
  void apply();

  // The block's size in bytes, as its own public part declares it.
  std::size_t Size() const;
  // The block's bytes, as a settings file holds them.
  const std::string& Bytes() const;
  // Takes Size() bytes of a block into the copy, then applies it. bytes holds at least Size().
  void Read(const std::string& bytes);

  int PrinterIndex() const { return index_; }
  bool Captured() const { return captured_; }
  const std::string& DeviceName() const { return deviceName_; }
  const std::string& DriverName() const { return driverName_; }
  const std::string& PortName() const { return portName_; }

 private:
  void readNames();

  std::string deviceName_, driverName_, portName_;
  BrevotanDefaultPrinter& printer_;
  bool captured_ = false;
  int index_ = -1;
  std::string copy_;
};

// The program-wide printer object: the printing layer with the blocks remembered by name (letter
// case ignored) for the whole run.
//
// A block is remembered under a name within the settings file it belongs to. Printers chosen
// without a settings file (the reports') share one memory, a block per printer name. A printer
// used with a settings file (the loan slips' "rewersy.prs") has a block of its own there, which
// only that file's users read and change: a report printed on the slip printer changes neither
// the slip's copies nor its page set-up, and a slip changes nothing of the reports' memory.
class BrevotanDefaultPrinter : public platform::Printer {
 public:
  explicit BrevotanDefaultPrinter(platform::PrinterList list);
  ~BrevotanDefaultPrinter() override;

  // The block remembered under the name without a settings file, or nullptr.
  virtual DevModeEnv* FindEnv(const std::string& name);
  // The block remembered under the name for the settings file ("": the same as above), or nullptr.
  DevModeEnv* FindEnv(const std::string& name, const std::string& settingsFile);
  // Remembers a block for the printer at the index under the name (for the settings file) when
  // none is, then (re)captures it from the current printer. The block becomes the last captured.
  DevModeEnv* CaptureEnv(const std::string& name, int index, const std::string& settingsFile = {});
  DevModeEnv* LastCaptured() const { return last_; }

  // Writes the block remembered under the name for that file to the file, whole. "" or the
  // failure's text.
  std::string SaveEnvToFile(const std::string& name, const std::string& file);
  // Loads a settings file under the name, for that file (used when no block is remembered there).
  // "" when the block was loaded and applied, otherwise the message to show: the device name
  // matches no printer, or the file does not hold a block of the size the printer's is (also a
  // short file or one that is not ours), in which case the printer keeps its current settings.
  std::string LoadEnvFromFile(const std::string& name, const std::string& file);

  // The first printer whose name, cut before " on " when it holds that, begins with the device
  // name; -1 when none does.
  int FindSavedPrinter(const std::string& deviceName) const;
  // The current printer's default settings.
  void ResetPrinterDevMode();

 private:
  struct Remembered {
    std::string name;
    std::string settingsFile;
    std::unique_ptr<DevModeEnv> env;
  };
  std::vector<Remembered> envs_;
  DevModeEnv* last_ = nullptr;
};

// Selects the printer of exactly that name (else the default one) with the settings remembered
// under it for the settings file, loading them from that file when none are remembered yet
// (without a file: the run's memory of the printer). False when no printer is
// installed, or when the file could not be loaded (its message shown, the default settings kept).
// A name that matches no printer leaves the default printer with its defaults and is true.
bool select_saved_printer(BrevotanDefaultPrinter& printer, const std::string& name,
                          const std::string& settingsFile);

// The saved printer, then the print dialog (orientation 1 portrait, 2 landscape, 0 unchanged).
// True when the user confirmed a printer: name becomes the chosen printer's, the settings confirmed
// in the dialog are remembered under it for the settings file (replacing a block remembered there
// before) and, with a settings file named, written to that file.
bool choose_printer(BrevotanDefaultPrinter& printer, std::string& name, const std::string& settingsFile,
                    int orientation);

}  // namespace printer
