#pragma once
// The global modification window of the main window's collection operations (see collections.h).
#include <QDialog>
#include <string>
#include <vector>

#include "windows/services/collection_place.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace windows {

// TOknoGlobalne "Program globalnej modyfikacji": the program in Memo1, sent to the server over
// the remote collection (mode 0), the local collection (mode 1) or one record (mode 2).
class TOknoGlobalne : public QDialog {
  Q_OBJECT
 public:
  TOknoGlobalne(const CollectionPlace& place, int mode, std::string record,
                const std::vector<std::string>& lines);

  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);

  void OtworzClick();
  void ZapiszClick();
  void WykonajClick();

  QLabel* CelLabel;  // what the program will change
  QPlainTextEdit* Memo1;
  QPushButton* OtworzButton;
  QPushButton* ZapiszButton;
  QPushButton* RezygnacjaButton;
  QPushButton* WykonajButton;

 private:
  CollectionPlace place_;
  int mode_;
  std::string record_;
  std::string answer_;
};

}  // namespace windows
