#pragma once
// The composite query window "Zapytanie złożone": a free query text, the history of the result
// sets of this connection ("Lista zapytań"), and the combination of earlier result sets by their
// numbers (a double click on a history line).
#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace windows {

class Catalogue;
class QueryFeedback;
struct ProgramSettings;

// The text after a double click on a history line with result number n: the bare number when the
// text is empty, else "(", the text, ")", the operator sign and the number, without blanks.
std::string CombineWithResult(const std::string& text, const std::string& number, char sign);

// "OK" of the composite window: the sort prefix and the text run as one query on the catalogue
// with the hourglass; on success the text alone goes to its history and the result set is shown.
// True when the window may close. An empty text gets the plain message "Wypełnij pole wyrażenia
// wyszukiwawczego".
bool RunCompositeQuery(QueryFeedback& feedback, Catalogue& catalogue, const std::string& text, int sortIndex);

// The "podwójne kliknięcie" group of a compound query window: the operator a double click on a
// history line joins with, "zawęż (\"i\")" chosen; each button's id in operators is its sign.
struct DoubleClickChoice {
  QGroupBox* group;
  QRadioButton* poszerz;  // '+'
  QRadioButton* zawez;    // '*'
  QRadioButton* oprocz;   // '/'
  QButtonGroup* operators;
  // The chosen sign: '+', '/' or (also with nothing chosen) '*'.
  char sign() const;
};
DoubleClickChoice MakeDoubleClickChoice(QWidget* owner, Qt::Orientation orientation);

class TOknoZlozone : public QDialog {
  Q_OBJECT
 public:
  // The sort list reads and sets the shared sort index of settings.
  explicit TOknoZlozone(ProgramSettings& settings, QWidget* parent = nullptr);

  // Empties the text field and shows the window modally for the catalogue (its session and its
  // history); the query's feedback shows what it found.
  void run(Catalogue& catalogue, QueryFeedback& feedback);

  // The operator of a double click: '+' "poszerz", '*' "zawęż (i)" (the default), '/' "oprócz".
  char operatorSign() const;

  // The window's parts, named as objects so tests can drive them.
  QLineEdit* Edit1;          // the query text
  QListWidget* ListBox1;     // "Lista zapytań"
  QGroupBox* RadioGroup1;    // "podwójne kliknięcie"
  QRadioButton* PoszerzRadio;
  QRadioButton* ZawezRadio;
  QRadioButton* OproczRadio;
  QGroupBox* GroupBox1;      // "Sortowanie wyniku"
  QComboBox* ComboBox1;
  QPushButton* Button1;      // "OK"

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fillHistory();
  void onDoubleClick(int row);
  void onOk();

  ProgramSettings& settings_;
  QButtonGroup* operators_;
  Catalogue* catalogue_ = nullptr;  // while run() shows the window
  QueryFeedback* feedback_ = nullptr;  // the same
};

}  // namespace windows
