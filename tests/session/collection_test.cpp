/*
 * Checks LMcollection, a set of record numbers kept as a bit file named N.KOL in a working folder.
 * Create picks a number above the highest already in the folder, Add, Remove and Clear rewrite the
 * file in 32-byte blocks of 256 bits, and First, Last, Next and Prev walk the set in order, giving
 * 0 past either end. Destroying a collection deletes its file. Creation by parallel threads and by
 * separate processes must give distinct files, and an unusable folder makes Create retry with
 * pauses before giving up.
 */
#include "session/collection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <cstdio>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <thread>

#include "platform/codepage.h"

using namespace platform::literals;
using namespace session;

namespace {

// Each test gets a fresh temporary folder; folder_ holds its path with a trailing slash.
class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString() + "/";
  }
  // Creates an empty file of the given name, enough for Create to count its number.
  void touch(const std::string& name) {
    QFile f(QString::fromStdString(folder_ + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Reads the collection's file raw, or "<missing>" when it cannot be opened, so tests can compare
  // the exact bit layout.
  std::string bytes(const LMcollection& c) {
    QFile f(QString::fromStdString(c.Path()));
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    const QByteArray b = f.readAll();
    return std::string(b.constData(), std::size_t(b.size()));
  }

  QTemporaryDir dir_;
  std::string folder_;
  std::vector<int> waits_;
  std::vector<std::string> reactions_;
  // The pauses between tries and the reaction to an unusable folder are recorded, not carried out.
  ScopedCollectionReactions reactions{[this](int ms) { waits_.push_back(ms); },
                                      [this](const std::string& m) { reactions_.push_back(m); }};
};

TEST_F(CollectionTest, FilesAreNumberedAboveTheHighestInTheFolder) {
  struct Case { std::vector<std::string> present; std::string expected; };
  // 20.txt must not raise the number while 9x.KOL counts as 9, so the expected name is 10.KOL.
  const std::vector<Case> cases = {
      {{}, "1.KOL"},
      {{"3.KOL", "12.KOL"}, "13.KOL"},
      {{"x.KOL"}, "1.KOL"},                                  // counts as 0
      {{"7.kol", "20.txt", "5.a.KOL", "9x.KOL"}, "10.KOL"},  // leading digits before the first "."
      {{"99999999999999999999999.KOL"}, "1000000000000000.KOL"},
  };
  for (const Case& c : cases) {
    // Empties the folder so each case sees only its own files.
    for (const QString& old : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(dir_.path() + "/" + old);
    for (const std::string& name : c.present) touch(name);
    std::string error;
    auto col = LMcollection::Create(folder_, &error);
    ASSERT_NE(col, nullptr) << error;
    EXPECT_EQ(col->FileName(), c.expected);
    EXPECT_EQ(std::to_string(lastCollectionNumber()) + ".KOL", c.expected);
    EXPECT_EQ(QFileInfo(QString::fromStdString(col->Path())).size(), 0);
  }
  // A second collection while the first lives gets the next number; freeing deletes the file.
  for (const QString& old : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(dir_.path() + "/" + old);
  auto a = LMcollection::Create(folder_);
  // While a lives its 1.KOL stays on disk, so b must take 2.
  auto b = LMcollection::Create(folder_);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->FileName(), "1.KOL");
  EXPECT_EQ(b->FileName(), "2.KOL");
  const QString path = QString::fromStdString(a->Path());
  a.reset();
  EXPECT_FALSE(QFile::exists(path));
  // A usable folder needs no retry pauses.
  EXPECT_TRUE(waits_.empty());
}

TEST_F(CollectionTest, BitsBlocksAndWalking) {
  auto c = LMcollection::Create(folder_);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->First(), 0);
  EXPECT_EQ(c->Last(), 0);
  EXPECT_EQ(c->Count(), 0);

  // 600 = block 2, bit 88 = byte 11 bit 0: three blocks, one bit set.
  ASSERT_TRUE(c->Add(600));
  std::string expected(96, '\0');
  // Bit 0 is the byte's lowest bit, so it is set as 0x01.
  expected[2 * 32 + 11] = 0x01;
  EXPECT_EQ(bytes(*c), expected);
  // Adding a number already present succeeds and still counts once.
  ASSERT_TRUE(c->Add(600));
  EXPECT_EQ(c->Count(), 1);

  for (int id : {1, 7, 8, 255, 256, 5000}) ASSERT_TRUE(c->Add(id));
  // The file length follows the highest number: 5000 / 256 = 19, so 20 blocks of 32 bytes make 640
  // bytes.
  EXPECT_EQ(bytes(*c).size(), std::size_t(5000 / 256 + 1) * 32);
  EXPECT_EQ(c->First(), 1);
  EXPECT_EQ(c->Last(), 5000);
  struct Walk { int from, next, prev; };
  // Next and Prev accept any start, present or not: 0 and negative starts lead to the first
  // number, and past the last Next gives 0 while Prev gives the last.
  for (const Walk& w : std::vector<Walk>{{0, 1, 0}, {1, 7, 0}, {7, 8, 1}, {8, 255, 7},
                                         {255, 256, 8}, {256, 600, 255}, {600, 5000, 256},
                                         {5000, 0, 600}, {4000, 5000, 600}, {100000, 0, 5000},
                                         {-3, 1, 0}})
    EXPECT_TRUE(c->Next(w.from) == w.next && c->Prev(w.from) == w.prev)
        << w.from << ": " << c->Next(w.from) << " " << c->Prev(w.from);

  // Negative numbers are refused by Add and never contained.
  EXPECT_FALSE(c->Add(-1));
  EXPECT_FALSE(c->Contains(-1));
  ASSERT_TRUE(c->Remove(255));
  ASSERT_TRUE(c->Remove(999999));  // beyond the last block: nothing changes
  // Removal never shrinks the file, and removing beyond its end still reports success.
  EXPECT_EQ(bytes(*c).size(), std::size_t(5000 / 256 + 1) * 32);
  EXPECT_FALSE(c->Contains(255));
  EXPECT_FALSE(c->Contains(999999));
  EXPECT_EQ(c->Next(8), 256);
  EXPECT_EQ(c->Count(), 6);

  // Clear truncates the file to nothing rather than zeroing its blocks.
  ASSERT_TRUE(c->Clear());
  EXPECT_EQ(bytes(*c), "");
  EXPECT_EQ(c->First(), 0);
  EXPECT_FALSE(c->Contains(600));
  EXPECT_FALSE(c->Failed());
}

TEST_F(CollectionTest, AMillionRecords) {
  auto c = LMcollection::Create(folder_);
  ASSERT_NE(c, nullptr);
  constexpr int kCount = 1'000'000;
  auto id = [](int i) { return 3 * i + 2; };  // 2, 5, 8, ... 2999999
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(c->Add(id(i)));
  // 2999999 / 256 = 11718, so 11719 blocks of 32 bytes, 375008 bytes.
  EXPECT_EQ(QFileInfo(QString::fromStdString(c->Path())).size(), (id(kCount - 1) / 256 + 1) * 32);
  EXPECT_EQ(c->Count(), kCount);
  EXPECT_EQ(c->First(), 2);
  EXPECT_EQ(c->Last(), id(kCount - 1));
  for (int x : {0, 1, 2, 3, 4, 5, 255, 256, 257, 2999998, 2999999, 3000000})
    EXPECT_EQ(c->Contains(x), x % 3 == 2 && x <= id(kCount - 1)) << x;

  // The forward walk must meet every added number in order; it stops at the first wrong one so a
  // fault gives one message, not a million.
  int walked = 0;
  for (int x = c->First(); x != 0; x = c->Next(x)) {
    if (x != id(walked)) {
      ADD_FAILURE() << "walk met " << x << " where " << id(walked) << " was due";
      break;
    }
    ++walked;
  }
  EXPECT_EQ(walked, kCount);
  int back = 0;
  // Only the last thousand numbers are walked backward.
  for (int x = c->Last(); x != 0 && back < 1000; x = c->Prev(x)) ASSERT_EQ(x, id(kCount - 1 - back++));
}

TEST_F(CollectionTest, AnUnusableFolderIsTriedFourTimesThenStopsTheProgram) {
  const std::string unusable = folder_ + "brak/";
  std::string error;
  // Create fails with an error text after four tries, which leave three recorded pauses of 500 ms.
  EXPECT_EQ(LMcollection::Create(unusable, &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(waits_, (std::vector<int>{500, 500, 500}));
  EXPECT_EQ(lastCollectionNumber(), 1);

  // The reaction in place takes the text; the show routine is for runs without one.
  const auto show = [](const std::string& text) { ADD_FAILURE() << "shown: " << text; };
  // The failure returns null and produces exactly one reaction, carrying the folder access
  // message.
  EXPECT_EQ(NewCollectionOrStop(unusable, show), nullptr);
  EXPECT_EQ(reactions_, (std::vector<std::string>{"Brak dostępu do folderu roboczego"_cp}));

  // For a usable folder it returns a collection and adds no reaction.
  EXPECT_NE(NewCollectionOrStop(folder_, show), nullptr);
  EXPECT_EQ(reactions_.size(), 1u);
}

TEST_F(CollectionTest, CollectionsMadeAtOnceGetDifferentFiles) {
  // Threads of one program: the lock serialises them.
  constexpr int kThreads = 8;
  std::vector<std::unique_ptr<LMcollection>> made(kThreads);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot of made, so the vector needs no lock.
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([this, &made, i] { made[i] = LMcollection::Create(folder_); });
  for (auto& t : threads) t.join();
  std::set<std::string> names;
  for (const auto& c : made) {
    ASSERT_NE(c, nullptr);
    names.insert(c->FileName());
  }
  EXPECT_EQ(names.size(), std::size_t(kThreads));
  // Clearing destroys the collections and so deletes their files before the process part starts.
  made.clear();

  // Separate programs sharing the folder: each is released at the same moment and keeps its file
  // until told to end.
  constexpr int kPrograms = 4;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Children find the folder through this variable; without it the child test skips.
  env.insert("ZUVA_COLLECTION_CHILD", QString::fromStdString(folder_));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  std::vector<std::unique_ptr<QProcess>> programs;
  for (int i = 0; i < kPrograms; ++i) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    // Each child is this same test binary run with a filter that selects only the child test
    // below.
    p->start(QCoreApplication::applicationFilePath(),
             {"--gtest_filter=CollectionChild.MakesOneCollectionWhenReleased"});
    programs.push_back(std::move(p));
  }
  auto readMarked = [](QProcess& p, const QByteArray& mark) -> QByteArray {
    QByteArray seen;
    while (true) {
      const int at = seen.indexOf(mark);
      if (at >= 0) {
        const int end = seen.indexOf('\n', at);
        if (end >= 0) return seen.mid(at + mark.size(), end - at - mark.size());
      }
      if (!p.waitForReadyRead(60000)) return "<none>";
      seen += p.readAllStandardOutput();
    }
  };
  // READY is followed directly by its newline, so an empty result means the child is now waiting
  // on its standard input.
  for (auto& p : programs) ASSERT_EQ(readMarked(*p, "READY"), "") << p->readAllStandardError().toStdString();
  // Children are released only after all have reported ready, so their Create calls overlap.
  for (auto& p : programs) p->write("go\n");
  std::set<QByteArray> made2;
  for (auto& p : programs) {
    const QByteArray name = readMarked(*p, "KOL:");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder_) + QString::fromLatin1(name))) << name.toStdString();
    made2.insert(name);
  }
  EXPECT_EQ(made2.size(), std::size_t(kPrograms));
  // Closing standard input ends each child's wait loop; its collection is then destroyed and its
  // file deleted, which leaves the folder empty.
  for (auto& p : programs) {
    p->closeWriteChannel();
    EXPECT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0);
  }
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

// Run by the test above as a separate program; does nothing on its own.
TEST(CollectionChild, MakesOneCollectionWhenReleased) {
  const QByteArray folder = qgetenv("ZUVA_COLLECTION_CHILD");
  if (folder.isEmpty()) GTEST_SKIP() << "runs only as a child of CollectionsMadeAtOnceGetDifferentFiles";
  // Signals readiness, then blocks on the first input line so the parent can release all children
  // together.
  std::cout << "READY\n" << std::flush;
  std::string line;
  std::getline(std::cin, line);
  std::string error;
  auto c = LMcollection::Create(folder.toStdString(), &error);
  ASSERT_NE(c, nullptr) << error;
  std::cout << "KOL:" << c->FileName() << "\n" << std::flush;
  // Holds the collection until the parent closes standard input, so its file stays on disk while
  // the other children pick their numbers.
  while (std::getline(std::cin, line)) {
  }
}

}  // namespace
