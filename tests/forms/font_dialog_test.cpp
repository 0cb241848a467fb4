// The font dialog through the real QFontDialog: a plain OK gives back the font it opened on, also
// when the name is an alias the dialog does not list.
#include "forms/font_dialog.h"

#include <QCoreApplication>
#include <QFontDialog>
#include <QTranslator>
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "platform/toolkit_language.h"

using forms::FontChoice;

namespace {

// Opens the dialog on the font, lets change run on it, then presses OK (the test fails when no
// dialog came).
bool runAndAccept(FontChoice& font, const std::function<void(QFontDialog*)>& change = {}) {
  bool came = false;
  zuva_test::whenModalShown([&](QWidget* w) {
    auto* dialog = qobject_cast<QFontDialog*>(w);
    came = dialog != nullptr;
    if (dialog && change) change(dialog);
    if (dialog) dialog->accept();
    else w->close();
  });
  const bool ok = forms::RunFontDialog(nullptr, font);
  EXPECT_TRUE(came) << "no font dialog came";
  return ok;
}

TEST(FontDialog, PlainOkGivesTheSameFontBack) {
  const std::vector<FontChoice> fonts = {
      {"Times New Roman", 238, 14, true, false, false},
      {"Courier New", 238, 10, false, true, true},
      {"Arial", 0, 8, true, true, false},
  };
  for (const FontChoice& before : fonts) {
    SCOPED_TRACE(before.name);
    FontChoice font = before;
    ASSERT_TRUE(runAndAccept(font));
    EXPECT_EQ(font, before);
  }
}

TEST(FontDialog, AnotherFamilyIsKeptUnderItsOwnName) {
  FontChoice font{"Times New Roman", 238, 14, true, false, false};
  ASSERT_TRUE(runAndAccept(font, [](QFontDialog* d) {
    QFont other("Liberation Sans");
    other.setPointSize(11);
    d->setCurrentFont(other);
  }));
  EXPECT_EQ(font, (FontChoice{"Liberation Sans", 238, 11, false, false, false}));
}

TEST(FontDialog, CancelLeavesTheFont) {
  FontChoice font{"Courier New", 238, 10, false, true, true};
  const FontChoice before = font;
  bool came = false;
  zuva_test::whenModalShown([&](QWidget* w) {
    came = qobject_cast<QFontDialog*>(w) != nullptr;
    static_cast<QDialog*>(w)->reject();
  });
  EXPECT_FALSE(forms::RunFontDialog(nullptr, font));
  EXPECT_TRUE(came);
  EXPECT_EQ(font, before);
}

// Under Qt's Polish translation the dialog names its styles in Polish; a plain OK still keeps a
// regular font regular (and the other styles as they were).
TEST(FontDialog, PlainOkUnderThePolishTranslationKeepsTheStyle) {
  if (!platform::installToolkitTranslation(*QCoreApplication::instance())) GTEST_SKIP() << "no Polish Qt translation";
  const std::vector<FontChoice> fonts = {
      {"Times New Roman", 238, 12, false, false, false},
      {"Arial", 238, 10, false, true, false},
      {"Courier New", 238, 9, true, false, false},
  };
  for (const FontChoice& before : fonts) {
    SCOPED_TRACE(before.name);
    FontChoice font = before;
    ASSERT_TRUE(runAndAccept(font));
    EXPECT_EQ(font, before);
  }
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}

}  // namespace
