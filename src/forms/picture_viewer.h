#pragma once
// The picture viewer: a JPEG file fitted to the screen's work area, zoomed by mouse clicks and
// printed scaled to the page. One window for the whole run.
#include <QDialog>
#include <QImage>
#include <functional>
#include <string>

class QAction;
class QMenuBar;
class QPrinter;
class QScrollArea;

namespace forms {

// The picture's size fitted into the client area with its proportions kept, so that it fills the
// client area in one direction.
QSize fitPicture(QSize picture, QSize client);
// The picture's size after a left click (in: 1.5 times) or a right click (out: divided by 1.5).
QSize zoomPicture(QSize size, bool in);
// The scroll position after a zoom, so that the clicked point stays about where it was: maximum is
// the scroll bar's largest position, click the point's coordinate in the picture as it was,
// newExtent the picture's new extent in that direction.
int scrollAfterZoom(int maximum, int click, int newExtent, bool in);

// A picture stretched to the widget's size.
class PictureImage : public QWidget {
  Q_OBJECT
 public:
  explicit PictureImage(QWidget* parent = nullptr);
  void setPicture(QImage picture);
  const QImage& picture() const { return picture_; }
  std::function<void(Qt::MouseButton, int x, int y)> onMouseDown;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
};

class Tjpg_form : public QDialog {
  Q_OBJECT
 public:
  static Tjpg_form& instance();

  // Shows the file modally until the user closes the window. A file that cannot be read or decoded
  // gets the error box instead and false; the window is not shown.
  bool showFile(const std::string& fileName);

  // Zooming at (x, y) of the picture: in on the left button, out on the right, nothing on others.
  void Image1MouseDown(Qt::MouseButton button, int x, int y);
  // The print dialog, then the window printed if the user confirms.
  void Drukuj1Click();
  // Prints the window's client area scaled to fit the page. False, after the error box "Błąd
  // druku: ...", when the printer cannot start.
  bool printTo(QPrinter& printer);

  PictureImage* Image1;
  QMenuBar* MainMenu1;
  QAction* Drukuj1;
  QScrollArea* ScrollBox;

 private:
  Tjpg_form();
};

// Shows a picture file in the viewer (see Tjpg_form::showFile).
bool show_jpeg_file(const std::string& fileName);

}  // namespace forms
