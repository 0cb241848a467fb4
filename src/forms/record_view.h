#pragma once
// The record view: display markup drawn whole into a scroll box, with links and pictures that call
// the host's link callback.
#include <QLabel>
#include <QScrollArea>
#include <functional>
#include <string>
#include <vector>

namespace forms {

// The view's own picture folder (the settings loader sets it to the program's folder); file names
// of "B" commands are put behind it as they stand. Kept in the form settings in force
// (form_engine.h).
void SetViewPictureFolder(const std::string& folder);
const std::string& ViewPictureFolder();

// Receives the action text of a clicked link or picture; the host binds its owner into it.
using ViewLinkCallback = std::function<void(const std::string& action)>;

// Clears the box and draws the lines into it; with no lines the box stays empty. A failure met
// while drawing (a malformed number, a damaged in-line picture) ends the drawing with a message;
// what was drawn stays. The callback runs at once, from the mouse handler; it may draw the box
// again.
void render_view(const std::vector<std::string>* lines, QScrollArea* box, ViewLinkCallback callback);

// A link or picture of the view.
class ViewLink : public QLabel {
  Q_OBJECT
 public:
  ViewLink(QWidget* parent, std::string action, ViewLinkCallback callback);
  const std::string& action() const { return action_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  std::string action_;
  ViewLinkCallback callback_;
};

}  // namespace forms
