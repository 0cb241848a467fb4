#include "forms/font_dialog.h"

#include <QFontDialog>
#include <QFontInfo>
#include <utility>

#include "platform/codepage.h"

namespace forms {

namespace {

FontDialogHook& hook() {
  static FontDialogHook h;
  return h;
}

}  // namespace

ScopedFontDialogHook::ScopedFontDialogHook(FontDialogHook h) : ScopedSlot(hook(), std::move(h)) {}

QFont FontDialogStart(const FontChoice& choice) {
  QFont asked(platform::toQt(choice.name));
  if (choice.size > 0) asked.setPointSize(choice.size);
  // The dialog lists real families only: an alias would come back as the dialog's first family.
  QFont start(QFontInfo(asked).family());
  if (choice.size > 0) start.setPointSize(choice.size);
  start.setBold(choice.bold);
  start.setItalic(choice.italic);
  start.setUnderline(choice.underline);
  // The dialog finds the style in its list by the font's style name; without one it looks for the
  // name Qt would give the style, which under a translation ("Normalny") is not in the list, and
  // it falls on another style. The name the font really has is in the list.
  const QString style = QFontInfo(start).styleName();
  if (!style.isEmpty()) start.setStyleName(style);
  return start;
}

bool RunFontDialog(QWidget* parent, FontChoice& choice) {
  if (hook()) return hook()(choice);
  const QFont start = FontDialogStart(choice);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, start, parent);
  if (!ok) return false;
  // The family the name stands for, kept: the stored name (an alias) stays.
  if (chosen.family().compare(start.family(), Qt::CaseInsensitive) != 0)
    choice.name = platform::fromQt(chosen.family());
  if (chosen.pointSize() > 0) choice.size = chosen.pointSize();
  choice.bold = chosen.bold();
  choice.italic = chosen.italic();
  choice.underline = chosen.underline();
  return true;
}

}  // namespace forms
