// zscript SCRIPT RECORD: the record file, the two output streams and the exit status.
#include "forms/zscript_tool.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "common/test_support.h"
#include "platform/codepage.h"

using namespace platform::literals;

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun runTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = forms::RunScriptTool(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace

TEST(ZscriptTool, RunsTheScriptOverTheRecordFile) {
  ToolRun r = runTool({zuva_test::fixture("scripts/zscript.scr"),
                       zuva_test::fixture("scripts/zscript.rec")});
  EXPECT_EQ(r.status, 0);
  // Fields in line order, CR dropped, the value keeping its "=", lines without "=" skipped;
  // printed bytes unchanged (CP1250); no external hook, no session.
  EXPECT_EQ(r.out, ".1 Pan Tadeusz\n.2 Wzór=x\n.10 dziesiąte\nREKORD=[] HEADER=[]\n.\na=b\n"_cp);
  EXPECT_EQ(r.err, "CFG=[] LAST=[]\nACT_TCP: za mało BACK\n"_cp);
}

TEST(ZscriptTool, CompileErrorsAndMissingFilesFail) {
  QTemporaryDir dir;
  const std::string script = dir.filePath("zle.scr").toStdString();
  std::ofstream(script) << "BEGIN\nPRINT('a'\nEND\n";
  const std::string record = zuva_test::fixture("scripts/zscript.rec");

  ToolRun r = runTool({script, record});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, script + ": Spodziewany ) [jest: END]\nLinia 3: \"END\"\n");

  r = runTool({script + ".brak", record});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Brak pliku \"" + script + ".brak\"\n");

  r = runTool({zuva_test::fixture("scripts/zscript.scr"), record + ".brak"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Brak pliku \"" + record + ".brak\"\n");

  r = runTool({script});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Użycie: zscript", 0), 0u);
}

// A script with one faulty line of two megabytes: standard error holds the first messages, each
// quoting a part of the line, and the count of the rest; the run fails.
TEST(ZscriptTool, AFaultyLineOfTwoMegabytesKeepsStandardErrorSmall) {
  QTemporaryDir dir;
  const std::string script = dir.filePath("dlugi.scr").toStdString();
  std::string line;
  while (line.size() < (2u << 20)) line += ") ";
  std::ofstream(script, std::ios::binary) << "BEGIN\n" << line << "\nEND\n";
  ToolRun r = runTool({script, zuva_test::fixture("scripts/zscript.rec")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_LT(r.err.size(), 20000u);
  EXPECT_EQ(r.err.rfind(script + ": Błędna instrukcja ) [jest: )]\nLinia 2: \""_cp, 0), 0u) << r.err.substr(0, 400);
  const std::string more = "\nDalszych komunikatów: "_cp + std::to_string(line.size() - 20) + "\n";
  ASSERT_GE(r.err.size(), more.size());
  EXPECT_EQ(r.err.substr(r.err.size() - more.size()), more);
}
