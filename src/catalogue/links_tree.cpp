/*
 * Builds the tree of records linked to one record, either from the server's indented tree text or
 * by walking the parent field up to the top record and then every subordinate down. Builder keeps
 * one build's session, formats, picture rule and error function; BuildLinksTree picks
 * fromServerTree or parentChain, then take hands the tree out. ParseTreeText turns text lines into
 * (line, parent index) pairs, which LinksTreeFromText makes into owned nodes with raw parent
 * pointers. The selection is the first node, in building order, whose record number equals the
 * record asked for.
 */
#include "catalogue/links_tree.h"

#include <algorithm>
#include <tuple>
#include <set>

#include "platform/codepage.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"

namespace windows {

using platform::literals::operator""_cp;

// Without a CR, find gives npos and substr keeps the whole text; e.g. a 300-character line becomes
// 252 characters plus "...", 255 in all.
std::string LinkDescription(const std::string& text) {
  std::string line = text.substr(0, text.find('\r'));
  if (line.size() > 255) line = line.substr(0, 252) + "...";
  return line;
}

namespace {

void collect(LinkNode* node, std::vector<LinkNode*>& out) {
  out.push_back(node);
  for (auto& c : node->children) collect(c.get(), out);
}

// The top of a chain: an empty parent field, "0" padded to ten characters, or ten blanks.
bool topOfChain(const std::string& parent) {
  return parent.empty() || parent == "         0" || parent == std::string(10, ' ');
}

// One build: the session, the formats, the rules and the tree being made.
class Builder {
 public:
  Builder(session::zuva_files& files, const std::string& r, std::int32_t treeFormat, const LinkPictureRule& picture,
          const std::function<void(const std::string&)>& error)
      : files_(files), r_(r), treeFormat_(treeFormat), picture_(picture), error_(error) {}

  void fromServerTree(std::int32_t linksFormat);
  void parentChain();
  LinksTree take() { return std::move(tree_); }

 private:
  int pictureOf(const std::string& n, bool serverTree) const { return picture_ ? picture_(n, serverTree) : kPictureNone; }
  // A request that failed on a broken connection is no damage to the base: the connection's text
  // has been said.
  void inconsistent() const {
    if (error_ && !files_.Client().Broken()) error_("Wykryto niespójność bazy"_cp);
  }
  void addChildren(LinkNode* node, std::vector<std::string>& path);

  session::zuva_files& files_;
  const std::string r_;
  const std::int32_t treeFormat_;
  // The rule and the error function are held by reference, so a Builder must not outlive the
  // BuildLinksTree call that made it.
  const LinkPictureRule& picture_;
  const std::function<void(const std::string&)>& error_;
  LinksTree tree_;
};

void Builder::fromServerTree(std::int32_t linksFormat) {
  const bool classic = files_.Kind() == session::DatabaseKind::Zuva1;
  session::ZuvaRecordPtr entry = files_.First(classic ? 1 : 21, 1, r_, linksFormat);
  if (!entry) {
    inconsistent();
    return;
  }
  // Item 7 of the entry is the tree text; the tree parsed from it replaces the whole of tree_.
  tree_ = LinksTreeFromText(files_, entry->item(7), r_, picture_);
}

void Builder::parentChain() {
  // Up the parent field to the top record; a chain that comes back on itself is a damaged base.
  std::string root = r_;
  // Numbers are compared trimmed, so padding cannot hide a cycle; e.g. r, then A, then r again:
  // the insert of r fails and the build stops with no roots.
  std::set<std::string> seen{session::TrimBlanks(root)};
  for (;;) {
    session::ZuvaRecordPtr entry = files_.First(1, 1, root, 0);
    if (!entry) {
      inconsistent();
      return;
    }
    const std::string up = entry->item(3);
    if (topOfChain(up)) break;
    if (!seen.insert(session::TrimBlanks(up)).second) {
      inconsistent();
      return;
    }
    root = up;
  }
  // root is named before its own entry is read, so a missing entry leaves tree_.root set but roots
  // empty.
  tree_.root = root;
  session::ZuvaRecordPtr entry = files_.First(1, 1, root, treeFormat_);
  if (!entry) {
    inconsistent();
    return;
  }
  auto node = std::make_unique<LinkNode>();
  node->recordNumber = root;
  node->caption = LinkDescription(entry->item(7));
  node->picture = pictureOf(root, false);
  LinkNode* raw = node.get();
  tree_.roots.push_back(std::move(node));
  if (root == r_) tree_.selected = raw;
  // path holds the trimmed numbers of the current branch from the root down, for the loop test and
  // the depth limit.
  std::vector<std::string> path{session::TrimBlanks(root)};
  addChildren(raw, path);
}

void Builder::addChildren(LinkNode* node, std::vector<std::string>& path) {
  // path has one entry per level, so once it holds more than kMaxLinkDepth numbers the node stays
  // a leaf.
  if (path.size() > kMaxLinkDepth) return;
  const std::string& n = node->recordNumber;
  // The entries under n are walked with First and then Next until Next gives null.
  session::ZuvaRecordPtr entry = files_.First(1, 2, n, treeFormat_);
  while (entry) {
    const std::string child = entry->item(2);
    const std::string trimmed = session::TrimBlanks(child);
    // A record that is its own ancestor would never end; it is shown once, without its subtree.
    const bool loop = std::find(path.begin(), path.end(), trimmed) != path.end();
    auto c = std::make_unique<LinkNode>();
    c->recordNumber = child;
    c->caption = LinkDescription(entry->item(7));
    c->picture = pictureOf(child, false);
    c->parent = node;
    LinkNode* raw = c.get();
    node->children.push_back(std::move(c));
    // Only the first matching node, in depth-first order, is selected; a record under two parents
    // appears under both.
    if (!tree_.selected && child == r_) tree_.selected = raw;
    if (!loop) {
      // Pushing before and popping after the recursion keeps path to this branch only, so a record
      // repeated in another branch is no loop.
      path.push_back(trimmed);
      addChildren(raw, path);
      path.pop_back();
    }
    entry = files_.Next(2, entry.get(), n, treeFormat_);
  }
}

}  // namespace

std::vector<std::pair<TreeLine, int>> ParseTreeText(const std::string& text) {
  std::vector<TreeLine> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) {
      // An empty piece at the end of the text ends the reading; elsewhere it is skipped, so blank
      // lines vanish as well.
      if (end == text.size()) break;
      continue;  // the LF of a CR LF pair
    }
    TreeLine t;
    // Depth marks, "|", identifier, "|", caption; a line without a bar has depth 0.
    if (const auto cut = session::CutAt(line)) {
      // The depth is the length of the text before the cut plus one; a line CutAt cannot cut keeps
      // depth 0 and ends the tree below.
      t.depth = int(cut->first.size()) + 1;
      std::tie(t.identifier, t.caption) = session::SplitAtBar(cut->second);
    }
    lines.push_back(std::move(t));
  }
  // Each line of depth d + 1 goes under the line before it; the first line that fits neither the
  // depth being read nor one level below the last node ends the reading.
  std::vector<std::pair<TreeLine, int>> out;
  std::vector<int> open;  // the last node of each depth from 1
  for (TreeLine& t : lines) {
    // e.g. depths 1, 2, 2, 1, 3: after the second 1, open holds one node, so 3 exceeds 2 and the
    // reading stops there.
    if (t.depth < 1 || t.depth > int(open.size()) + 1) break;
    if (out.empty() && t.depth != 1) break;
    // Dropping the deeper levels leaves open.back() as the last node one level up, which is the
    // new line's parent.
    open.resize(t.depth - 1);
    const int parent = open.empty() ? -1 : open.back();
    out.emplace_back(std::move(t), parent);
    open.push_back(int(out.size()) - 1);
  }
  return out;
}

LinksTree LinksTreeFromText(const session::zuva_files& files, const std::string& text, const std::string& r,
                            const LinkPictureRule& picture) {
  LinksTree tree;
  std::vector<LinkNode*> made;
  for (auto& [line, parent] : ParseTreeText(text)) {
    auto node = std::make_unique<LinkNode>();
    if (!line.identifier.empty()) node->recordNumber = files.DisplayToRecordNumber(line.identifier);
    node->caption = line.caption;
    node->picture = picture ? picture(node->recordNumber, true) : kPictureNone;
    LinkNode* raw = node.get();
    if (parent < 0) {
      tree.roots.push_back(std::move(node));
    } else {
      // Parent indexes always point to earlier lines, and made grows in parse order, so the
      // parent's node already exists.
      raw->parent = made[std::size_t(parent)];
      made[std::size_t(parent)]->children.push_back(std::move(node));
    }
    made.push_back(raw);
    if (!tree.selected && raw->recordNumber == r) tree.selected = raw;
  }
  if (!made.empty()) tree.root = made.front()->recordNumber;
  return tree;
}

std::vector<LinkNode*> LinkNodesOf(const std::vector<std::unique_ptr<LinkNode>>& roots) {
  std::vector<LinkNode*> out;
  for (const auto& r : roots) collect(r.get(), out);
  return out;
}

LinksTree BuildLinksTree(session::zuva_files& files, const std::string& recordNumber, std::int32_t linksFormat,
                         std::int32_t treeFormat, const LinkPictureRule& picture,
                         const std::function<void(const std::string&)>& error) {
  Builder builder(files, recordNumber, treeFormat, picture, error);
  // Any nonzero links format takes the server's tree; 0 walks the parent chain.
  if (linksFormat != 0)
    builder.fromServerTree(linksFormat);
  else
    builder.parentChain();
  return builder.take();
}

}  // namespace windows
