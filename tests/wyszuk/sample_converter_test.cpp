// The sample converter library for a classic catalogue (its section's "do" empty): each MARC book
// becomes its series, when it has one, and then the book, with the fields of the classic form and
// the DOK_IDT values the transfer chain opens them under; and what it says when one library file
// is named for both directions.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "platform/codepage.h"
#include "retrieval/ala_coder.h"
#include "retrieval/kdz_dll.h"
#include "retrieval/marc_reader.h"
#include "session/coder.h"
#include "session/multi_ini.h"

using namespace retrieval;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;  // UTF-8 values

// The converters of a settings file of that text (UTF-8), and the messages of their loading.
struct Loaded {
  explicit Loaded(const std::string& utf8) {
    const std::string file = dir.path().toStdString() + "/WYSZUK_TCP.INI";
    std::ofstream(file, std::ios::binary) << platform::utf8ToCp1250(utf8);
    session::TMultiIniFile ini(file);
    list.LoadConverters(ini, [this](const std::string& t) { messages.push_back(platform::cp1250ToUtf8(t)); }, "/");
  }
  QTemporaryDir dir;
  ConverterList list;
  std::vector<std::string> messages;
};

const std::string kChain = std::string("[KONWERTER1]\ndll=") + ZUVA_SAMPLE_CLASSIC_CONVERTER + "\nz=U\ndo=\n";

Fields fieldsOf(const session::my_record& r) {
  Fields out;
  for (const auto& f : r.fields) out.emplace_back(f->name, platform::cp1250ToUtf8(f->value));
  return out;
}

std::vector<Fields> convert(const ConverterList& list, RecordList input, std::vector<std::string>* messages = nullptr) {
  RecordList output;
  EXPECT_TRUE(Translate(list.converters().at(0), input, output, [&](const std::string& t) {
    if (messages) messages->push_back(platform::cp1250ToUtf8(t));
  }));
  std::vector<Fields> out;
  for (const auto& r : output) {
    EXPECT_EQ(r->identifier, "");  // a classic catalogue has one form
    out.push_back(fieldsOf(*r));
  }
  return out;
}

TEST(SampleConverterChain, TheBooksOfTheTargetInBothCharacterSets) {
  Loaded l(kChain);
  ASSERT_EQ(l.list.converters().size(), 1u);
  EXPECT_EQ(l.messages, std::vector<std::string>{});
  const Fields series = {{"DOK_IDT", "SERIA:Biblioteka Narodowa"}, {"TYTUL", "Biblioteka Narodowa"}, {"ROK", "1999"}};
  const std::vector<std::vector<Fields>> expected = {
      {series,
       {{"DOK_IDT", "pl000201"},
        {"AUTOR", "Mickiewicz, Adam"},
        {"TYTUL", "Pan Tadeusz, czyli Ostatni zajazd na Litwie : historia szlachecka z roku 1811 i 1812 we "
                  "dwunastu księgach wierszem / Adam Mickiewicz."},
        {"MIEJSCE", "Wrocław"},
        {"WYDAWCA", "Zakład Narodowy im. Ossolińskich"},
        {"ROK", "1999"},
        {"H.1", "Poezja polska"},
        {"JEZYK", "pol"}}},
      {series,
       {{"DOK_IDT", "pl000204"},
        {"AUTOR", "Słowacki, Juliusz"},
        {"TYTUL", "Kordian : część pierwsza trylogii, Spisek koronacyjny / Juliusz Słowacki."},
        {"MIEJSCE", "Wrocław"},
        {"WYDAWCA", "Zakład Narodowy im. Ossolińskich"},
        {"ROK", "1999"},
        {"ISBN", "83-04-04510-4"},
        {"H.1", "Dramat polski"},
        {"JEZYK", "pol"}}},
      // No series: the book alone.
      {{{"DOK_IDT", "pl000202"},
        {"AUTOR", "Żółkiewski, Stanisław"},
        {"TYTUL", "Zażółć gęślą jaźń / Stanisław Żółkiewski."},
        {"MIEJSCE", "Kraków"},
        {"WYDAWCA", "Wydawnictwo Literackie"},
        {"ROK", "2005"},
        {"H.1", "Język polski"},
        {"JEZYK", "pol"}}},
  };
  const std::pair<const char*, const session::converter*> files[] = {{"marc/books_ala.mrc", &ala_to_win()},
                                                                     {"marc/books_utf8.mrc", &session::utf_to_win()}};
  for (const auto& [name, charset] : files) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(ZUVA_FIXTURES) + "/" + name, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MarcReaderState state;
    state.charset = charset;
    const std::vector<std::string_view> texts = SplitMarcFile(data);
    ASSERT_GE(texts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      RecordList input;
      input.push_back(ReadIso2709(texts[i], state));
      EXPECT_EQ(convert(l.list, std::move(input)), expected[i]) << "record " << i + 1;
    }
  }
}

TEST(SampleConverterChain, FieldsTheBooksDoNotShow) {
  Loaded l(kChain);
  struct Row {
    const char* name;
    Fields marc;                  // MARC reader fields, UTF-8
    std::vector<Fields> records;  // what comes out
  };
  const std::vector<Row> rows = {
      {"830 when there is no 490; the year among other text; no 001",
       {{"245Z.1.1.1.1", "^aTom"}, {"260Z.1.1.1.1", "^ccop. 2005, druk 2006."}, {"830Z.1.1.1.1", "^aDzieła zebrane ;^v3"}},
       {{{"DOK_IDT", "SERIA:Dzieła zebrane"}, {"TYTUL", "Dzieła zebrane"}, {"ROK", "2005"}},
        {{"TYTUL", "Tom"}, {"ROK", "2005"}}}},
      {"490 before 830; a language of fill characters; an ISBN without its qualifier",
       {{"001Z.1.1.1.1", "x1"},
        {"008Z.1.1.1.1", "991231s1999    pl            000 1 ||| d"},
        {"020Z.1.1.1.1", "^a0-19-852663-6 (pbk.)"},
        {"245Z.1.1.1.1", "^aTom"},
        {"490Z.1.1.1.1", "^aSeria A"},
        {"830Z.1.1.1.1", "^aSeria B"}},
       {{{"DOK_IDT", "SERIA:Seria A"}, {"TYTUL", "Seria A"}},
        {{"DOK_IDT", "x1"}, {"TYTUL", "Tom"}, {"ISBN", "0-19-852663-6"}}}},
      {"a short 008", {{"008Z.1.1.1.1", "991231s1999"}, {"245Z.1.1.1.1", "^aTom"}}, {{{"TYTUL", "Tom"}}}},
  };
  // The title statement keeps the record's punctuation; where the record has no mark before ^b
  // or ^c the title page's is put in; other subfields of 245 are not part of it.
  const std::vector<std::pair<std::string, std::string>> titles = {
      {"^aPan Tadeusz : ^bhistoria szlachecka / ^cAdam Mickiewicz.", "Pan Tadeusz : historia szlachecka / Adam Mickiewicz."},
      {"^aHamlet = ^bHamlet ; ^bdramat / ^cWilliam Shakespeare ; ^cprzeł. Józef Paszkowski.",
       "Hamlet = Hamlet ; dramat / William Shakespeare ; przeł. Józef Paszkowski."},
      {"^aKot ^bpies ^cAla", "Kot : pies / Ala"},
      {"^aKot ^cAla", "Kot / Ala"},
      {"^a  Kot :  ^n2 ^bpies", "Kot : pies"},
      {"^bpies / ^cAla", "pies / Ala"},
      {"^cAla", "Ala"},
      {"^a ^b ^c", ""},
  };
  for (const auto& [marc, title] : titles) {
    SCOPED_TRACE(marc);
    RecordList input;
    input.push_back(std::make_unique<session::my_record>());
    input.back()->AddField("245Z.1.1.1.1", platform::utf8ToCp1250(marc));
    const Fields book = title.empty() ? Fields{} : Fields{{"TYTUL", title}};
    EXPECT_EQ(convert(l.list, std::move(input)), std::vector<Fields>{book});
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RecordList input;
    input.push_back(std::make_unique<session::my_record>());
    input.back()->identifier = "U";
    for (const auto& [name, value] : r.marc) input.back()->AddField(name, platform::utf8ToCp1250(value));
    EXPECT_EQ(convert(l.list, std::move(input)), r.records);
  }
  // Without 245 the book still comes, after the message.
  RecordList input;
  input.push_back(std::make_unique<session::my_record>());
  input.back()->AddField("001Z.1.1.1.1", "x2");
  std::vector<std::string> messages;
  EXPECT_EQ(convert(l.list, std::move(input), &messages), (std::vector<Fields>{{{"DOK_IDT", "x2"}}}));
  EXPECT_EQ(messages, std::vector<std::string>{"Rekord MARC nie ma pola 245 (tytułu)"});
}

TEST(SampleConverterChain, OneFileNamedForBothDirectionsIsSaidAtLoading) {
  // The chain's file serves chains in this run already; naming it with "do" letters as well is
  // said, and the file keeps making chains.
  Loaded l(kChain + "[KONWERTER2]\ndll=" + ZUVA_SAMPLE_CLASSIC_CONVERTER + "\nz=U\ndo=A\n");
  ASSERT_EQ(l.messages.size(), 1u);
  EXPECT_NE(l.messages[0].find("[KONWERTER2]"), std::string::npos) << l.messages[0];
  EXPECT_NE(l.messages[0].find("konwerter_u_klasyczny.so"), std::string::npos) << l.messages[0];
  RecordList input;
  input.push_back(std::make_unique<session::my_record>());
  input.back()->AddField("245Z.1.1.1.1", "^aTom");
  input.back()->AddField("490Z.1.1.1.1", "^aSeria");
  EXPECT_EQ(convert(l.list, std::move(input)).size(), 2u);
  // The two files side by side: books on one, chains on the other, nothing said.
  Loaded both(std::string("[KONWERTER1]\ndll=") + ZUVA_SAMPLE_CONVERTER + "\nz=U\ndo=A\n[KONWERTER2]\ndll=" +
              ZUVA_SAMPLE_CLASSIC_CONVERTER + "\nz=U\ndo=\n");
  EXPECT_EQ(both.messages, std::vector<std::string>{});
}

}  // namespace
