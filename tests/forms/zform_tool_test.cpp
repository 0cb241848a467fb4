// zform DESCRIPTION [--record FILE] [--actions FILE] [--set NAME=VALUE ...] [--png FILE]: what it
// lists, the actions it runs as the record editor does, and its exit status.
#include "forms/zform_tool.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/test_support.h"

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun runTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = forms::RunFormTool(args, out, err);
  return {status, out.str(), err.str()};
}

std::string fixture(const char* name) { return zuva_test::fixture(std::string("forms/zform/") + name); }

}  // namespace

// The card form over a UTF-8 record: its SHOW, CHANGE and EXIT actions run. The change action of
// A.1 refreshes A.1 itself, once per change; B.1 left empty files an error and stays empty.
TEST(ZformTool, BuildsRunsTheActionsAndListsElementsAndFields) {
  QTemporaryDir dir;
  const std::string png = dir.filePath("karta.png").toStdString();
  ToolRun r = runTool({fixture("karta.epr"), "--record", fixture("karta.rec"), "--actions",
                       fixture("karta.act"), "--set", "A.1=Inwokacja", "--set", "B.1=",
                       "--png", png});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "LABEL - 2 2 30 13 Tytuł:\n"
            "FIELD A.1 60 0 200 20 Inwokacja!\n"
            "FIELD B.1 60 25 200 20 \n"
            "LIST - 301 53 16 37 1\n"
            "LABEL - 2 52 11 13 1.\n"
            "FIELD R.1 30 50 100 20 pierwszy wiersz\n"
            "LABEL - 2 74 11 13 2.\n"
            "FIELD R.2 30 72 100 20 drugi\n"
            "TEXT T 0 100 200 40 Autor: \n"
            "A.1=Inwokacja!\n"
            "R.1=pierwszy wiersz\n"
            "R.2=drugi\n"
            "Ż.1=źdźbło\n"
            "B.1=\n");
  const QImage picture(QString::fromStdString(png));
  EXPECT_FALSE(picture.isNull());
}

TEST(ZformTool, RefusedHugeAndUnreadableForms) {
  // Five nested LISTs of ten rows: refused at once, in the compiler's two texts.
  ToolRun r = runTool({fixture("zagniezdzone.epr")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Formularz jest zbyt duży [jest: END]\nLinia: \"END\"\n");

  // Coordinates beyond 32 bits are held at the compiler's limit.
  r = runTool({fixture("wspolrzedne.epr")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "FIELD A 2000000 -2000000 1000000 20 \n");

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{fixture("brak.epr")},
        std::vector<std::string>{fixture("karta.epr"), "--record", fixture("brak.rec")},
        std::vector<std::string>{fixture("karta.epr"), "--set", "bez-znaku-rownosci"},
        std::vector<std::string>{}}) {
    r = runTool(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args.back());
    EXPECT_FALSE(r.err.empty());
  }
}

// A description and an action file, each with one faulty line of two megabytes: standard error
// holds the first messages, each quoting a part of the line, and the count of the rest.
TEST(ZformTool, FaultyLinesOfTwoMegabytesKeepStandardErrorSmall) {
  QTemporaryDir dir;
  const std::string form = dir.filePath("dlugi.epr").toStdString();
  const std::string actions = dir.filePath("dlugi.act").toStdString();
  std::string elements, statements;
  while (elements.size() < (2u << 20)) elements += "MULTILINE ";
  while (statements.size() < (2u << 20)) statements += ") ";
  std::ofstream(form, std::ios::binary) << "BEGIN\n" << elements << "\nFIELD 'A' ON 1, 1, 100\nEND\n";
  std::ofstream(actions, std::ios::binary) << "[SHOW *]\nBEGIN\n" << statements << "\nEND\n";
  ToolRun r = runTool({form, "--actions", actions});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 400);
  EXPECT_LT(r.err.size(), 40000u);
  EXPECT_EQ(r.err.rfind("Błędny element opisu MULTILINE [jest: MULTILINE]\nLinia: \"MULTILINE ", 0), 0u)
      << r.err.substr(0, 400);
  EXPECT_NE(r.err.find("Dalszych komunikatów: " + std::to_string(2 * (elements.size() / 10) - 20) + "\n"),
            std::string::npos);
  EXPECT_NE(r.err.find("Dalszych komunikatów: " + std::to_string(statements.size() - 20) + "\n"),
            std::string::npos);
}
