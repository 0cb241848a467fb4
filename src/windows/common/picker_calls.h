#pragma once
// The pickers of the run as the windows below the main windows ask for them: the owner of the
// run's windows implements these over the windows it makes on the first call, so a window given
// them makes no picker by being made. Every call comes on the window thread.
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace session {
class zuva_files;
}  // namespace session

namespace windows {

// The choices the record editor's external commands and the Z39.50 window ask the user for.
class PickerCalls {
 public:
  // The list and tree pickers: the chosen item (the default value when cancelled).
  virtual std::string chooseFromList(const std::string& items, const std::string& defaultValue) = 0;
  virtual std::string chooseFromTree(const std::string& tree, const std::string& defaultValue) = 0;
  // The record picker: the chosen record's identifier; the chosen node of a record's structure.
  virtual std::string pickRecord(session::zuva_files& files, const std::string& start) = 0;
  virtual std::string pickStructureNode(session::zuva_files& files, const std::string& formatType,
                                        const std::string& start) = 0;
  // The closed orders: the chosen order list's name.
  virtual std::string pickOrderList(session::zuva_files& files, const std::string& defaultName) = 0;

 protected:
  ~PickerCalls() = default;
};

// The link choice window "Powiązania rekordów ZUVA" as the windows that browse a session's
// records show it over themselves (the record picker, the import window); the callbacks and the
// request runner are link_choice.h's.
class LinkChoiceCalls {
 public:
  using Take = std::function<bool(const std::string&)>;
  using Import = std::function<void(const std::string&)>;
  using RequestRunner = std::function<bool(const std::function<void()>& requests)>;

  virtual void show_links_window(QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                                 const std::string& kind, Take take, Take goTo) = 0;
  virtual void show_links_for_import(QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                                     const std::string& kind, Import convert, Import fetch, RequestRunner run) = 0;
  virtual void show_links_structure(QWidget* caller, session::zuva_files& files, const std::string& recordNumber,
                                    const std::string& kind, Take take, Take goTo, std::int32_t structureFormat) = 0;
  // Closes the window and gives up its caller.
  virtual void CloseLinkChoice() = 0;
  // The window drops the session when it shows that one (the session is going).
  virtual void ForgetLinkChoiceSession(const session::zuva_files* files) = 0;

 protected:
  ~LinkChoiceCalls() = default;
};

}  // namespace windows
