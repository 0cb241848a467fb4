// Shared objects opened by path: failures keep the loader's reason, a bare name is never searched
// for, and a symbol counts only when the library itself defines it.
#include "platform/dynamic_library.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

using platform::DynamicLibrary;

namespace {

const std::string kDir = ZUVA_TEST_CONVERTERS;

TEST(DynamicLibrary, WhatCannotBeOpenedKeepsTheReason) {
  QTemporaryDir dir;
  const std::string text = dir.path().toStdString() + "/tekst.so";
  std::ofstream(text) << "to nie jest biblioteka\n";
  // libc.so.6 is loaded already, yet a bare name would have the loader search the system.
  for (const std::string& path : {dir.path().toStdString() + "/brak.so", text, std::string("libc.so.6")}) {
    SCOPED_TRACE(path);
    DynamicLibrary lib = DynamicLibrary::Open(path);
    EXPECT_FALSE(lib.loaded());
    EXPECT_FALSE(lib.error().empty());
    EXPECT_EQ(lib.Symbol("initialize"), nullptr);
  }
}

TEST(DynamicLibrary, SymbolsOfTheLibraryItselfOnly) {
  DynamicLibrary full = DynamicLibrary::Open(kDir + "/kdz_test_full.so");
  ASSERT_TRUE(full.loaded()) << full.error();
  EXPECT_NE(full.Symbol("initialize"), nullptr);
  EXPECT_NE(full.Symbol("translate"), nullptr);
  EXPECT_EQ(full.Symbol("read_key"), nullptr);  // not exported

  // The plain library links the full one: the loader would find its entries through it.
  DynamicLibrary plain = DynamicLibrary::Open(kDir + "/kdz_test_plain.so");
  ASSERT_TRUE(plain.loaded()) << plain.error();
  EXPECT_NE(plain.Symbol("kdz_test_plain_marker"), nullptr);
  EXPECT_EQ(plain.Symbol("initialize"), nullptr);
  EXPECT_NE(plain.error().find("initialize"), std::string::npos);
  EXPECT_EQ(plain.Symbol("translate"), nullptr);
  EXPECT_EQ(plain.Symbol("malloc"), nullptr);
}

}  // namespace
