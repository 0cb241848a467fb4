#pragma once
// The label output: the labels work file collects one label per line ("a|b" and CR LF, CP1250
// bytes as given) for an outside label program, which is started again after every addition.
// Writers serialise on an advisory lock (flock, exclusive) taken for each write, so two programs
// sharing a working folder, or a label program that takes the same lock, never mix their lines.
#include <functional>
#include <string>

namespace printer {

// What one addition needs; the caller fills it from its program's settings and its catalogue.
struct LabelOutput {
  std::string labelsFile;  // the labels work file (CP1250, "/" or "\" separators), used as written
  std::string program;     // the label program; empty: none is started
  std::string caption1;    // the catalogue's two label caption lines, handed to the program
  std::string caption2;
  int retryWaitMs = 500;   // the wait between tries while another holder keeps the lock
  int retries = 20;        // tries after the first one before giving up (about 10 s)
  // How one wait passes; empty: the window thread waits with its windows painted, the user's
  // input dropped. Tests release a lock from here.
  std::function<void(int ms)> pause;
};

// The labels file opened for appending and locked for one write; the lock goes with the file.
class LabelFile {
 public:
  LabelFile() = default;
  LabelFile(LabelFile&& other) noexcept;
  LabelFile& operator=(LabelFile&& other) noexcept;
  LabelFile(const LabelFile&) = delete;
  LabelFile& operator=(const LabelFile&) = delete;
  ~LabelFile();

  bool isOpen() const { return fd_ >= 0; }

  // Appends the bytes. 0 when written, otherwise the errno of the failure.
  int append(const std::string& bytes);
  // Makes sure what was appended reached the file, then closes it. 0 when it did, otherwise the
  // errno of the failure.
  int close();
  // Cuts the file back to its size when it was opened (what this holder appended goes) and
  // closes it.
  void discard();

 private:
  friend LabelFile OpenLabelFile(const LabelOutput& output);
  int fd_ = -1;
  long long sizeAtOpen_ = 0;
};

// Opens the labels file for appending, creating it when missing, and locks it. While another
// holder keeps the lock: the hourglass, one wait, the cursor back and another try, up to
// output.retries times. After the last try, or on any other failure, shows the error box
// "Błąd otwarcia pliku naklejek nr " and the errno, and returns a file that is not open.
LabelFile OpenLabelFile(const LabelOutput& output);

// Appends the label line a + "|" + b and starts the label program. false when nothing was added
// (the error was shown; no program is started).
bool AddLabel(const LabelOutput& output, const std::string& a, const std::string& b);

// The output of a label report: appends every line of the result file (lines ended by CR LF, LF
// or CR; each written with CR LF) and starts the label program. A result file that cannot be
// read shows "BARC_REPORT: Brak pliku roboczego zestawienia" and leaves the labels file as it
// was. false when nothing was added.
bool AppendLabelFile(const LabelOutput& output, const std::string& resultFile);

// Starts the label program when one is set: its arguments are the labels file's plain name and
// the two caption lines, its working folder is the labels file's folder. A start that fails shows
// "Błąd uruchomienia programu " and the program in double quotes.
void StartLabelProgram(const LabelOutput& output);

}  // namespace printer
