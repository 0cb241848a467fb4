// The "&Katalog" menu's widgets made from the tree read from a settings file (the tree itself is
// tested without widgets in tests/catalogue).
#include "catalogue/menu_entries.h"
#include "windows/main/catalogue_menu_items.h"

#include <QMenu>
#include <gtest/gtest.h>

#include "session/multi_ini.h"
#include "common/startup_test_util.h"

using namespace windows;
using startup_test::Folder;
using startup_test::writeSettings;

namespace {

// Writes the text as ZUVA_TCP.INI in the test folder, opens that file and reads the catalogue menu
// tree from it, so each test starts from exactly the settings it lists.
std::vector<CatalogueEntry> menuOf(const Folder& folder, const std::string& utf8) {
  writeSettings(folder.file("ZUVA_TCP.INI"), utf8);
  session::TMultiIniFile ini(folder.file("ZUVA_TCP.INI"));
  return WczytajMenuKatalogow(ini);
}

TEST(CatalogueMenu, MenuItemsCarryTheirCatalogues) {
  Folder folder;
  const auto entries = menuOf(folder, "[KATALOG1]\nnazwa=Pierwszy\nport=1\n[GRUPA2]\nnazwa=Filie\n"
                                      "[KATALOG2A]\nnazwa=Filia A\nport=2\n");
  QMenu menu;
  std::vector<std::string> chosen;
  // The callback records the section of the entry an item was triggered for, so the order in
  // chosen shows which item fired and which entry it carried.
  FillCatalogueMenu(&menu, entries, [&](const CatalogueEntry& e) { chosen.push_back(e.section); });
  FillCatalogueMenu(&menu, entries, [&](const CatalogueEntry& e) { chosen.push_back(e.section); });
  // Two actions means the second filling replaced the first: the catalogue KATALOG1 and the
  // submenu of GRUPA2, whose own member KATALOG2A sits inside it.
  ASSERT_EQ(menu.actions().size(), 2);  // filled twice: the first filling is gone
  auto* first = qobject_cast<KatalogItem*>(menu.actions()[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), "Pierwszy");
  EXPECT_EQ(first->Entry().port, 1);
  QMenu* group = menu.actions()[1]->menu();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "Filie");
  ASSERT_EQ(group->actions().size(), 1);
  group->actions()[0]->trigger();
  first->trigger();
  // Exactly two sections, in trigger order, show that each item calls the callback once, with its
  // own entry, and that no callback from the first filling survived.
  EXPECT_EQ(chosen, (std::vector<std::string>{"KATALOG2A", "KATALOG1"}));
}

}  // namespace
