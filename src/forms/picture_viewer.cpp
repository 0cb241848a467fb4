/*
 * Shows one decoded JPEG in a single top-most dialog. showFile decodes the file, sizes the window
 * to the primary screen's work area, fits the picture into the scroll area's viewport and runs the
 * dialog modally. Clicks on the PictureImage reach Image1MouseDown through its onMouseDown hook;
 * that method resizes the widget by a factor of 1.5 and moves both scroll bars with
 * scrollAfterZoom. The picture is held only while the dialog is open. Printing grabs the visible
 * viewport and scales that shot onto the page.
 */
#include "forms/picture_viewer.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "forms/jpeg_image.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "session/message_boxes.h"

using namespace platform::literals;

namespace forms {

// Compares aspect ratios to choose the side that touches the client area. Example: a 400x200
// picture (r = 2) in a 300x300 client (w = 1) gives r > w, so the width is 300 and the height 300
// / 2 = 150. An empty picture or client returns the client size unchanged.
QSize fitPicture(QSize picture, QSize client) {
  if (picture.isEmpty() || client.isEmpty()) return client;
  const double r = double(picture.width()) / picture.height();
  const double w = double(client.width()) / client.height();
  if (r > w) return {client.width(), int(platform::roundHalfEven(client.width() / r))};
  return {int(platform::roundHalfEven(r * client.height())), client.height()};
}

// Each step multiplies or divides by 1.5 with half-even rounding, so a 100x60 picture becomes
// 150x90 on zoom in and goes back to 100x60 on zoom out.
QSize zoomPicture(QSize size, bool in) {
  const double f = in ? 1.5 : 1 / 1.5;
  return {int(platform::roundHalfEven(size.width() * f)),
          int(platform::roundHalfEven(size.height() * f))};
}

// The clicked point's new coordinate is click * 1.5 (in) or click / 1.5 (out), taken as a share of
// the new extent. Example: zoom in, maximum 600, click 200, newExtent 1500 gives share 300 / 1500
// = 0.2 and position 120. An extent of zero or less returns 0 before any division.
int scrollAfterZoom(int maximum, int click, int newExtent, bool in) {
  if (newExtent <= 0) return 0;
  const double share = in ? click * 1.5 / newExtent : click / (newExtent * 1.5);
  return int(platform::roundHalfEven(maximum * share));
}

PictureImage::PictureImage(QWidget* parent) : QWidget(parent) {}

void PictureImage::setPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void PictureImage::paintEvent(QPaintEvent* event) {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Only the part being painted is scaled, so a much enlarged picture stays cheap to draw.
  const QRectF target = QRectF(event->rect()) & QRectF(rect());
  // sx and sy are picture pixels per widget pixel. A 1000-pixel-wide picture shown 2000 wide gives
  // sx = 0.5, so target x 400..600 reads source x 200..300.
  const double sx = double(picture_.width()) / width(), sy = double(picture_.height()) / height();
  const QRectF source(target.x() * sx, target.y() * sy, target.width() * sx, target.height() * sy);
  p.drawImage(target, picture_, source);
}

void PictureImage::mousePressEvent(QMouseEvent* event) {
  if (onMouseDown) onMouseDown(event->button(), int(event->position().x()), int(event->position().y()));
}

Tjpg_form& Tjpg_form::instance() {
  static Tjpg_form* form = new Tjpg_form;  // made once, kept for the whole run
  return *form;
}

Tjpg_form::Tjpg_form()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setObjectName("Tjpg_form");
  setWindowTitle("Wyswietlanie pliku JPG");
  QFont f("MS Sans Serif");
  f.setPixelSize(14);
  setFont(f);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  MainMenu1->setNativeMenuBar(false);
  Drukuj1 = MainMenu1->addAction("Drukuj");
  Drukuj1->setObjectName("Drukuj1");
  connect(Drukuj1, &QAction::triggered, this, [this] { Drukuj1Click(); });
  layout->setMenuBar(MainMenu1);
  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName("ScrollBox");
  ScrollBox->setFrameShape(QFrame::NoFrame);
  // The scroll area never resizes its widget, so Image1's own size holds the zoom and sets the
  // scroll ranges.
  ScrollBox->setWidgetResizable(false);
  ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(ScrollBox);
  Image1 = new PictureImage;
  Image1->setObjectName("Image1");
  Image1->onMouseDown = [this](Qt::MouseButton b, int x, int y) { Image1MouseDown(b, x, y); };
  ScrollBox->setWidget(Image1);
}

bool Tjpg_form::showFile(const std::string& fileName) {
  // On a failed decode the window is neither moved nor shown.
  JpegResult decoded = DecodeJpegFile(platform::localPath(fileName));
  if (!decoded.ok()) {
    session::ShowError(decoded.error);
    return false;
  }
  QImage picture = std::move(decoded.image);
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  move(work.topLeft());
  resize(work.size());
  setWindowTitle(platform::toQt("Plik " + fileName));
  // The layout is applied before the viewport size is read, so the fit uses the work-area size
  // just set.
  layout()->activate();
  // Both bars start at zero, so a scroll position from an earlier showing does not carry over.
  ScrollBox->horizontalScrollBar()->setValue(0);
  ScrollBox->verticalScrollBar()->setValue(0);
  Image1->setPicture(std::move(picture));
  Image1->setGeometry(QRect(QPoint(0, 0), fitPicture(Image1->picture().size(),
                                                     ScrollBox->maximumViewportSize())));
  // Blocks until the user closes the window.
  exec();
  Image1->setPicture({});  // the picture is not kept between showings
  return true;
}

void Tjpg_form::Image1MouseDown(Qt::MouseButton button, int x, int y) {
  // Only the left and right buttons zoom; any other button leaves size and scrolling unchanged.
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  const bool in = button == Qt::LeftButton;
  const QSize size = zoomPicture(Image1->size(), in);
  Image1->resize(size);
  QScrollBar* v = ScrollBox->verticalScrollBar();
  QScrollBar* h = ScrollBox->horizontalScrollBar();
  // Only a bar that has a range is moved.
  if (v->maximum() > 0) v->setValue(scrollAfterZoom(v->maximum(), y, size.height(), in));
  if (h->maximum() > 0) h->setValue(scrollAfterZoom(h->maximum(), x, size.width(), in));
}

void Tjpg_form::Drukuj1Click() {
  QPrinter printer;
  QPrintDialog PrintDialog1(&printer, this);
  PrintDialog1.setObjectName("PrintDialog1");
  if (PrintDialog1.exec() == QDialog::Accepted) printTo(printer);
}

bool Tjpg_form::printTo(QPrinter& printer) {
  // The print holds what the viewport shows at this moment, at the current zoom and scroll
  // position.
  const QPixmap shot = ScrollBox->viewport()->grab();
  QPainter p;
  if (!p.begin(&printer)) {
    session::ShowError("Błąd druku: nie można rozpocząć wydruku"_cp);
    return false;
  }
  const QRect page = p.viewport();
  // The shot keeps its proportions, grows or shrinks to the page and is placed at the page's top
  // left.
  QSize target = shot.size().scaled(page.size(), Qt::KeepAspectRatio);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(QRect(page.topLeft(), target), shot);
  p.end();
  return true;
}

bool show_jpeg_file(const std::string& fileName) { return Tjpg_form::instance().showFile(fileName); }

}  // namespace forms
