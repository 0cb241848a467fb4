#pragma once
// The report preview window "Przygotowanie zestawienia": a preview page in a scroll box, and below
// it the gauge and the buttons "Drukuj", "Zapisz", "|<", "<<", ">>", ">|". One instance lives for the
// whole run; a report attached to it is freed when the window closes or another one is attached.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printer/report_preview.h"

class QFrame;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace printer {

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  // The printer object's print dialog is the one "Drukuj" shows; workingFolder gives the folder the
  // save dialog starts in.
  TForm2(BrevotanDefaultPrinter& printer, std::function<std::string()> workingFolder);
  ~TForm2() override;

  // Shows the report: the window (maximised, captioned with the report's title) with a white page
  // and the gauge. False, with the report freed and the window not shown, when its page is too big.
  bool attach_report(std::unique_ptr<my_report> report);
  // Draws a preview page; false when the report has no such page or it is too big to show.
  bool render_page(int section, int page);

  // After the first page: the gauge hidden, "Drukuj" shown, and "Zapisz" with save.
  void show_ready(bool save);

  ReportPreview& Logic() { return logic_; }

  // What the save dialog answers: the chosen file (CP1250) and the filter's position from 1.
  struct SaveChoice {
    std::string file;
    int index = 0;
  };
  // Tests stand in for the save dialog: given the dialog's filters, the choice or none. An empty
  // function brings the dialog back.
  using SaveQuestion = std::function<std::optional<SaveChoice>(const std::vector<std::string>& filters)>;
  void SetSaveQuestion(SaveQuestion question) { saveQuestion_ = std::move(question); }

  QScrollArea* ScrollBox1;
  QWidget* Image1;  // the page image
  QFrame* Panel1;
  QProgressBar* Gauge1;
  QPushButton* Button1;  // "Drukuj"
  QPushButton* Button2;  // "<<"
  QPushButton* Button3;  // ">>"
  QPushButton* Button4;  // "Zapisz"
  QPushButton* Button5;  // "|<"
  QPushButton* Button6;  // ">|"

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void print();
  void save();
  std::optional<SaveChoice> askSave(const std::vector<std::string>& filters);
  // Shows what the logic holds; focus goes to the button when it is visible.
  void sync(QPushButton* focus = nullptr);

  ReportPreview logic_;
  std::function<std::string()> workingFolder_;
  SaveQuestion saveQuestion_;
};

}  // namespace printer
