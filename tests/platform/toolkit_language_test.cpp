// The toolkit's own dialogs in Polish: the translation the programs install at start.
#include "platform/toolkit_language.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

TEST(ToolkitLanguage, StandardButtonsAndFileDialogsSpeakPolish) {
  ASSERT_TRUE(platform::installToolkitTranslation(*qApp));
  auto* translator = qApp->findChild<QTranslator*>();
  ASSERT_NE(translator, nullptr);
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Anuluj"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QString::fromUtf8("Zachowaj"));
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QString::fromUtf8("Szukaj w:"));
  // Other tests expect the toolkit's own words.
  qApp->removeTranslator(translator);
  delete translator;
}
