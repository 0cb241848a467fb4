#pragma once
// The list browser: a column of equally tall cells inside a host panel and seven navigation
// buttons at its right edge. It holds no more entries than it has cells; scrolling fetches keys
// one by one from the data source, and each cell draws its entry's display markup.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/lm_serwer.h"

namespace forms {

class LMBrowser;
class LMklatka;
class LMrepeatable;

// The folder of the navigation bitmaps and cell pictures; put in front of each file name as it
// stands, so it ends with a path separator. Empty at start. Kept in the form settings in force
// (form_engine.h).
void SetPictureFolder(const std::string& folder);
const std::string& PictureFolder();

// The system's vertical scroll-bar width, read once.
int ScrollBarWidth();

// A run of plain text in a cell; clicks go to the cell.
class LMtext : public QLabel {
  Q_OBJECT
 public:
  LMtext(LMklatka* father, QWidget* parent);
  LMklatka* father;
};

// A link: a left button down sends its action text.
class LMlink : public QLabel {
  Q_OBJECT
 public:
  LMlink(LMklatka* father, QWidget* parent, std::string action);
  LMklatka* father;
  std::string action;
  void LMdown();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

// A picture: a left button down sends its action text when it has one.
class LMimage : public QLabel {
  Q_OBJECT
 public:
  LMimage(LMklatka* father, QWidget* parent, std::string action);
  LMklatka* father;
  std::string action;
  void LMdown();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

// A check mark: shown while the source says it is checked; a left button down sends its name.
class LMcheck : public QLabel {
  Q_OBJECT
 public:
  LMcheck(LMklatka* father, QWidget* parent, std::string name);
  LMklatka* father;
  std::string name;
  void LMdown();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

// One cell: a scroll box holding the controls of one entry's display lines.
class LMklatka : public QScrollArea {
  Q_OBJECT
 public:
  LMklatka(LMBrowser* browser, QWidget* panel);

  // Null once the browser is gone (a cell waiting to be freed may still get an event).
  QPointer<LMBrowser> browser;
  std::vector<LMcheck*> checklist;  // the cell's check marks (owned by the cell's contents)

  const std::string& key() const { return key_; }
  std::uint32_t background() const { return background_; }
  // The colour shown now: the background, or the marked colour.
  std::uint32_t shownColour() const { return shownColour_; }

  // Stores the key, asks the source for its rows and draws them (a blank cell when none).
  void draw(const std::string& key);
  // Marks (background AND $FFFF00) or unmarks the cell.
  void select(bool marked);
  void LMclick();
  void LMdouble();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void paintColour(std::uint32_t colour);
  std::string key_;
  std::uint32_t background_ = 0xFFFFFF;
  std::uint32_t shownColour_ = 0xFFFFFF;
  bool pressed_ = false;
};

// A navigation button: a left button down runs its operation.
class LMbutton : public QToolButton {
  Q_OBJECT
 public:
  LMbutton(LMBrowser* br, QWidget* panel, const char* objectName, const char* bitmap, int top);
  LMBrowser* br;
  virtual void LMClick() = 0;
  virtual void LMdown();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

class LMtimer : public QTimer {
  Q_OBJECT
 public:
  explicit LMtimer(LMrepeatable* button);
  LMrepeatable* button;
  int counter = 0;
  // One tick: the first ten only count down; afterwards each runs the button's operation.
  void time_out();
};

// A button that repeats its operation while held: once at once, then every 50 ms after ten ticks.
class LMrepeatable : public LMbutton {
  Q_OBJECT
 public:
  LMrepeatable(LMBrowser* br, QWidget* panel, const char* objectName, const char* bitmap, int top);
  LMtimer* ti;
  void LMdown() override;
  void LMup();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class LMtoselect : public LMbutton {
  Q_OBJECT
 public:
  using LMbutton::LMbutton;
  void LMClick() override;
};
class LMhome : public LMbutton {
  Q_OBJECT
 public:
  using LMbutton::LMbutton;
  void LMClick() override;
};
class LMend : public LMbutton {
  Q_OBJECT
 public:
  using LMbutton::LMbutton;
  void LMClick() override;
};
class LMpgup : public LMrepeatable {
  Q_OBJECT
 public:
  using LMrepeatable::LMrepeatable;
  void LMClick() override;
};
class LMgora : public LMrepeatable {
  Q_OBJECT
 public:
  using LMrepeatable::LMrepeatable;
  void LMClick() override;
};
class LMdol : public LMrepeatable {
  Q_OBJECT
 public:
  using LMrepeatable::LMrepeatable;
  void LMClick() override;
};
class LMpgdn : public LMrepeatable {
  Q_OBJECT
 public:
  using LMrepeatable::LMrepeatable;
  void LMClick() override;
};

// Cell heights are given in pixels of the original's screen font, whose lines were 13 pixels
// high. At use they are scaled by the list font's real line height in a cell (the layout's line
// step and a pixel of the cell's frame) over 13, so a height meant for two lines shows two lines
// in any font. At least 1.
int ScaledCellHeight(int height, const QFont& listFont);

class LMBrowser : public QObject {
  Q_OBJECT
 public:
  // Fills the cells from the source's first key and makes the buttons. The host keeps the panel
  // and the source; once the source is gone the browser asks it nothing and does nothing, so the
  // host may free the two in either order.
  LMBrowser(QWidget* panel, LMserwer* source, std::int16_t cellHeight, QObject* parent = nullptr);
  ~LMBrowser() override;

  void ToHome();
  void ToEnd();
  void LineUp();
  void LineDown();
  void PageUp();
  void PageDown();
  void ToSelection();
  // Shows the list around a key.
  void ShowAt(const std::string& key);
  // Makes a key the selected one and tells the source ("!") at once.
  void SelectKey(const std::string& key);
  // Rebuilds every cell from its key, fetching its rows again.
  void Redraw();
  // Changes the cell height (in the unscaled pixels above); ignored for 25 or less.
  void SetCellHeight(int height);
  // Asks the source again which check marks are shown.
  void RefreshChecks();
  // Lays the browser out again after the panel changed size.
  void Rebuild();
  // The moves above, Redraw and SetCellHeight leave the cells as they are when the source cannot
  // be read now (its connection has failed), and have it say why; Rebuild leaves them quietly.

  std::string SelectedKey;

  QWidget* panel() const { return panel_; }
  // The source; nullptr once it is gone.
  LMserwer* source() const { return sourceAlive_.expired() ? nullptr : source_; }
  const std::vector<LMklatka*>& cells() const { return cells_; }
  int cellCount() const { return count_; }
  // The cell height as given (unscaled), and as drawn in the panel's font.
  int cellHeight() const { return design_; }
  int cellPixelHeight() const { return h_; }
  int cellWidth() const { return width_; }
  const std::vector<LMbutton*>& buttons() const { return buttons_; }

  // Hands an action ("*", a link's or picture's action text, a check mark's name) to the source
  // on the window thread after the current event handler has returned; dropped when the browser
  // or the source is gone by then.
  void HandOver(const std::string& key, const std::string& command);

  // Reports a failure met while drawing a cell: at once, or once at the end of the operation.
  void ReportDrawError(const std::string& text);

  // Marks a mouse handler of a cell running: cells removed meanwhile are freed later.
  struct HandlerScope {
    explicit HandlerScope(LMBrowser* b);
    ~HandlerScope();
    QPointer<LMBrowser> browser;
  };

 private:
  // Whether the source can be read now; when not, it has said why.
  bool canRead();
  // Rebuild on a source that cannot be read now.
  void relayoutKeepingCells();
  struct OperationScope {
    explicit OperationScope(LMBrowser* b);
    ~OperationScope();
    LMBrowser* browser;
  };

  void computeGeometry();
  LMklatka* makeCell(const std::string& key, int top);
  void removeCell(LMklatka* cell);
  void removeAllCells();
  void makeButtons();
  void removeButtons();
  int panelHeight() const;

  QPointer<QWidget> panel_;
  LMserwer* source_;
  std::weak_ptr<const void> sourceAlive_;
  std::vector<LMklatka*> cells_;
  std::vector<LMbutton*> buttons_;
  int count_ = 2;
  int h_ = 1;       // drawn
  int design_ = 1;  // as given
  int width_ = 0;
  int handlerDepth_ = 0;
  int operationDepth_ = 0;
  bool rebuildKept_ = false;  // a Rebuild waits for the running long operation
  std::vector<std::string> pendingErrors_;
  // The cells as an operation found them, and those it removed (hidden, kept until it ends): a
  // connection that breaks during the operation gets them back, not cells it could not fill.
  struct Shown {
    LMklatka* cell;
    QRect geometry;
  };
  std::vector<Shown> before_;
  std::vector<LMklatka*> removed_;
  int beforeCount_ = 0, beforeH_ = 0, beforeDesign_ = 0;
  bool keepRemoved_ = false;
  // Frees a cell now, or once its own mouse handler has returned.
  void freeCell(LMklatka* cell);
  void operationEnded();
};

}  // namespace forms
