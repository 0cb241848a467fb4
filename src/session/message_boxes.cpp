/*
 * Shows each message kind either through a hook or in a modal TOknoKomunikatu made for the one
 * call, and returns the button code chosen. show picks the caption, icon and buttons for each
 * kind. ask builds the window, and layOut wraps the text with BreakMessageLines, sizes the window
 * and its scrolling text area to the screen, places the buttons and picks the focused one. The
 * hook is one process-wide slot that setMessageBoxHook and ScopedMessageBoxHook replace; while it
 * holds a function, no window is made.
 */
#include "session/message_boxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <memory>
#include <utility>
#include <QStyle>

#include "platform/codepage.h"
#include "platform/user_actions.h"
#include "session/collection.h"

using namespace platform::literals;

namespace session {
namespace {
MessageBoxHook& hook() {
  // A function-local static, so the slot exists on first use; it stays empty until a hook is set.
  static MessageBoxHook h;
  return h;
}

int show(MessageKind kind, const std::string& text, int defaultCode = 0) {
  // The hook gets only the kind and the text; defaultCode does not reach it, so a hook answering
  // YesNoDefault chooses its own code.
  if (hook()) return hook()(kind, text);
  using B = TOknoKomunikatu::Button;
  using I = TOknoKomunikatu::Icon;
  switch (kind) {
    case MessageKind::Error:
      return TOknoKomunikatu::ask("Błąd!"_cp, I::Error, text, {B{"Akceptacja", ID_OK}});
    case MessageKind::Info:
      return TOknoKomunikatu::ask("Komunikat", I::Information, text, {B{"Akceptacja", ID_OK}});
    case MessageKind::Note:
      return TOknoKomunikatu::ask("Komunikat", I::Exclamation, text, {B{"Akceptacja", ID_OK}});
    case MessageKind::YesNo:
      return TOknoKomunikatu::ask("Pytanie", I::Question, text, {B{"Tak", ID_YES}, B{"Nie", ID_NO}});
    case MessageKind::YesNoDefault:
      // A leading '*' marks the button layOut focuses: with defaultCode ID_YES only "Tak" gets it,
      // and any code other than ID_YES or ID_NO marks neither.
      return TOknoKomunikatu::ask("Pytanie", I::Question, text,
                   {B{defaultCode == ID_YES ? "*Tak" : "Tak", ID_YES},
                    B{defaultCode == ID_NO ? "*Nie" : "Nie", ID_NO}});
    case MessageKind::YesNoCancel:
      return TOknoKomunikatu::ask("Ostrzeżenie!"_cp, I::Exclamation, text,
                   {B{"Tak", ID_YES}, B{"Nie", ID_NO}, B{"Zrezygnuj", ID_CANCEL}});
  }
  // Reached only for a kind the switch does not name, which answers as a cancel.
  return ID_CANCEL;
}
}  // namespace

void setMessageBoxHook(MessageBoxHook h) { hook() = std::move(h); }

ScopedMessageBoxHook::ScopedMessageBoxHook(MessageBoxHook h) : ScopedSlot(hook(), std::move(h)) {}

void ShowError(const std::string& text) {
  // Such a text never reaches show, so a hook does not see it either.
  if (!platform::saidInUserAction(text)) show(MessageKind::Error, text);
}

void ReportCollectionError(LMcollection* collection) {
  if (!collection) return;
  const std::string text = collection->TakeError();
  // An empty text means nothing to report, and no box comes up.
  if (!text.empty()) ShowError(text);
}
void ShowInfo(const std::string& text) { show(MessageKind::Info, text); }
void ShowNote(const std::string& text) { show(MessageKind::Note, text); }
int AskYesNo(const std::string& text) { return show(MessageKind::YesNo, text); }
int AskYesNoDefault(const std::string& text, int defaultCode) {
  return show(MessageKind::YesNoDefault, text, defaultCode);
}
int WarnYesNoCancel(const std::string& text) { return show(MessageKind::YesNoCancel, text); }

std::string BreakMessageLines(const std::string& text, int width,
                              const std::function<int(const std::string&)>& measure) {
  // One line break for each CR, LF, CR LF and LF CR.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // A CR followed by an LF, or an LF followed by a CR, is one break, but two equal characters
      // are two: "a\r\nb" gives the lines "a" and "b", while "a\n\nb" gives "a", "" and "b".
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  // A run without blanks that does not fit the width is broken into pieces that do; the rest is
  // left to the word wrap.
  std::string out;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (l) out += '\n';
    const std::string& line = lines[l];
    std::size_t at = 0;
    while (at < line.size()) {
      // Words end at a space or tab, and the blank itself is copied after its word, so a run of
      // blanks survives as empty words between them.
      const std::size_t blank = line.find_first_of(" \t", at);
      const std::size_t end = blank == std::string::npos ? line.size() : blank;
      std::string word = line.substr(at, end - at);
      // A width of 0 or less turns the breaking off.
      if (width > 0 && !word.empty() && measure(word) > width) {
        std::string piece;
        for (char ch : word) {
          // Each piece keeps at least one character, even one that alone is wider than the width,
          // so the loop always moves on. With 3 pixels a character and width 10, "abcdef" becomes
          // "abc\ndef", since "abcd" would measure 12.
          if (!piece.empty() && measure(piece + ch) > width) {
            out += piece;
            out += '\n';
            piece.clear();
          }
          piece += ch;
        }
        // The last piece gets no break after it; the following blank or the word wrap goes on from
        // there.
        word = piece;
      }
      out += word;
      if (blank == std::string::npos) break;
      out += line[blank];
      at = blank + 1;
    }
  }
  return out;
}

TOknoKomunikatu::TOknoKomunikatu()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setObjectName("TOknoKomunikatu");
  setModal(true);
  QFont f("MS Sans Serif");
  f.setPixelSize(11);
  setFont(f);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(12, 10, 40, 39);
  // The text scrolls when it is taller than the screen allows, so the buttons stay on it.
  text_ = new QScrollArea(this);
  text_->setObjectName("Text");
  text_->setFrameShape(QFrame::NoFrame);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_->setFocusPolicy(Qt::NoFocus);
  text_->viewport()->setAutoFillBackground(false);
  text_->move(64, 10);
  Label1 = new QLabel;
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setWidget(Label1);
}

int TOknoKomunikatu::ask(const std::string& caption, Icon icon, const std::string& text,
                         const std::vector<Button>& buttons) {
  // A window of its own for every call; it goes when its answer is back.
  std::unique_ptr<TOknoKomunikatu> w(new TOknoKomunikatu);
  w->layOut(caption, icon, text, buttons);
  // exec returns the code a button passed to done, or ID_CANCEL through reject; the unique_ptr
  // frees the window when ask returns.
  return w->exec();
}

void TOknoKomunikatu::layOut(const std::string& caption, Icon icon, const std::string& text,
                             const std::vector<Button>& buttons) {
  setWindowTitle(platform::toQt(caption));
  QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
  switch (icon) {
    case Icon::Error: sp = QStyle::SP_MessageBoxCritical; break;
    case Icon::Information: sp = QStyle::SP_MessageBoxInformation; break;
    case Icon::Exclamation: sp = QStyle::SP_MessageBoxWarning; break;
    case Icon::Question: sp = QStyle::SP_MessageBoxQuestion; break;
  }
  Image1->setPixmap(style()->standardIcon(sp).pixmap(32, 32));

  // Measure the text word-wrapped at half the screen's width.
  QScreen* screen = QApplication::primaryScreen();
  // Without a primary screen the layout falls back to a 1280 by 1024 area and a 640-pixel wrap
  // width.
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
  const int wrapWidth = screen ? screen->geometry().width() / 2 : 640;
  const QFontMetrics metrics(font());
  const QString qtext = platform::toQt(BreakMessageLines(
      text, wrapWidth, [&](const std::string& t) { return metrics.horizontalAdvance(platform::toQt(t)); }));
  // The very tall rectangle leaves the height unbounded, so r holds the full height of the wrapped
  // text.
  QRect r = metrics.boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap | Qt::TextExpandTabs, qtext);
  Label1->setText(qtext);
  Label1->resize(r.width() + 1, r.height());
  const int n = int(buttons.size());
  // Never taller than the screen's free area (less a title bar): a longer text scrolls.
  const int maxTextHeight = std::max(32, area.height() - 40 - text_->y() - 44);
  const int textHeight = std::min(r.height(), maxTextHeight);
  // A scroll bar's width is added only when the text was cut down, so the label keeps its measured
  // width beside the bar.
  const int scrollBar = r.height() > textHeight ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  text_->setVerticalScrollBarPolicy(scrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  text_->resize(r.width() + 1 + scrollBar, textHeight);
  // Wide enough for the text right of the icon and for the button row, at 85 pixels a button plus
  // 10.
  const int cw = std::max(r.width() + scrollBar + text_->x() + 10, 85 * n + 10);
  const int ch = std::max(textHeight, 32) + text_->y() + 44;
  setFixedSize(cw, ch);

  QPushButton* first = nullptr;
  for (int i = 0; i < n; ++i) {
    std::string cap = buttons[i].caption;
    bool isFirst = !cap.empty() && cap[0] == '*';
    if (isFirst) cap.erase(0, 1);
    auto* b = new QPushButton(platform::toQt(cap), this);
    b->setObjectName(platform::toQt(cap));
    // The 75-pixel buttons at 85-pixel steps are centred. With cw 300 and two buttons, the first
    // starts at (310 - 170) / 2 = 70 and the second at 155, leaving 70 pixels on each side. Each
    // sits 10 pixels above the bottom edge.
    b->setGeometry((cw + 10 - 85 * n) / 2 + 85 * i, ch - 34, 75, 24);
    // Without auto-default, a button that gets the focus does not become the Enter button; only
    // the one given setDefault answers Enter.
    b->setAutoDefault(false);
    const int code = buttons[i].code;
    connect(b, &QPushButton::clicked, this, [this, code] { done(code); });
    buttons_.push_back(b);
    if (isFirst) first = b;
  }
  // A box with one button answers Enter and Space with it. With several, only the button the
  // caller names has the focus, so an Enter typed ahead never answers a question by itself.
  if (!first && n == 1) first = buttons_.front();
  if (first) {
    // First in the tab order: it gets the focus and Enter presses it.
    QWidget* prev = first;
    for (QPushButton* b : buttons_)
      if (b != first) {
        setTabOrder(prev, b);
        prev = b;
      }
    first->setDefault(true);
    first->setFocus();
  } else {
    // The dialog itself takes the focus, so no button has it.
    setFocus();
  }
  // Centred on the screen.
  if (screen) move(screen->geometry().center() - rect().center());
}

// QDialog calls reject for Escape and for the title bar's close, so both answer ID_CANCEL.
void TOknoKomunikatu::reject() { done(ID_CANCEL); }

// Goes through ShowInfo, so a hook in place gets it as well.
void TOknoKomunikatu::trace(const std::string& text) { ShowInfo(text); }

}  // namespace session
