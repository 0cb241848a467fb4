#pragma once
// The basic query dialog "Dostępne kryteria": one row per search criterion the server announces
// (and one for its filters), turned into one query text; the values of every criterion are
// remembered across runs in [KRYTERIA]. One window for the run, shown for whichever session asks:
// the main window's "Podstawowe" and the import window's "Zapytanie".
#include <QDialog>
#include <QGroupBox>

#include <string>
#include <vector>

#include "forms/interpreter.h"
#include "windows/lookups/authority_windows.h"
#include "windows/queries/basic_query_logic.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace session {
class IniFile;
class TMultiIniFile;
class zuva_files;
}  // namespace session

namespace windows {

struct ProgramSettings;
class TOknoFiltrow;

namespace nowe_kryteria {

// A row of the dialog: a group box placed under the previous one in the scroll box.
class AnyItem : public QGroupBox {
  Q_OBJECT
 public:
  explicit AnyItem(QWidget* parent);
  // The text remembered for the row's criterion.
  virtual std::string saved_value() const = 0;
  // The row's part of the query text (empty when it adds nothing); stores saved_value in the
  // memory under the criterion's name.
  virtual std::string query_part(CriterionMemory& memory) = 0;
};

// A criterion searched by a text in a server index.
class IndexItem : public AnyItem {
  Q_OBJECT
 public:
  // calls: the record editor's, for the authority window's record buttons.
  IndexItem(QWidget* parent, session::zuva_files& files, const session::zuva_criterium& criterion,
            const CriterionMemory& memory, const KhwRecordCalls& calls);
  std::string saved_value() const override;
  std::string query_part(CriterionMemory& memory) override;
  // The authority look-up: the first authority file with an index of the criterion's khw prefix,
  // in its "K" mode from the edit's text; a heading chosen there replaces the text.
  void khw();

  QLineEdit* Edit;
  QToolButton* KhwButton = nullptr;  // only for a criterion with a khw value
  QComboBox* ModeCombo;
  QToolButton* ClearButton;

 private:
  IndexRow current() const;

  session::zuva_files& files_;
  KhwRecordCalls calls_;
  IndexRow row_;
};

// Any other criterion: chosen through its parameter form, or simply switched on.
class CriteriumItem : public AnyItem {
  Q_OBJECT
 public:
  // The parameter form starts in the settings' working folder; its scripts reach hostCommands
  // through EXTERNAL.
  CriteriumItem(QWidget* parent, session::zuva_files& files, const ProgramSettings& settings,
                const session::zuva_criterium& criterion, const CriterionMemory& memory,
                forms::ScriptExternalHook hostCommands);
  std::string saved_value() const override { return row_.saved_value(); }
  std::string query_part(CriterionMemory& memory) override { return row_.query_part(memory); }
  void select();
  void clear();
  const CriteriumRow& Row() const { return row_; }

  QLineEdit* Edit;
  QToolButton* SelectButton;
  QToolButton* ClearButton;

 private:
  void showValue();

  session::zuva_files& files_;  // whose scripts the parameter form's actions look things up in
  const ProgramSettings& settings_;
  forms::ScriptExternalHook hostCommands_;
  CriteriumRow row_;
};

// The one row of all the server's filters: what differs from the default state.
class FilterItem : public AnyItem {
  Q_OBJECT
 public:
  // Reads the default state anew into defaultState when the session changed; the choose button
  // shows filters.
  FilterItem(QWidget* parent, session::zuva_files& files, bool sessionChanged, std::string& defaultState,
             TOknoFiltrow& filters);
  std::string saved_value() const override { return {}; }
  std::string query_part(CriterionMemory&) override { return {}; }
  // The filters window at the choose button, then the description again.
  void select();

  QLineEdit* Edit;
  QToolButton* SelectButton;

 private:
  void describe();

  session::zuva_files& files_;
  const std::string& defaultState_;
  TOknoFiltrow& filters_;
};

}  // namespace nowe_kryteria

class TOknoNoweKryteria : public QDialog {
  Q_OBJECT
 public:
  // The criterion rows' parameter forms start in the settings' working folder and their scripts
  // reach hostCommands through EXTERNAL; the filter row's choose button shows filters; the
  // authority window a row opens gets the record editor's calls.
  TOknoNoweKryteria(const ProgramSettings& settings, TOknoFiltrow& filters, KhwRecordCalls recordCalls,
                    forms::ScriptExternalHook hostCommands, QWidget* parent = nullptr);

  // Shows the dialog modally for the session; the query text, empty unless "Wykonaj" closed it.
  std::string BudujZapytanie(session::zuva_files& files);
  // The criterion memory from [KRYTERIA], and back into the settings object at exit.
  void CzytajKryteria(const session::TMultiIniFile& ini) { memory_.read(ini); }
  void ZapiszKryteria(session::IniFile& ini) const { memory_.write(ini); }
  // The session the dialog was last shown for has closed: the next showing reads the default
  // filter state anew.
  void forget_session() { sessionChanged_ = true; }

  nowe_kryteria::CriterionMemory& Memory() { return memory_; }
  int SortIndex() const { return sortIndex_; }
  // The rows of the showing in progress (none between showings).
  const std::vector<nowe_kryteria::AnyItem*>& Rows() const { return rows_; }

  QScrollArea* ScrollBox1;
  QWidget* Panel1;         // the button panel under the rows
  QGroupBox* GroupBox1;    // "Sortowanie wyniku"
  QComboBox* ComboBox1;
  QPushButton* Button1;    // "Wykonaj"

 private:
  void makeRows(session::zuva_files& files, bool sessionChanged);
  void placeWindow();
  void freeRows();

  const ProgramSettings& settings_;
  TOknoFiltrow& filters_;
  const KhwRecordCalls recordCalls_;
  const forms::ScriptExternalHook hostCommands_;
  QWidget* rowsPanel_;
  std::vector<nowe_kryteria::AnyItem*> rows_;
  nowe_kryteria::CriterionMemory memory_;
  std::string defaultFilterState_;
  int sortIndex_ = 0;  // not kept in the settings file
  bool sessionChanged_ = true;
  bool running_ = false;
};

}  // namespace windows
