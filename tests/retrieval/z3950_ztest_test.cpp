// The Z39.50 client against a real target, yaz-ztest: Init, Search with every query form the
// query builders produce (checked in the target's own log), Present of records in windows as
// the list browser asks for them, Scan, and the exchange log of a real exchange.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "common/yaz_ztest.h"
#include "forms/script_compiler.h"
#include "platform/codepage.h"
#include "retrieval/exchange_log.h"
#include "retrieval/marc_reader.h"
#include "retrieval/marc_state.h"
#include "retrieval/z3950_pdu.h"
#include "retrieval/z3950_query.h"
#include "retrieval/z3950_socket.h"
#include "retrieval/z3950_source.h"

using namespace platform::literals;
using namespace retrieval;

namespace {

using Lines = std::vector<std::string>;

const Lines kWords = {"ala",  "album", "banan",  "kot", "kotek", "kotlina", "kotwica", "las",
                      "lipa", "mak",   "malina", "nos", "okno",  "pies",    "rok",     "sowa",
                      "tor",  "ulica", "woda",   "zamek", "zebra", "zima",  "zupa"};

class ZtestTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zuva_test::YazZtest::available()) GTEST_SKIP() << "yaz-ztest is not installed";
    target = std::make_unique<zuva_test::YazZtest>(kWords);
    ASSERT_TRUE(target->started()) << target->log();
    client.setMessageSink([this](const std::string& m) { messages.push_back(m); });
  }

  bool connect(const std::string& user = "", const std::string& password = "") {
    return client.Connect("127.0.0.1", target->port(), user, password);
  }
  // The target's log line of the last request of a kind ("Search", "Scan"), waiting for it.
  std::string lastLogLine(const std::string& kind, const std::string& text) {
    EXPECT_TRUE(target->waitForLog(text)) << target->log();
    const Lines lines = target->logLines("[request] " + kind + " ");
    return lines.empty() ? "" : lines.back();
  }

  std::unique_ptr<zuva_test::YazZtest> target;
  Z3950Client client{SocketTransportFactory()};
  Lines messages;
};

Bib1Attributes prefix(char c) { return PrefixAttributes(c).value(); }

std::unique_ptr<forms::script_program> compileDisplay(const std::string& source) {
  std::istringstream in(source);
  Lines errors;
  auto p = forms::compile_script(in, {}, "U.scr", [&](const std::string& m) { errors.push_back(m); });
  EXPECT_TRUE(p) << (errors.empty() ? "" : errors[0]);
  return p;
}

}  // namespace

TEST_F(ZtestTarget, InitAnnouncesTheTargetsOptions) {
  ASSERT_TRUE(connect());
  EXPECT_TRUE(client.options()[kOptSearch]);
  EXPECT_TRUE(client.options()[kOptPresent]);
  EXPECT_TRUE(client.options()[kOptScan]);
  EXPECT_FALSE(client.options()[kOptAccessCtrl]);
  EXPECT_TRUE(target->waitForLog(std::string("Init OK - ID:") + kImplementationId)) << target->log();
}

TEST_F(ZtestTarget, EachQueryFormReachesTheTargetAsMeant) {
  const std::string title = EncodeTerm("kot", prefix('!'));
  const std::string author = EncodeTerm("pies", prefix('@'));
  const std::string pair = title + author;
  const std::string titlePqf = "@attr 1=4 @attr 3=1 @attr 4=2 kot";
  const std::string authorPqf = "@attr 1=1003 @attr 4=2 pies";
  struct Row {
    std::string query, pqf;
  };
  const std::vector<Row> rows = {
      {author, authorPqf},
      {title, titlePqf},
      {EncodeTerm("kot", prefix('&')), "@attr 1=21 @attr 2=3 @attr 3=1 @attr 4=1 @attr 5=1 @attr 6=1 kot"},
      {EncodeTerm("83-01", prefix('$')), "@attr 1=7 @attr 2=3 @attr 3=1 @attr 4=1 @attr 5=1 @attr 6=1 83-01"},
      {EncodeTerm("0867", prefix('#')), "@attr 1=8 @attr 2=3 @attr 3=1 @attr 4=1 @attr 5=1 @attr 6=1 0867"},
      {EncodeTerm("PWN", prefix('^')), "@attr 1=1018 @attr 4=2 PWN"},
      {EncodeAnd(pair), "@and " + titlePqf + " " + authorPqf},
      {EncodeOr(pair), "@or " + titlePqf + " " + authorPqf},
      {EncodeAndNot(pair), "@not " + titlePqf + " " + authorPqf},
      {EncodeOr(EncodeAnd(pair) + EncodeTerm("kot", prefix('&'))),
       "@or @and " + titlePqf + " " + authorPqf +
           " @attr 1=21 @attr 2=3 @attr 3=1 @attr 4=1 @attr 5=1 @attr 6=1 kot"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pqf);
    ASSERT_TRUE(connect()) << client.error();  // every search connects anew
    EXPECT_EQ(client.Search("Default", row.query, 7, 7), "");
    const std::string expected = "RPN @attrset Bib-1 " + row.pqf;
    const std::string line = lastLogLine("Search", expected);
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), expected.size())), expected) << line;
  }
}

TEST_F(ZtestTarget, ARejectedSearchGivesTheTargetsReason) {
  ASSERT_TRUE(connect());
  // The target returns no record and names the database in its diagnostic's addinfo.
  EXPECT_EQ(client.Search("Nieznana", EncodeTerm("kot", prefix('!')), 7, 7), "Błąd - Nieznana"_cp);
  EXPECT_EQ(client.count(), 0);
  EXPECT_NE(lastLogLine("Search", "Search Nieznana ERROR 109").find("ERROR 109"), std::string::npos);
}

TEST_F(ZtestTarget, TheBrowserPresentsRecordsInWindowsAndShowsThemThroughTheDisplayProgram) {
  ASSERT_TRUE(connect());
  // The target takes the leading digits of a term as the hit count.
  ASSERT_EQ(client.Search("Default", EncodeTerm("30", prefix('!')), 7, 7), "");
  ASSERT_EQ(client.count(), 30);
  auto program = compileDisplay(
      "BEGIN PRINT('Rodzaj ' + REKORD) GRUPA('003Z') PRINT('Źródło: ' + POLE) BACK END"_cp);
  // The display program of kind U, chosen as a display format would.
  MarcReaderState state;
  state.displayPrograms['U'] = program.get();
  Z3950ListSource source(client, ReaderMarcDisplay(state));
  source.setMessageSink([this](const std::string& m) { messages.push_back(m); });
  EXPECT_EQ(source.first(), "1");
  EXPECT_EQ(source.last(), "30");

  // Record 1: the records 1 to 8 (7 after it); record 10: 9 to 17, those held not asked again.
  std::optional<Lines> lines = source.rows("1");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0], "Rodzaj U");
  EXPECT_EQ((*lines)[1], "Źródło: DLC"_cp);
  ASSERT_TRUE(source.rows("10"));
  // Held records and the empty key send nothing; the last record the window 23 to 30.
  EXPECT_TRUE(source.rows("2"));
  EXPECT_FALSE(source.rows(""));
  EXPECT_FALSE(source.rows("31"));
  ASSERT_TRUE(source.rows("30"));
  ASSERT_TRUE(target->waitForLog("Default 23+8")) << target->log();
  EXPECT_EQ(target->logLines("[request] Present ").size(), 3u) << target->log();
  EXPECT_TRUE(target->waitForLog("Default 1+8"));
  EXPECT_TRUE(target->waitForLog("Default 9+9"));

  for (int k : {1, 9, 17, 23, 30}) {
    SCOPED_TRACE(k);
    const std::string& r = client.record(k);
    ASSERT_GE(r.size(), 24u);
    EXPECT_EQ(std::stoul(r.substr(0, 5)), r.size());
    EXPECT_EQ(r.back(), '\x1D');
  }
  EXPECT_FALSE(client.fetched(18));
  EXPECT_FALSE(client.fetched(22));
  // The target repeats its records every 24 positions: each is stored where it belongs.
  auto number = [&](int k) { return ReadIso2709(client.record(k), state)->GetValue("001Z.1.1.1.1"); };
  EXPECT_FALSE(number(1).empty());
  EXPECT_EQ(number(25), number(1));
  EXPECT_NE(number(2), number(1));
  // The target stores field 010's data after all the others: every field is read at its place.
  const auto first = ReadIso2709(client.record(1), state);
  EXPECT_EQ(first->GetValue("010Z.1.1.1.1"), "^a" + first->GetValue("001Z.1.1.1.1"));
  EXPECT_EQ(first->GetValue("245Z.1.1.1.1"), "^aHow to program a computer");
  EXPECT_TRUE(messages.empty());

  // Without a display program the record's fields are listed plainly.
  state.displayPrograms['U'] = nullptr;
  lines = source.rows("1");
  ASSERT_TRUE(lines);
  ASSERT_FALSE(lines->empty());
  EXPECT_EQ((*lines)[0], "LDR " + client.record(1).substr(0, 24));
}

TEST_F(ZtestTarget, ScanReturnsTheTermsAroundTheOneAskedFor) {
  ASSERT_TRUE(connect());
  Lines terms;
  EXPECT_EQ(client.Scan("Default", EncodeAttributesPlusTerm("kot", prefix('!')), 20, terms), "");
  const Lines expected(kWords.begin() + 2, kWords.begin() + 22);
  Lines upper;
  for (const std::string& w : expected) upper.push_back(QByteArray::fromStdString(w).toUpper().toStdString());
  EXPECT_EQ(terms, upper);
  EXPECT_NE(lastLogLine("Scan", "@attr 1=4 @attr 3=1 @attr 4=2 kot").find("Default OK 20"),
            std::string::npos);

  // Near the end the target has fewer terms than asked for (status 5): they are kept.
  ASSERT_TRUE(connect());
  EXPECT_EQ(client.Scan("Default", EncodeAttributesPlusTerm("zebra", prefix('!')), 20, terms), "");
  EXPECT_EQ(terms, (Lines{"ZAMEK", "ZEBRA", "ZIMA", "ZUPA"}));
}

TEST_F(ZtestTarget, TheExchangeLogHoldsBothDirectionsWithThePasswordMasked) {
  QTemporaryDir dir;
  const std::string log = dir.path().toStdString() + "/Z3950.log";
  // A client of its own, with the log named, so the fixture's client logs nothing.
  Z3950Client logging{SocketTransportFactory({}, log)};
  const bool connected = logging.Connect("127.0.0.1", target->port(), "jan", "tajne");
  const std::string searched = logging.Search("Default", EncodeTerm("3", prefix('!')), 7, 7);
  ASSERT_TRUE(connected);
  EXPECT_EQ(searched, "");
  EXPECT_TRUE(target->waitForLog("Auth idPass jan"));

  std::ifstream in(log, std::ios::binary);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const InitPdu init = EncodeInitRequest("jan", "tajne");
  // The Init request as sent but masked, the target's answer, then the search and its answer.
  ASSERT_EQ(logged.rfind(init.log_copy, 0), 0u);
  EXPECT_EQ(logged.find("tajne"), std::string::npos);
  std::size_t used = 0;
  std::optional<DataElement> initAnswer = DecodeBuffer(std::string_view(logged).substr(init.log_copy.size()), &used);
  ASSERT_TRUE(initAnswer);
  EXPECT_EQ(initAnswer->tag, 21);
  const std::string search = EncodeSearchRequest("Default", EncodeTerm("3", prefix('!')));
  const std::size_t at = init.log_copy.size() + used;
  ASSERT_EQ(logged.substr(at, search.size()), search);
  std::optional<DataElement> searchAnswer = DecodeBuffer(std::string_view(logged).substr(at + search.size()), &used);
  ASSERT_TRUE(searchAnswer);
  EXPECT_EQ(searchAnswer->tag, 23);
  EXPECT_EQ(at + search.size() + used, logged.size());
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}
