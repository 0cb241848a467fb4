/*
 * Runs the zcard command-line tool in-process through RunCardTool, with standard input fed from a
 * string and both output streams captured, and checks its tab-separated listing and the files it
 * writes. The listing opens with a measures line; each card then gives a card line, one line per
 * laid-out line (kind letter, x, y, text) and any message line, and --ops adds the drawing
 * operations. Exit code 0 is success, 1 a failure reported on standard error with standard output
 * empty, 2 a usage error.
 */
#include "printer/card_tool.h"

#include "common/file_size_limit.h"
#include "common/pdf_tools.h"
#include "common/test_support.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace printer;

namespace {

// Exit code plus everything written to the two output streams, kept as strings so whole listings
// can be compared.
struct ToolRun {
  int code;
  std::string out, err;
};

ToolRun run(const std::vector<std::string>& args, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  // The arguments exclude the program name; standard input is the given string, which a file
  // argument of "-" reads.
  const int code = RunCardTool(args, in, out, err);
  return {code, out.str(), err.str()};
}

// The lines of a listing that begin with the prefix.
std::vector<std::string> linesOf(const std::string& listing, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream s(listing);
  // Matching is case-sensitive, so the prefix "P" picks laid-out description lines and not
  // lowercase "page" operations.
  for (std::string line; std::getline(s, line);)
    if (line.starts_with(prefix)) found.push_back(line);
  return found;
}

class CardTool : public ::testing::Test {
 protected:
  // Writes the bytes unconverted, so each test chooses the encoding itself; the QFile closes when
  // it leaves scope, before the path is used.
  std::string file(const std::string& name, const std::string& bytes) {
    const QString path = dir.filePath(QString::fromStdString(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
    return path.toStdString();
  }
  QTemporaryDir dir;
};

// Lines end in CR LF and in LF; the last has no end. A TAB and a "\" inside texts, and the CR LF
// of the message, are written out.
const std::string kSmallCard =
    "[KARTA]\r\n[SYGNATURY]\r\n<L>II\\1000</X>\r\n[HASLO]\n<L>Kowalski,\tJan</X>\n[PARAGRAF]\r\n"
    "<A>Ala ma kota. " + std::string(70, 'x') + " koniec</X>\r\n[UKD]\r\n<L>821.162.1</X>\n"
    "[INWENTARZ]\n<L>I-1234</X>";

TEST_F(CardTool, SmallCardListsMeasuresLinesAndMessages) {
  // With --measure fixed the text widths are fixed, so the expected positions below can be exact.
  const ToolRun r = run({"--measure", "fixed", file("karta.txt", kSmallCard)});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  // At the default 96 dpi, p is pixels per millimetre, about 96/25.4 = 3.78, so the 110 by 75 mm
  // card is W=416 by Ht=284, the 3 mm margins are 11 and the 15 mm call-number margin is RS=57.
  // The 70-letter word cannot fit a line and is left out of the P lines; the message quotes its
  // first 60 letters and an ellipsis.
  EXPECT_EQ(r.out,
            "measures\tp=3.78 W=416 Ht=284 L=11 R=11 T=11 B=0 RS=57 g=1.00 f=1.0000\n"
            "card\t1\tordinary\tstart=0\tpages=1\tcounter=1\n"
            "S\t348\t11\t<L>II\\\\1000</X>\n"
            "H\t13\t11\t<L>Kowalski,\\tJan</X>\n"
            "P\t12\t35\t<A>Ala ma kota. </X>\n"
            "P\t12\t54\t<L>koniec</X>\n"
            "U\t405\t239\t<L>821.162.1</X>\n"
            "I\t13\t255\t<L>I-1234</X>\n"
            "message\tTekst \"" + std::string(60, 'x') +
                "…\" jest zbyt duży i zostanie pominięty \\r\\nZmniejsz wielkość czcionki\n");
  // From standard input the same.
  EXPECT_EQ(run({"--measure", "fixed", "-"}, kSmallCard).out, r.out);
}

// A card that drops a thousand words lists the one box the card window would show: the first
// messages and the count of the rest.
TEST_F(CardTool, MessagesAreListedAsTheirOneBox) {
  std::string words;
  // Each of the 1000 words is 70 letters plus its number, too long for a line, so each is dropped
  // with its own message and only "a" and "b" remain as description lines.
  for (int i = 0; i < 1000; ++i) words += std::string(70, 'x') + std::to_string(i) + " ";
  const ToolRun r = run({"--measure", "fixed", file("slowa.txt", "[KARTA]\n[PARAGRAF]\n<A>a " + words + "b</X>\n")});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto messages = linesOf(r.out, "message\t");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("message\tTekst \"" + std::string(60, 'x') + "…\" jest zbyt duży")) << messages[0];
  // All messages come as one box line: the first ones written out, then the count of the rest, so
  // 980 here means the box spells out 20 of the thousand.
  EXPECT_TRUE(messages[0].ends_with("\\nDalszych komunikatów: 980")) << messages[0];
  // The size bound checks that the box does not carry every message in full.
  EXPECT_LT(messages[0].size(), 3000u);
  EXPECT_EQ(linesOf(r.out, "P\t").size(), 2u);
}

TEST_F(CardTool, CardsSettingsAndResolutions) {
  const std::string twoCards = file("dwie.txt",
      "wstęp\n[KARTA]\n[PARAGRAF]\n<A>pierwsza</X>\n\n[KARTA_CENTRALNA]\n[PARAGRAF]\n<A>druga</X>\n"
      "[FILIE]\n<L>F1</X>\n");
  const std::string settings = file("Zuva_kar.ini",
      platform::utf8ToCp1250("[Wymiary Karty]\r\nSzerokość=120\r\n[Marginesy]\r\nLewy=5\r\n"));
  struct Row {
    std::vector<std::string> args;
    std::string measures;             // the measures line, when checked
    std::vector<std::string> cards;   // the card lines
  };
  const std::string defaults = "measures\tp=3.78 W=416 Ht=284 L=11 R=11 T=11 B=0 RS=57 g=1.00 f=1.0000";
  // Worked from p = 3.78: width 120 mm gives W=454 and left margin 5 mm gives L=19; --set 100
  // overrides the file to W=378; width 0 is raised to 80 (W=302) and height 5000 held to 99
  // (Ht=374). At 120 dpi p is 4.72 and everything grows to match; at 300 dpi only g changes, to
  // about 300/96.
  const std::vector<Row> rows = {
      {{twoCards}, defaults,
       {"card\t1\tordinary\tstart=1\tpages=1\tcounter=1", "card\t2\tcentral\tstart=5\tpages=1\tcounter=1"}},
      {{"--card", "2", twoCards}, defaults, {"card\t2\tcentral\tstart=5\tpages=1\tcounter=1"}},
      {{"--settings", settings, twoCards},
       "measures\tp=3.78 W=454 Ht=284 L=19 R=11 T=11 B=0 RS=57 g=1.00 f=1.0000", {}},
      // --set goes over the file's value, by any case, and through the same limits.
      {{"--settings", settings, "--set", "wymiary karty/SZEROKOŚĆ=100", twoCards},
       "measures\tp=3.78 W=378 Ht=284 L=19 R=11 T=11 B=0 RS=57 g=1.00 f=1.0000", {}},
      {{"--set", "Wymiary Karty/Szerokość=0", "--set", "Wymiary Karty/Wysokość=5000", twoCards},
       "measures\tp=3.78 W=302 Ht=374 L=11 R=11 T=11 B=0 RS=57 g=1.00 f=1.0000", {}},
      {{"--screen-dpi", "120", twoCards},
       "measures\tp=4.72 W=519 Ht=354 L=14 R=14 T=14 B=0 RS=71 g=1.00 f=1.0000", {}},
      {{"--printer-dpi", "300", twoCards},
       "measures\tp=3.78 W=416 Ht=284 L=11 R=11 T=11 B=0 RS=57 g=3.12 f=3.1246", {}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"--measure", "fixed"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ToolRun r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // Exactly one measures line per run, whatever the number of cards.
    EXPECT_EQ(linesOf(r.out, "measures"), std::vector<std::string>{row.measures});
    if (!row.cards.empty()) {
      EXPECT_EQ(linesOf(r.out, "card"), row.cards);
    }
  }
}

// The 200-word description runs past the foot, so the layout counts two pages (counter=2), while
// the card line reports pages=1 for this central card and only one line of kind C appears.
TEST_F(CardTool, CentralCardIsOnePageThoughItsLayoutCountsTwo) {
  std::string description;
  for (int i = 0; i < 200; ++i) description += " abcde";
  const ToolRun r = run({"--measure", "fixed", "-"},
                        "[KARTA_CENTRALNA]\n[SYGNATURY]\n<L>II-1000</X>\n[HASLO]\n<L>Nowak</X>\n"
                        "[PARAGRAF]\n<A>" + description + "</X>\n[UKD]\n<L>82</X>\n[FILIE]\n<L>F1</X>\n");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(linesOf(r.out, "card"),
            std::vector<std::string>{"card\t1\tcentral\tstart=0\tpages=1\tcounter=2"});
  EXPECT_EQ(linesOf(r.out, "C\t").size(), 1u);
}

// The same Polish text given as UTF-8 with --utf8 and as CP1250 bytes without it must list the
// same line, so the listing is UTF-8 either way.
TEST_F(CardTool, PolishLettersRoundTripInEitherCodePage) {
  const std::string utf8 = "[KARTA]\n[PARAGRAF]\n<A>Zażółć gęślą jaźń ŁÓDŹ</X>\n";
  const std::string expected = "P\t12\t11\t<A>Zażółć gęślą jaźń ŁÓDŹ</X>";
  for (const ToolRun& r : {run({"--measure", "fixed", "--utf8", "-"}, utf8),
                           run({"--measure", "fixed", "-"}, platform::utf8ToCp1250(utf8))}) {
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(linesOf(r.out, "P\t"), std::vector<std::string>{expected});
  }
}

TEST_F(CardTool, FontsMeasureOnThePrinterAsOnTheScreen) {
  // Stored positions are preview pixels whatever the canvas: a description measured on a
  // 300 dpi printer steps down the card as it does on the screen, give or take rounding.
  std::string text = "[KARTA]\n[PARAGRAF]\n";
  for (int i = 0; i < 6; ++i) text += "<A>akapit</X>\n";
  // Both runs omit --measure fixed, unlike most tests here; the second lays out for a 300 dpi
  // printer.
  const ToolRun screen = run({"-"}, text), printer = run({"--printer-dpi", "300", "-"}, text);
  ASSERT_EQ(screen.code, 0) << screen.err;
  ASSERT_EQ(printer.code, 0) << printer.err;
  const std::vector<std::string> a = linesOf(screen.out, "P\t"), b = linesOf(printer.out, "P\t");
  ASSERT_EQ(a.size(), 6u);
  ASSERT_EQ(b.size(), 6u);
  // Takes the y field: the tab search starts at index 2, past the tab after the one-letter kind,
  // so it finds the tab after x.
  const auto y = [](const std::string& line) { return std::atoi(line.c_str() + line.find('\t', 2) + 1); };
  // Six paragraphs must span more than 50 pixels on screen, and the printer run's stored positions
  // must span the same within 6 pixels.
  EXPECT_GT(y(a[5]) - y(a[0]), 50);
  EXPECT_NEAR(y(b[5]) - y(b[0]), y(a[5]) - y(a[0]), 6);
}

TEST_F(CardTool, FailuresAndUsage) {
  const std::string card = file("karta.txt", "[KARTA]\n[PARAGRAF]\n<A>opis</X>\n");
  const std::string noCard = file("pusta.txt", "[PARAGRAF]\n<A>opis</X>\n");
  const std::string undefinedByte = file("zle.txt", "[KARTA]\n[PARAGRAF]\n<A>\x81</X>\n");
  struct Row {
    std::vector<std::string> args;
    std::string input;
    int code;
    std::string err;  // for code 1
  };
  // A path in the temporary directory that is never written.
  const std::string missing = dir.filePath("brak.txt").toStdString();
  // Code 1 rows: an unreadable file, a directory, a missing settings file, text without a card
  // start, empty standard input, a card number past the count, a byte undefined in CP1250, and
  // UTF-8 that is cut short or holds a character outside CP1250. The code 2 rows are malformed
  // command lines, including a --set key without a section.
  const std::vector<Row> rows = {
      {{missing}, "", 1, "Nie można odczytać pliku " + missing + "\n"},
      {{dir.path().toStdString()}, "", 1, "Nie można odczytać pliku " + dir.path().toStdString() + "\n"},
      {{"--settings", missing, card}, "", 1, "Nie można odczytać pliku " + missing + "\n"},
      {{noCard}, "", 1, "Pusta zawartość karty\n"},
      {{"-"}, "", 1, "Pusta zawartość karty\n"},
      {{"--card", "2", card}, "", 1, "Karta 2 nie istnieje (liczba kart: 1)\n"},
      {{undefinedByte}, "", 1, "Plik " + undefinedByte + " nie jest tekstem w kodzie CP1250\n"},
      {{"--utf8", "-"}, "[KARTA]\n\xC5\n", 1, "Plik - nie jest tekstem UTF-8 o znakach z kodu CP1250\n"},
      {{"--utf8", "-"}, "[KARTA]\n中\n", 1, "Plik - nie jest tekstem UTF-8 o znakach z kodu CP1250\n"},
      {{}, "", 2, ""},
      {{card, card}, "", 2, ""},
      {{"--card", card}, "", 2, ""},
      {{"--card", "0", card}, "", 2, ""},
      {{"--card", "x", card}, "", 2, ""},
      {{"--screen-dpi", "0", card}, "", 2, ""},
      {{"--printer-dpi", "-300", card}, "", 2, ""},
      {{"--measure", "wide", card}, "", 2, ""},
      {{"--set", "Szerokość=120", card}, "", 2, ""},
      {{"--bogus", card}, "", 2, ""},
  };
  for (const Row& row : rows) {
    const ToolRun r = run(row.args, row.input);
    // Labels a failing row by its first argument, or "(none)" for an empty command line.
    const std::string what = row.args.empty() ? "(none)" : row.args[0];
    EXPECT_EQ(r.code, row.code) << what;
    EXPECT_EQ(r.out, "") << what;
    // Usage errors are checked only by the usage line they begin with, not compared whole.
    if (row.code == 1) EXPECT_EQ(r.err, row.err);
    else EXPECT_TRUE(r.err.starts_with("Użycie: zcard ")) << r.err;
  }
  // A key the file does not have is named, not silently passed over.
  const ToolRun r = run({"--set", "Sygnatura/Podkreślenie=0", card});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.starts_with("Nieznany klucz ustawień karty: Sygnatura/Podkreślenie\nUżycie: zcard "));
}

TEST_F(CardTool, OpsListWhatThePreviewAndThePrintoutDraw) {
  const std::string card = file("karta.txt", kSmallCard);
  ToolRun r = run({"--measure", "fixed", "--ops", "preview", card});
  ASSERT_EQ(r.code, 0) << r.err;
  // Everything before the first batch line is the ordinary listing, so the comparison covers only
  // the preview's drawing.
  const std::string preview = r.out.substr(r.out.find("batch"));
  // The preview draws in the same preview pixels as the laid-out lines (heading at 13,11, UDC at y
  // 239, inventory at y 255), each text listed with its font face and size, plus two line
  // operations next to the call number.
  EXPECT_EQ(preview,
            "batch\t0\t1\t  Kowalski,\\tJan: 1/1\t  Karta 1 z 1\n"
            "page\n"
            "text\t299\t11\tCourier New 14 B\tII\\\\1000\n"
            "line\t295\t11\t295\t30\t3\n"
            "line\t295\t30\t405\t30\t3\n"
            "text\t13\t11\tTimes New Roman 14 B\tKowalski,\\tJan\n"
            "text\t26\t35\tTimes New Roman 12\tAla ma kota. \n"
            "text\t12\t54\tTimes New Roman 12\tkoniec\n"
            "text\t360\t239\tCourier New 10 B\t821.162.1\n"
            "text\t13\t255\tCourier New 10\tI-1234\n");
  // Printed at 300 dpi (g 3.12) as the card window prints: laid out on the printer's measures (here
  // the fixed ones, so the description fits one line), the texts trimmed.
  r = run({"--measure", "fixed", "--ops", "print", "--printer-dpi", "300", card});
  ASSERT_EQ(r.code, 0) << r.err;
  // One print job, numbered 0.
  EXPECT_EQ(linesOf(r.out, "job"), std::vector<std::string>{"job\t0"});
  EXPECT_EQ(linesOf(r.out, "text").front(), "text\t1037\t34\tCourier New 14 B\tII\\\\1000");
  EXPECT_EQ(linesOf(r.out, "line").front(), "line\t1025\t34\t1025\t55\t9");
  EXPECT_EQ(linesOf(r.out, "text")[2],
            "text\t51\t72\tTimes New Roman 12\tAla ma kota. " + std::string(70, 'x') + " koniec");
  // The laid-out lines listed are the ones printed.
  EXPECT_EQ(linesOf(r.out, "P"), (std::vector<std::string>{"P\t12\t23\t<A>Ala ma kota. " + std::string(70, 'x') +
                                                            " koniec</X>"}));
}

TEST_F(CardTool, PngPerPreviewPageAndOnePdfOfEveryPrintedPage) {
  std::string longCard = "[KARTA]\n[HASLO]\n<L>Nowak</X>\n[PARAGRAF]\n<A>";
  for (int i = 0; i < 300; ++i) longCard += i ? " abcde" : "abcde";
  longCard += "</X>\n";
  const std::string text = file("karty.txt", std::string(kSmallCard) + "\n" + longCard);
  const std::string prefix = dir.filePath("k").toStdString(), pdf = dir.filePath("k.pdf").toStdString();
  const ToolRun r = run({"--png", prefix, "--pdf", pdf, text});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(linesOf(r.out, "card\t2").size(), 1u);
  // Reads the number after "pages=" on the second card's line; the 300-word description must need
  // at least two pages.
  const int pages = std::atoi(linesOf(r.out, "card\t2")[0].substr(linesOf(r.out, "card\t2")[0].find("pages=") + 6).c_str());
  ASSERT_GE(pages, 2);
  // PNG names are prefix-card-page: one for the small card and one per page of the long card.
  QStringList expected = {"k-1-1.png"};
  for (int p = 1; p <= pages; ++p) expected << QString("k-2-%1.png").arg(p);
  QStringList found = QDir(dir.path()).entryList({"*.png"}, QDir::Files, QDir::Name);
  expected.sort();
  EXPECT_EQ(found, expected);
  for (const QString& name : expected) {
    const QImage image(dir.filePath(name));
    // Each image is one pixel wider and taller than W=416 and Ht=284, 1 bit deep, at 3780 dots per
    // metre, about 96 dpi.
    EXPECT_EQ(image.size(), QSize(417, 285)) << name.toStdString();
    EXPECT_EQ(image.depth(), 1);
    EXPECT_EQ(image.dotsPerMeterX(), 3780);
  }
  const zuva_test::PdfInfo info = zuva_test::pdfInfo(pdf);
  ASSERT_TRUE(info.read);
  EXPECT_EQ(info.title, "Zuva-Karta katalogowa");
  // The PDF holds every printed page of both cards: one for the first card plus the second card's
  // pages.
  ASSERT_EQ(int(info.pages.size()), 1 + pages);
  EXPECT_TRUE(info.pages[0].landscape());
  // No hidden .zcard- working files may be left beside the output.
  EXPECT_EQ(QDir(dir.path()).entryList({".zcard-*"}, QDir::Files | QDir::Hidden), QStringList());

  // Portrait when the settings say so.
  const ToolRun portrait = run({"--set", "Sposób Wydruku/Poziomo=0", "--pdf", pdf, "--card", "1", text});
  ASSERT_EQ(portrait.code, 0) << portrait.err;
  const zuva_test::PdfInfo one = zuva_test::pdfInfo(pdf);
  ASSERT_EQ(one.pages.size(), 1u);
  EXPECT_FALSE(one.pages[0].landscape());
}

TEST_F(CardTool, PicturesAreRefusedUnmeasuredAndNeverLeftHalfWritten) {
  const std::string card = file("karta.txt", kSmallCard);
  const std::string pdf = dir.filePath("k.pdf").toStdString();
  // PNG and PDF output together with --measure fixed are refused as usage errors, as is the --ops
  // value draw.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--measure", "fixed", "--png", dir.filePath("k").toStdString(), card},
        std::vector<std::string>{"--measure", "fixed", "--pdf", pdf, card},
        std::vector<std::string>{"--ops", "draw", card}}) {
    const ToolRun r = run(args);
    EXPECT_EQ(r.code, 2) << args[1];
    EXPECT_NE(r.err.find("Użycie: zcard "), std::string::npos);
  }
  // The pictures cannot be written: nothing is listed and the printout is not left either.
  const std::string prefix = dir.filePath("brak/k").toStdString();
  // The PNG prefix points into a directory that does not exist; the tool fails on the first PNG
  // and must not keep the PDF it was also asked for.
  ToolRun r = run({"--pdf", pdf, "--png", prefix, card});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Nie można zapisać pliku " + prefix + "-1-1.png\n");
  // Only the input file remains, hidden files included, so neither the PDF nor any working file
  // was kept.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"karta.txt"});
  r = run({"--pdf", dir.filePath("brak/k.pdf").toStdString(), card});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Nie można zapisać pliku " + dir.filePath("brak/k.pdf").toStdString() + "\n");
}

// A printout replaces a PDF of that name only when written whole: on a disk that fills up (a
// file-size limit in a child process) the old file stays as it was and nothing is left beside it.
TEST_F(CardTool, APdfIsReplacedOnlyByAWholeOne) {
  const std::string card = file("karta.txt", kSmallCard);
  const std::string pdf = dir.filePath("k.pdf").toStdString();
  const std::string old = "%PDF-1.4 poprzednia karta\n";
  file("k.pdf", old);
  // The run happens in a child process whose file size is limited to 2000 bytes, so writing the
  // PDF fails part-way; the child's exit code and error text come back as one string.
  const std::optional<std::string> child = zuva_test::inChildWithFileSizeLimit(2000, [&] {
    const ToolRun r = run({"--pdf", pdf, card});
    return std::to_string(r.code) + " " + r.err;
  });
  ASSERT_TRUE(child.has_value());
  EXPECT_EQ(*child, "1 Nie można zapisać pliku " + pdf +
                        ": zapis nie został dokończony, poprzedni plik pozostał bez zmian\n");
  // The old PDF keeps its exact bytes.
  EXPECT_EQ(zuva_test::readBytes(pdf), old);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"k.pdf", "karta.txt"}));
  // Without the limit the same command replaces it with a one-page PDF, again leaving no other
  // file.
  const ToolRun r = run({"--pdf", pdf, card});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(zuva_test::pdfPageTexts(pdf).size(), 1u);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"k.pdf", "karta.txt"}));
}

// Hand-edited extremes end bounded with the card drawn: a branch table of 100000 rows of 100 m, no
// rows, a top margin of -2^31. A 6 pt paragraph on a 200 mm card printed at 1200 dpi keeps every
// word though a line holds more than a laid-out line may carry.
TEST_F(CardTool, ExtremeSettingsEndBoundedAndATinyFontKeepsEveryWord) {
  const std::string central = file("centralna.txt",
      "[KARTA_CENTRALNA]\n[HASLO]\n<L>Nowak</X>\n[PARAGRAF]\n<A>opis</X>\n[FILIE]\n<L>F1</X>\n<L>F2</X>\n");
  const std::vector<std::vector<std::string>> sets = {
      {"Filie/Liczba wierszy=100000", "Filie/Wysokosc wierszy=100000"},
      {"Filie/Liczba wierszy=0"},
      {"Marginesy/Górny=-2147483648", "Marginesy/Lewy=2147483647"},
  };
  // Each set is applied while printing at 300 dpi; the card must still lay out, with its
  // description "opis" among the printed texts.
  for (const auto& set : sets) {
    std::vector<std::string> args = {"--measure", "fixed", "--ops", "print", "--printer-dpi", "300"};
    for (const std::string& s : set) args.insert(args.end(), {"--set", s});
    args.push_back(central);
    const ToolRun r = run(args);
    ASSERT_EQ(r.code, 0) << set.front() << r.err;
    const auto texts = linesOf(r.out, "text");
    EXPECT_NE(std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.ends_with("\topis"); }),
              texts.end()) << set.front();
    // The branch table's cells lie on the card, below its top.
    for (const std::string& rect : linesOf(r.out, "rect")) {
      std::istringstream fields(rect.substr(5));
      int x1, y1, x2, y2;
      fields >> x1 >> y1 >> x2 >> y2;
      // 300 * 75 / 25 = 900 is a loose bound for a 75 mm card at 300 dpi (about 886 pixels), so a
      // rect above the card's top or well below its bottom fails.
      EXPECT_TRUE(y1 >= 0 && y2 <= 300 * 75 / 25) << set.front() << " " << rect;
    }
  }

  // Fonts of 2000000000 and 50000 pt are held to 512: the card's lines stay on it, and what does
  // not fit is reported.
  const ToolRun huge = run({"--measure", "fixed", "--set", "Paragraf/Wielkosc Czcionki=2000000000", "--set",
                            "Hasło/Wielkosc Czcionki=50000", central});
  ASSERT_EQ(huge.code, 0) << huge.err;
  for (const char* kind : {"H\t", "P\t", "F\t"}) {
    for (const std::string& line : linesOf(huge.out, kind)) {
      std::istringstream fields(line.substr(2));
      int x, y;
      fields >> x >> y;
      // 284 is the default card height in preview pixels, so every heading, description and branch
      // line must start on the card.
      EXPECT_TRUE(y >= 0 && y <= 284) << line;
    }
  }
  EXPECT_FALSE(linesOf(huge.out, "message\t").empty()) << huge.out;

  std::string para;
  // 600 words, w0 to w599, separated by single spaces.
  for (int w = 0; w < 600; ++w) para += (w ? " w" : "w") + std::to_string(w);
  const std::string card = file("drobna.txt", "[KARTA]\n[PARAGRAF]\n<A>" + para + "</X>\n");
  const ToolRun r = run({"--measure", "fixed", "--ops", "print", "--printer-dpi", "1200", "--set",
                         "Paragraf/Wielkosc Czcionki=6", "--set", "Wymiary Karty/Szerokość=200", card});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string printed;
  // Joining the text of every 6 pt print operation with spaces must rebuild the paragraph exactly,
  // so no word was lost or split where a printed line was cut.
  for (const std::string& line : linesOf(r.out, "text"))
    if (line.find("\tTimes New Roman 6\t") != std::string::npos)
      printed += (printed.empty() ? "" : " ") + line.substr(line.rfind('\t') + 1);
  EXPECT_EQ(printed, para);
  // More than ten text operations show the paragraph was spread over several printed lines.
  EXPECT_GT(linesOf(r.out, "text").size(), 10u);
}

}  // namespace
