#pragma once
// The sort box the query dialogs share: "bez sortowania" and the session's sort keys.
#include <string>
#include <vector>

class QComboBox;
class QWidget;

namespace windows {

// Fills box with "bez sortowania" and keys, selects the remembered choice (SortChoice) and shows
// group only when the session has sort keys.
void FillSortBox(QComboBox& box, QWidget& group, const std::vector<std::string>& keys, int remembered);

}  // namespace windows
