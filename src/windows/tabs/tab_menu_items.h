#pragma once
// The entries of the menus the tab layer fills from what the server announces, and the report
// panel's buttons (see tab_layer.h): each entry carries what its click needs.
#include <QAction>
#include <QToolButton>
#include <cstdint>
#include <string>

#include "session/zuva_files.h"

namespace windows {

class my_sheet;

// "Indeks": activates its tab.
class TIndexItem : public QAction {
 public:
  TIndexItem(my_sheet* sheet, QObject* parent);
  my_sheet* sheet;
};

// "&Format": one presentation format.
class FormatItem : public QAction {
 public:
  FormatItem(std::int32_t formatId, const std::string& name, QObject* parent);
  std::int32_t formatId;
  std::string name;
};

// A report entry of "&Zestawienie" in one scope: L local collection, P parameters only, R remote
// collection, W the highlighted record.
class ZestawieniaItem : public QAction {
 public:
  ZestawieniaItem(session::zuva_report report, char scope, const std::string& caption, QObject* parent);
  session::zuva_report report;
  char scope;
};

// A report button of the report panel (a report that names an icon).
class ZestButton : public QToolButton {
 public:
  ZestButton(session::zuva_report report, QWidget* parent);
  session::zuva_report report;
};

// "E&lementarne": one search criterion.
class ElementarneItem : public QAction {
 public:
  ElementarneItem(session::zuva_criterium criterion, QObject* parent);
  session::zuva_criterium criterion;
};

// "&Operacja": a server program with its target mode: 0 none, 1 the highlighted record, 2 the
// local collection, 3 the remote collection. mainWindow is 0 in the links window's menu.
class ProgramsItem : public QAction {
 public:
  ProgramsItem(session::zuva_programm program, std::uint8_t mainWindow, std::uint8_t mode,
               const std::string& caption, QObject* parent);
  session::zuva_programm program;
  std::uint8_t mainWindow;
  std::uint8_t mode;
};

}  // namespace windows
