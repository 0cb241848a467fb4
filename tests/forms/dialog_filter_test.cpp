// The file dialog's filter from "description|pattern" pairs.
#include "forms/dialog_filter.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogFilterTest, PairsBecomeQtFilters) {
  const struct {
    const char* pairs;
    const char* filter;
  } cases[] = {
      {"Tekst|*.txt", "Tekst (*.txt)"},
      {"Obrazy|*.jpg;*.bmp|Wszystkie|*", "Obrazy (*.jpg *.bmp);;Wszystkie (*)"},
      {"Pusty| |Tekst|*.txt", "Tekst (*.txt)"},  // a pair without a pattern is left out
      {"Bez wzorca", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(forms::dialog_filter(c.pairs), c.filter) << c.pairs;
}

}  // namespace
