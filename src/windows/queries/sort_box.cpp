#include "windows/queries/sort_box.h"

#include <QComboBox>

#include "catalogue/queries.h"
#include "platform/codepage.h"

namespace windows {

// Index 0 is "bez sortowania" and key i sits at i + 1; SortChoice maps the remembered value to the
// selection. No keys: the box stays empty and the group is hidden.
void FillSortBox(QComboBox& box, QWidget& group, const std::vector<std::string>& keys, int remembered) {
  box.clear();
  if (!keys.empty()) {
    box.addItem("bez sortowania");
    for (const std::string& key : keys) box.addItem(platform::toQt(key));
    box.setCurrentIndex(SortChoice(keys, remembered));
  }
  group.setVisible(!keys.empty());
}

}  // namespace windows
