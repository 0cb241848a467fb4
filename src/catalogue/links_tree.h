#pragma once
// The tree of records linked with one record, built without widgets: on any server the tree the
// server computes for a link kind, otherwise the parent chain up to the top record and every
// record under it. The links window and the link choice window build their trees here; each
// gives its own rule for the nodes' pictures, and shows the tree through links_tree_widget.h.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace session {
class zuva_files;
}

namespace windows {

// Pictures of the tree's nodes, in the order of the tree's image list.
enum LinkPicture : int { kPictureNone = -1, kPictureInCollection = 0, kPictureOutside = 1 };

struct LinkNode {
  std::string recordNumber;  // empty when the line named nothing
  std::string caption;
  int picture = kPictureNone;
  LinkNode* parent = nullptr;
  std::vector<std::unique_ptr<LinkNode>> children;
};

// Deeper trees than this are taken for a loop in the server's links.
constexpr std::size_t kMaxLinkDepth = 500;

// The parsed lines of a server's indented tree text, as nodes under no parent; reading stops at
// the first line that does not fit the depth being read. Record numbers are left empty.
struct TreeLine {
  int depth = 0;
  std::string identifier;
  std::string caption;
};
std::vector<std::pair<TreeLine, int>> ParseTreeText(const std::string& text);  // (line, parent line or -1)

// A node's description from an index entry's text: its first line, cut to 252 characters and
// "..." when longer than 255.
std::string LinkDescription(const std::string& text);

// Every node in tree order.
std::vector<LinkNode*> LinkNodesOf(const std::vector<std::unique_ptr<LinkNode>>& roots);

// The picture of a node: its record number, and whether the node comes from the server's tree
// (else from the parent chain).
using LinkPictureRule = std::function<int(const std::string& recordNumber, bool serverTree)>;

struct LinksTree {
  std::vector<std::unique_ptr<LinkNode>> roots;
  LinkNode* selected = nullptr;  // the first node of the record the tree was built for
  std::string root;              // the first node's record number; empty when nothing was built
};

// The server's tree of a record number from its tree text: every node expanded under the line
// before it, holding the record number of its identifier (empty for an empty identifier); the
// first node of the record is selected.
LinksTree LinksTreeFromText(const session::zuva_files& files, const std::string& text, const std::string& recordNumber,
                            const LinkPictureRule& picture);

// Builds the tree of a record number. With a links format (not 0) the server's tree text of the
// record in that format; without one the parent chain walked through the parent field, the root
// and the subordinates described in the tree format. A missing entry (and a parent chain that
// comes back on itself) is reported through error with "Wykryto niespójność bazy" and the tree
// stays as far as it was built. A record that is its own ancestor is shown once, without its
// subtree, and no branch goes deeper than kMaxLinkDepth.
LinksTree BuildLinksTree(session::zuva_files& files, const std::string& recordNumber, std::int32_t linksFormat,
                         std::int32_t treeFormat, const LinkPictureRule& picture,
                         const std::function<void(const std::string&)>& error);

}  // namespace windows
