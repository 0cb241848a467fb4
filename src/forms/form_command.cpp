/*
 * Builds and runs the BUTTON, SPEED and MENU elements. A button's build creates the Qt button
 * first and passes it to an ed_command, whose constructor names it, adopts it and routes clicked
 * to click. click moves the focus off the field being edited and sends the command and leave
 * notices. A MENU's build shows a MenuHolder label, either as an underlined caption or as a
 * picture. fill_form_menu fills the holder's popup with ed_item actions, each of which sends the
 * command notice with its action through the ed_menu node.
 */
#include "forms/form_command.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

#include "forms/form_pictures.h"
#include "platform/codepage.h"
#include "session/my_record.h"
#include "session/text_utils.h"

namespace forms {

// ---- BUTTON, SPEED ---------------------------------------------------------------------------

my_button::my_button(std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, std::string command, std::string caption)
    : my_value(x, y, width, height, std::move(command)), caption(std::move(caption)) {}

void my_button::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  const std::string name = substitute_names(variable, subst);
  auto* button = new QPushButton(platform::toQt(caption), editor->parentControl());
  button->setAutoDefault(false);
  auto node = std::make_unique<ed_button>(editor, name, button);
  node->notify(form_action::created, name);
  my_editor::placeControl(button, dx, dy, x, y, width, height);
  button->setFont(form_font(false));
  button->setEnabled(editor->record()->GetFlag(name) == 0);
  // A widget created under a parent that is already on screen stays hidden until it is shown.
  button->show();
  editor->append(std::move(node));
}

my_speed::my_speed(std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::string command, const std::string& glyphFile)
    : my_value(x, y, width, height, std::move(command)),
      glyph(load_form_picture(glyphFile)) {}

void my_speed::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  const std::string name = substitute_names(variable, subst);
  auto* button = new QToolButton(editor->parentControl());
  // A speed button never takes the focus on a click; click then gives the focus to the parent
  // control, so the field being edited still loses it.
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->setIcon(glyph_icon(glyph));
  button->setIconSize(glyph.size());
  auto node = std::make_unique<ed_speed>(editor, name, button);
  node->notify(form_action::created, name);
  my_editor::placeControl(button, dx, dy, x, y, width, height);
  button->setEnabled(editor->record()->GetFlag(name) == 0);
  button->show();
  editor->append(std::move(node));
}

ed_command::ed_command(const my_editor* parent, std::string name, QAbstractButton* button)
    : my_editor(parent), name_(std::move(name)), button_(button) {
  button->setObjectName(platform::toQt(name_));
  adoptControl(button);
  QObject::connect(button, &QAbstractButton::clicked, context(),
                   [this] { form_guarded([this] { click(); }); });
}

void ed_command::click() {
  // A field being edited runs its leave handling before the command.
  if (button_ && button_->focusPolicy() != Qt::NoFocus) {
    // A push button that already holds the focus keeps it; otherwise focusControl moves the focus
    // onto the button.
    if (!hasFocus(button_)) focusControl(button_);
  } else if (parentControl()) {
    parentControl()->setFocus(Qt::OtherFocusReason);
  }
  // The QPointer turns null if handling the command destroys the context object, and leave is then
  // skipped.
  QPointer<QObject> alive = context();
  notify(form_action::command, name_);
  if (alive) notify(form_action::leave, name_);  // unless the command closed the form
}

std::vector<QWidget*> ed_command::controls() const {
  auto out = my_editor::controls();
  if (button_) out.push_back(button_);
  return out;
}

// ---- MENU ------------------------------------------------------------------------------------

my_menu::my_menu(std::string definition, const std::string& pictureFile, std::int32_t x,
                 std::int32_t y, std::int32_t width, std::int32_t height)
    : my_formular(x, y),
      definition(std::move(definition)),
      picture(load_form_picture(pictureFile)),
      width(width),
      height(height) {}

my_menu::my_menu(std::string definition, std::string caption, std::int32_t x, std::int32_t y)
    : my_formular(x, y), definition(std::move(definition)), caption(std::move(caption)) {}

// x and width are added as doubles, so two int32 values near the limit cannot overflow before
// scaling; a caption menu keeps width 0, so its right edge is its x.
int my_menu::right() const { return scaled(double(x) + width); }
int my_menu::bottom() const { return scaled(double(y) + height); }

void my_menu::build(my_editor* editor, int dx, int dy, const std::string& subst) {
  const bool asCaption = picture.isNull();
  auto* holder = new MenuHolder(asCaption, editor->parentControl());
  holder->setObjectName("MENU");
  if (asCaption) {
    // Plain text keeps the caption from being read as rich text; adjustSize below sizes the label
    // to that text rather than to width and height.
    holder->setTextFormat(Qt::PlainText);
    QFont f = form_font(true);
    f.setUnderline(true);
    holder->setFont(f);
    holder->setText(platform::toQt(caption));
    holder->move(scaled(double(dx) + x), scaled(double(dy) + y));
    holder->adjustSize();
  } else {
    holder->setPixmap(QPixmap::fromImage(picture));
    holder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    my_editor::placeControl(holder, dx, dy, x, y, width, height);
  }
  auto node = std::make_unique<ed_menu>(editor, holder);
  // Items keep the node's raw pointer, which stays valid after append takes ownership, because
  // moving a unique_ptr does not move the object it holds.
  fill_form_menu(holder->popup(), node.get(), definition, subst);
  holder->show();
  editor->append(std::move(node));
}

void fill_form_menu(QMenu* menu, ed_menu* node, const std::string& definition, const std::string& subst) {
  std::vector<QMenu*> levels{menu};
  // Pairs action "|" caption "|"; an action without its caption closes a level like an empty one.
  for (const auto& [action, caption] : session::BarPairs(definition)) {
    // Example: the pairs ("","File"), ("open","Open"), ("",""), ("x","Close") give a submenu File
    // holding Open, then put Close on the top popup. An empty caption at the top level pops the
    // popup itself, and the loop then stops at the next pair.
    if (levels.empty()) break;
    if (caption.empty()) {  // closes the current level
      levels.pop_back();
      continue;
    }
    QMenu* level = levels.back();
    if (action.empty()) {
      levels.push_back(level->addMenu(platform::toQt(caption)));
    } else {
      level->addAction(new ed_item(node, substitute_names(action, subst), platform::toQt(caption),
                                   level));
    }
  }
}

ed_item::ed_item(ed_menu* node, std::string action, const QString& caption, QObject* parent)
    : QAction(caption, parent), node_(node), action_(std::move(action)) {
  // The menu belongs to the node's control, so the item never outlives the node's context.
  connect(this, &QAction::triggered, node->context(), [this] { form_guarded([this] { click(); }); });
}

void ed_item::click() { node_->notify(form_action::command, action_); }

MenuHolder::MenuHolder(bool caption, QWidget* parent)
    : QLabel(parent), caption_(caption), popup_(new QMenu(this)) {
  popup_->setObjectName("popup");
  if (caption) setCursor(Qt::PointingHandCursor);
}

void MenuHolder::openAt(const QPoint& globalPos) {
  // The focus moves to the parent before the popup opens, so a field being edited loses it first,
  // as it does on a button click.
  if (parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
  popup_->popup(globalPos);
}

void MenuHolder::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (caption_) openAt(event->globalPosition().toPoint());
}

void MenuHolder::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // A picture waits for a left-button release inside its own rectangle, so a press dragged off the
  // picture opens nothing.
  if (!caption_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    openAt(event->globalPosition().toPoint());
}

void MenuHolder::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // A mouse press has already opened the caption's menu.
  if (caption_ && event->reason() == QContextMenuEvent::Mouse) return;
  // A right click on a picture, and a keyboard context-menu request on either kind of holder, open
  // the popup here.
  openAt(event->globalPos());
}

ed_menu::ed_menu(const my_editor* parent, MenuHolder* holder) : my_editor(parent), holder_(holder) {
  adoptControl(holder);
}

std::vector<QWidget*> ed_menu::controls() const {
  auto out = my_editor::controls();
  if (holder_) out.push_back(holder_);
  return out;
}

}  // namespace forms
