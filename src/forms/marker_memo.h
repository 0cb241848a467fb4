#pragma once
// The subfield-marker memo (MARKERS fields): a one-field editor in which a marker character and a code
// letter stand for a subfield, shown as a short display text in a red bold font. The value and every
// rule of editing live in MarkerModel; this control shows the model and turns keys, mouse actions and
// clipboard operations into model calls.
#include <QFrame>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "forms/marker_model.h"
#include "forms/rich_memo.h"

namespace forms {

// An item of the subfield menu: its index in the memo's definitions and a click hook.
class TSPopupMenuItem : public QPushButton {
  Q_OBJECT
 public:
  TSPopupMenuItem(int index, const QString& caption, QWidget* parent);
  int index() const { return index_; }
  std::function<void(int index)> onClick;

 private:
  int index_;
};

// The subfield menu: one item per definition in list order, ten to a column; typing an item's code
// letter chooses it, Escape closes the menu.
class SubfieldMenu : public QFrame {
  Q_OBJECT
 public:
  SubfieldMenu(const std::vector<TSequence>& sequences, char marker, int perColumn,
               std::function<void(int)> choose, QWidget* parent);
  const std::vector<TSPopupMenuItem*>& items() const { return items_; }
  void popupAt(const QPoint& globalPos);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::vector<TSPopupMenuItem*> items_;
  std::vector<char> codes_;
  int perColumn_;
};

class TSMemo : public TLRichEdit {
  Q_OBJECT
 public:
  static constexpr int kMenuItemsPerColumn = 10;
  static constexpr unsigned kMarkerColour = 0x0000FF;  // BGR red

  explicit TSMemo(QWidget* parent = nullptr);

  // Definitions, marker and value as the host sets them; see MarkerModel.
  void AddSequence(char code, const std::string& display, const std::string& description,
                   bool repeatable);
  void setMarker(char marker);
  char marker() const { return model_.marker(); }
  void LoadValue(const std::string& value);
  // The value with its markers (CP1250), after taking in any change the control made by itself.
  std::string value() const;
  const MarkerModel& model() const { return model_; }

  // The subfield menu, made when the marker is first typed.
  SubfieldMenu* subfieldMenu() const { return subfieldMenu_; }
  void openSubfieldMenu();

  void Cut() override;
  void Copy() override;
  void Paste() override;

 protected:
  KeyResult keyDown(QKeyEvent& event) override;
  void typeCharacters(const QString& text) override;
  void pasteText(const QString& text) override;
  QMimeData* createMimeDataFromSelection() const override;
  void changeEvent(QEvent* event) override;
  // Composed characters (dead keys, input methods) are typed like any other.
  void inputMethodEvent(QInputMethodEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void chooseSubfield(int index);
  // Shows the whole value afresh.
  void render();
  void apply(const MarkerEdit& edit);
  VisibleSelection controlSelection() const;
  void applySelection(const VisibleSelection& selection);
  std::vector<MarkerRun> visibleRuns() const;
  // Takes in text the control changed by itself and a selection made without a caret step.
  void ensureInStep();
  void caretStep(StepMode mode, const VisibleSelection& before);
  template <class F>
  void mouseAction(QMouseEvent* event, F base);

  mutable MarkerModel model_;
  mutable bool dirty_ = false;  // the control changed its text by itself
  bool applying_ = false;       // the model's own change is being shown
  SubfieldMenu* subfieldMenu_ = nullptr;
};

}  // namespace forms
