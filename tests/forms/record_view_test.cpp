/*
 * Tests render_view, which fills a scroll area's content widget with labels, links and pictures
 * built from markup lines. A markup command is written as ESC, a letter, an argument and SUB. The
 * fixture measures text with a fixed-width measurer and records message boxes and plain messages.
 * It also points the picture folder at a temporary directory that holds a 10x8 BMP. Redrawn
 * content is removed by deferred deletion, so posted deletes are flushed in TearDown and after a
 * redraw.
 */
#include "forms/record_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "common/message_capture.h"
#include "forms/display_markup.h"
#include "forms/lm_browser.h"
#include "forms/markup_layout.h"
#include "forms_test_util.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"

using namespace forms;
using namespace platform::literals;

namespace {

const std::string ESC = "\x1B";
const std::string SUB = "\x1A";
// For example, Cmd('L', "x") gives "\x1BLx\x1A".
std::string Cmd(char letter, const std::string& arg = "") { return ESC + letter + arg + SUB; }

// The press is delivered with sendEvent, so the widget's handler, and any link callback it calls,
// runs before Press returns.
void Press(QWidget* w) {
  const QPointF pos(1, 1);
  QMouseEvent e(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Message boxes and plain messages are recorded; text is measured in fixed widths.
struct ViewFixture : ::testing::Test, zuva_test::MessageCapture<> {
  // Every font gets a FixedMeasurer, so the layout does not depend on the fonts installed on the
  // machine.
  ScopedMarkupMeasurerFactory measurer{[](const QFont&) { return std::make_unique<forms_test::FixedMeasurer>(); }};
  QScrollArea box;
  std::vector<std::string> links;
  QTemporaryDir dir;

  void SetUp() override {
    // The folder ends in a slash because picture names are appended to it directly, as the "Brak
    // pliku" text in BackgroundAndFailures shows.
    SetViewPictureFolder(dir.path().toStdString() + "/");
    QImage img(10, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.save(dir.filePath("kolekcja.bmp"), "BMP");
    box.resize(300, 200);
  }
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  ViewLinkCallback Recorder() {
    return [this](const std::string& a) { links.push_back(a); };
  }
};

TEST_F(ViewFixture, DrawsTextLinksAndPicturesAndCallsBackAtOnce) {
  const std::vector<std::string> lines = {
      "Autor & tytuł "_cp, Cmd('L', "Hasła|Kraków"_cp), Cmd('/') + Cmd('B', "kolekcja|7||kolekcja.bmp"),
      Cmd('I', "JPG 1||" + EscapeMarkupBytes(forms_test::MakeJpeg(6, 5))) + Cmd('?', "x.bmp")};
  render_view(&lines, &box, Recorder());
  QWidget* content = box.widget();
  ASSERT_NE(content, nullptr);
  auto texts = content->findChildren<QLabel*>("ViewText");
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0]->text(), QString::fromUtf8("Autor & tytuł "));
  EXPECT_EQ(texts[0]->textFormat(), Qt::PlainText);
  auto link = content->findChild<ViewLink*>("ViewLink");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), QString::fromUtf8("Kraków"));
  EXPECT_TRUE(link->font().underline());
  Press(link);
  EXPECT_EQ(links, std::vector<std::string>{"Hasła|Kraków"_cp});  // at once, no event loop

  auto pictures = content->findChildren<ViewLink*>("ViewPicture");
  ASSERT_EQ(pictures.size(), 2);
  EXPECT_EQ(pictures[0]->geometry(), QRect(300 - ScrollBarWidth() - 6 - 10, 0, 10, 8));
  EXPECT_EQ(pictures[1]->geometry().size(), QSize(6, 5));
  for (auto* p : pictures) Press(p);
  // A picture passes the part of its argument before "||": "kolekcja|7||kolekcja.bmp" gives
  // "kolekcja|7".
  EXPECT_EQ(links, (std::vector<std::string>{"Hasła|Kraków"_cp, "kolekcja|7", "JPG 1"}));
  EXPECT_TRUE(plain.empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewFixture, ACallbackMayDrawTheViewAgain) {
  const std::vector<std::string> first = {Cmd('L', "dalej")};
  const std::vector<std::string> second = {"drugi"};
  // The callback replaces the content from inside the press handler of a link that belongs to the
  // content being replaced.
  render_view(&first, &box, [&](const std::string&) { render_view(&second, &box, Recorder()); });
  Press(box.widget()->findChild<ViewLink*>("ViewLink"));
  // Flushing the deferred deletes removes the old content, so only the new label is left to count.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(box.widget(), nullptr);
  EXPECT_EQ(box.widget()->findChildren<QLabel*>().size(), 1);
  EXPECT_EQ(box.widget()->findChild<QLabel*>("ViewText")->text(), "drugi");

  // A null line list still leaves a content widget, but one with no labels.
  render_view(nullptr, &box, Recorder());
  EXPECT_TRUE(box.widget()->findChildren<QLabel*>().isEmpty());
}

TEST_F(ViewFixture, BackgroundAndFailures) {
  const std::vector<std::string> lines = {Cmd('R', "Y") + "a" + Cmd('B', "brak.bmp") + Cmd('R', "$zz"),
                                          Cmd('Y', "nie") + "b"};
  render_view(&lines, &box, Recorder());
  EXPECT_EQ(platform::bgrFromColor(box.viewport()->palette().color(QPalette::Base)), 0x00FFFFu);
  EXPECT_EQ(boxes, std::vector<std::string>{"Brak pliku " + dir.path().toStdString() + "/brak.bmp"});
  EXPECT_EQ(plain, std::vector<std::string>{MalformedIntegerMessage("nie")});
  EXPECT_EQ(box.widget()->findChildren<QLabel*>("ViewText").size(), 1);  // what was drawn stays
}

}  // namespace
