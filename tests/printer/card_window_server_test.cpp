// The card window over the test server's card answers: ordinary cards with their notes and
// subject tracing, a card of several pages and a central card with its branch table.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/message_capture.h"
#include "common/demo_catalogue.h"
#include "common/pdf_tools.h"
#include "common/test_support.h"
#include "common/test_server.h"
#include "platform/codepage.h"
#include "platform/printing.h"
#include "printer/brevotan_printers.h"
#include "printer/card_correction_window.h"
#include "printer/card_window.h"
#include "session/message_boxes.h"
#include "session/tcp_client.h"

using namespace printer;
using platform::literals::operator""_cp;

namespace {

constexpr int kCentralReport = 6;

zuva_test::Catalogue centralCatalogue() {
  return zuva_test::Catalogue([](QJsonObject& o) {
    QJsonArray reports = o["reports"].toArray();
    reports.append(QJsonObject{{"id", kCentralReport}, {"nam", "Karty centralne"},
                               {"lan", "KARTA"}, {"fat", "Karty"}, {"karta", "centralna"}});
    o["reports"] = reports;
  });
}

std::vector<std::string> lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    out.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// Message boxes are recorded in UTF-8.
class CardServerTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  CardServerTest() : MessageCapture(zuva_test::Texts::Utf8) {}
  void SetUp() override {
    ASSERT_TRUE(server.started());
    session::ConnectionWaits waits;
    waits.connectMs = 5000;
    waits.keepAliveMs = 0;
    client = std::make_unique<session::TZuvaClient>("127.0.0.1", server.port(),
                                                    [](const std::string&) {}, waits);
    ASSERT_FALSE(client->Broken()) << client->ErrorText();
  }
  void TearDown() override { window.reset(); }
  std::vector<std::string> report(int id, const std::string& records) {
    const std::string file = dir.path().toStdString() + "/karta.txt";
    EXPECT_TRUE(client->ReportOfRecords(id, records, file));
    QFile f(QString::fromStdString(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return lines(f.readAll().toStdString());
  }
  TKarta3& open(const std::vector<std::string>& text) {
    window = std::make_unique<TKarta3>(printerObject, dir.path().toStdString(), nullptr);
    EXPECT_TRUE(window->Start(text));
    window->show();
    return *window;
  }
  std::string kinds() const {
    std::string k;
    for (const TLiniaKarty& l : window->Laid().lines) k += l.kind;
    return k;
  }

  zuva_test::Catalogue catalogue = centralCatalogue();
  zuva_test::TestServer server{{"--catalogue", catalogue.path()}};
  std::unique_ptr<session::TZuvaClient> client;
  QTemporaryDir dir;
  BrevotanDefaultPrinter printerObject{platform::PrinterList{{platform::pdfPrinter()}, 0}};
  std::unique_ptr<TKarta3> window;
};

TEST_F(CardServerTest, OrdinaryCardsOnePerRecord) {
  const std::vector<std::string> text = report(2, "A1|A3|");
  EXPECT_EQ(std::vector<std::string>(text.begin(), text.begin() + 14),
            (std::vector<std::string>{"[KARTA]", "[SYGNATURY]", "<L>II-1000</X>", "[HASLO]",
                                      "<L>Mickiewicz, Adam</X>", "[PARAGRAF]",
                                      "<A>Pan Tadeusz, czyli Ostatni zajazd na Litwie / Mickiewicz, Adam. - "
                                      "Wrocław : Ossolineum, 1999.</X>"_cp,
                                      "<A>Wydanie jubileuszowe.</X>",
                                      "<A>Zawiera ilustracje M. E. Andriollego.</X>",
                                      "<A>1. Poezja polska. 2. Epopeja.</X>", "[UKD]",
                                      "<L>821.162.1-13</X>", "[INWENTARZ]", "<L>000100</X>"}));
  TKarta3& w = open(text);
  EXPECT_EQ(w.CardCount(), 2);
  EXPECT_EQ(w.Status1().toStdString(), "  Mickiewicz, Adam: 1/1");
  EXPECT_EQ(kinds().front(), 'S');
  EXPECT_NE(kinds().find('U'), std::string::npos);
  EXPECT_EQ(kinds().back(), 'I');
  // The second card's contents note runs over three pages.
  w.Button4->click();
  EXPECT_EQ(w.Status2().toStdString(), "  Karta 2 z 2");
  EXPECT_EQ(w.PageCount(), 3);
  EXPECT_EQ(w.Images().size(), 3u);
  EXPECT_EQ(w.Status1().toStdString(), "  Sienkiewicz, Henryk: 1-3/3");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CardServerTest, CentralCardHasTheBranchesThatHoldACopy) {
  const std::vector<std::string> text = report(kCentralReport, "A2|");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), "[KARTA_CENTRALNA]");
  const std::vector<std::string> tail(text.end() - 3, text.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"[FILIE]", "<L>G</X>", "<L>C</X>"}));
  TKarta3& w = open(text);
  EXPECT_TRUE(w.Laid().central);
  EXPECT_EQ(w.PageCount(), 1);
  int marks = 0;
  for (const TLiniaKarty& l : w.Laid().lines) marks += l.kind == 'F';
  EXPECT_EQ(marks, 2);
  EXPECT_TRUE(boxes.empty());
}

// A card of the report corrected: its first paragraph split in two before the author.
TEST_F(CardServerTest, CorrectedCardPrintsTheCorrectedText) {
  const std::vector<std::string> text = report(2, "A1|");
  BrevotanDefaultPrinter printer{
      platform::PrinterList{{zuva_test::pdfFolderPrinter("karty", dir.path().toStdString())}, 0}};
  auto own = std::make_unique<TKarta3>(printer, dir.path().toStdString(), nullptr);
  ASSERT_TRUE(own->Start(text));
  own->show();
  TKarta3& w = *own;
  auto indented = [&] {
    int n = 0;
    for (const TLiniaKarty& l : w.Laid().lines) n += l.kind == 'P' && l.text.starts_with("<A>");
    return n;
  };
  ASSERT_EQ(indented(), 4);

  // "&Anuluj" after a split: the card as it was.
  auto split = [](TKarta6* d) {
    QPlainTextEdit* m = d->MemoEdit1;
    const QTextCursor found = m->document()->find(QStringLiteral("/ Mickiewicz"));
    ASSERT_FALSE(found.isNull());
    QTextCursor c = m->textCursor();
    c.setPosition(found.selectionStart());
    m->setTextCursor(c);
    d->ButtonAkapit->click();
  };
  zuva_test::whenModalShown([&](QWidget* shown) {
    auto* d = qobject_cast<TKarta6*>(shown);
    ASSERT_TRUE(d);
    split(d);
    d->ButtonAnuluj->click();
  });
  w.Button9->click();
  EXPECT_EQ(w.Text(), text);
  EXPECT_EQ(indented(), 4);

  bool came = false;
  zuva_test::whenModalShown([&](QWidget* shown) {
    auto* d = qobject_cast<TKarta6*>(shown);
    came = d != nullptr;
    ASSERT_TRUE(d);
    split(d);
    d->ButtonZapisz->click();
  });
  w.Button9->click();
  ASSERT_TRUE(came);
  EXPECT_EQ(indented(), 5);
  // Only the paragraph split is read back: one section more, the other paragraphs as they were.
  EXPECT_EQ(std::count(w.Text().begin(), w.Text().end(), std::string("[PARAGRAF]")),
            std::count(text.begin(), text.end(), std::string("[PARAGRAF]")) + 1);
  const auto title = std::find_if(text.begin(), text.end(),
                                  [](const std::string& l) { return l.find("/ Mickiewicz") != std::string::npos; });
  ASSERT_NE(title, text.end());
  const std::ptrdiff_t before = title - text.begin(), after = text.end() - title - 1;
  ASSERT_GE(std::ptrdiff_t(w.Text().size()), before + after);
  EXPECT_TRUE(std::equal(text.begin(), title, w.Text().begin()));
  EXPECT_TRUE(std::equal(title + 1, text.end(), w.Text().end() - after));
  EXPECT_EQ(std::count_if(w.Text().begin(), w.Text().end(),
                          [](const std::string& l) { return l.starts_with("<A>/ Mickiewicz"); }),
            1);

  zuva_test::whenModalShown([](QWidget* shown) {
    auto* d = qobject_cast<TKarta5*>(shown);
    ASSERT_TRUE(d);
    d->ButtonPrint->click();
  });
  w.Button2->click();
  const std::vector<std::string> pages =
      zuva_test::pdfPageTexts(dir.path().toStdString() + "/karty-1.pdf");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Pan Tadeusz, czyli Ostatni zajazd na Litwie\n/ Mickiewicz,"), std::string::npos)
      << pages[0];
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
