// The list browser over a data source of 1,000,000 keys: opened at keys spread over the list and
// paged both ways. Prints the data-source calls and the time per page, and the resident memory
// after each round, which must stay flat. Run by hand, best from the release build
// (build-release/bin/bench_browser): under the address sanitizer freed memory is held in
// quarantine, so the figure climbs until the quarantine is full.
#include <QApplication>
#include <QFile>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <string>

#include "forms/lm_browser.h"
#include "platform/message_dialog.h"

namespace {

// Keys are the numbers 0 to kKeys - 1, so the last key is 999999, written "0999999".
constexpr long kKeys = 1000000;

// A data source that stores no keys and makes each one from its number when asked. It counts every
// call by kind, so the bench can report how many source calls opening or paging takes.
class BigSource : public forms::LMserwer {
 public:
  // Only first_ through rows_ enter total() and reset(); actions_ is counted but neither summed
  // nor cleared.
  long first_ = 0, last_ = 0, next_ = 0, prior_ = 0, rows_ = 0, actions_ = 0;

  // Seven digits with leading zeros, e.g. 42 gives "0000042", so keys sort as strings in number
  // order.
  static std::string Key(long i) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%07ld", i);
    return buf;
  }
  // An empty key maps to -1, so next() and prior() of an empty key both return an empty key. A key
  // that is not a number makes stol throw.
  static long Index(const std::string& k) { return k.empty() ? -1 : std::stol(k); }

  std::string first() override { return ++first_, Key(0); }
  std::string last() override { return ++last_, Key(kKeys - 1); }
  // Past the last key the result is empty: for "0999999", i + 1 is 1000000, which is not below
  // kKeys.
  std::string next(const std::string& k) override {
    ++next_;
    const long i = Index(k);
    return i < 0 || i + 1 >= kKeys ? std::string() : Key(i + 1);
  }
  // Before key 0 the result is empty, because i <= 0.
  std::string prior(const std::string& k) override {
    ++prior_;
    const long i = Index(k);
    return i <= 0 ? std::string() : Key(i - 1);
  }
  std::optional<std::vector<std::string>> rows(const std::string& k) override {
    ++rows_;
    // An empty key gives no rows at all, not an empty list.
    if (k.empty()) return std::nullopt;
    return std::vector<std::string>{
        "\x1B" "SB\x1A" "Pozycja " + k + "\x1B" "S\x1A  ",
        "\x1B" "L" "Indeks|" + k + "\x1A" " opis pozycji z kilkoma s\xB3owami do zawini\xEA" "cia",
        "\x1B" "?kolekcja|" + k + "||kolekcja.bmp\x1A"};
  }
  void action(const std::string&, const std::string&) override { ++actions_; }
  // Every seventh key counts as checked, e.g. "0000014" but not "0000015". These calls are not
  // counted.
  bool checked(const std::string& k, const std::string&) override { return Index(k) % 7 == 0; }

  long total() const { return first_ + last_ + next_ + prior_ + rows_; }
  void reset() { first_ = last_ = next_ = prior_ = rows_ = 0; }
};

// Resident memory in KiB, read from Linux's /proc/self/status. A line "VmRSS:   12345 kB" becomes
// 12345 after dropping the label, trimming, and taking the first space-separated word. Returns -1
// if the file cannot be opened or has no such line.
long RssKiB() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // A display is only needed if the user sets a platform; otherwise the bench runs offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::setPlainMessageSink([](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); });
  forms::SetPictureFolder(QCoreApplication::applicationDirPath().toStdString() + "/");

  QWidget panel;
  panel.resize(600, 700);
  BigSource src;
  // The 40 is the cell height that the printf below reports.
  forms::LMBrowser browser(&panel, &src, 40);
  std::printf("cells: %d, cell height 40, panel 600 x 700\n", browser.cellCount());

  const int pagesPerDirection = 20;
  long rssStart = -1;
  for (int round = 0; round < 10; ++round) {
    // Start points spread over the list, e.g. round 3 opens at 300000 + 2931 = 302931. Round 9
    // opens at 908793, still below kKeys.
    const long at = round * (kKeys / 10) + round * 977;
    // Counters are cleared before each phase, so each figure covers only that phase.
    src.reset();
    auto t0 = std::chrono::steady_clock::now();
    browser.ShowAt(BigSource::Key(at));
    auto t1 = std::chrono::steady_clock::now();
    const long openCalls = src.total();
    src.reset();
    for (int i = 0; i < pagesPerDirection; ++i) browser.PageDown();
    auto t2 = std::chrono::steady_clock::now();
    // Per-page averages for paging down are taken here, before the reset for paging up clears
    // them.
    const double downNext = double(src.next_) / pagesPerDirection;
    const double downRows = double(src.rows_) / pagesPerDirection;
    src.reset();
    for (int i = 0; i < pagesPerDirection; ++i) browser.PageUp();
    auto t3 = std::chrono::steady_clock::now();
    // Pending events are handled before memory is read, so work queued by the paging shows in this
    // round's figure.
    QCoreApplication::processEvents();
    const double msOpen = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double msDown = std::chrono::duration<double, std::milli>(t2 - t1).count() / pagesPerDirection;
    const double msUp = std::chrono::duration<double, std::milli>(t3 - t2).count() / pagesPerDirection;
    const long rss = RssKiB();
    // The first round's figure is the baseline printed at the end.
    if (round == 0) rssStart = rss;
    std::printf("open at %07ld: %ld calls %.2f ms | page down: next %.1f rows %.1f %.2f ms | "
                "page up: prior %.1f rows %.1f %.2f ms | RSS %ld KiB\n",
                at, openCalls, msOpen, downNext, downRows, msDown,
                double(src.prior_) / pagesPerDirection, double(src.rows_) / pagesPerDirection, msUp,
                rss);
  }
  // The ends of the list.
  src.reset();
  // The counters reset before this line cover all of ToEnd, ToHome and the six pages, summed
  // together.
  browser.ToEnd();
  for (int i = 0; i < 3; ++i) browser.PageDown();
  browser.ToHome();
  for (int i = 0; i < 3; ++i) browser.PageUp();
  std::printf("ends: %ld calls for ToEnd, 3 x PageDown, ToHome, 3 x PageUp\n", src.total());
  std::printf("RSS first round %ld KiB, last %ld KiB\n", rssStart, RssKiB());
  return 0;
}
