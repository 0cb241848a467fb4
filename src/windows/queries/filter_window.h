#pragma once
// The filters window "Dostępne filtry": one check box per filter the session announces, set from
// the server's filter state (request 202 "G") and sent back by "Ustaw" (request 202 "S").
#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class QWidget;

namespace session {
class zuva_files;
struct zuva_filter;
}  // namespace session

namespace windows {

struct FilterBox {
  std::string caption;
  bool checked = false;
  bool enabled = false;
};

// The boxes for the first k filters, k the smaller of the state's length and the filter count:
// checked for "T" and "t", enabled for "T" and "N"; any other letter gives an unchecked,
// disabled box.
std::vector<FilterBox> FilterBoxes(const std::vector<session::zuva_filter>& filters, const std::string& state);
// The state of the boxes, one letter each: "T" enabled and checked, "N" enabled, "t" disabled and
// checked, "n" disabled.
std::string FilterState(const std::vector<FilterBox>& boxes);

class TOknoFiltrow : public QDialog {
  Q_OBJECT
 public:
  explicit TOknoFiltrow(QWidget* parent = nullptr);

  // Reads the state, shows the boxes modally with the window's top-left corner at (x, y) and, on
  // "Ustaw", sends the new state. True when the server accepted it; errors go to the error box.
  bool choose(int x, int y, session::zuva_files& files);
  // The same at the mouse position.
  bool choose(session::zuva_files& files);

  // The boxes of the showing in progress (none between showings).
  const std::vector<QCheckBox*>& Boxes() const { return boxes_; }

  QWidget* Panel1;
  QPushButton* Button1;  // "Ustaw"

 private:
  std::vector<QCheckBox*> boxes_;
};

}  // namespace windows
