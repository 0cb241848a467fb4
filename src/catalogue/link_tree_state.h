#pragma once
// What the user walks in a tree of linked records, held without widgets: the nodes, the selected
// node, the identifier field, and the record in view with its view lines. The links window's
// logic and the link choice window's logic each hold one.
#include <memory>
#include <string>
#include <vector>

#include "catalogue/links_tree.h"

namespace windows {

struct LinkTreeState {
  std::vector<std::unique_ptr<LinkNode>> roots;
  LinkNode* selected = nullptr;
  std::string identifier;          // the identifier field
  std::string current;             // the record in view
  std::vector<std::string> lines;  // its view lines

  // Takes a built tree's nodes and selection.
  void Take(LinksTree&& tree);
  // Empties everything.
  void Clear();
  // Every node in tree order.
  std::vector<LinkNode*> Nodes() const { return LinkNodesOf(roots); }
  // The search of the search field: the first node after the selected one (from the first node
  // when none is selected), going round to the start, whose caption holds the text, letter case
  // aside; null when no node does.
  LinkNode* NextMatch(const std::string& text) const;
};

}  // namespace windows
