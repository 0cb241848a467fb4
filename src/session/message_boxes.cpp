#include "session/message_boxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "platform/codepage.h"

using namespace platform::literals;

namespace session {
namespace {
MessageBoxHook& hook() {
  static MessageBoxHook h;
  return h;
}

int show(MessageKind kind, const std::string& text, int defaultCode = 0) {
  if (hook()) return hook()(kind, text);
  using B = TOknoKomunikatu::Button;
  using I = TOknoKomunikatu::Icon;
  auto& w = TOknoKomunikatu::instance();
  switch (kind) {
    case MessageKind::Error:
      return w.ask("Błąd!"_cp, I::Error, text, {B{"Akceptacja", ID_OK}});
    case MessageKind::Info:
      return w.ask("Komunikat", I::Information, text, {B{"Akceptacja", ID_OK}});
    case MessageKind::Note:
      return w.ask("Komunikat", I::Exclamation, text, {B{"Akceptacja", ID_OK}});
    case MessageKind::YesNo:
      return w.ask("Pytanie", I::Question, text, {B{"Tak", ID_YES}, B{"Nie", ID_NO}});
    case MessageKind::YesNoDefault:
      return w.ask("Pytanie", I::Question, text,
                   {B{defaultCode == ID_YES ? "*Tak" : "Tak", ID_YES},
                    B{defaultCode == ID_NO ? "*Nie" : "Nie", ID_NO}});
    case MessageKind::YesNoCancel:
      return w.ask("Ostrzeżenie!"_cp, I::Exclamation, text,
                   {B{"Tak", ID_YES}, B{"Nie", ID_NO}, B{"Zrezygnuj", ID_CANCEL}});
  }
  return ID_CANCEL;
}
}  // namespace

void setMessageBoxHook(MessageBoxHook h) { hook() = std::move(h); }

void ShowError(const std::string& text) { show(MessageKind::Error, text); }
void ShowInfo(const std::string& text) { show(MessageKind::Info, text); }
void ShowNote(const std::string& text) { show(MessageKind::Note, text); }
int AskYesNo(const std::string& text) { return show(MessageKind::YesNo, text); }
int AskYesNoDefault(const std::string& text, int defaultCode) {
  return show(MessageKind::YesNoDefault, text, defaultCode);
}
int WarnYesNoCancel(const std::string& text) { return show(MessageKind::YesNoCancel, text); }

TOknoKomunikatu& TOknoKomunikatu::instance() {
  static TOknoKomunikatu* w = new TOknoKomunikatu;  // lives for the whole run
  return *w;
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
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  Label1->move(64, 10);
}

int TOknoKomunikatu::ask(const std::string& caption, Icon icon, const std::string& text,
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
  const QString qtext = platform::toQt(text);
  QScreen* screen = QApplication::primaryScreen();
  const int wrapWidth = screen ? screen->geometry().width() / 2 : 640;
  QRect r = QFontMetrics(font()).boundingRect(QRect(0, 0, wrapWidth, 100000),
                                              Qt::TextWordWrap | Qt::TextExpandTabs, qtext);
  Label1->setText(qtext);
  Label1->resize(r.width() + 1, r.height());
  const int n = int(buttons.size());
  const int cw = std::max(r.width() + Label1->x() + 10, 85 * n + 10);
  const int ch = std::max(r.height(), 32) + Label1->y() + 44;
  setFixedSize(cw, ch);

  for (QPushButton* b : buttons_) delete b;
  buttons_.clear();
  QPushButton* first = nullptr;
  for (int i = 0; i < n; ++i) {
    std::string cap = buttons[i].caption;
    bool isFirst = !cap.empty() && cap[0] == '*';
    if (isFirst) cap.erase(0, 1);
    auto* b = new QPushButton(platform::toQt(cap), this);
    b->setObjectName(platform::toQt(cap));
    b->setGeometry((cw + 10 - 85 * n) / 2 + 85 * i, ch - 34, 75, 24);
    b->setAutoDefault(false);
    const int code = buttons[i].code;
    connect(b, &QPushButton::clicked, this, [this, code] { done(code); });
    buttons_.push_back(b);
    if (isFirst) first = b;
  }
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
    setFocus();
  }
  // Centred on the screen.
  if (screen) move(screen->geometry().center() - rect().center());
  const int result = exec();
  for (QPushButton* b : buttons_) delete b;
  buttons_.clear();
  return result;
}

void TOknoKomunikatu::reject() { done(ID_CANCEL); }

void TOknoKomunikatu::trace(const std::string& text) { ShowInfo(text); }

}  // namespace session
