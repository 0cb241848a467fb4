// bench_marc [--records N] [--keep FILE]: our ISO 2709 reader against `yaz-marcdump -n` (parse
// only) on one generated file of N records (100000 by default). Each side runs five times in
// turn and its fastest run counts; ours includes reading the file and cutting it into records, as
// theirs does. Prints records per second for both and, last, the ratio ours/theirs.
// bench_marc --read FILE: only reads the file with our reader and prints the records and fields,
// for timing as a whole process beside `yaz-marcdump -n FILE`.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "retrieval/marc_reader.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Each side runs this many times, in turn; its fastest run counts.
constexpr int kRounds = 5;

// ANSEL spellings of Polish words, so the ALA converter has real work to do.
const char* const kWords[] = {
    "Za\xE7z\xE2o\xB1\xE2" "c", "g\xF1" "e\xE2sl\xF1" "a", "ja\xE2z\xE2n", "Krak\xE2ow",
    "\xA1\xE2od\xE2z", "Gda\xE2nsk", "historia", "j\xF1" "ezyk", "polski", "literatura",
    "\xE2Swiat", "dzieje", "\xE7Z\xE2o\xB1nierz", "wiek", "spo\xB1" "ecze\xE2nstwo", "Polska",
    "ksi\xF1" "a\xE7z" "ka", "s\xB1ownik", "pie\xE2s\xE2n", "Wis\xB1" "a",
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::string words(int min, int max) {
    std::string out;
    const int n = std::uniform_int_distribution<int>(min, max)(rng_);
    for (int i = 0; i < n; ++i) {
      if (i) out.push_back(' ');
      out += kWords[std::uniform_int_distribution<int>(0, std::size(kWords) - 1)(rng_)];
    }
    return out;
  }
  int number(int min, int max) { return std::uniform_int_distribution<int>(min, max)(rng_); }

  std::string record(int k) {
    const std::string sf = "\x1F";
    std::vector<std::pair<std::string, std::string>> f;
    f.push_back({"001", "pl" + std::to_string(1000000 + k)});
    f.push_back({"003", "PL-WaBN"});
    f.push_back({"005", "20240101120000.0"});
    f.push_back({"008", "240101s" + std::to_string(1900 + number(0, 124)) +
                            "    pl            000 0 pol d"});
    f.push_back({"020", "  " + sf + "a978-83-" + std::to_string(number(10000, 99999)) + "-" +
                            std::to_string(number(100, 999)) + "-" + std::to_string(number(0, 9))});
    f.push_back({"040", "  " + sf + "aWA N" + sf + "bpol" + sf + "cWA N"});
    f.push_back({"100", "1 " + sf + "a" + words(1, 2) + ", " + words(1, 1) + sf + "d1950-"});
    f.push_back({"245", "10" + sf + "a" + words(2, 6) + " :" + sf + "b" + words(1, 5) + " /" + sf +
                            "c" + words(2, 3) + "."});
    f.push_back({"250", "  " + sf + "aWyd. " + std::to_string(number(1, 9)) + "."});
    f.push_back({"260", "  " + sf + "a" + words(1, 1) + " :" + sf + "b" + words(1, 3) + "," + sf +
                            "c" + std::to_string(1900 + number(0, 124)) + "."});
    f.push_back({"300", "  " + sf + "a" + std::to_string(number(20, 900)) + " s. :" + sf +
                            "bil. ;" + sf + "c24 cm."});
    if (number(0, 1)) f.push_back({"490", "0 " + sf + "a" + words(1, 4)});
    f.push_back({"500", "  " + sf + "a" + words(3, 12) + "."});
    for (int i = number(1, 4); i > 0; --i)
      f.push_back({"650", " 4" + sf + "a" + words(1, 3) + sf + "x" + words(1, 2)});
    for (int i = number(0, 3); i > 0; --i)
      f.push_back({"700", "1 " + sf + "a" + words(1, 2) + ", " + words(1, 1) + "."});

    std::string directory, data;
    char buf[32];
    for (const auto& [tag, body] : f) {
      std::snprintf(buf, sizeof buf, "%04zu%05zu", body.size() + 1, data.size());
      directory += tag + buf;
      data += body + "\x1E";
    }
    const std::size_t base = 24 + directory.size() + 1;
    std::snprintf(buf, sizeof buf, "%05zu", base + data.size() + 1);
    std::string out = buf;
    out += "nam a22";
    std::snprintf(buf, sizeof buf, "%05zu", base);
    out += buf;
    out += " i 4500" + directory + "\x1E" + data + "\x1D";
    return out;
  }

 private:
  std::mt19937 rng_;
};

// Reads the file, cuts it and reads every record into a my_record. Returns the records read.
std::size_t readOurs(const std::string& path, std::size_t& fields) {
  std::ifstream in(path, std::ios::binary);
  retrieval::MarcRecordStream stream(in);
  const retrieval::MarcMessageHook quiet = [](const std::string&) {};
  const retrieval::MarcReaderState state;  // ALA, as a Z39.50 window starts
  std::size_t records = 0;
  fields = 0;
  for (std::string_view text; stream.Next(text);) {
    const auto record = retrieval::ReadIso2709(text, state, quiet);
    fields += record->fields.size();
    ++records;
  }
  return records;
}

// Runs yaz-marcdump -n on the file; false when it cannot be started or fails.
bool runTheirs(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"yaz-marcdump", "-n", path.c_str(), nullptr};
  pid_t pid;
  const int rc = posix_spawnp(&pid, "yaz-marcdump", &actions, nullptr,
                              const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  long count = 100000;
  std::string keep;
  if (argc == 3 && std::string(argv[1]) == "--read") {
    std::size_t fields = 0;
    const std::size_t records = readOurs(argv[2], fields);
    std::printf("%zu records, %zu fields\n", records, fields);
    return records ? 0 : 1;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--records" && i + 1 < argc) count = std::atol(argv[++i]);
    else if (a == "--keep" && i + 1 < argc) keep = argv[++i];
    else {
      std::cerr << "usage: bench_marc [--records N] [--keep FILE] | --read FILE\n";
      return 2;
    }
  }
  if (count <= 0) count = 100000;

  const std::string path = keep.empty()
      ? (std::filesystem::temp_directory_path() / ("bench_marc_" + std::to_string(getpid()) + ".mrc")).string()
      : keep;
  {
    std::ofstream out(path, std::ios::binary);
    Generator gen(2709);
    for (long k = 0; k < count; ++k) out << gen.record(int(k));
    if (!out) {
      std::cerr << "cannot write " << path << "\n";
      return 1;
    }
  }
  std::cout << "file: " << count << " records, " << std::filesystem::file_size(path) << " bytes\n";

  double ours = 1e30, theirs = 1e30;
  std::size_t records = 0, fields = 0;
  bool theirsOk = true;
  for (int round = 0; round < kRounds && theirsOk; ++round) {
    Clock::time_point t0 = Clock::now();
    records = readOurs(path, fields);
    Clock::time_point t1 = Clock::now();
    theirsOk = runTheirs(path);
    Clock::time_point t2 = Clock::now();
    ours = std::min(ours, seconds(t0, t1));
    theirs = std::min(theirs, seconds(t1, t2));
  }
  if (keep.empty()) std::filesystem::remove(path);
  if (records != std::size_t(count)) {
    std::cerr << "our reader saw " << records << " records\n";
    return 1;
  }
  if (!theirsOk) {
    std::cerr << "yaz-marcdump -n failed or is not installed (Debian package yaz)\n";
    return 1;
  }
  std::printf("ours (ReadIso2709 into my_record, %zu fields): %.0f records/s\n", fields,
              count / ours);
  std::printf("yaz-marcdump -n: %.0f records/s\n", count / theirs);
  std::printf("ratio ours/theirs: %.2f\n", theirs / ours);
  return 0;
}
