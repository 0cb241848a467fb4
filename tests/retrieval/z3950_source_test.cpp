// The result set as a list-browser source over a canned target: what is fetched when, the
// hourglass around Present, and how records become display lines.
#include "retrieval/z3950_source.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <sstream>

#include "forms/markup_layout.h"
#include "platform/codepage.h"
#include "retrieval/ala_coder.h"
#include "retrieval/ber_test_support.h"
#include "retrieval/marc_reader.h"
#include "retrieval/marc_test_support.h"
#include "retrieval/z3950_query.h"

using namespace platform::literals;
using namespace retrieval;
using zuva_test::hex;

namespace {

using Lines = std::vector<std::string>;

std::string ctx(int tag, std::string_view v) { return Encode(kContext, false, tag, v); }
std::string cons(int tag, std::string_view v) { return Encode(kContext, true, tag, v); }

std::string initResponse() { return cons(21, ctx(3, hex("00 E0")) + ctx(4, hex("00 E9 A2"))); }
std::string searchResponse(int32_t count) {
  return cons(23, ctx(23, IntToBer(count)) + ctx(24, hex("00")) + ctx(22, hex("01")));
}
// A presentResponse; an empty text stands for a surrogate diagnostic.
std::string presentResponse(const Lines& records) {
  std::string list;
  for (const std::string& r : records) {
    const std::string rec = r.empty()
        ? cons(2, Encode(kUniversal, true, 16, Encode(kUniversal, false, 6, hex("2A"))))
        : cons(1, Encode(kUniversal, true, 8,
                         Encode(kUniversal, false, 6, EncodeOid("1.2.840.10003.5.10")) + ctx(1, r)));
    list += Encode(kUniversal, true, 16, ctx(0, "Default") + cons(1, rec));
  }
  return cons(25, ctx(24, IntToBer(int32_t(records.size()))) + ctx(27, hex("00")) + cons(28, list));
}

// Notes the cursor shape at every request the client writes.
class CursorStream : public zuva_test::CannedStream {
 public:
  CursorStream(std::string input, std::vector<int>& shapes)
      : CannedStream(std::move(input)), shapes_(shapes) {}
  bool WriteAll(std::string_view bytes) override {
    const QCursor* c = QGuiApplication::overrideCursor();
    shapes_.push_back(c ? int(c->shape()) : -1);
    return CannedStream::WriteAll(bytes);
  }

 private:
  std::vector<int>& shapes_;
};

// A stand-in reader: the record text is the value of field "001Z.1.1.1.1"; "00000" and the
// empty text read as an empty record.
std::unique_ptr<session::my_record> readText(std::string_view text, const forms::ScriptMessageHook&) {
  auto r = std::make_unique<session::my_record>();
  if (!text.empty() && text != "00000") r->AddField("001Z.1.1.1.1", text);
  return r;
}

std::unique_ptr<forms::script_program> compile(const std::string& source) {
  std::istringstream in(source);
  return forms::compile_script(in, {}, "U.scr", {});
}

class SourceTest : public ::testing::Test {
 protected:
  // A result set of 20 records; the target answers one Present with records 1 to 3 (the second
  // as a diagnostic) and then nothing more.
  void search() {
    client.setMessageSink([this](const std::string& m) { clientMessages.push_back(m); });
    ASSERT_TRUE(client.Connect("host", 210, "", ""));
    ASSERT_EQ(client.Search("Default", EncodeTerm("kot", {4}), 7, 7), "");
    shapes.clear();
  }
  std::vector<int> shapes;
  Z3950Client client{[this](const std::string&, int, std::string&) {
    return std::make_unique<BerTransport>(std::make_unique<CursorStream>(
        initResponse() + searchResponse(20) + presentResponse({"jeden", "", "trzy"}), shapes));
  }};
  std::unique_ptr<forms::script_program> program =
      compile("BEGIN PRINT('[' + REKORD + ']') GRUPA('001Z') PRINT(POLE) BACK END");
  Lines messages;
  Lines clientMessages;
  MarcDisplaySetup setup{readText, [](const session::my_record&) { return 'U'; },
                         [this](char kind) { return kind == 'U' ? program.get() : nullptr; }};
};

}  // namespace

TEST_F(SourceTest, RecordsArePresentedOnDemandUnderTheHourglass) {
  search();
  Z3950ListSource source(client, setup);
  source.setMessageSink([this](const std::string& m) { messages.push_back(m); });
  // Keys outside the result set, the empty key included, send nothing.
  EXPECT_FALSE(source.rows(""));
  EXPECT_FALSE(source.rows("0"));
  EXPECT_FALSE(source.rows("21"));
  EXPECT_FALSE(source.rows("x"));
  EXPECT_EQ(source.next(""), "");
  EXPECT_EQ(source.prior(""), "");
  EXPECT_TRUE(shapes.empty());

  EXPECT_EQ(source.rows("1"), (Lines{"[U]", "jeden"}));
  EXPECT_EQ(shapes, std::vector<int>{int(Qt::WaitCursor)});
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // A record delivered as a diagnostic shows as an empty record and is not asked for again.
  EXPECT_EQ(source.rows("2"), (Lines{"[U]", ""}));
  EXPECT_EQ(source.rows("3"), (Lines{"[U]", "trzy"}));
  EXPECT_EQ(shapes.size(), 1u);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(source.first(), "1");
  EXPECT_EQ(source.last(), "20");
  EXPECT_EQ(source.next("20"), "");
  EXPECT_EQ(source.prior("2"), "1");

  // The target has nothing more to say: record 4 stays empty, the cursor is restored and the
  // client says once why.
  EXPECT_EQ(source.rows("4"), (Lines{"[U]", ""}));
  EXPECT_EQ(shapes.size(), 2u);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(clientMessages, Lines{"Rekordy nie zostały pobrane: Brak odpowiedzi"_cp});
  // Nothing more is asked of the broken connection.
  EXPECT_EQ(source.rows("12"), (Lines{"[U]", ""}));
  EXPECT_EQ(shapes.size(), 2u);
  EXPECT_EQ(clientMessages.size(), 1u);
}

TEST_F(SourceTest, DisplayMessagesGoToTheSinkAndAKindWithoutProgramIsListedPlainly) {
  search();
  Z3950ListSource source(client, setup);
  source.setMessageSink([this](const std::string& m) { messages.push_back(m); });
  program = compile("BEGIN PRINT(REKORD) BACK END");
  EXPECT_EQ(source.rows("1"), (Lines{"U"}));
  EXPECT_EQ(messages, Lines{"ACT: błąd skryptu: za dużo BACK"_cp});

  program.reset();
  EXPECT_EQ(source.rows("1"), (Lines{"001 jeden"}));
  EXPECT_EQ(source.rows("2"), Lines{});
}

// Every character one pixel wide, one line 10 pixels high.
class CountingMeasurer : public forms::MarkupMeasurer {
 public:
  int textWidth(std::string_view text, const forms::MarkupFont&) const override {
    return int(text.size());
  }
  int textHeight(const forms::MarkupFont&) const override { return 10; }
};

// A target's record bytes in the values a display program prints: MARC-8 escapes (Greek, sub- and
// superscript) and markup commands that would load a picture file or decode an in-line picture.
TEST(MarcDisplay, RecordBytesNeverActAsMarkupCommands) {
  const std::string title = "1 \x1F" "aThe \x1Bgb\x1Bs-decay of H\x1B" "b2\x1BsO \x1F" "cAla";
  const std::string note = "  \x1F" "a\x1B" "Bobraz.bmp\x1A \x1BI0123\x1A koniec";
  const std::string raw = zuva_test::marcRecord({{"245", title}, {"500", note}});
  Z3950Client client{[&](const std::string&, int, std::string&) {
    return std::make_unique<BerTransport>(std::make_unique<zuva_test::CannedStream>(
        initResponse() + searchResponse(1) + presentResponse({raw})));
  }};
  ASSERT_TRUE(client.Connect("host", 210, "", ""));
  ASSERT_EQ(client.Search("Default", EncodeTerm("kot", {4}), 0, 0), "");

  MarcReaderState state;
  state.charset = &ala_to_win();
  const auto program = compile("BEGIN GRUPA('245Z') PRINT(POLE) BACK GRUPA('500Z') PRINT(POLE) BACK END");
  MarcDisplaySetup setup{
      [&](std::string_view text, const forms::ScriptMessageHook&) { return ReadIso2709(text, state); },
      [](const session::my_record&) { return 'U'; },
      [&](char) { return program.get(); }};
  Z3950ListSource source(client, setup);
  const std::optional<Lines> lines = source.rows("1");
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (Lines{"^aThe  gb s-decay of H b2 sO ^cAla",
                           "^a Bobraz.bmp   I0123  koniec"}));

  // Laid out as the browser lays a cell out: text only, and no picture file is asked for.
  int pictures = 0;
  forms::MarkupLayoutOptions options;
  options.width = 400;
  options.filePicture = [&](const std::string&) {
    ++pictures;
    return QImage();
  };
  const forms::MarkupLayout layout = forms::LayoutMarkup(*lines, options, CountingMeasurer());
  EXPECT_EQ(layout.error, "");
  EXPECT_EQ(pictures, 0);
  for (const forms::MarkupItem& item : layout.items)
    EXPECT_EQ(item.kind, forms::MarkupItem::Kind::Text) << item.text;

  // The record the client keeps (for the transfer) still holds the bytes the target sent.
  EXPECT_EQ(client.record(1), raw);
}

TEST(PlainFieldListing, OneLinePerFieldShownLiterally) {
  session::my_record r;
  r.AddField("L.1", "00100nam  2200049   4500");
  r.AddField("001Z.1.1.1.1", "abc\x1B" "B123");
  r.AddField("100R.1.1.1.1", "110");
  r.AddField("100A.1.1.1.1", "2");
  r.AddField("100Z.1.1.1.1", "^aZwiązek"_cp);
  r.AddField("245A.1.1.1.1", "1");
  r.AddField("245B.1.1.1.1", "0");
  r.AddField("245Z.1.1.1.1", "^aKot ^cAla");
  r.AddField("650B.1.1.1.1", "4");
  r.AddField("650Z.1.1.1.1", "^aKoty");
  r.AddField("650Z.1.1.2.1", "^aPsy\x1A");
  r.AddField("X#licznik", "3");
  EXPECT_EQ(PlainFieldListing(r), (Lines{"LDR 00100nam  2200049   4500", "001 abc B123",
                                         "110 2  ^aZwiązek"_cp, "245 10 ^aKot ^cAla",
                                         "650  4 ^aKoty", "650    ^aPsy ", "X#licznik=3"}));
  EXPECT_TRUE(PlainFieldListing(session::my_record()).empty());
}

// A hit is taken over only when it is an ISO 2709 record; any other is one the target never sent,
// said once, and a fetch that broke the connection is said by the client alone.
TEST(HitToTakeOver, OnlyAnIso2709RecordIsTakenAndAnyOtherHitIsSaidOnce) {
  const std::string marc = "00026nam1" + std::string(16, ' ') + "\x1D";
  std::vector<int> shapes;
  Z3950Client client{[&](const std::string&, int, std::string&) {
    return std::make_unique<BerTransport>(std::make_unique<CursorStream>(
        initResponse() + searchResponse(20) +
            presentResponse({marc, "", "Kot w butach\nbajka o kocie", "00026nam", "abcde" + marc.substr(5)}),
        shapes));
  }};
  Lines clientMessages;
  client.setMessageSink([&](const std::string& m) { clientMessages.push_back(m); });
  ASSERT_TRUE(client.Connect("host", 210, "", ""));
  ASSERT_EQ(client.Search("Default", EncodeTerm("kot", {4}), 7, 7), "");
  struct Row {
    const char* key;
    std::string taken;
    Lines said;
  };
  const Lines unsent{"Rekord nie został przesłany przez serwis Z39.50"_cp};
  const std::vector<Row> rows = {
      {"1", marc, {}},
      {"2", "", unsent},  // a surrogate diagnostic, kept as "00000"
      {"3", "", unsent},  // text in place of a record
      {"4", "", unsent},  // shorter than a leader
      {"5", "", unsent},  // no record length
      {"0", "", {}},      // no position: nothing asked, nothing said
      {"21", "", {}},
      {"x", "", {}},
      {"6", "", {}},  // the fetch broke the connection: the client has said why
      {"7", "", unsent},  // later, on the broken connection, nothing is fetched
  };
  int fetches = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    Lines said;
    EXPECT_EQ(HitToTakeOver(
                  client, row.key, [&](const std::function<void()>& f) { ++fetches, f(); },
                  [&](const std::string& m) { said.push_back(m); }),
              row.taken);
    EXPECT_EQ(said, row.said);
  }
  EXPECT_EQ(fetches, 2);
  EXPECT_EQ(clientMessages, Lines{"Rekordy nie zostały pobrane: Brak odpowiedzi"_cp});
}
