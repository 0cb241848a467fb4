// The loan slip's data line: the date and time cut from the stamp, the "*" of the time, a short
// stamp, the description's markup, and values holding "&" read back whole by the table report.
#include "printer/slip.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "session/message_boxes.h"

using namespace printer;
using platform::literals::operator""_cp;

namespace {

const std::string ESC = "\x1b", SUB = "\x1a";

// The value of a field as the table report shows it.
std::string shown(const std::string& line, const std::string& key) {
  tbl_report report("rewers", std::vector<std::string>{"[END]"}, std::vector<std::string>{}, {});
  return report.ExpandText("&" + key, line);
}

TEST(SlipDataLine, DateAndTimeFromTheStamp) {
  const struct {
    const char* stamp;
    const char* data;
    const char* godz;
  } cases[] = {
      {"2026121514:03:07", "15.12.2026", "14:03:07"},
      {"2026121514:03:0*", "15.12.2026", "14:03:00 (*)"},
      {"2026121514:03:07*", "15.12.2026", "14:03:07"},  // only the 16th character counts
      {"202612", ".12.2026", ""},                      // too short: what of each piece there is
      {"", "..", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    SlipFields f;
    f.stamp = c.stamp;
    const std::string line = SlipDataLine(f, {});
    EXPECT_EQ(shown(line, "data"), c.data);
    EXPECT_EQ(shown(line, "godz"), c.godz);
  }
}

TEST(SlipDataLine, FieldsInOrderMarkupStrippedAndAmpersandsKeptWhole) {
  SlipFields f{"C0002", "2000000002", "Nowak & Syn&sn=999999", "000109", "II-1021 & A",
               ESC + "SB" + SUB + " Potop " + ESC + "S" + SUB + ESC + "/" + SUB + "Sienkiewicz, Henryk" + ESC +
                   "/\r000109, wypożyczalnia &c"_cp,
               "2026121514:03:07"};
  TableReportValues values{"Instytucja", "Biblioteka \"Pod Lipą\""_cp, "ul. Długa & Krótka 5"_cp};
  const std::string line = SlipDataLine(f, values);
  EXPECT_EQ(line, "&id=C0002&karta=2000000002&data=15.12.2026&godz=14:03:07&nalepka1=Biblioteka \"Pod Lipą\""
                  "&nalepka2=ul. Długa \x1b"
                  "1 Krótka 5&nazwisko=Nowak \x1b"
                  "1 Syn\x1b"
                  "1sn=999999&sn=000109&sygnatura=II-1021 \x1b"
                  "1 A&opis=Potop Sienkiewicz, Henryk 000109, wypożyczalnia \x1b"
                  "1c"_cp);
  EXPECT_EQ(shown(line, "nazwisko"), "Nowak & Syn&sn=999999");
  EXPECT_EQ(shown(line, "sn"), "000109");
  EXPECT_EQ(shown(line, "opis"), "Potop Sienkiewicz, Henryk 000109, wypożyczalnia &c"_cp);

  // Markup alone: pieces trimmed and joined with one blank, commands dropped up to SUB or CR, the CRs left as blanks.
  const struct {
    std::string in, out;
  } markup[] = {
      {"tekst", "tekst"},
      {" a " + ESC + "S" + SUB + " b ", "a b "},  // the text after the last command is kept as it is
      {"a" + ESC + "Xbez końca", "a"},
      {"a\r" + ESC + "X\rb\rc", "a b c"},
      {"\t a \x01" + ESC + "X" + SUB + "b", "a b"},
      {"a" + ESC + "S" + SUB + ESC + "/" + SUB + "b", "a b"},  // empty pieces add no blank
  };
  for (const auto& m : markup) EXPECT_EQ(StripSlipMarkup(m.in), m.out) << m.in;
}

}  // namespace
