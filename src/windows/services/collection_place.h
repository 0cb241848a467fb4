#pragma once
// What the main window's collection operations and their global modification window work on.
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace session {
class zuva_files;
}  // namespace session

namespace windows {

class RunState;
class TabsHost;

// What the operations work on: the session, its tabs, the run's state (its catalogue's editing
// client, the settings' attachment folder, the external programs), the run's remembered
// modification program, the main window's file dialogs and the identifier box's text at the time
// of the click.
struct CollectionPlace {
  session::zuva_files* files = nullptr;
  TabsHost* tabs = nullptr;
  RunState* state = nullptr;
  // The remembered modification program (TKolekcje::program of the run, made on first use).
  std::function<std::vector<std::string>&()> program;
  // The save dialog with "description|pattern" pairs and a default extension; empty when
  // cancelled.
  std::function<std::string(const std::string& filter, const std::string& extension)> save;
  // The open dialog starting in folder (the working folder when empty), which then becomes the
  // chosen file's folder; empty when cancelled.
  std::function<std::string(std::string& folder, const std::string& filter)> open;
  std::string identifier;
  QWidget* parent = nullptr;
};

}  // namespace windows
