#pragma once
// The reader services: the identification dialog TOknoZamawiania (reader_identification.h), the
// reader account window TOknoKont (reader_account.h) and the password dialog TOknoZmianyHasla
// (password_dialog.h), with the commands that the server's "&" links and the main window's
// "Kon&to" and "Zmień hasło" start. A reader's password is kept only while it is needed: the
// identification dialog forgets it after each use, the account window when it closes.
#include <memory>
#include <string>

#include "windows/services/password_dialog.h"
#include "windows/services/reader_account.h"
#include "windows/services/reader_identification.h"

namespace session {
class TZuvaClient;
class zuva_files;
}  // namespace session

namespace windows {

class RunState;

// The three windows, made once, and the commands over them.
class ReaderServices {
 public:
  // Reservations print their loan slips with run's settings and printer object.
  explicit ReaderServices(RunState& run);
  ~ReaderServices();
  ReaderServices(const ReaderServices&) = delete;
  ReaderServices& operator=(const ReaderServices&) = delete;

  // Identifies the reader and carries out a server's command ("&op=...&..."); true when a command
  // other than A succeeded.
  bool reader_action_dialog(session::zuva_files& files, const std::string& command);
  // Sends the command with the reader's card and password and shows the outcome; true on success.
  bool reader_order_request(session::zuva_files& files, const std::string& card, const std::string& password,
                            const std::string& command);
  // The librarian's own login password (request 134); nothing on a broken connection.
  void change_login_password(session::TZuvaClient& client);

  TOknoZamawiania& identification();
  TOknoKont& account();
  TOknoZmianyHasla& passwordDialog();

 private:
  RunState& run_;
  std::unique_ptr<TOknoZamawiania> identification_;
  std::unique_ptr<TOknoKont> account_;
  std::unique_ptr<TOknoZmianyHasla> password_;
};

}  // namespace windows
