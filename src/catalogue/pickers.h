#pragma once
// The pickers through which form scripts let the user choose a value: the record picker "Wybierz
// rekord" (a record, or a node of a record's structure tree), the order-list picker "Zamknięte
// zamówienia", the list and tree choice "Wybór z listy", and the reference text of a record. This
// header holds their entry points and the logic that runs without widgets; the order-list
// picker's data source is in order_list_source.h, the windows are in picker_windows.h.
#include <optional>
#include <string>
#include <vector>

namespace session {
class zuva_files;
}

namespace windows {

// ---- entry points ----

// The display text of a record: item 7 of its own index entry in the session's format of that
// type; "** " identifier " **" when the session has no such format; empty for an empty identifier
// or a record the index does not hold.
std::string reference_text(session::zuva_files& files, const std::string& identifier,
                           const std::string& formatType);

// ---- logic without widgets ----

// One node of a tree read from text: parent is the index of the parent node (-1 at the root);
// nodes stand in the order they were added, which is the tree's own order.
struct PickerNode {
  int parent = -1;
  std::string caption;
  std::string value;
};

// Structure rows: "+caption|value" opens a node whose children follow up to a "/" line,
// "-caption|value" is a leaf; empty lines and lines of any other kind are skipped. A "/" at the
// top level ends the reading.
std::vector<PickerNode> ParseStructureRows(const std::vector<std::string>& rows);

// A tree text of the tree choice: CR-separated lines; a line's depth is the position of its first
// "|", the value lies between the first and the second "|" (trimmed), the caption after the
// second. A line deeper than one below the line before it hangs under that line; a line without
// "|" is skipped.
struct TreeChoice {
  std::vector<PickerNode> nodes;
  int choosable = 0;          // nodes with a non-empty value
  std::string lastValue;      // the last of them
  int defaultNode = -1;       // the node whose value equals the (non-empty) default
};
TreeChoice ParseTreeChoice(const std::string& tree, const std::string& defaultValue);

// The items of the list choice: pairs of a value (trimmed) and its view, all separated by 0x01;
// the view split at CR into trimmed lines.
struct ListChoiceItem {
  std::string value;
  std::vector<std::string> lines;
};
std::vector<ListChoiceItem> ParseListChoice(const std::string& items);

// The click texts of the list choice: "!" or "*" followed by a cell index; the index, or none
// for anything else.
std::optional<int> CellIndexOf(const std::string& text, char code);

// Whether the picker may take an identifier: on a letter-typed database its first character must
// be the kind letter asked for (a blank asks for none); a classic database takes any record.
bool KindAcceptable(const session::zuva_files& files, char expected, const std::string& identifier);

// The session index a tab switch names: on a letter-typed database the one whose prefix is the
// name, on a classic one the one whose display name equals it without regard to case; -1 when none.
int IndexOfLinkName(const session::zuva_files& files, const std::string& name);

}  // namespace windows
