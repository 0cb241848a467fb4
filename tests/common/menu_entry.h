#pragma once
// A menu's entry reached by its captions, one a level (UTF-8, as the test writes them).
#include <QAction>
#include <QMenu>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace zuva_test {

// Null when a caption is not there.
inline QAction* menuEntry(QMenu* menu, const std::vector<std::string>& captions) {
  QAction* found = nullptr;
  for (const std::string& caption : captions) {
    if (!menu) return nullptr;
    found = nullptr;
    for (QAction* a : menu->actions())
      if (platform::fromQt(a->text()) == platform::utf8ToCp1250(caption)) found = a;
    if (!found) return nullptr;
    menu = found->menu<QMenu*>();
  }
  return found;
}

}  // namespace zuva_test
