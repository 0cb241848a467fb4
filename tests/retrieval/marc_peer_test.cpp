// The ISO 2709 reader and its character sets against records another MARC tool writes:
// yaz-marcdump turns MARCXML into MARC-8 and UTF-8 exchange records, and what it prints of them
// is compared field by field with what the reader makes of the same bytes. idzebra's example
// records are compared too where they are installed.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/codepage.h"
#include "retrieval/ala_coder.h"
#include "retrieval/marc_reader.h"
#include "retrieval/marc_state.h"
#include "retrieval/zmarc_tool.h"
#include "session/coder.h"

using namespace platform::literals;
using namespace retrieval;

namespace {

bool haveMarcdump() { return !QStandardPaths::findExecutable("yaz-marcdump").isEmpty(); }

// yaz-marcdump's standard output for the arguments; fails the test when it does not run.
std::string marcdump(const QStringList& args) {
  QProcess p;
  p.start("yaz-marcdump", args);
  EXPECT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

std::string readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

void writeFile(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), qint64(bytes.size()));
}

// One record as name=value lines in the reader's naming, from yaz-marcdump's line format
// ("TAG data" for a control field, "TAG I1I2 $a text $b text" for a data field), with every text
// converted from UTF-8 by conv. 1XX fields keep their tags (the reader's rule flag set).
std::vector<std::string> fieldsOfLines(const std::vector<std::string>& lines,
                                       const session::converter& conv) {
  std::vector<std::string> out;
  std::map<std::string, int> occurrences;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 4) continue;
    const std::string tag = line.substr(0, 3);
    const std::string n = std::to_string(++occurrences[tag]);
    const std::string name = ".1.1." + n + ".1=";
    if (tag.compare(0, 2, "00") == 0) {
      out.push_back(tag + "Z" + name + conv.Convert(line.substr(4)));
      continue;
    }
    if (line.size() < 7) continue;
    if (line[4] != ' ') out.push_back(tag + "A" + name + line[4]);
    if (line[5] != ' ') out.push_back(tag + "B" + name + line[5]);
    // Subfields: "$", the code and a blank, then the text; the next one follows a blank (a "$"
    // in a text is not followed by a code and a blank).
    std::vector<std::string> subfields;
    const std::string rest = line.substr(7);
    for (std::size_t at = 0; at < rest.size();) {
      std::size_t next = rest.find(" $", at + 1);
      while (next != std::string::npos && (next + 3 >= rest.size() || rest[next + 3] != ' '))
        next = rest.find(" $", next + 1);
      if (next == std::string::npos) next = rest.size();
      const std::string sub = rest.substr(at, next - at);  // "$a text"
      subfields.push_back(sub.substr(1, 1) + conv.Convert(sub.size() > 3 ? sub.substr(3) : ""));
      at = next + 1;
    }
    // The reader's form: each subfield after "^", the second and later ones after a blank; when
    // every subfield but the last ends in a blank, that blank is the one in front of the "^".
    bool blanks = true;
    for (std::size_t k = 0; k + 1 < subfields.size(); ++k)
      blanks = blanks && subfields[k].size() > 1 && subfields[k].back() == ' ';
    std::string z;
    for (std::size_t k = 0; k < subfields.size(); ++k) {
      std::string sub = subfields[k];
      if (blanks && k + 1 < subfields.size()) sub.pop_back();
      z += (k ? " ^" : "^") + sub;
    }
    out.push_back(tag + "Z" + name + z);
  }
  return out;
}

// The records of yaz-marcdump's line output, each as its lines (the leader first).
std::vector<std::vector<std::string>> recordsOfLines(const std::string& text) {
  std::vector<std::vector<std::string>> records(1);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      if (!records.back().empty()) records.emplace_back();
    } else {
      records.back().push_back(line);
    }
  }
  if (records.back().empty()) records.pop_back();
  return records;
}

std::vector<std::string> fieldsOfRecord(const session::my_record& r) {
  std::vector<std::string> out;
  for (const auto& f : r.fields)
    if (f->name != "L.1") out.push_back(f->name + "=" + f->value);
  return out;
}

MarcReaderState stateFor(const session::converter& charset) {
  MarcReaderState state;
  state.charset = &charset;
  state.keep1xx = true;
  return state;
}

// The titles of the MARCXML record: Polish letters, Greek, a subscript and a superscript.
const char* const kMarcXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<collection xmlns="http://www.loc.gov/MARC21/slim">
<record>
  <leader>00000nam  2200000 a 4500</leader>
  <controlfield tag="001">pl000123</controlfield>
  <datafield tag="100" ind1="1" ind2=" "><subfield code="a">Żółkiewski, Stanisław</subfield></datafield>
  <datafield tag="245" ind1="1" ind2="0"><subfield code="a">Zażółć gęślą jaźń w Łodzi</subfield><subfield code="c">Ala Ćwik</subfield></datafield>
  <datafield tag="246" ind1="3" ind2=" "><subfield code="a">The β-decay of H₂O and E=mc²</subfield></datafield>
  <datafield tag="650" ind1=" " ind2="4"><subfield code="a">Fizyka jądrowa ĄĘŚŹŻŃÓ</subfield></datafield>
</record>
</collection>
)";

class MarcdumpRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveMarcdump()) GTEST_SKIP() << "yaz-marcdump is not installed";
    // A MARC-8 writer wants letters decomposed, as MARC-8 keeps its diacritics apart.
    const QString xml = QString::fromUtf8(kMarcXml).normalized(QString::NormalizationForm_D);
    writeFile(path("in.xml"), xml.toUtf8().toStdString());
    writeFile(path("ala.mrc"),
              marcdump({"-i", "marcxml", "-o", "marc", "-f", "utf-8", "-t", "marc-8", path("in.xml")}));
    // MARC-8 back to UTF-8: the letters come out decomposed, a base letter and a combining mark.
    writeFile(path("utf8.mrc"),
              marcdump({"-i", "marc", "-o", "marc", "-f", "marc-8", "-t", "utf-8", path("ala.mrc")}));
  }
  QString path(const char* name) const { return dir.path() + "/" + name; }

  QTemporaryDir dir;
};

}  // namespace

TEST_F(MarcdumpRecords, Marc8RecordsReadAsTheToolPrintsThem) {
  const std::string raw = readFile(path("ala.mrc"));
  ASSERT_NE(raw.find('\x1B'), std::string::npos);  // the Greek, sub- and superscript escapes
  const auto printed = recordsOfLines(
      marcdump({"-i", "marc", "-o", "line", "-f", "marc-8", "-t", "utf-8", path("ala.mrc")}));
  ASSERT_EQ(printed.size(), 1u);
  const auto record = ReadIso2709(raw, stateFor(ala_to_win()));
  EXPECT_EQ(record->GetValue("L.1"), printed[0][0]);

  // The ALA letters match the tool's reading; the field with escapes keeps them (no Windows-1250
  // letters exist for them), so only its Latin text is compared.
  const std::vector<std::string> ours = fieldsOfRecord(*record);
  const std::vector<std::string> theirs = fieldsOfLines(printed[0], session::utf_to_win());
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i].find('\x1B') != std::string::npos) {
      EXPECT_EQ(ours[i].substr(0, 17), "246Z.1.1.1.1=^aTh");
      EXPECT_NE(ours[i].find("-decay of H"), std::string::npos) << ours[i];
      continue;
    }
    EXPECT_EQ(ours[i], theirs[i]);
  }
  EXPECT_EQ(record->GetValue("245Z.1.1.1.1"), "^aZażółć gęślą jaźń w Łodzi ^cAla Ćwik"_cp);
  EXPECT_EQ(record->GetValue("650Z.1.1.1.1"), "^aFizyka jądrowa ĄĘŚŹŻŃÓ"_cp);
}

TEST_F(MarcdumpRecords, DecomposedUtf8RecordsReadAsLetters) {
  const std::string raw = readFile(path("utf8.mrc"));
  ASSERT_NE(raw.find("Z\xCC\x87"), std::string::npos);  // Z and a combining dot above
  const auto printed =
      recordsOfLines(marcdump({"-i", "marc", "-o", "line", "-f", "utf-8", "-t", "utf-8", path("utf8.mrc")}));
  ASSERT_EQ(printed.size(), 1u);
  const auto record = ReadIso2709(raw, stateFor(session::utf_to_win()));
  EXPECT_EQ(fieldsOfRecord(*record), fieldsOfLines(printed[0], session::utf_to_win()));
  EXPECT_EQ(record->GetValue("100Z.1.1.1.1"), "^aŻółkiewski, Stanisław"_cp);
  EXPECT_EQ(record->GetValue("245Z.1.1.1.1"), "^aZażółć gęślą jaźń w Łodzi ^cAla Ćwik"_cp);
  // What Windows-1250 has no letter for stays a "?".
  EXPECT_EQ(record->GetValue("246Z.1.1.1.1"), "^aThe ?-decay of H?O and E=mc?");

  // zmarc prints the letters too.
  std::ostringstream out, err;
  ASSERT_EQ(RunZmarcTool({"--charset", "utf8", path("utf8.mrc").toStdString()}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("245Z.1.1.1.1=^aZażółć gęślą jaźń w Łodzi ^cAla Ćwik\n"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("100Z.1.1.1.1=^aŻółkiewski, Stanisław\n"), std::string::npos);
}

// idzebra's example MARC 21 records (a package of Debian's), where installed.
TEST(ZebraRecords, ReadAsTheToolPrintsThem) {
  const QString sample = "/usr/share/doc/idzebra-2.0/examples/marc21/sample-marc.gz";
  if (!haveMarcdump() || !QFile::exists(sample)) GTEST_SKIP() << "idzebra's examples are not installed";
  QTemporaryDir dir;
  QProcess gunzip;
  gunzip.start("gzip", {"-dc", sample});
  ASSERT_TRUE(gunzip.waitForFinished(20000));
  const std::string data = gunzip.readAllStandardOutput().toStdString();
  writeFile(dir.path() + "/sample.mrc", data);

  const auto printed = recordsOfLines(
      marcdump({"-i", "marc", "-o", "line", "-f", "marc-8", "-t", "utf-8", dir.path() + "/sample.mrc"}));
  const std::vector<std::string_view> pieces = SplitMarcFile(data);
  ASSERT_EQ(pieces.size(), printed.size());
  ASSERT_GT(pieces.size(), 10u);
  // The MARC 21 records are compared field by field where their text is ASCII (the examples
  // carry a few bytes of other character sets); those the tool warns about or reads in another
  // MARC format (control fields with subfields) are passed over.
  int compared = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto record = ReadIso2709(pieces[i], stateFor(ala_to_win()));
    if (record->GetValue("L.1") != printed[i][0]) continue;
    const std::vector<std::string> theirs = fieldsOfLines(printed[i], session::utf_to_win());
    if (std::any_of(theirs.begin(), theirs.end(),
                    [](const std::string& f) { return f.compare(0, 2, "00") == 0 && f.find(" $") != f.npos; }))
      continue;
    const std::vector<std::string> ours = fieldsOfRecord(*record);
    ASSERT_EQ(ours.size(), theirs.size()) << "record " << i + 1;
    for (std::size_t k = 0; k < ours.size(); ++k) {
      if (std::any_of(ours[k].begin(), ours[k].end(), [](char c) { return (unsigned char)c >= 0x80; }))
        continue;
      EXPECT_EQ(ours[k], theirs[k]) << "record " << i + 1;
    }
    ++compared;
  }
  EXPECT_GE(compared, 20);
}
