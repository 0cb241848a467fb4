/*
 * Turns a tree of catalogue entries into a Qt menu. Group entries become submenus named after
 * their section and are filled recursively. Leaf entries become KatalogItem actions, each holding
 * its own copy of its entry; when one is triggered, that copy is passed to the caller's callback.
 */
#include "windows/main/catalogue_menu_items.h"

#include <QMenu>

#include "platform/codepage.h"

namespace windows {
namespace {

// Recurses once per group level. A group entry adds no action of its own, only a submenu holding
// its children, and an empty children list leaves that submenu empty.
void fill(QMenu* menu, const std::vector<CatalogueEntry>& entries,
          const std::function<void(const CatalogueEntry&)>& onChosen) {
  for (const CatalogueEntry& entry : entries) {
    if (entry.group) {
      QMenu* sub = menu->addMenu(platform::toQt(entry.caption));
      sub->setObjectName(platform::toQt(entry.section));
      fill(sub, entry.children, onChosen);
    } else {
      auto* item = new KatalogItem(entry, menu);
      QObject::connect(item, &QAction::triggered, menu, [item, onChosen] {
        if (onChosen) onChosen(item->Entry());
      });
      menu->addAction(item);
    }
  }
}

}  // namespace

KatalogItem::KatalogItem(const CatalogueEntry& entry, QObject* parent)
    : QAction(platform::toQt(entry.caption), parent), entry_(entry) {
  setObjectName(platform::toQt(entry.section));
}

void FillCatalogueMenu(QMenu* menu, const std::vector<CatalogueEntry>& entries,
                       const std::function<void(const CatalogueEntry&)>& onChosen) {
  menu->clear();
  // clear() leaves the submenus of earlier groups behind as children.
  for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete sub;
  fill(menu, entries, onChosen);
}

}  // namespace windows
