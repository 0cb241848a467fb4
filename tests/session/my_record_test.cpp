#include "session/my_record.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "platform/codepage.h"

using namespace platform::literals;
using namespace session;

namespace {

TEST(MyRecord, ValuesFlagsAndChanges) {
  my_record r;
  EXPECT_EQ(r.identifier, "");
  r.AddField("200a", "Pan Tadeusz"_cp, 1);
  r.AddField("200a", "second");  // a duplicate name: lookups take the first
  EXPECT_FALSE(r.Modified());
  EXPECT_EQ(r.GetValue("200a"), "Pan Tadeusz"_cp);
  EXPECT_EQ(r.GetValue("200A"), "");  // names compare exactly
  EXPECT_EQ(r.GetFlag("200a"), 1);

  // A change that is set back no longer counts.
  EXPECT_EQ(r.SetValue("200a", "Dziady"), nullptr);
  EXPECT_TRUE(r.Modified());
  EXPECT_EQ(r.fields[0]->loaded, "Pan Tadeusz"_cp);
  r.SetValue("200a", "Pan Tadeusz"_cp);
  EXPECT_FALSE(r.Modified());

  // An empty value for a missing field adds nothing.
  EXPECT_EQ(r.SetValue("700a", ""), nullptr);
  EXPECT_EQ(r.fields.size(), 2u);
  EXPECT_EQ(r.GetValue("700a"), "");

  // A working variable made by SetValue is not a change; an ordinary field is.
  my_field* w = r.SetValue("#licznik", "3");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->loaded, "");
  EXPECT_EQ(w->readonly, 0);
  EXPECT_FALSE(r.Modified());
  my_field* f = r.SetValue("700a", "Mickiewicz");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(r.fields.back().get(), f);
  EXPECT_TRUE(r.Modified());

  // Flag 0 on a missing field adds nothing; another flag appends a field with empty values.
  r.SetFlag("brak", 0);
  EXPECT_EQ(r.FindField("brak"), nullptr);
  r.SetFlag("nowe", 2);
  ASSERT_NE(r.FindField("nowe"), nullptr);
  EXPECT_EQ(r.GetFlag("nowe"), 2);
  EXPECT_EQ(r.GetValue("nowe"), "");
  r.SetFlag("200a", 0);
  EXPECT_EQ(r.GetFlag("200a"), 0);
  EXPECT_EQ(r.GetFlag("brak"), 0);
}

// Fields are made in blocks the record shares among them; each field must still live exactly as
// long as its unique_ptr, whatever record made it (the sanitizers catch a wrong release).
TEST(MyRecord, FieldsLiveAsLongAsTheirPointers) {
  std::unique_ptr<my_field> kept, last;
  std::vector<my_field*> addresses;
  {
    my_record r;
    // Past several blocks, with values long enough to leave the strings' own room.
    for (int i = 0; i < 700; ++i) {
      addresses.push_back(r.AddField("f" + std::to_string(i), std::string(40, char('a' + i % 26))));
      if (i == 350) r.fields.push_back(std::make_unique<my_field>());  // one made on its own
    }
    ASSERT_EQ(r.fields.size(), 701u);
    for (int i = 0; i < 700; ++i) {
      const my_field* f = r.FindField("f" + std::to_string(i));
      ASSERT_EQ(f, addresses[std::size_t(i)]);  // addresses stay valid while the record grows
      EXPECT_EQ(f->value, std::string(40, char('a' + i % 26)));
    }
    // Moved out of the record: the first field's block and the last one's outlive the record.
    kept = std::move(r.fields.front());
    last = std::move(r.fields.back());
    r.fields.erase(r.fields.begin() + 100, r.fields.begin() + 200);  // deleted while it lives
    my_record other;
    other.fields.push_back(std::move(r.fields[300]));  // owned by another record from now on
  }
  EXPECT_EQ(kept->name, "f0");
  EXPECT_EQ(kept->value, std::string(40, 'a'));
  EXPECT_EQ(last->name, "f699");
  kept.reset();
  last->value += "!";
  EXPECT_EQ(last->value, std::string(40, char('a' + 699 % 26)) + "!");
}

TEST(MyRecord, CopyValuesFollowsTheOtherRecordsOrder) {
  my_record a, b;
  a.AddField("x", "1");
  b.AddField("y", "2");
  b.AddField("x", "3");
  b.AddField("z", "");  // empty value for a missing field: not added
  a.CopyValues(b);
  ASSERT_EQ(a.fields.size(), 2u);
  EXPECT_EQ(a.fields[0]->name, "x");
  EXPECT_EQ(a.fields[0]->value, "3");
  EXPECT_EQ(a.fields[0]->loaded, "1");
  EXPECT_EQ(a.fields[1]->name, "y");
  a.CopyValues(a);  // into itself: nothing changes, nothing breaks
  EXPECT_EQ(a.fields.size(), 2u);
}

TEST(MyRecord, ErrorsAreClearedByPattern) {
  struct Row { std::string patterns, name; bool concerns; };
  const std::vector<Row> rows = {
      {"200a*|700a", "200a", true},   {"200a*|700a", "200a1", true},
      {"200a*|700a", "700a", true},   {"200a*|700a", "700a1", false},
      {"200a*|700a", "100", false},   {"*", "anything", true},
      {"*", "", true},                {"a|", "", true},
      {"a|", "b", false},             {"a", "", false},
      {"2*a*", "2b1a", true},         {"2*a*", "2b1", false},
      {"*0*0", "1000", true},         {"ab", "AB", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ErrorConcerns(r.patterns, r.name), r.concerns) << r.patterns << " / " << r.name;

  my_record rec;
  rec.AddError("Brak tytułu"_cp, "200a*|700a");
  rec.AddError("Rekord niekompletny", "*");
  rec.AddError("Zły rok", "210d");
  rec.ClearErrors("700a1");  // only the whole-record error concerns it
  ASSERT_EQ(rec.errors.size(), 2u);
  EXPECT_EQ(rec.errors[0]->message, "Brak tytułu"_cp);
  EXPECT_EQ(rec.errors[1]->fields, "210d");
  rec.ClearErrors("200a3");
  ASSERT_EQ(rec.errors.size(), 1u);
  rec.ClearAllErrors();
  EXPECT_TRUE(rec.errors.empty());
}

TEST(MyRecord, PatternNumbers) {
  struct Row { std::string name, pattern; int number; };
  const std::vector<Row> rows = {
      {"egz12", "egz?", 12},        {"egz12", "pole?", 0},
      {"egz", "egz?", 0},           {"egzA7", "egz?", 0},
      {"egz7b", "egz?b", 7},        {"egz7b", "egz?", 7},  // the capture "7b" begins with 7
      {"a3_b4", "a?_b*", 3},        {"x5y5", "*?y5", 0},   // '*' takes nothing, '?' all of "x5"
      {"99999999999", "?", INT_MAX},
      {"f12.3", "f?.*", 12},
  };
  for (const Row& r : rows)
    EXPECT_EQ(PatternNumber(r.name, r.pattern), r.number) << r.name << " ~ " << r.pattern;

  // Many stars against a long name stay fast.
  EXPECT_EQ(PatternNumber(std::string(2000, 'a'), "*a*a*a*a*a*a*a*a*b?"), 0);

  my_record rec;
  rec.AddField("egz1", "");
  rec.AddField("egz10", "");
  rec.AddField("egz2", "");
  rec.AddField("inne99", "");
  EXPECT_EQ(rec.MaxIndex("egz?"), 10);
  EXPECT_EQ(rec.MaxIndex("brak?"), 0);
}

}  // namespace
