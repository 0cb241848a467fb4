#pragma once
// One tab of the main window's tab layer (see tab_layer.h).
#include <QSize>
#include <QWidget>
#include <memory>
#include <string>

#include "forms/lm_serwer.h"

class QResizeEvent;
class QTimer;

namespace forms {
class LMBrowser;
}

namespace windows {

class Zakladki;

// One tab: an index tab (kind 0) or the local-collection tab (kind 1). Its panel and browser are
// made on its first showing (on_show); the browser goes before the panel and the panel before the
// data source.
class my_sheet : public QWidget {
 public:
  // An index tab owns its source.
  my_sheet(std::unique_ptr<forms::LMserwer> server, int kind, QWidget* parent = nullptr);
  // The local-collection tab shows the connection's source, which outlives the tab.
  my_sheet(forms::LMserwer* server, int kind, QWidget* parent = nullptr);
  ~my_sheet() override;

  forms::LMserwer* server() const { return server_; }
  QWidget* panel() const { return panel_; }
  forms::LMBrowser* browser() const { return browser_; }
  bool built() const { return built_; }
  // Whether a burst of resizes still waits for its layout.
  bool layoutPending() const;
  int kind() const { return kind_; }
  const std::string& caption() const { return caption_; }

  // Builds the panel and browser when not built, checks the tab's "Indeks" item and locates the
  // identifier box's record.
  void on_show();
  // Follows a change of the tab's size: the panel at once, the browser laid out again once the
  // burst of resizes it belongs to has ended (and only when its size differs from the last layout).
  void on_resize();
  // The key of a display identifier's record in this tab (selected and shown), empty when the tab
  // does not hold it or the identifier is empty.
  std::string locate(const std::string& displayId);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class Zakladki;
  void build();
  // The coalesced layout of a resize burst.
  void relayout();

  std::unique_ptr<forms::LMserwer> owned_;
  forms::LMserwer* server_ = nullptr;
  QWidget* panel_ = nullptr;
  forms::LMBrowser* browser_ = nullptr;
  bool built_ = false;
  QSize laidOut_;      // the panel size of the browser's last layout
  QTimer* resizes_ = nullptr;  // runs relayout once a burst of resizes has ended
  int kind_ = 0;
  std::string caption_;
  Zakladki* owner_ = nullptr;
};

}  // namespace windows
