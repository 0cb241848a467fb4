/*
 * Reads the session's filter state from the client, shows one check box per announced filter in a
 * fixed-size modal panel, and sends the changed state back when "Ustaw" accepts. FilterBoxes turns
 * the state letters into boxes and FilterState turns them back; only the checked flags can change
 * in between, so each box keeps the case the server gave it. The boxes exist only while choose
 * runs: boxes_ holds them from creation until they are deleted after exec. One ErrorsOnce guard
 * over the client covers both requests, so a broken connection ends choose without a second
 * message.
 */
#include "windows/queries/filter_window.h"
#include "windows/common/errors_once.h"

#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QPushButton>

#include <algorithm>

#include "platform/codepage.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "catalogue/queries.h"
#include "windows/common/errors_once.h"

namespace windows {

using platform::literals::operator""_cp;

std::vector<FilterBox> FilterBoxes(const std::vector<session::zuva_filter>& filters, const std::string& state) {
  std::vector<FilterBox> boxes;
  // Letters beyond the filter count, and filters beyond the state, get no box: with the state
  // "TnX" and two filters there are two boxes.
  const std::size_t k = std::min(state.size(), filters.size());
  for (std::size_t i = 0; i < k; ++i) {
    const char c = state[i];
    boxes.push_back({filters[i].nam, c == 'T' || c == 't', c == 'T' || c == 'N'});
  }
  return boxes;
}

std::string FilterState(const std::vector<FilterBox>& boxes) {
  std::string state;
  // An unknown letter read by FilterBoxes comes back as "n", since it gave a disabled, unchecked
  // box.
  for (const FilterBox& b : boxes) state += b.enabled ? (b.checked ? 'T' : 'N') : (b.checked ? 't' : 'n');
  return state;
}


TOknoFiltrow::TOknoFiltrow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("TOknoFiltrow");
  setWindowTitle(platform::toQt("Dostępne filtry"_cp));
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Button1 = new QPushButton("Ustaw", Panel1);
  Button1->setObjectName("Button1");
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

bool TOknoFiltrow::choose(int x, int y, session::zuva_files& files) {
  session::TZuvaClient& client = files.Client();
  // A broken connection is said once, by its routine or here, and no window opens.
  ErrorsOnce once(client);
  std::string error;
  std::string state;
  client.GetFilters(error, state);
  if (once.broken()) return false;
  if (!error.empty()) {
    // A failed connection is reported by the session's owner, once; the window does not open.
    if (!client.Broken()) session::ShowError(error);
    return false;
  }
  std::vector<FilterBox> boxes = FilterBoxes(files.Filters(), state);
  const QFontMetrics metrics(font());
  int width = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // The caption is outside text: an "&" is shown, never an accelerator.
    const QString caption = platform::toQt(boxes[i].caption);
    auto* box = new QCheckBox(QString(caption).replace('&', "&&"), Panel1);
    box->setObjectName(QString("CheckBox%1").arg(i));
    box->setChecked(boxes[i].checked);
    box->setEnabled(boxes[i].enabled);
    // The width is measured on the unescaped caption plus a fixed 22 pixels; rows are 18 pixels
    // high, so box i sits at y = 18 * i.
    const int w = metrics.horizontalAdvance(caption) + 22;
    box->setGeometry(0, 18 * static_cast<int>(i), w, 18);
    box->show();
    width = std::max(width, w);
    boxes_.push_back(box);
  }
  // With three boxes the button starts at 18 * 3 + 4 = 58, just below the last row.
  const int buttonTop = 18 * static_cast<int>(boxes.size()) + 4;
  Button1->adjustSize();
  Button1->move(0, buttonTop);
  width = std::max(width, Button1->width());
  Panel1->setGeometry(0, 0, width, buttonTop + Button1->height());
  setFixedSize(Panel1->size());
  move(x, y);

  // Only accepted checks are copied back; the enabled flags stay as the state gave them.
  const bool set = exec() == QDialog::Accepted;
  if (set)
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i].checked = boxes_[i]->isChecked();
  // The boxes go whatever the outcome.
  for (QCheckBox* box : boxes_) delete box;
  boxes_.clear();
  if (!set) return false;

  // The second request is guarded like the first: a broken connection returns quietly, any other
  // error is shown once.
  error = client.SetFilters(FilterState(boxes));
  if (once.broken()) return false;
  if (!error.empty()) {
    if (!client.Broken()) session::ShowError(error);
    return false;
  }
  return true;
}

bool TOknoFiltrow::choose(session::zuva_files& files) {
  const QPoint at = QCursor::pos();
  return choose(at.x(), at.y(), files);
}

}  // namespace windows
