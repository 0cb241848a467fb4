/*
 * Builds the record view. render_view lays out markup lines with LayoutMarkup, puts one label per
 * laid-out item at that item's rectangle on a fresh content widget, and swaps that widget in for
 * the box's previous one. Links and pictures become ViewLink labels, which hand their action text
 * to the host's callback on a left click. The view picture folder lives in the form settings, and
 * the picture lookup reads it each time a file picture is laid out.
 */
#include "forms/record_view.h"

#include <QMouseEvent>
#include <QPalette>

#include <exception>

#include "forms/form_engine.h"
#include "forms/lm_browser.h"
#include "forms/markup_layout.h"
#include "forms/markup_pictures.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/message_dialog.h"

namespace forms {

void SetViewPictureFolder(const std::string& folder) { form_settings().viewPictureFolder = folder; }
const std::string& ViewPictureFolder() { return form_settings().viewPictureFolder; }

ViewLink::ViewLink(QWidget* parent, std::string action, ViewLinkCallback callback)
    : QLabel(parent), action_(std::move(action)), callback_(std::move(callback)) {
  setTextFormat(Qt::PlainText);
  setMargin(0);
  setIndent(0);
  setCursor(Qt::PointingHandCursor);
}

void ViewLink::mousePressEvent(QMouseEvent* e) {
  // The press is accepted even when nothing is called, so it does not travel on to the parent
  // widget.
  e->accept();
  if (e->button() != Qt::LeftButton || !callback_) return;
  // The callback may draw the view again, which frees this control later, not now.
  const ViewLinkCallback callback = callback_;
  const std::string action = action_;
  // An exception from the host's callback becomes a plain message and does not leave the event
  // handler.
  try {
    callback(action);
  } catch (const std::exception& ex) {
    platform::showPlainMessage(ex.what());
  }
}

void render_view(const std::vector<std::string>* lines, QScrollArea* box, ViewLinkCallback callback) {
  if (!box) return;
  // Updates stay off while the contents are swapped. Afterwards they return to whatever state they
  // had before, so the box is not repainted half-built.
  const bool updates = box->updatesEnabled();
  box->setUpdatesEnabled(false);
  // The content widget keeps the size computed from the layout rather than being stretched to the
  // box.
  box->setWidgetResizable(false);
  if (QWidget* old = box->takeWidget()) {
    // A link of the old contents may be running its handler: free them once it has returned.
    old->hide();
    old->deleteLater();
  }
  auto* content = new QWidget;
  content->setObjectName("WidokRekordu");
  std::string error;
  if (lines) {
    const std::unique_ptr<MarkupMeasurer> measurer = makeMarkupMeasurer(box->font());
    MarkupLayoutOptions opt;
    opt.target = MarkupTarget::View;
    opt.width = box->width();
    opt.scrollBarWidth = ScrollBarWidth();
    opt.fontHeight = MarkupFontHeight(box->font());
    // File pictures go through the shared cache, using the folder in force when the layout runs.
    opt.filePicture = [](const std::string& file) {
      return ViewPictureCache().cached_picture(ViewPictureFolder(), file);
    };
    const MarkupLayout layout = LayoutMarkup(*lines, opt, *measurer);
    FontMeasurer fonts(box->font());
    for (const MarkupItem& item : layout.items) {
      QLabel* control = nullptr;
      switch (item.kind) {
        case MarkupItem::Kind::Text:
          control = new QLabel(content);
          control->setObjectName("ViewText");
          control->setTextFormat(Qt::PlainText);
          control->setMargin(0);
          control->setIndent(0);
          break;
        case MarkupItem::Kind::Link:
          control = new ViewLink(content, item.action, callback);
          control->setObjectName("ViewLink");
          break;
        case MarkupItem::Kind::Picture:
        case MarkupItem::Kind::InlinePicture:
          // A picture without an action text has nothing to send.
          control = item.kind == MarkupItem::Kind::Picture || !item.action.empty()
                        ? new ViewLink(content, item.action, callback)
                        : new QLabel(content);
          control->setObjectName("ViewPicture");
          break;
        case MarkupItem::Kind::Check:
          continue;  // check marks belong to list cells only
      }
      // Text and links receive font, colour and text. Pictures receive only an image; a picture
      // whose image is null remains an empty label at its rectangle.
      if (item.kind == MarkupItem::Kind::Text || item.kind == MarkupItem::Kind::Link) {
        control->setFont(fonts.fontFor(item.font));
        QPalette pal = control->palette();
        pal.setColor(QPalette::WindowText, platform::colorFromBGR(item.colour));
        control->setPalette(pal);
        control->setText(platform::toQt(item.text));
      } else if (!item.image.isNull()) {
        control->setPixmap(QPixmap::fromImage(item.image));
      }
      control->setGeometry(item.rect);
    }
    // The colour goes to both the box and its viewport, with auto-fill on, so the whole visible
    // area shows it and not only the content.
    if (layout.background) {
      QPalette pal = box->palette();
      const QColor c = platform::colorFromBGR(*layout.background);
      pal.setColor(QPalette::Window, c);
      pal.setColor(QPalette::Base, c);
      box->setPalette(pal);
      box->viewport()->setAutoFillBackground(true);
      box->viewport()->setPalette(pal);
    }
    // The content reaches the layout's right and bottom edges and is at least 1x1.
    content->resize(std::max(layout.right, 1), std::max(layout.bottom, 1));
    error = layout.error;
  } else {
    content->resize(1, 1);
  }
  box->setWidget(content);
  box->setUpdatesEnabled(updates);
  // The layout's error appears only after the new contents are installed and updates restored, so
  // it shows over what was drawn.
  if (!error.empty()) platform::showPlainMessage(error);
}

}  // namespace forms
