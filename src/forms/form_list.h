#pragma once
// LIST: a row of elements repeated for numbered occurrences of a record's fields. A fixed number of
// row nodes shows the rows from the scroll bar's position on; scrolling replaces what they show.
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <functional>

#include "forms/form_engine.h"

namespace forms {

// LIST row variable OF rows ON x, y, w, h; its children are the row's elements, placed inside each
// row. Row height = height / rows - 1.
class my_list : public my_formular {
 public:
  my_list(std::int32_t x, std::int32_t y, std::int32_t width,
          std::int32_t height, std::int32_t rows, std::string rowVariable);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
  // The row's names with the row variable as "*" (A.# of LIST # gives A.*), without duplicates.
  StringList names(const std::string& subst) const override;
  int right() const override;
  int bottom() const override;
  // The scroll bar, two markers, and per row its panel and elements.
  std::int64_t control_count() const override;

  int rowHeight() const { return height / rows - 1; }
  // Patterns of the row's fields with the row variable as "?": a record field belongs to row r when
  // PatternNumber gives r > 0 for one of them.
  StringList rowPatterns(const std::string& subst) const;

  std::string rowVariable;
  std::int32_t rows;
  std::int32_t width;
  std::int32_t height;
};

// A marker of rows outside the visible ones: the shared 16 x 2 green picture; a click runs onClick.
class ed_marker : public QLabel {
  Q_OBJECT
 public:
  explicit ed_marker(QWidget* parent);
  std::function<void()> onClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class ed_list : public my_editor {
 public:
  ed_list(const my_editor* parent, const my_list* description, std::string subst);
  ~ed_list() override;

  // Every row node; focus_first asks the first row only.
  void refresh(const std::string& name) override;
  bool focus_first() override;
  void commit() override;
  // The scroll bar, the lower and the upper marker, then each row's panel and its controls.
  std::vector<QWidget*> controls() const override;

  QScrollBar* scrollBar() const { return scrollBar_; }
  ed_marker* upperMarker() const { return upper_; }
  ed_marker* lowerMarker() const { return lower_; }
  // The first visible row's number (the scroll position).
  int firstRow() const;
  const my_editor* row(int i) const { return rows_[std::size_t(i)].node.get(); }
  int rowCount() const { return int(rows_.size()); }
  QWidget* rowPanel(int i) const { return rows_[std::size_t(i)].panel; }

  // Shows the markers of rows before and after the visible ones.
  void updateMarkers();
  // The highest row number any record field belongs to; 0 when none.
  int highestRow() const;

 private:
  friend class my_list;
  struct Row {
    QPointer<QWidget> panel;
    std::unique_ptr<my_editor> node;
  };
  std::unique_ptr<my_editor> buildRow(QWidget* panel, int number);
  void scrolled();

  const my_list* description_;
  std::string subst_;
  std::vector<Row> rows_;
  QPointer<QScrollBar> scrollBar_;
  QPointer<ed_marker> upper_;
  QPointer<ed_marker> lower_;
  bool scrolling_ = false;  // a callback of the row build runs a nested event loop
  bool scrollAgain_ = false;
};

}  // namespace forms
