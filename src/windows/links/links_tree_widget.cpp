/*
 * Builds tree widget items from link nodes depth first, giving each item its caption and one of
 * the two pictures, and records every node beside the item made for it so a clicked item can be
 * mapped back to its node.
 */
#include "windows/links/links_tree_widget.h"

#include <QIcon>
#include <QTreeWidget>
#include <functional>

#include "platform/codepage.h"

namespace windows {

void ShowLinkNodes(QTreeWidget* tree, const std::vector<std::unique_ptr<LinkNode>>& roots,
                   const QIcon (&pictures)[2],
                   std::vector<std::pair<const LinkNode*, QTreeWidgetItem*>>& items) {
  // Held in a std::function rather than a bare lambda because it calls itself for each child, so
  // items are appended to items in the order of a preorder walk.
  std::function<void(const LinkNode*, QTreeWidgetItem*)> add = [&](const LinkNode* node,
                                                                   QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, platform::toQt(node->caption));
    item->setIcon(0, pictures[node->picture == kPictureOutside ? 1 : 0]);
    items.emplace_back(node, item);
    for (const auto& c : node->children) add(c.get(), item);
    item->setExpanded(true);
  };
  for (const auto& r : roots) add(r.get(), nullptr);
}

}  // namespace windows
