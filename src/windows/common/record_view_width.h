#pragma once
// A record view drawn at the width its box really has. Lines drawn before a window is shown are
// laid out for the box's first, made-up width; the view draws them again whenever the box's
// width changes (its first showing included), from the lines already fetched: nothing is asked
// of the server. The links window and the link choice window share it.
#include <QEvent>
#include <QObject>
#include <QScrollArea>
#include <functional>

namespace windows {

class RecordViewWidth : public QObject {
 public:
  // draw renders the view's lines into box; the object lives as the box's child.
  RecordViewWidth(QScrollArea* box, std::function<void()> draw) : QObject(box), box_(box), draw_(std::move(draw)) {
    box_->installEventFilter(this);
  }
  // Draws now, at the box's present width.
  void draw() {
    drawnWidth_ = box_->width();
    draw_();
  }
  // Draws again when the box is not as wide as when it was last drawn.
  void follow() {
    if (box_->width() != drawnWidth_) draw();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::Resize) follow();
    return false;
  }

 private:
  QScrollArea* box_;
  std::function<void()> draw_;
  int drawnWidth_ = -1;
};

}  // namespace windows
