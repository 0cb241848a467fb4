#pragma once
// The compound query of wyszuk_tcp, "Zapytanie złożone": every query run in this program is kept,
// encoded, in the query history, numbered from 1; the window lists it and combines its entries
// by their numbers with "*" (and), "+" (or), "/" (and not) and brackets. The history lives for the
// whole run and is never shortened.
#include <QDialog>

#include <string>
#include "windows/queries/z3950_form.h"
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace wyszuk {

struct HistoryEntry {
  std::string encoding;  // the encoded operand or operator node
  std::string text;      // what the list shows after the number
};

// The compound reader reads at most windows::kExpressionLimit numbers and bracket depth.
inline constexpr int kCompoundLimit = windows::kExpressionLimit;

// The expression over the history: the combined encoding, or the text of its first error (a
// number outside 1 .. entries: "Zły numer pytania " and the number in double quotes; the syntax
// errors of the Z39.50 query form's expression otherwise).
struct CompoundResult {
  std::string encoded;
  std::string error;
};
CompoundResult KompilujZlozone(const std::string& expression, const std::vector<HistoryEntry>& history);

class TOknoZlozone : public QDialog {
  Q_OBJECT
 public:
  explicit TOknoZlozone(QWidget* parent = nullptr);

  // Appends to the history and its list.
  void DodajDoHistorii(const std::string& encoding, const std::string& text);
  const std::vector<HistoryEntry>& history() const { return history_; }

  // Empties the expression and shows the window modally: the combined encoding after OK,
  // otherwise empty. The caller puts it into the history (with Tekst) once it is sent, so a query
  // that never ran is not listed.
  std::string Wykonaj();
  // The expression as the window holds it.
  std::string Tekst() const;

  // The operator of a double click: '+' "poszerz", '*' "zawęż (i)" (the default), '/' "oprócz".
  char operatorSign() const;

  QGroupBox* GroupBox1;  // "Lista zapytań"
  QListWidget* historia;
  QGroupBox* RadioGroup1;  // "podwójne kliknięcie"
  QRadioButton* PoszerzRadio;
  QRadioButton* ZawezRadio;
  QRadioButton* OproczRadio;
  QLineEdit* Edit1;
  QPushButton* Button1;  // "OK"

 private:
  void onDoubleClick(int row);
  void onOk();

  std::vector<HistoryEntry> history_;
  QButtonGroup* operators_;
  std::string encoded_;
};

}  // namespace wyszuk
