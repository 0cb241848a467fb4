/*
 * Turns the text forms that the pickers receive into node and item vectors, and answers the small
 * lookups the pickers need against an open session. Those lookups are whether an identifier fits,
 * which index a tab name means, and a record's display text. The parsers only read their input,
 * the first two lookups only read the zuva_files, and reference_text fetches one record.
 */
#include "catalogue/pickers.h"

#include <algorithm>
#include <tuple>
#include <cstddef>

#include "platform/codepage.h"
#include "session/coder.h"
#include "session/record_id.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

// Splits text at one separator; the piece after the last separator is always one more.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  // An empty text gives one empty piece, and "a,,b" split at ',' gives "a", "", "b".
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return pieces;
    from = at + 1;
  }
}

void splitCaption(const std::string& rest, std::string& caption, std::string& value) {
  std::tie(caption, value) = session::SplitAtBar(rest);
}


}  // namespace

std::vector<PickerNode> ParseStructureRows(const std::vector<std::string>& rows) {
  std::vector<PickerNode> nodes;
  std::vector<int> open;  // the open nodes, innermost last
  for (const std::string& line : rows) {
    if (line == "/") {
      if (open.empty()) break;
      open.pop_back();
      continue;
    }
    if (line.empty() || (line[0] != '+' && line[0] != '-')) continue;
    PickerNode node;
    node.parent = open.empty() ? -1 : open.back();
    splitCaption(line.substr(1), node.caption, node.value);
    nodes.push_back(std::move(node));
    // The index is taken after the node is stored, so it is the node's own. Worked example: the
    // rows +A|1, -B|2, /, -C|3 give parents -1, 0 and -1.
    if (line[0] == '+') open.push_back(static_cast<int>(nodes.size()) - 1);
  }
  return nodes;
}

TreeChoice ParseTreeChoice(const std::string& tree, const std::string& defaultValue) {
  TreeChoice result;
  std::vector<int> path;  // path[d - 1]: the last node of depth d on the way down
  for (const std::string& line : splitAt(tree, '\r')) {
    // Depth marks, "|", value, "|", caption.
    const auto cut = session::CutAt(line);
    if (!cut) continue;
    // A line deeper than one below the one before it hangs under that one.
    const std::size_t depth = std::min(cut->first.size() + 1, path.size() + 1);
    // Cutting the path to depth-1 entries leaves the nearest shallower node at path.back(), which
    // becomes the parent.
    path.resize(depth - 1);
    const auto [value, caption] = session::SplitAtBar(cut->second);
    PickerNode node;
    node.parent = path.empty() ? -1 : path.back();
    node.value = session::TrimBlanks(value);
    node.caption = caption;
    const int index = static_cast<int>(result.nodes.size());
    if (!node.value.empty()) {
      ++result.choosable;
      result.lastValue = node.value;
      // A later node with the same value replaces an earlier one as the default.
      if (!defaultValue.empty() && node.value == defaultValue) result.defaultNode = index;
    }
    result.nodes.push_back(std::move(node));
    path.push_back(index);
  }
  return result;
}

std::vector<ListChoiceItem> ParseListChoice(const std::string& items) {
  std::vector<ListChoiceItem> result;
  if (items.empty()) return result;
  const std::vector<std::string> pieces = splitAt(items, '\x01');
  // Even pieces are values, and the piece after each is its view; a value with no piece after it
  // keeps no lines.
  for (std::size_t i = 0; i < pieces.size(); i += 2) {
    ListChoiceItem item;
    item.value = session::TrimBlanks(pieces[i]);
    if (i + 1 < pieces.size())
      for (const std::string& line : splitAt(pieces[i + 1], '\r')) item.lines.push_back(session::TrimBlanks(line));
    result.push_back(std::move(item));
  }
  // A trailing separator leaves one empty piece that is no item.
  if (!result.empty() && result.back().value.empty() && pieces.size() % 2 == 1 && pieces.back().empty())
    result.pop_back();
  return result;
}

std::optional<int> CellIndexOf(const std::string& text, char code) {
  // The limit of 10 characters allows at most nine digits, so n stays within int. "!12" gives 12,
  // while "!" or "!1a" gives none.
  if (text.size() < 2 || text[0] != code || text.size() > 10) return std::nullopt;
  int n = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

bool KindAcceptable(const session::zuva_files& files, char expected, const std::string& identifier) {
  if (files.Kind() == session::DatabaseKind::Zuva1 || expected == ' ') return true;
  return !identifier.empty() && identifier[0] == expected;
}

int IndexOfLinkName(const session::zuva_files& files, const std::string& name) {
  const auto& indexes = files.Indexes();
  const bool classic = files.Kind() == session::DatabaseKind::Zuva1;
  const std::string wanted = session::UpperCp1250(name);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    // The first matching index wins; on a letter-typed database the prefix must match the name
    // exactly as given.
    if (classic ? session::UpperCp1250(indexes[i]->Name()) == wanted : indexes[i]->Prefix() == name) return static_cast<int>(i);
  }
  return -1;
}

std::string reference_text(session::zuva_files& files, const std::string& identifier,
                           const std::string& formatType) {
  if (identifier.empty()) return {};
  const std::int32_t format = files.FormatIdOfType(formatType);
  if (format == 0) return "** " + identifier + " **";
  // The request code differs by database kind, and the display identifier is turned into a record
  // number before asking.
  const int code = files.Kind() == session::DatabaseKind::Zuva1 ? 1 : 21;
  session::ZuvaRecordPtr entry = files.First(code, 1, files.DisplayToRecordNumber(identifier), format);
  return entry ? entry->item(7) : std::string();
}

}  // namespace windows
