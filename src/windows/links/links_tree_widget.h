#pragma once
// Shows a links tree (links_tree.h) in a tree widget: the part of the links window and the link
// choice window that the tree model leaves to widgets.
#include <memory>
#include <utility>
#include <vector>

#include "catalogue/links_tree.h"

class QIcon;
class QTreeWidget;
class QTreeWidgetItem;

namespace windows {

// Shows the nodes in the (emptied) tree widget, every node expanded, with pictures[0] or, for a
// node outside the collection, pictures[1]; items gets each node beside its item, in tree order.
void ShowLinkNodes(QTreeWidget* tree, const std::vector<std::unique_ptr<LinkNode>>& roots,
                   const QIcon (&pictures)[2],
                   std::vector<std::pair<const LinkNode*, QTreeWidgetItem*>>& items);

}  // namespace windows
