/*
 * Keeps a set of non-negative ids as a bitmap file of 32-byte blocks, 256 ids per block, with one
 * file per object. Create picks a number above every "*.KOL" name in the folder and opens the file
 * exclusively under the program-wide lock in globals(). That lock also guards the last number and
 * the wait and failure reactions that ScopedCollectionReactions swaps. After creation each
 * operation reads or writes whole blocks with pread and pwrite and relies on blocks_ for the file
 * length. Every I/O failure passes through fail, which feeds Failed, ErrorText and TakeError.
 */
#include "session/collection.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"

using namespace platform::literals;

namespace session {

namespace {

// 32 bytes of 8 bits hold exactly the kIdsPerBlock ids of one block.
constexpr int kBlock = 32;
constexpr int kIdsPerBlock = 256;
// Create makes up to kTries attempts, and only failures other than an existing name wait kRetryMs
// before the next one.
constexpr int kTries = 4;
constexpr int kRetryMs = 500;
// 2048 blocks of 32 bytes make a 64 KiB buffer per pread.
constexpr std::int64_t kScanChunk = 2048;  // blocks read at once while walking
// Cap on a parsed name number: with n at most 10^15, n * 10 + 9 stays far inside int64, so a digit
// string of any length cannot overflow.
constexpr std::int64_t kHighestNumber = 1'000'000'000'000'000LL;

struct Globals {
  std::mutex lock;  // held while a number is chosen and its file created
  std::int64_t lastNumber = 0;
  // Create calls this with the lock held, so the wait must not take the lock again, for instance
  // through lastCollectionNumber or a new ScopedCollectionReactions.
  std::function<void(int)> wait;
  std::function<void(const std::string&)> reaction;
};

Globals& globals() {
  static Globals g;
  return g;
}

// strerror's text is converted and copied at once into the returned string.
std::string systemError(int err) { return platform::utf8ToCp1250(std::strerror(err)); }

QByteArray fsName(const std::string& cp1250Path) {
  return QFile::encodeName(platform::localPath(cp1250Path));
}

// One above the highest number among the "*.KOL" names of the folder (any kind of entry); a name
// counts by the leading digits of its text before the first ".".
std::int64_t nextNumber(const std::string& folder) {
  const QDir dir(platform::localPath(folder.empty() ? "." : folder));
  const QStringList names =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  std::int64_t highest = 0;
  for (const QString& q : names) {
    // The match ignores case, so "5.kol" also counts.
    if (!q.endsWith(".KOL", Qt::CaseInsensitive)) continue;
    const std::string name = platform::fromQt(q);
    std::int64_t n = 0;
    // Reads digits from the start of the name: "12.KOL" gives 12, "7b.KOL" gives 7 and "x.KOL"
    // gives 0.
    for (std::size_t i = 0; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
      n = std::min(kHighestNumber, n * 10 + (name[i] - '0'));
    highest = std::max(highest, n);
  }
  // Keeps the result at most kHighestNumber: an empty folder gives 1, and a highest of 41 gives
  // 42.
  return std::min(highest, kHighestNumber - 1) + 1;
}

// Bit b lives in byte b/8 at position b%8, and a negative fromBit is treated as 0.
int lowestBit(const unsigned char* block, int fromBit) {
  for (int b = std::max(fromBit, 0); b < kIdsPerBlock; ++b)
    if (block[b / 8] & (1u << (b % 8))) return b;
  return -1;
}

// A toBit of -1 returns -1 at once, which Prev relies on when the id is the first of its block.
int highestBit(const unsigned char* block, int toBit) {
  for (int b = std::min(toBit, kIdsPerBlock - 1); b >= 0; --b)
    if (block[b / 8] & (1u << (b % 8))) return b;
  return -1;
}

bool emptyBlock(const unsigned char* block) {
  for (int i = 0; i < kBlock; ++i)
    if (block[i]) return false;
  return true;
}

// Block 3 with bit 232 gives id 1000.
int idOf(std::int64_t block, int bit) { return int(block * kIdsPerBlock + bit); }

}  // namespace

std::int64_t lastCollectionNumber() {
  std::lock_guard lock(globals().lock);
  return globals().lastNumber;
}

ScopedCollectionReactions::ScopedCollectionReactions(std::function<void(int)> wait,
                                                     std::function<void(const std::string&)> reaction) {
  std::lock_guard lock(globals().lock);
  // Keeps the previous functions so that the destructor can put them back, letting nested guards
  // unwind to the outer ones.
  savedWait_ = std::exchange(globals().wait, std::move(wait));
  savedReaction_ = std::exchange(globals().reaction, std::move(reaction));
}

ScopedCollectionReactions::~ScopedCollectionReactions() {
  std::lock_guard lock(globals().lock);
  globals().wait = std::move(savedWait_);
  globals().reaction = std::move(savedReaction_);
}

std::unique_ptr<LMcollection> LMcollection::Create(const std::string& folder, std::string* error) {
  Globals& g = globals();
  std::lock_guard lock(g.lock);
  std::string lastError;
  std::int64_t taken = 0;  // a number another program took between our look and our create
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    // The folder listing may not yet show the name that just failed with EEXIST, so taken + 1
    // forces the next try above it.
    const std::int64_t n = std::max(nextNumber(folder), taken + 1);
    // Recorded even when this try fails, so lastCollectionNumber reports the number that was
    // tried.
    g.lastNumber = n;
    const std::string name = std::to_string(n) + ".KOL";
    const std::string path = platform::joinPath(folder, name);
    // With O_EXCL the create fails with EEXIST when the name already exists, instead of opening
    // another program's file.
    const int fd = ::open(fsName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::unique_ptr<LMcollection>(new LMcollection(fd, name, path, n));
    const int err = errno;
    lastError = systemError(err);
    // An existing name still uses up one of the kTries attempts, but it skips the wait.
    if (err == EEXIST) {
      taken = n;  // try the next number at once
      continue;
    }
    // There is no wait after the last try.
    if (attempt < kTries) {
      if (g.wait)
        g.wait(kRetryMs);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }
  }
  // Every failed try sets lastError, so it holds the text of the last one.
  if (error) *error = lastError;
  return nullptr;
}

std::unique_ptr<LMcollection> NewCollectionOrStop(const std::string& folder,
                                                  const std::function<void(const std::string&)>& show) {
  // No error pointer is passed, so only the fixed message below reaches the user.
  if (auto c = LMcollection::Create(folder)) return c;
  std::function<void(const std::string&)> reaction;
  {
    // The reaction is copied under the lock and called after the lock is released, so the reaction
    // may call lastCollectionNumber without locking the mutex twice.
    std::lock_guard lock(globals().lock);
    reaction = globals().reaction;
  }
  const std::string message = "Brak dostępu do folderu roboczego"_cp;
  if (reaction) {
    reaction(message);
  } else {
    show(message);
    // std::exit does not unwind the stack, so collections owned by local variables are not
    // destroyed and keep their files.
    std::exit(1);
  }
  return nullptr;
}

LMcollection::LMcollection(int fd, std::string name, std::string path, std::int64_t number)
    : fd_(fd), name_(std::move(name)), path_(std::move(path)), number_(number) {}

// The descriptor is closed before the file is unlinked, because the object owns both.
LMcollection::~LMcollection() {
  ::close(fd_);
  ::unlink(fsName(path_).constData());
}

void LMcollection::fail(const std::string& what) const {
  failed_ = true;
  errorText_ = what;
  // TakeError gets only the first failure since its last call, while errorText_ always holds the
  // latest one.
  if (unreported_.empty()) unreported_ = what;
}

std::string LMcollection::TakeError() { return std::exchange(unreported_, std::string()); }

bool LMcollection::readBlocks(std::int64_t first, std::int64_t count, unsigned char* out) const {
  // Block k starts at byte k * 32, and want covers count whole blocks.
  std::size_t want = std::size_t(count) * kBlock, got = 0;
  const off_t at = off_t(first) * kBlock;
  while (got < want) {
    const ssize_t r = ::pread(fd_, out + got, want - got, at + off_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      fail(systemError(errno));
      return false;
    }
    if (r == 0) {  // shorter than we made it: the rest reads as empty
      std::memset(out + got, 0, want - got);
      break;
    }
    got += std::size_t(r);
  }
  return true;
}

bool LMcollection::writeBlock(std::int64_t block, const unsigned char* data) {
  std::size_t done = 0;
  while (done < std::size_t(kBlock)) {
    const ssize_t w =
        ::pwrite(fd_, data + done, kBlock - done, off_t(block) * kBlock + off_t(done));
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as EIO, so the loop cannot spin forever.
    if (w <= 0) {
      fail(systemError(w < 0 ? errno : EIO));
      return false;
    }
    done += std::size_t(w);
  }
  return true;
}

bool LMcollection::Clear() {
  // Truncating to zero empties every block, and blocks_ is then reset to match the file.
  if (::ftruncate(fd_, 0) != 0) {
    fail(systemError(errno));
    return false;
  }
  blocks_ = 0;
  return true;
}

bool LMcollection::Add(int id) {
  if (id < 0) return false;
  const std::int64_t k = id / kIdsPerBlock;
  const int b = id % kIdsPerBlock;
  unsigned char block[kBlock] = {};
  // ftruncate fills the new blocks with zeros, so the id's block starts empty and needs no read.
  // For example, id 1000 on a one-block file makes it four blocks long.
  if (k >= blocks_) {
    if (::ftruncate(fd_, off_t(k + 1) * kBlock) != 0) {
      fail(systemError(errno));
      return false;
    }
    blocks_ = k + 1;
  } else if (!readBlocks(k, 1, block)) {
    return false;
  }
  // For id 1000 (block 3, bit 232), byte 29 gets the mask 1.
  block[b / 8] |= (unsigned char)(1u << (b % 8));
  return writeBlock(k, block);
}

bool LMcollection::Remove(int id) {
  if (id < 0) return false;
  const std::int64_t k = id / kIdsPerBlock;
  const int b = id % kIdsPerBlock;
  // A block past the end already holds no ids, so there is nothing to clear and the file does not
  // grow.
  if (k >= blocks_) return true;
  unsigned char block[kBlock];
  if (!readBlocks(k, 1, block)) return false;
  block[b / 8] &= (unsigned char)~(1u << (b % 8));
  return writeBlock(k, block);
}

bool LMcollection::Contains(int id) const {
  if (id < 0) return false;
  const std::int64_t k = id / kIdsPerBlock;
  const int b = id % kIdsPerBlock;
  if (k >= blocks_) return false;
  unsigned char block[kBlock];
  // A read failure answers false, with the failure recorded through fail.
  return readBlocks(k, 1, block) && (block[b / 8] & (1u << (b % 8)));
}

std::int64_t LMcollection::scanForward(std::int64_t from, unsigned char* block) const {
  std::vector<unsigned char> buf;
  // Reads up to kScanChunk blocks per call instead of one block at a time.
  for (std::int64_t k = std::max<std::int64_t>(from, 0); k < blocks_;) {
    const std::int64_t n = std::min(kScanChunk, blocks_ - k);
    buf.resize(std::size_t(n) * kBlock);
    if (!readBlocks(k, n, buf.data())) return -1;
    for (std::int64_t i = 0; i < n; ++i) {
      const unsigned char* p = buf.data() + i * kBlock;
      if (!emptyBlock(p)) {
        std::memcpy(block, p, kBlock);
        return k + i;
      }
    }
    k += n;
  }
  return -1;
}

std::int64_t LMcollection::scanBackward(std::int64_t from, unsigned char* block) const {
  std::vector<unsigned char> buf;
  // end is one past the last block to look at. from is clamped to the file, and a negative from
  // ends the loop at once.
  for (std::int64_t end = std::min(from, blocks_ - 1) + 1; end > 0;) {
    const std::int64_t n = std::min(kScanChunk, end);
    // Chunks go downward: with 5000 blocks and from 4999 they are 2952..4999, then 904..2951, then
    // 0..903.
    const std::int64_t k = end - n;
    buf.resize(std::size_t(n) * kBlock);
    if (!readBlocks(k, n, buf.data())) return -1;
    for (std::int64_t i = n - 1; i >= 0; --i) {
      const unsigned char* p = buf.data() + i * kBlock;
      if (!emptyBlock(p)) {
        std::memcpy(block, p, kBlock);
        return k + i;
      }
    }
    end = k;
  }
  return -1;
}

int LMcollection::First() const {
  unsigned char block[kBlock];
  const std::int64_t k = scanForward(0, block);
  // An empty or unreadable file gives 0, and so does a set holding only id 0.
  return k < 0 ? 0 : idOf(k, lowestBit(block, 0));
}

int LMcollection::Last() const {
  unsigned char block[kBlock];
  // The scan starts at the file's last block; an empty file passes -1 and gets 0.
  const std::int64_t k = scanBackward(blocks_ - 1, block);
  return k < 0 ? 0 : idOf(k, highestBit(block, kIdsPerBlock - 1));
}

int LMcollection::Next(int id) const {
  // A negative id starts the walk at the beginning and returns the lowest id.
  if (id < 0) return First();
  const std::int64_t k = id / kIdsPerBlock;
  const int b = id % kIdsPerBlock;
  unsigned char block[kBlock];
  if (k < blocks_) {
    if (!readBlocks(k, 1, block)) return 0;
    // For b of 255 the search starts at 256 and finds nothing, so the walk moves on to later
    // blocks.
    if (const int bit = lowestBit(block, b + 1); bit >= 0) return idOf(k, bit);
  }
  // Also reached for an id past the file, where the scan starts beyond blocks_ and finds nothing.
  const std::int64_t later = scanForward(k + 1, block);
  return later < 0 ? 0 : idOf(later, lowestBit(block, 0));
}

int LMcollection::Prev(int id) const {
  // No id lies below 0.
  if (id <= 0) return 0;
  const std::int64_t k = id / kIdsPerBlock;
  const int b = id % kIdsPerBlock;
  unsigned char block[kBlock];
  if (k < blocks_) {
    if (!readBlocks(k, 1, block)) return 0;
    // For b of 0 the search gets -1 and finds nothing, so the walk moves on to earlier blocks.
    if (const int bit = highestBit(block, b - 1); bit >= 0) return idOf(k, bit);
  }
  // k - 1 may lie past the file when the id is beyond its end, and scanBackward clamps it to the
  // last block.
  const std::int64_t earlier = scanBackward(k - 1, block);
  return earlier < 0 ? 0 : idOf(earlier, highestBit(block, kIdsPerBlock - 1));
}

std::int64_t LMcollection::Count() const {
  std::int64_t count = 0;
  std::vector<unsigned char> buf;
  for (std::int64_t k = 0; k < blocks_;) {
    const std::int64_t n = std::min(kScanChunk, blocks_ - k);
    buf.resize(std::size_t(n) * kBlock);
    // A read error ends the count early and returns the ids counted so far.
    if (!readBlocks(k, n, buf.data())) return count;
    for (unsigned char c : buf) count += std::popcount(c);
    k += n;
  }
  return count;
}

}  // namespace session
