#pragma once
// The "&Katalog" menu's items: the catalogue entries (catalogue_menu.h) put into a menu.
#include <QAction>
#include <functional>
#include <vector>

#include "catalogue/menu_entries.h"

class QMenu;

namespace windows {

// A catalogue entry in the menu; triggering it asks to switch to that catalogue.
class KatalogItem : public QAction {
  Q_OBJECT
 public:
  KatalogItem(const CatalogueEntry& entry, QObject* parent);
  const CatalogueEntry& Entry() const { return entry_; }

 private:
  CatalogueEntry entry_;
};

// Fills the menu (emptied first) with the entries: KatalogItems and submenus for the groups.
// onChosen runs with the entry whose item the user triggered.
void FillCatalogueMenu(QMenu* menu, const std::vector<CatalogueEntry>& entries,
                       const std::function<void(const CatalogueEntry&)>& onChosen);

}  // namespace windows
