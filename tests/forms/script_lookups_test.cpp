// Record scripts looking things up on the test catalogue server through the script session over
// an open database session: LAST, SELECT, REFERENCES and CFG over each kind of database.
#include <gtest/gtest.h>

#include "common/server_waits.h"
#include "common/test_server.h"
#include "forms/act_tcp.h"
#include "session/zuva_files.h"
#include "platform/codepage.h"

using namespace platform::literals;
using namespace forms;
using zuva_test::TestServer;

namespace {

using Lines = std::vector<std::string>;

session::ConnectionWaits testWaits() { return zuva_test::serverWaits(2000, 10); }

struct Connected {
  explicit Connected(const std::string& kind)
      : server({"--kind", kind}),
        files("127.0.0.1", server.port(), [this](const std::string& t) { errors.push_back(t); },
              false, testWaits()),
        scripts(files) {}
  TestServer server;
  Lines errors;
  session::zuva_files files;
  files_script_session scripts;

  Lines run(const std::string& source, Lines* messages = nullptr) {
    std::istringstream in(source);
    Lines compileErrors;
    auto program = compile_script(in, {}, "t.scr",
                                  [&](const std::string& m) { compileErrors.push_back(m); });
    EXPECT_NE(program, nullptr) << (compileErrors.empty() ? "" : compileErrors[0]);
    session::my_record record;
    return EXECUTE(&record, program.get(), "", "", {},
                   [&](const std::string& m) { if (messages) messages->push_back(m); }, {},
                   scripts.WhileOpen());
  }
};

}  // namespace

class ScriptLookups : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptLookups, SelectLastReferencesAndCfgAgainstTheServer) {
  Connected c(GetParam());
  ASSERT_TRUE(c.files.Opened()) << c.files.ErrorText();
  Lines messages;
  Lines printed = c.run(
      "BEGIN\n"
      "PRINT(SELECT('', 'A', 'Sienkiewicz*'))\n"    // the author tab, past Ćwiek
      "PRINT(SELECT('B', 'A', 'S*'))\n"             // no article by an author under S
      "PRINT(SELECT('AB', 'H', 'Język polski*'))\n"  // subject headings, both kinds
      "PRINT(LAST('H', 'Powieść polska'))\n"
      "PRINT(LAST('H', 'Nie ma takiego hasła'))\n"
      "PRINT(REFERENCES('A1')) PRINT(REFERENCES('A3')) PRINT(REFERENCES('A2'))\n"
      "PRINT(CFG('zamawianie')) PRINT(CFG('rekordy')) PRINT(CFG('brak'))\n"
      "END"_cp,
      &messages);
  EXPECT_TRUE(messages.empty()) << messages[0];
  // Sienkiewicz's records in key order, his series "Trylogia" (A205) among his novels.
  EXPECT_EQ(printed, (Lines{"A2|A205|A3|A4|", "", "A161|B1|A22|B2|A160|A158|", "Powieść polska"_cp, "",
                            "A10|B1|B3|", "A2|A4|", "", "T", "AB", ""}));
  EXPECT_TRUE(c.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScriptLookups, ::testing::Values("ZUVA2", "ZUVA3"));

TEST(ScriptLookupsZuva1, IndexLookUpsGiveNothingButCfgStillAnswers) {
  Connected c("ZUVA1");
  ASSERT_TRUE(c.files.Opened()) << c.files.ErrorText();
  const std::string before = c.server.trace();
  EXPECT_EQ(c.run("BEGIN PRINT(SELECT('', 'A', '*')) PRINT(LAST('H', ''))\n"
                  "PRINT(REFERENCES('1')) PRINT(CFG('edycja')) END"),
            (Lines{"", "", "", "1"}));
  EXPECT_EQ(c.server.trace(), before);  // no index request went out
}

TEST(ScriptSession, NoOpenDatabaseMeansNoLookUps) {
  Connected c("ZUVA3");
  ASSERT_TRUE(c.files.Opened());
  EXPECT_EQ(c.scripts.WhileOpen(), &c.scripts);
  // A session that never opened hands no script session to its runs.
  int port = 0;
  {
    TestServer gone;
    port = gone.port();
  }
  session::zuva_files failed("127.0.0.1", port, [](const std::string&) {}, false, testWaits());
  ASSERT_FALSE(failed.Opened());
  files_script_session scripts(failed);
  EXPECT_EQ(scripts.WhileOpen(), nullptr);
  session::my_record record;
  std::istringstream in("BEGIN PRINT(CFG('wersja') + REFERENCES('A1') + '.') END");
  auto program = compile_script(in, {}, "t.scr", {});
  EXPECT_EQ(EXECUTE(&record, program.get(), "", "", {}, {}, {}, scripts.WhileOpen()), Lines{"."});
}
