/*
 * Checks two text helpers against fixed examples: splitting Windows-style command lines into
 * arguments, and turning backslashed settings paths into local ones under a program folder the
 * test sets.
 */
#include "platform/launcher.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace {

// One table row: the raw line and the arguments it must split into.
struct SplitCase {
  std::string line;
  std::vector<std::string> args;
};

TEST(Launcher, SplitsWindowsCommandLines) {
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"   ", {}},
      {"a b  c", {"a", "b", "c"}},
      {"\"a b; $(x)\" c", {"a b; $(x)", "c"}},
      {"\"NAKLEJKI.DAT\" \"Biblioteka\" \"Dział\"", {"NAKLEJKI.DAT", "Biblioteka", "Dział"}},
      {"a\\\"b", {"a\"b"}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"c:\\dir\\file.txt", {"c:\\dir\\file.txt"}},
      {"\"\"", {""}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"open", {"open"}},
  };
  // The line is printed with any failure, so the failing row can be found.
  for (const auto& c : cases) EXPECT_EQ(platform::splitWindowsCommandLine(c.line), c.args) << c.line;
}

TEST(Paths, WindowsStylePathsOfSettings) {
  platform::setProgramFolder("/opt/zuva");
  EXPECT_EQ(platform::resolveFromProgramFolder(".\\robocze"), "/opt/zuva/robocze");
  // Relative paths are joined to the program folder with backslashes made slashes, without
  // collapsing "..".
  EXPECT_EQ(platform::resolveFromProgramFolder("..\\dane\\x"), "/opt/zuva/../dane/x");
  EXPECT_EQ(platform::resolveFromProgramFolder("/tmp\\a"), "/tmp/a");
  // Only the last part after a backslash or colon is kept; a bare ".." gives an empty name.
  EXPECT_EQ(platform::plainFileName("..\\..\\etc\\passwd"), "passwd");
  EXPECT_EQ(platform::plainFileName("c:evil"), "evil");
  EXPECT_EQ(platform::plainFileName(".."), "");
  // Reset so later tests do not start from "/opt/zuva".
  platform::setProgramFolder("");
}

}  // namespace
