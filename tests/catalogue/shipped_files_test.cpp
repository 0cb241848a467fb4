// What the programs load from their own folder is shipped there: every picture name in the
// sources is a file beside the test programs (which are built beside zuva_tcp), and so is the
// help guide.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>

TEST(ShippedFiles, EveryPictureTheProgramsLoadFromTheirFolderIsBesideThem) {
  const QDir bin(QCoreApplication::applicationDirPath());
  std::set<QString> shipped;
  for (const QString& name : bin.entryList(QDir::Files)) shipped.insert(name.toLower());

  // A picture name in a string literal: letters, digits, "_" and "-", then ".bmp".
  const QRegularExpression picture(QStringLiteral("[\"|]([A-Za-z0-9_-]+\\.[bB][mM][pP])\""));
  std::set<QString> named;
  QDirIterator it(QStringLiteral(ZUVA_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto m = picture.globalMatch(text); m.hasNext();) named.insert(m.next().captured(1));
  }
  ASSERT_TRUE(named.count("pow-kole.bmp"));  // the scan finds what it should
  for (const QString& name : named)
    EXPECT_TRUE(shipped.count(name.toLower())) << name.toStdString() << " is not in " << bin.path().toStdString();
  EXPECT_TRUE(shipped.count("zuva_tcp.html"));
}
