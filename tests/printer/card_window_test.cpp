/*
 * Tests the catalogue card window TKarta3 on hand-built card texts: page counting, preview
 * batches, moving between cards, printing to PDF, the print dialog TKarta5, the settings dialog
 * TKarta4 with its CP1250 settings file, and the correction window TKarta6. The fixture writes
 * settings into a temporary folder and builds a printer whose file question counts its calls and
 * returns pdfFile. It then opens a window on that printer. cardOfPages lays cards out with the
 * same settings to find one with a wanted page count. Dialogs are driven by zuva_test::Answer
 * callbacks, message boxes collect in boxes, and questions get the fixture's answer. A few tests
 * call CardPrintQuestion, CardPagesToPrint and CardPagesPerColumn directly.
 */
#include "printer/card_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QScrollBar>
#include <QFontDialog>
#include <QTranslator>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/message_capture.h"
#include "common/pdf_tools.h"
#include "common/test_support.h"
#include "platform/codepage.h"
#include "platform/toolkit_language.h"
#include "platform/message_dialog.h"
#include "platform/printing.h"
#include "common/dialog_answer.h"
#include "printer/brevotan_printers.h"
#include "forms/font_dialog.h"
#include "printer/card_correction_window.h"
#include "printer/card_pages.h"
#include "printer/card_settings.h"
#include "printer/card_settings_dialog.h"
#include "session/ini_file.h"
#include "session/message_boxes.h"

using namespace printer;
using platform::literals::operator""_cp;

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

// The position of a word on the first page of a PDF (points from the page's top left corner).
struct WordBox {
  bool found = false;
  double x = 0, y = 0;
};
// Runs pdftotext with -bbox on page 1 only and scans the word elements in document order. It
// returns xMin and yMin of the first word whose text equals word exactly, so punctuation must be
// part of the word, as in "Nowak,". A run longer than 20 s or no match gives found == false.
WordBox firstWord(const std::string& pdf, const QString& word) {
  QProcess p;
  p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", QString::fromStdString(pdf), "-"});
  if (!p.waitForFinished(20000)) return {};
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression re(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
  for (auto it = re.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(3) == word) return {true, m.captured(1).toDouble(), m.captured(2).toDouble()};
  }
  return {};
}

// Message boxes and plain messages are recorded in UTF-8; a question is answered "Tak" unless
// answer says otherwise.
class CardWindowTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  // Questions default to "Tak"; tests that need "Nie" or a cancel set answer before the box
  // appears.
  CardWindowTest() : MessageCapture(zuva_test::Texts::Utf8) { answer = session::ID_YES; }
  void SetUp() override { makePrinter({platform::pdfPrinter()}); }
  // The window is built on *printerObject, and closing it sets the printer's orientation back, so
  // it must go before the printer.
  void TearDown() override {
    window.reset();
    printerObject.reset();
  }
  // Drops the window first, because it refers to the printer being replaced. An empty list gets
  // default index -1, which PortraitSettingAndNoPrinter uses for a window with no printer.
  void makePrinter(std::vector<platform::PrinterInfo> printers) {
    window.reset();
    const int defaultIndex = printers.empty() ? -1 : 0;
    printerObject = std::make_unique<BrevotanDefaultPrinter>(
        platform::PrinterList{std::move(printers), defaultIndex});
    // The lambda reads pdfFile when it is called, not when it is made, so a test that changes
    // pdfFile before printing redirects the output, as FailedPrintShowsTheErrorOnceAndStops does.
    printerObject->SetFileQuestion([this](const std::string& suggested) {
      ++questions;
      suggestedName = suggested;
      return pdfFile;
    });
  }
  // Replaces the settings file with the text converted to CP1250 bytes, the encoding the file is
  // read in.
  void writeSettings(const std::string& utf8Text) {
    zuva_test::writeBytes(folder + "/" + kCardSettingsFileName, platform::utf8ToCp1250(utf8Text));
  }
  TKarta3& open(const std::vector<std::string>& text) {
    window = std::make_unique<TKarta3>(*printerObject, folder, nullptr);
    EXPECT_TRUE(window->Start(text));
    window->show();
    return *window;
  }

  // Pages of a card as the window lays it out (on the printer's canvas, the settings in folder).
  int pagesOf(const std::vector<std::string>& text) {
    // The settings are read from the folder on each call, so a writeSettings before cardOfPages
    // changes the search. Layout messages are dropped here so that the search puts nothing into
    // boxes.
    const CardSettings s = ReadCardSettingsFile(folder);
    const int dpi = int(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
    const CardGeometry g = MakeCardGeometry(s, dpi, printerObject->Device().logicalDpiX(), true);
    const FontCardMeasurer m(&printerObject->Device());
    const CardLayoutResult r = LayOutCard(text, 1, s, g, m, [](const std::string&) {});
    return ZliczStrony(r.lines, r.central);
  }
  // Builds one card with a fixed call number, UDC and inventory. Each paragraph is a separate
  // "<A>" line numbered from 1, long enough to wrap.
  static std::vector<std::string> card(const std::string& heading, int paragraphs) {
    std::vector<std::string> t = {"[KARTA]", "[SYGNATURY]", "<L>II-1000</X>", "[HASLO]",
                                  "<L>" + platform::utf8ToCp1250(heading) + "</X>", "[PARAGRAF]"};
    for (int k = 0; k < paragraphs; ++k)
      t.push_back("<A>Zażółć gęślą jaźń, akapit "_cp + std::to_string(k + 1) +
                  " opisu z kilkoma słowami do zawinięcia w wierszach karty.</X>"_cp);
    t.insert(t.end(), {"[UKD]", "<L>821.162.1</X>", "[INWENTARZ]", "<L>I-17</X>"});
    return t;
  }
  // A card of exactly the given number of pages, whatever the fonts measure.
  std::vector<std::string> cardOfPages(const std::string& heading, int pages) {
    // Doubles hi until a card of hi paragraphs reaches pages, then searches [lo, hi] for the
    // smallest such count. This relies on the page count not falling as paragraphs are added.
    // Example for 3 pages, if 1 and 2 paragraphs give 1 page, 4 give 2 and 8 give 3: hi goes 1, 2,
    // 4, 8 with lo ending at 4, and the search then narrows to the first count from 4 to 8 that
    // gives 3 pages.
    int lo = 1, hi = 1;
    while (pagesOf(card(heading, hi)) < pages) lo = hi, hi *= 2;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (pagesOf(card(heading, mid)) < pages) lo = mid + 1;
      else hi = mid;
    }
    std::vector<std::string> t = card(heading, lo);
    // The smallest count can still overshoot if one more paragraph adds two pages, so the result
    // is checked exactly.
    EXPECT_EQ(pagesOf(t), pages);
    return t;
  }

  // The members are initialised in declaration order, so folder is read from dir only after dir
  // exists, and pdfFile after folder.
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString();
  std::string pdfFile = folder + "/karta.pdf";
  int questions = 0;
  std::string suggestedName;
  std::unique_ptr<BrevotanDefaultPrinter> printerObject;
  std::unique_ptr<TKarta3> window;
};

// The wording switches between 4 and 5: "Zostaną … karty katalogowe" for 1 to 4, and "Zostanie …
// kart katalogowych" for 5 and 6. The function returns CP1250, so it is converted before
// comparing.
TEST(CardWindowLogic, PrintQuestionNamesTheCountInItsForm) {
  const std::vector<std::pair<int, const char*>> cases = {
      {1, "Zostaną wydrukowane 1 karty katalogowe. Drukować?"},
      {4, "Zostaną wydrukowane 4 karty katalogowe. Drukować?"},
      {5, "Zostanie wydrukowane 5 kart katalogowych. Drukować?"},
      {6, "Zostanie wydrukowane 6 kart katalogowych. Drukować?"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(platform::cp1250ToUtf8(CardPrintQuestion(n)), text) << n;
}

TEST(CardWindowLogic, PageWalkPrintsTheTickedPagesFromTheirFirstLines) {
  // Three pages: lines 0-4, 5-8 and 9-11, each but the last ending in its continuation note.
  std::vector<TLiniaKarty> lines;
  for (char k : std::string("SHPPCNOPCNOP")) lines.push_back({"<L>x</X>", k, 0, 0});
  struct Case {
    std::vector<bool> ticks;
    bool all;
    std::vector<int> starts;
  };
  // With all set, every page start is returned whatever is ticked. Otherwise the starts of the
  // ticked pages come back in page order, and no ticks give an empty list.
  const std::vector<Case> cases = {
      {{false, false, false}, false, {}},
      {{false, false, false}, true, {0, 5, 9}},
      {{true, false, true}, true, {0, 5, 9}},
      {{false, true, false}, false, {5}},
      {{true, false, true}, false, {0, 9}},
      {{false, false, true}, false, {9}},
  };
  for (const Case& c : cases) EXPECT_EQ(CardPagesToPrint(lines, c.ticks, c.all), c.starts);
  // Boxes past the card's pages print nothing further.
  EXPECT_EQ(CardPagesToPrint(lines, {false, false, false, true, true}, false), std::vector<int>{});
}

TEST(CardWindowLogic, PagesPerColumn) {
  // 24 pages still take 4 boxes a column, while 25 take 5; the grid test below checks the same
  // limit in TKarta5.
  const std::vector<std::pair<int, int>> cases = {{2, 4}, {24, 4}, {25, 5}, {30, 6}, {36, 6}, {37, 7}};
  for (const auto& [pages, perColumn] : cases) EXPECT_EQ(CardPagesPerColumn(pages), perColumn) << pages;
}

TEST_F(CardWindowTest, LongCardPreviewsTenPagesABatch) {
  // 25 pages preview as batches of 10, 10 and 5. The window must still fit on the available screen
  // area.
  TKarta3& w = open(cardOfPages("Nowak, Jan", 25));
  EXPECT_EQ(w.windowTitle(), "Karta katalogowa");
  EXPECT_EQ(w.PageCount(), 25);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(w.frameGeometry().width(), screen.width());
  EXPECT_LE(w.frameGeometry().height(), screen.height());

  struct Batch {
    int images;
    const char* status;
    bool more;
  };
  const std::vector<Batch> batches = {{10, "  Nowak, Jan: 1-10/25", true},
                                      {10, "  Nowak, Jan: 11-20/25", true},
                                      {5, "  Nowak, Jan: 21-25/25", false}};
  for (std::size_t b = 0; b < batches.size(); ++b) {
    SCOPED_TRACE(b);
    const std::vector<QLabel*> images = w.Images();
    ASSERT_EQ(int(images.size()), batches[b].images);
    const int h = images[0]->height();
    EXPECT_EQ(h, w.Geometry().Ht + 1);
    // Images are stacked at x = 15 from y = 15 with a 10 px gap. With h = 300, for example, the
    // second image sits at 15 + 310 = 325.
    for (std::size_t k = 0; k < images.size(); ++k) {
      EXPECT_EQ(images[k]->x(), 15);
      EXPECT_EQ(images[k]->y(), 15 + int(k) * (h + 10));
    }
    EXPECT_EQ(utf8(w.Status1()), batches[b].status);
    EXPECT_EQ(utf8(w.Status2()), "  Karta 1 z 1");
    // Once a batch has ended at its tenth page "&Zakończ" no longer covers "Ciąg dalszy".
    EXPECT_TRUE(w.Button8->isVisible());
    // Button8 ("Ciąg dalszy") works only while a batch is left, and Button9 only on the last
    // batch.
    EXPECT_EQ(w.Button8->isEnabled(), batches[b].more);
    EXPECT_EQ(w.Button9->isEnabled(), !batches[b].more);
    // Only the first two batches click on; the third has nothing more to show.
    if (batches[b].more) w.Button8->click();
  }
}

TEST_F(CardWindowTest, NavigationThroughTheCards) {
  std::vector<std::string> text;
  for (const char* heading : {"Pierwszy", "Drugi", "Trzeci"})
    for (const std::string& l : card(heading, 1)) text.push_back(l);
  TKarta3& w = open(text);
  // The state string appends "<" or "-" for Button3 (back) and ">" or "-" for Button4 (forward).
  // For example, "  Karta 2 z 3 <>" means both ways are open.
  auto state = [&] {
    return utf8(w.Status2()) + (w.Button3->isEnabled() ? " <" : " -") + (w.Button4->isEnabled() ? ">" : "-");
  };
  EXPECT_EQ(state(), "  Karta 1 z 3 ->");
  EXPECT_EQ(utf8(w.Status1()), "  Pierwszy: 1/1");
  // "&Zakończ" reaches down over "Ciąg dalszy", which has nothing to show.
  EXPECT_FALSE(w.Button8->isVisible());
  // With Button8 hidden, Button7 is stretched down to end where Button8 would.
  EXPECT_EQ(w.Button7->geometry().bottom(), w.Button8->geometry().bottom());
  w.Button4->click();
  EXPECT_EQ(state(), "  Karta 2 z 3 <>");
  EXPECT_EQ(utf8(w.Status1()), "  Drugi: 1/1");
  w.Button4->click();
  EXPECT_EQ(state(), "  Karta 3 z 3 <-");
  w.Button3->click();
  w.Button3->click();
  EXPECT_EQ(state(), "  Karta 1 z 3 ->");
  EXPECT_EQ(utf8(w.Status1()), "  Pierwszy: 1/1");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CardWindowTest, CurrentCardPrintsEachPageInItsCopiesWithTheOffsets) {
  // Print margins of 5 and 10 go into the settings file, and the printer starts with 4 copies in
  // portrait. The window switches it to landscape while open, and closing restores both values.
  writeSettings("[Marginesy Wydruku]\r\nLewy=5\r\nGórny=10\r\n");
  printerObject->SetCopies(4);
  printerObject->SetOrientation(1);
  TKarta3& w = open(cardOfPages("Nowak, Jan", 3));
  EXPECT_TRUE(w.Button1->isEnabled());  // no CUPS queue: "PDF" prints
  EXPECT_TRUE(w.Button2->isEnabled());
  EXPECT_TRUE(w.Button5->isEnabled());
  EXPECT_EQ(printerObject->Orientation(), 2);
  const QRectF printable = printerObject->Device().pageLayout().paintRect(QPageLayout::Point);
  {
    // The dialog lists the 3 pages, all ticked, with 1 copy. Setting the copy spin box to 2 gives
    // 6 PDF pages.
    zuva_test::Answer<TKarta5> dialog([](TKarta5& d) {
      EXPECT_EQ(utf8(d.windowTitle()), "Drukowanie bieżącej karty");
      EXPECT_EQ(d.PageBoxes.size(), 3u);
      EXPECT_TRUE(d.CheckAll->isChecked());
      EXPECT_EQ(d.SpinEdit1->value(), 1);
      d.SpinEdit1->setValue(2);
      d.ButtonPrint->click();
    });
    w.Button2->click();
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(suggestedName, "Zuva-Karta katalogowa.pdf");
  const zuva_test::PdfInfo info = zuva_test::pdfInfo(pdfFile);
  ASSERT_TRUE(info.read);
  EXPECT_EQ(info.title, "Zuva-Karta katalogowa");
  ASSERT_EQ(info.pages.size(), 6u);
  for (const zuva_test::PdfPage& page : info.pages) EXPECT_TRUE(page.landscape());
  const std::vector<std::string> texts = zuva_test::pdfPageTexts(pdfFile);
  ASSERT_EQ(texts.size(), 6u);
  // Each page's copies come out together: pages 1 and 2 are card page 1, pages 3 and 4 card page
  // 2, and pages 5 and 6 card page 3.
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(texts[2], texts[3]);
  EXPECT_EQ(texts[4], texts[5]);
  EXPECT_NE(texts[0], texts[2]);
  EXPECT_NE(texts[0].find("Zażółć gęślą jaźń, akapit 1"), std::string::npos);
  EXPECT_NE(texts[2].find("2."), std::string::npos);
  EXPECT_NE(texts[4].find("3."), std::string::npos);
  EXPECT_NE(texts[4].find("821.162.1"), std::string::npos);

  // The heading's first word where the layout, g and the offsets of 5 and 10 mm put it.
  const TLiniaKarty* heading = nullptr;
  for (const TLiniaKarty& l : w.Laid().lines)
    if (l.kind == 'H' && !heading) heading = &l;
  ASSERT_NE(heading, nullptr);
  // Rebuilds where the printed heading should land. g is dpi/(p·25.4) rounded to two decimals,
  // each offset is round(mm·p) scaled by g, and the line's own X and Y are scaled by g. For
  // instance, if round(5·p) were 19 and g were 12.5, ox would be lround(237.5) = 238 device
  // pixels, or about 14.3 pt after multiplying by 72/1200.
  const double p = w.Geometry().p;
  const int dpi = 1200;
  ASSERT_EQ(printerObject->Device().resolution(), dpi);
  const double g = std::round(dpi / (p * 25.4) * 100) / 100;
  const int ox = int(std::lround(std::round(5 * p) * g)), oy = int(std::lround(std::round(10 * p) * g));
  const double x = std::round(heading->X * g) + ox, y = std::round(heading->Y * g) + oy;
  const WordBox word = firstWord(pdfFile, "Nowak,");
  ASSERT_TRUE(word.found);
  const double pixel = 72.0 / dpi;
  // The PDF position counts from the page's top left, so the printable area's origin is added. Two
  // device pixels of rounding are allowed.
  EXPECT_NEAR(word.x, printable.left() + x * pixel, 2 * pixel);
  EXPECT_NEAR(word.y, printable.top() + y * pixel, 2 * pixel);

  // Closing the window returns the printer's own copies (4) and orientation (1), untouched by the
  // dialog's copy count.
  window->close();
  EXPECT_EQ(printerObject->Copies(), 4);
  EXPECT_EQ(printerObject->Orientation(), 1);
}

TEST_F(CardWindowTest, PrintAllAsksWithTheCountAndPrintsEveryCard) {
  // Two cards: one of 2 pages and one of 1 page.
  std::vector<std::string> text = cardOfPages("Nowak, Jan", 2);
  for (const std::string& l : card("Kowalski", 1)) text.push_back(l);
  struct Case {
    int copies;
    int answer;
    const char* question;
    int pages;  // in the PDF; 0: no file
  };
  // The question counts cards times copies (2 × 3 = 6, 2 × 2 = 4), while the PDF holds pages times
  // copies (3 × 3 = 9, 3 × 2 = 6). "Nie" writes no file and asks for no file name.
  const std::vector<Case> cases = {
      {3, session::ID_YES, "Zostanie wydrukowane 6 kart katalogowych. Drukować?", 9},
      {2, session::ID_YES, "Zostaną wydrukowane 4 karty katalogowe. Drukować?", 6},
      {2, session::ID_NO, "Zostaną wydrukowane 4 karty katalogowe. Drukować?", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    writeSettings("[Liczba Kart Do Druku]\r\nLiczba=" + std::to_string(c.copies) + "\r\n");
    // The file, boxes and question count are reset for each case, and each case opens a new window
    // in place of the last.
    QFile::remove(QString::fromStdString(pdfFile));
    boxes.clear();
    questions = 0;
    answer = c.answer;
    TKarta3& w = open(text);
    // Starting from card 2 shows that printing all cards comes back to card 1 afterwards.
    w.Button4->click();
    w.Button1->click();
    EXPECT_EQ(boxes, std::vector<std::string>{c.question});
    EXPECT_EQ(questions, c.pages ? 1 : 0);
    if (c.pages) {
      const zuva_test::PdfInfo info = zuva_test::pdfInfo(pdfFile);
      EXPECT_EQ(int(info.pages.size()), c.pages);
      const std::vector<std::string> texts = zuva_test::pdfPageTexts(pdfFile);
      ASSERT_EQ(int(texts.size()), c.pages);
      EXPECT_NE(texts.back().find("Kowalski"), std::string::npos);
    } else {
      EXPECT_FALSE(QFile::exists(QString::fromStdString(pdfFile)));
    }
    // Either way card 1 is shown again.
    EXPECT_EQ(utf8(w.Status2()), "  Karta 1 z 2");
    EXPECT_TRUE(w.Button4->isEnabled());
    EXPECT_FALSE(w.Button3->isEnabled());
    EXPECT_FALSE(w.Button8->isVisible());
  }
}

TEST_F(CardWindowTest, LayoutMessagesComeAgainWithEachLayout) {
  // Only the second card has the over-long call number. Its message therefore appears only when
  // card 2 is laid out, not when the window opens on card 1.
  std::vector<std::string> text = card("Pierwszy", 1);
  std::vector<std::string> second = card("Drugi", 1);
  second[2] = "<L>" + std::string(40, 'W') + "</X>";  // a call number that leaves no room
  text.insert(text.end(), second.begin(), second.end());
  TKarta3& w = open(text);
  EXPECT_TRUE(boxes.empty());
  w.Button4->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("jest zbyt duży"), std::string::npos) << boxes[0];
  const std::string message = boxes[0];
  // Going back and forward lays card 2 out again, and its message comes a second time.
  w.Button3->click();
  w.Button4->click();
  EXPECT_EQ(boxes, (std::vector<std::string>{message, message}));
  // Printing all cards lays each out again: the question, then card 2's message.
  boxes.clear();
  w.Button1->click();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Zostaną wydrukowane 2 karty katalogowe. Drukować?");
  EXPECT_EQ(boxes[1], message);
}

TEST_F(CardWindowTest, PrintAllOfASingleCardOpensTheCurrentCardDialog) {
  // For a single card, Button1 opens TKarta5 with no page boxes and asks no count question;
  // cancelling it writes nothing.
  TKarta3& w = open(card("Nowak", 1));
  {
    zuva_test::Answer<TKarta5> dialog([](TKarta5& d) {
      EXPECT_TRUE(d.PageBoxes.empty());
      d.ButtonCancel->click();
    });
    w.Button1->click();
  }
  EXPECT_TRUE(boxes.empty());  // no question
  EXPECT_EQ(questions, 0);
}

TEST_F(CardWindowTest, FailedPrintShowsTheErrorOnceAndStops) {
  std::vector<std::string> text = cardOfPages("Nowak, Jan", 2);
  for (const std::string& l : card("Kowalski", 1)) text.push_back(l);
  // The subfolder does not exist, so the PDF cannot be written. Although 3 copies are set, the
  // error is shown once after the question, and the printer's copy count stays 3.
  pdfFile = folder + "/brak/karta.pdf";
  printerObject->SetCopies(3);
  TKarta3& w = open(text);
  w.Button1->click();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Błąd druku: nie można zapisać pliku " + pdfFile);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(printerObject->Copies(), 3);
  // The print must not create the missing folder.
  EXPECT_FALSE(QDir(QString::fromStdString(folder + "/brak")).exists());
}

TEST_F(CardWindowTest, CurrentCardDialogGridAndTicks) {
  for (int pages : {24, 25}) {
    SCOPED_TRACE(pages);
    std::vector<int> printed;
    CardLayoutResult laid;
    for (int k = 0; k < pages; ++k) {
      laid.lines.push_back({"<L>x</X>", 'P', 0, 0});
      if (k + 1 < pages) laid.lines.push_back({"<L>(ciąg dalszy na następnej karcie)</X>"_cp, 'C', 0, 0});
    }
    TKarta5 d(laid, 1, [&](const std::vector<int>& starts, int) { printed = starts; }, nullptr);
    ASSERT_EQ(int(d.PageBoxes.size()), pages);
    std::set<int> xs, ys;
    for (QCheckBox* b : d.PageBoxes) xs.insert(b->x()), ys.insert(b->y());
    const int rows = pages == 24 ? 4 : 5;
    EXPECT_EQ(int(ys.size()), rows);
    EXPECT_EQ(int(xs.size()), (pages + rows - 1) / rows);
    // The boxes fill down each column first: box rows is the top of the second column.
    EXPECT_EQ(d.PageBoxes[rows]->y(), d.PageBoxes[0]->y());
    EXPECT_GT(d.PageBoxes[rows]->x(), d.PageBoxes[0]->x());
    EXPECT_EQ(d.PageBoxes[1]->text(), "Karta 2");
    // Ticking a page unticks "Wszystkie karty" and back.
    d.PageBoxes[3]->setChecked(true);
    EXPECT_FALSE(d.CheckAll->isChecked());
    d.CheckAll->setChecked(true);
    EXPECT_FALSE(d.PageBoxes[3]->isChecked());
    // Nothing ticked prints nothing.
    d.CheckAll->setChecked(false);
    d.ButtonPrint->click();
    EXPECT_TRUE(printed.empty());
  }
  // A card of one page: the compact dialog prints from its first line.
  CardLayoutResult one;
  one.lines.push_back({"<L>x</X>", 'P', 0, 0});
  std::vector<int> printed;
  int copies = 0;
  // The callback receives the page starts and the copy count, and the 7 given to the constructor
  // is passed on unchanged.
  TKarta5 d(one, 7, [&](const std::vector<int>& s, int c) { printed = s, copies = c; }, nullptr);
  EXPECT_TRUE(d.PageBoxes.empty());
  EXPECT_TRUE(d.CheckAll->isHidden());
  EXPECT_GE(d.width(), 400);
  d.ButtonPrint->click();
  EXPECT_EQ(printed, std::vector<int>{0});
  EXPECT_EQ(copies, 7);
}

TEST_F(CardWindowTest, TextWithoutCardsMakesNoWindow) {
  // Text with no card section opens no window, returns 0 and reports the empty card.
  EXPECT_EQ(KartaKatalogowa({"<L>Tekst</X>", "[PARAGRAF]"}, nullptr, *printerObject, folder), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Pusta zawartość karty"});
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CardWindowTest, ModalWindowGivesThePrinterBackWhenClosed) {
  printerObject->SetOrientation(1);
  std::vector<std::string> text = card("Pierwszy", 1);
  for (const std::string& l : card("Drugi", 1)) text.push_back(l);
  int shownCard = 0;
  {
    // KartaKatalogowa shows the window modally. The callback moves to card 2 and closes with
    // Button7, which gives Rejected. The printer is landscape only while the window is open.
    zuva_test::Answer<TKarta3> answer([&](TKarta3& w) {
      EXPECT_EQ(printerObject->Orientation(), 2);
      w.Button4->click();
      shownCard = w.CurrentCard();
      w.Button7->click();
    });
    EXPECT_EQ(KartaKatalogowa(text, nullptr, *printerObject, folder), int(QDialog::Rejected));
  }
  EXPECT_EQ(shownCard, 2);
  EXPECT_EQ(printerObject->Orientation(), 1);
}

TEST_F(CardWindowTest, PortraitSettingAndNoPrinter) {
  // With "Poziomo=0" the window sets the printer to portrait (1), and destroying the window brings
  // back the 2 set before.
  writeSettings("[Sposób Wydruku]\r\nPoziomo=0\r\n");
  printerObject->SetOrientation(2);
  TKarta3& w = open(card("Nowak", 1));
  EXPECT_EQ(printerObject->Orientation(), 1);
  window.reset();
  EXPECT_EQ(printerObject->Orientation(), 2);

  // Without any printer the window previews and cannot print.
  makePrinter({});
  TKarta3& bare = open(card("Nowak", 1));
  EXPECT_FALSE(bare.HasPrinter());
  EXPECT_FALSE(bare.Button1->isEnabled());
  EXPECT_FALSE(bare.Button2->isEnabled());
  EXPECT_FALSE(bare.Button5->isEnabled());
  EXPECT_EQ(bare.Images().size(), 1u);
  EXPECT_DOUBLE_EQ(bare.Geometry().g, 1.0);
  (void)w;
}

// Confirms the set-up dialog with another resolution: a new measuring canvas.
class ResolutionDialog : public platform::PrintDialog {
 public:
  // Stands in for the printer's set-up dialog. It records the printer's title, changes the device
  // resolution to 600 and returns confirm without showing anything.
  bool exec(platform::Printer& printer) override {
    ++shown;
    title = printer.Title();
    printer.Device().setResolution(600);
    return confirm;
  }
  int shown = 0;
  bool confirm = true;
  std::string title;
};

TEST_F(CardWindowTest, PrinterSetUpLaysTheCardOutAgainOnItsCanvas) {
  auto dialog = std::make_unique<ResolutionDialog>();
  ResolutionDialog* d = dialog.get();
  printerObject->SetPrintDialog(std::move(dialog));
  TKarta3& w = open(card("Nowak", 1));
  // g halves as the resolution halves, from 12.5 at the default 1200 to 6.25 at 600. The card is
  // laid out again with no file question.
  EXPECT_DOUBLE_EQ(w.Geometry().g, 12.5);
  w.Button5->click();
  EXPECT_EQ(d->shown, 1);
  EXPECT_EQ(d->title, "Zuva-Karta katalogowa");
  EXPECT_DOUBLE_EQ(w.Geometry().g, 6.25);
  EXPECT_EQ(questions, 0);  // nothing printed
  EXPECT_EQ(w.Images().size(), 1u);
}

// --- the settings dialog ---

TEST_F(CardWindowTest, SettingsDialogWritesEveryKeyInOneFile) {
  struct Case {
    const char* what;
    std::string before;  // the file's text (UTF-8), empty: no file
  };
  // An empty before means the file is removed and not written, so the dialog shows the defaults.
  // The second case adds a comment and a key the reader does not know, which must stay at the head
  // of the file.
  for (const Case& c : {Case{"no file", ""},
                        Case{"file of one's own", "; karty filii\r\n[Marginesy]\r\nLewy=7\r\nNieznany=x\r\n"}}) {
    SCOPED_TRACE(c.what);
    const std::string path = folder + "/" + kCardSettingsFileName;
    QFile::remove(QString::fromStdString(path));
    if (!c.before.empty()) writeSettings(c.before);
    TKarta3& w = open(card("Nowak", 1));
    CardSettings shown, applied;
    {
      zuva_test::Answer<TKarta4> dialog([&](TKarta4& d) {
        EXPECT_EQ(utf8(d.windowTitle()), "Parametry wydruku karty katalogowej");
        // shown holds what the dialog offered before the edits, and applied holds the values that
        // Ustaw saves.
        shown = d.Values();
        d.EditSzerokosc->setValue(120);
        d.EditKopie->setValue(3);
        d.CheckPodkreslenie->setChecked(false);
        applied = d.Values();
        d.ButtonUstaw->click();
      });
      w.Button6->click();
    }
    CardSettings expectShown;
    if (!c.before.empty()) expectShown.marginLeft = 7;
    EXPECT_EQ(shown, expectShown);
    EXPECT_TRUE(boxes.empty());
    // Every key is in the file under its CP1250 name, and the reader gives the dialog's values back.
    session::IniFile ini(path);
    for (const CardSettingKey& k : CardSettingKeys())
      EXPECT_TRUE(ini.ValueExists(k.section, k.key)) << k.section << " " << k.key;
    const std::string bytes = zuva_test::readBytes(path);
    EXPECT_NE(bytes.find("[Wymiary Karty]\r\n"_cp), std::string::npos);
    EXPECT_NE(bytes.find("Szerokość=120\r\n"_cp), std::string::npos);
    EXPECT_NE(bytes.find("[Sposób Wydruku]\r\nPoziomo=1\r\n"_cp), std::string::npos);
    EXPECT_EQ(ReadCardSettingsFile(folder), applied);
    if (!c.before.empty()) {
      // rfind at position 0 checks that the file still begins with the old text byte for byte.
      EXPECT_EQ(bytes.rfind("; karty filii\r\n[Marginesy]\r\nLewy=7\r\nNieznany=x\r\n", 0), 0u);
    }
    // The window took the values and laid the card out on the wider card.
    EXPECT_EQ(w.Settings(), applied);
    EXPECT_EQ(w.Images().front()->width(), w.Geometry().W + 1);
    // The 120 width entered must give a wider card than 110 would, and the preview image follows W
    // + 1.
    EXPECT_GT(w.Geometry().W, int(std::lround(110 * w.Geometry().p)));
  }
}

TEST_F(CardWindowTest, SettingsFileThatCannotBeWrittenIsReported) {
  // A directory with the settings file's name makes the write fail.
  ASSERT_TRUE(QDir(QString::fromStdString(folder)).mkdir(kCardSettingsFileName));
  TKarta3& w = open(card("Nowak", 1));
  {
    zuva_test::Answer<TKarta4> dialog([](TKarta4& d) {
      d.CheckHaslo->setChecked(false);
      d.ButtonUstaw->click();
    });
    w.Button6->click();
  }
  EXPECT_EQ(boxes, std::vector<std::string>{"Błąd zapisu pliku \"" + folder + "/Zuva_kar.ini\""});
  // The values still apply to the window: no heading laid out.
  EXPECT_FALSE(w.Settings().printHeading);
  for (const TLiniaKarty& l : w.Laid().lines) EXPECT_NE(l.kind, 'H');
  // Opened again, the dialog shows what the window uses, not the defaults of the missing file.
  bool headingShown = true;
  {
    // The reopened dialog is cancelled; it only has to show that it holds the window's values.
    zuva_test::Answer<TKarta4> dialog([&](TKarta4& d) {
      headingShown = d.CheckHaslo->isChecked();
      d.reject();
    });
    w.Button6->click();
  }
  EXPECT_FALSE(headingShown);
}

// The section font through the real font dialog under Qt's Polish translation: a regular font
// opened and confirmed stays regular in the settings file.
TEST_F(CardWindowTest, ARegularSectionFontConfirmedUnderThePolishTranslationStaysRegular) {
  // Skipped when the Polish Qt translation cannot be installed.
  if (!platform::installToolkitTranslation(*QCoreApplication::instance())) GTEST_SKIP() << "no Polish Qt translation";
  writeSettings("[Paragraf]\r\nNazwa Czcionki=Times New Roman\r\nPogrubienie=0\r\nPochylenie=0\r\n");
  TKarta3& w = open(card("Nowak", 1));
  bool fontShown = false;
  {
    zuva_test::Answer<TKarta4> dialog([&](TKarta4& d) {
      // This handler runs for the real QFontDialog that ButtonParagraf opens. It may save a
      // screenshot if ZUVA_SCREENSHOT_DIR is set, and it accepts the dialog unchanged.
      zuva_test::whenModalShown([&](QWidget* font) {
        fontShown = qobject_cast<QFontDialog*>(font) != nullptr;
        const QString shots = qEnvironmentVariable("ZUVA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) font->grab().save(shots + "/card_font_dialog_pl.png");
        static_cast<QDialog*>(font)->accept();
      });
      d.ButtonParagraf->click();
      d.ButtonUstaw->click();
    });
    w.Button6->click();
  }
  // The translators are removed before the checks, so a failed ASSERT cannot leave Polish texts
  // for later tests.
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
  EXPECT_TRUE(fontShown);
  const std::string bytes = zuva_test::readBytes(folder + "/" + kCardSettingsFileName);
  const std::size_t at = bytes.find("[Paragraf]");
  ASSERT_NE(at, std::string::npos);
  // The section runs from "[Paragraf]" up to the next '['.
  const std::string section = bytes.substr(at, bytes.find('[', at + 1) - at);
  EXPECT_NE(section.find("Pogrubienie=0\r\n"), std::string::npos) << section;
  EXPECT_NE(section.find("Pochylenie=0\r\n"), std::string::npos) << section;
  EXPECT_FALSE(w.Settings().paragraphFont.bold);
  EXPECT_FALSE(w.Settings().paragraphFont.italic);
}

TEST_F(CardWindowTest, SettingsDialogControlsFollowTheCardKindAndSwitches) {
  for (bool central : {false, true}) {
    SCOPED_TRACE(central ? "central" : "ordinary");
    // For each kind of card: the inventory check is hidden and its button disabled only on central
    // cards, and the row, row height and column fields are enabled only there.
    TKarta4 d(CardSettings{}, central, {}, nullptr);
    d.show();
    EXPECT_EQ(d.CheckInwentarz->isVisible(), !central);
    EXPECT_EQ(d.ButtonInwentarz->isEnabled(), !central);
    for (QSpinBox* s : {d.EditWiersze, d.EditWysokoscWierszy, d.EditKolumny}) EXPECT_EQ(s->isEnabled(), central);
    EXPECT_TRUE(d.ButtonParagraf->isEnabled());
    EXPECT_TRUE(d.ButtonFilie->isEnabled());
    EXPECT_TRUE(d.RadioPoziomy->isChecked());
    struct Switch {
      QCheckBox* box;
      QPushButton* button;
    };
    // Each check box enables its font button when ticked and disables it when not.
    for (const Switch& s : {Switch{d.CheckHaslo, d.ButtonHaslo}, Switch{d.CheckSygnatura, d.ButtonSygnatura},
                            Switch{d.CheckUkd, d.ButtonUkd}}) {
      s.box->setChecked(false);
      EXPECT_FALSE(s.button->isEnabled());
      s.box->setChecked(true);
      EXPECT_TRUE(s.button->isEnabled());
    }
    d.CheckInwentarz->setChecked(false);
    EXPECT_FALSE(d.ButtonInwentarz->isEnabled());
    d.CheckInwentarz->setChecked(true);
    EXPECT_EQ(d.ButtonInwentarz->isEnabled(), !central);
  }
  // The card window opens it for the kind of the card shown; the inventory switch of a central
  // card's dialog reaches the file but not the window.
  std::vector<std::string> text = card("Nowak", 1);
  text.front() = "[KARTA_CENTRALNA]";
  TKarta3& w = open(text);
  {
    zuva_test::Answer<TKarta4> dialog([](TKarta4& d) {
      EXPECT_FALSE(d.CheckInwentarz->isVisible());
      EXPECT_TRUE(d.EditKolumny->isEnabled());
      d.CheckInwentarz->setChecked(false);
      d.ButtonUstaw->click();
    });
    w.Button6->click();
  }
  // The central window keeps printing the inventory while the file records it switched off.
  EXPECT_TRUE(w.Settings().printInventory);
  EXPECT_FALSE(ReadCardSettingsFile(folder).printInventory);
}

TEST_F(CardWindowTest, FontChosenForASectionReachesTheFileAndThePreview) {
  TKarta3& w = open(card("Nowak", 1));
  const QImage before = w.Images().front()->pixmap().toImage();
  std::vector<std::string> offered;
  // The hook replaces the font dialog. It records the font offered (name, size and B for bold),
  // then answers Liberation Mono 12 bold.
  const forms::ScopedFontDialogHook fontDialog([&](forms::FontChoice& f) {
    offered.push_back(f.name + "/" + std::to_string(f.size) + (f.bold ? "B" : ""));
    f.name = "Liberation Mono";
    f.size = 12;
    f.bold = true;
    return true;
  });
  {
    zuva_test::Answer<TKarta4> dialog([](TKarta4& d) {
      d.ButtonUkd->click();
      d.ButtonUstaw->click();
    });
    w.Button6->click();
  }
  EXPECT_EQ(offered, std::vector<std::string>{"Courier New/10B"});  // the window's UDC font
  session::IniFile ini(folder + "/" + kCardSettingsFileName);
  EXPECT_EQ(ini.ReadString("UKD", "Nazwa Czcionki", ""), "Liberation Mono");
  EXPECT_EQ(ini.ReadString("UKD", "Wielkosc Czcionki", ""), "12");
  EXPECT_EQ(ini.ReadString("UKD", "Pogrubienie", ""), "1");
  EXPECT_EQ(ini.ReadString("UKD", "Skrypt", ""), "238");
  // The script value 238 read back from the file is part of the font the window uses for U lines.
  const CardFont udc{"Liberation Mono", 12, 238, false, true, false};
  EXPECT_EQ(CardFontOfKind('U', w.Settings()), udc);
  // The U line drawn again in that font: the preview differs only in the UDC block at the foot.
  const QImage after = w.Images().front()->pixmap().toImage();
  ASSERT_EQ(after.size(), before.size());
  int firstChanged = -1;
  // Finds the first pixel row that differs between the two previews. It must be no more than 20 px
  // above the topmost U line, so the rest of the card above is drawn as before.
  for (int y = 0; y < after.height() && firstChanged < 0; ++y)
    for (int x = 0; x < after.width(); ++x)
      if (after.pixel(x, y) != before.pixel(x, y)) {
        firstChanged = y;
        break;
      }
  int udcTop = after.height();
  for (const TLiniaKarty& l : w.Laid().lines)
    if (l.kind == 'U') udcTop = std::min(udcTop, l.Y);
  ASSERT_GE(firstChanged, 0);
  EXPECT_GE(firstChanged + 20, udcTop);
}

TEST_F(CardWindowTest, SwitchedOffHeadingAndPortraitPrinting) {
  TKarta3& w = open(card("Nowak", 1));
  {
    zuva_test::Answer<TKarta4> dialog([](TKarta4& d) {
      // The heading is switched off and portrait chosen. The change reaches both the layout (no H
      // lines) and the printer's orientation before anything is printed.
      d.CheckHaslo->setChecked(false);
      d.RadioPionowy->setChecked(true);
      d.ButtonUstaw->click();
    });
    w.Button6->click();
  }
  for (const TLiniaKarty& l : w.Laid().lines) EXPECT_NE(l.kind, 'H');
  EXPECT_EQ(printerObject->Orientation(), 1);
  EXPECT_FALSE(w.Settings().landscape);
  {
    zuva_test::Answer<TKarta5> dialog([](TKarta5& d) { d.ButtonPrint->click(); });
    w.Button2->click();
  }
  const zuva_test::PdfInfo info = zuva_test::pdfInfo(pdfFile);
  ASSERT_TRUE(info.read);
  ASSERT_EQ(info.pages.size(), 1u);
  EXPECT_FALSE(info.pages[0].landscape());
  const std::vector<std::string> texts = zuva_test::pdfPageTexts(pdfFile);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].find("Nowak"), std::string::npos);
  EXPECT_NE(texts[0].find("akapit 1"), std::string::npos);
}

TEST_F(CardWindowTest, ClosingTheSettingsDialogAsksToSave) {
  writeSettings("[Marginesy]\r\nLewy=4\r\n");
  const std::string path = folder + "/" + kCardSettingsFileName;
  const std::string bytes = zuva_test::readBytes(path);
  TKarta3& w = open(card("Nowak", 1));
  const CardSettings settings = w.Settings();
  // The question text, with its CRLF and spaces, is compared exactly as the box records it.
  const std::string question = "Nowe ustawienia nie zostały zapisane\r\n            Zapisać?";
  // "&Anuluj", Escape and the title bar ask; any answer but "Tak" closes without saving.
  const std::vector<std::function<void(TKarta4*)>> closings = {
      [](TKarta4* d) { d->ButtonAnuluj->click(); },
      [](TKarta4* d) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &escape);
      },
      [](TKarta4* d) { d->close(); }};
  for (std::size_t k = 0; k < closings.size(); ++k) {
    SCOPED_TRACE(k);
    boxes.clear();
    // "Nie" for the first two closings and a cancel for the title bar. Each must leave the file's
    // bytes and the window's settings as they were.
    answer = k == 2 ? session::ID_CANCEL : session::ID_NO;
    {
      zuva_test::Answer<TKarta4> dialog([&](TKarta4& d) {
        d.EditLewy->setValue(9);
        closings[k](&d);
      });
      w.Button6->click();
    }
    EXPECT_EQ(boxes, std::vector<std::string>{question});
    EXPECT_EQ(zuva_test::readBytes(path), bytes);
    EXPECT_EQ(w.Settings(), settings);
  }
  // "Tak" saves as "&Ustaw" does.
  boxes.clear();
  answer = session::ID_YES;
  {
    // A "Tak" answer gives the same result as Ustaw: the window and the file both get the new left
    // margin.
    zuva_test::Answer<TKarta4> dialog([](TKarta4& d) {
      d.EditLewy->setValue(9);
      d.close();
    });
    w.Button6->click();
  }
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(w.Settings().marginLeft, 9);
  EXPECT_EQ(ReadCardSettingsFile(folder).marginLeft, 9);
}

// --- the correction window ---

TEST_F(CardWindowTest, CorrectedCardIsLaidOutAndPrinted) {
  const std::vector<std::string> text = card("Nowak", 1);
  TKarta3& w = open(text);
  auto indented = [&] {
    int n = 0;
    for (const TLiniaKarty& l : w.Laid().lines) n += l.kind == 'P' && l.text.starts_with("<A>");
    return n;
  };
  ASSERT_EQ(indented(), 1);
  // "&Anuluj" leaves the card as it was.
  {
    // The text typed here is dropped by Anuluj: the card text, its layout and the single preview
    // are unchanged.
    zuva_test::Answer<TKarta6> correction([](TKarta6& d) {
      EXPECT_EQ(utf8(d.windowTitle()), "Korekta wydruku karty katalogowej");
      d.MemoEdit1->setPlainText("zmiana");
      d.ButtonAnuluj->click();
    });
    w.Button9->click();
  }
  EXPECT_EQ(w.Text(), text);
  EXPECT_EQ(indented(), 1);
  EXPECT_EQ(w.Images().size(), 1u);

  std::vector<std::string> memo;
  {
    zuva_test::Answer<TKarta6> correction([&](TKarta6& d) {
      QPlainTextEdit* m = d.MemoEdit1;
      EXPECT_EQ(m->document()->begin().text().left(10), QString::fromUtf8("  Zażółć g"));
      // The caret behind "akapit 1": the rest of the line becomes a paragraph of its own.
      const int at = m->document()->begin().text().indexOf(" opisu");
      QTextCursor c = m->textCursor();
      c.setPosition(at);
      m->setTextCursor(c);
      d.ButtonAkapit->click();
      EXPECT_EQ(m->textCursor().blockNumber(), 1);
      EXPECT_EQ(m->textCursor().positionInBlock(), 2);
      EXPECT_TRUE(m->textCursor().block().text().startsWith("   opisu"));
      memo = d.Memo();
      d.ButtonZapisz->click();
    });
    w.Button9->click();
  }
  ASSERT_GE(memo.size(), 2u);
  // Memo lines are in CP1250, as the card text is.
  EXPECT_EQ(memo[0], "  Zażółć gęślą jaźń, akapit 1"_cp);
  EXPECT_EQ(indented(), 2);
  // The saved correction turns the first half into a paragraph line of its own, so the layout now
  // holds two indented P lines.
  EXPECT_NE(std::find(w.Text().begin(), w.Text().end(), "<A>Zażółć gęślą jaźń, akapit 1</X>"_cp),
            w.Text().end());
  {
    zuva_test::Answer<TKarta5> dialog([](TKarta5& d) { d.ButtonPrint->click(); });
    w.Button2->click();
  }
  const std::vector<std::string> texts = zuva_test::pdfPageTexts(pdfFile);
  ASSERT_EQ(texts.size(), 1u);
  // The printed page breaks the line where the paragraph was split.
  EXPECT_NE(texts[0].find("Zażółć gęślą jaźń, akapit 1\nopisu"), std::string::npos) << texts[0];
}

// A card of many pages: the page list scrolls, so the dialog and its buttons stay on the screen.
TEST_F(CardWindowTest, ThePageListScrollsWhenTallerThanTheScreen) {
  CardLayoutResult laid;
  laid.found = true;
  // 400 one-line pages are far more boxes than fit on a screen.
  const int pages = 400;
  for (int k = 0; k < pages; ++k) {
    laid.lines.push_back({"<L>x</X>", 'P', 0, 0});
    if (k + 1 < pages) laid.lines.push_back({"<L>(ciąg dalszy na następnej karcie)</X>"_cp, 'C', 0, 0});
  }
  std::vector<int> printed;
  TKarta5 d(laid, 1, [&](const std::vector<int>& starts, int) { printed = starts; }, nullptr);
  ASSERT_EQ(int(d.PageBoxes.size()), pages);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  d.show();
  QApplication::processEvents();
  // Both the dialog and its Print button must stay within the screen.
  EXPECT_LE(d.frameGeometry().height(), screen.height());
  EXPECT_LE(d.ButtonPrint->geometry().bottom(), d.height());
  auto* scroll = d.findChild<QScrollArea*>("ScrollKarty");
  ASSERT_TRUE(scroll);
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  // The last page's box is reached by scrolling, and ticking it prints that page.
  scroll->ensureWidgetVisible(d.PageBoxes.back());
  d.PageBoxes.back()->click();
  d.ButtonPrint->click();
  EXPECT_EQ(printed.size(), 1u);
}

}  // namespace
