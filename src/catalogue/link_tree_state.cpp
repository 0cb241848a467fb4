/*
 * Takes a built tree into the walking state, empties it, and searches its captions; Take replaces
 * only the nodes and selection, so the identifier field, the record in view and its lines stay as
 * they were.
 */
#include "catalogue/link_tree_state.h"

#include <utility>

#include "session/text_utils.h"

namespace windows {

void LinkTreeState::Take(LinksTree&& tree) {
  roots = std::move(tree.roots);
  selected = tree.selected;
}

void LinkTreeState::Clear() {
  selected = nullptr;
  roots.clear();
  identifier.clear();
  current.clear();
  lines.clear();
}

LinkNode* LinkTreeState::NextMatch(const std::string& text) const {
  const std::vector<LinkNode*> nodes = Nodes();
  if (nodes.empty()) return nullptr;
  std::size_t start = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i] == selected) start = i;
  const std::string wanted = session::UpperCp1250(text);
  // k runs from 1 to the node count, so each node is tested once and the node at start comes last;
  // e.g. with 4 nodes and start 2 the order is 3, 0, 1, 2.
  for (std::size_t k = 1; k <= nodes.size(); ++k) {
    LinkNode* node = nodes[(start + k) % nodes.size()];
    if (session::UpperCp1250(node->caption).find(wanted) != std::string::npos) return node;
  }
  return nullptr;
}

}  // namespace windows
