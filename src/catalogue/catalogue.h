#pragma once
// The connected catalogue: its database session, the script session its hosts hand to the
// scripts they run, its editing client, its local collection and its query history with the
// release of the history's result sets. The application object owns the current one; the
// windows that work on it (the tab layer, the links window, the record editor) hold it without
// owning it and let go of it when it announces that it closes.
//
// Closing order (a catalogue switch and the program's exit alike): the editing session is ended
// first by the record editor (which may refuse while records are open), the settings are written
// at exit, and then Close(): closing() goes out (every holder drops what it took from the
// catalogue), the history's result sets are released (request 6, in history order), the local
// collection's file is deleted and the session sends its closing request. Close() does these in
// this order itself, so no destructor order can reorder them.
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "forms/script_session.h"
#include "session/collection.h"
#include "session/tcp_edytor.h"
#include "session/zuva_files.h"
#include "catalogue/query_history.h"

namespace windows {

using session::TEdycja;

class Catalogue : public QObject {
  Q_OBJECT
 public:
  // Takes the database session (open or failed: a failed one keeps its error text).
  explicit Catalogue(std::unique_ptr<session::zuva_files> files);
  ~Catalogue() override;
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // The session; null once closed.
  session::zuva_files* Files() const { return files_.get(); }
  // The script session over it, which the record editor, a parameter form and a display format
  // hand to their scripts; null while the session is not open and once closed.
  forms::script_session* Scripts() const { return scripts_ ? scripts_->WhileOpen() : nullptr; }
  // The local collection, made by MakeLocalCollection; null before and once closed.
  session::LMcollection* LocalCollection() const { return collection_.get(); }
  // Makes the local collection's file; when that fails the program stops as the collection says,
  // its text handed to show first.
  void MakeLocalCollection(const std::string& folder, const std::function<void(const std::string&)>& show);

  // The query history of this catalogue's connection; emptied (its sets released) as it closes.
  QueryHistory& History() { return history_; }

  // The editing client: one from a successful editing login until the editing session ends.
  TEdycja* EditClient() const { return edit_.get(); }
  // The editing login on this catalogue's connection: an editing client is made when none exists,
  // then it logs in. On a refusal the editing client is freed at once and the reason returned;
  // empty on success.
  std::string LoginForEditing(const std::string& user, const std::string& password);
  // The end of an editing session: when an editing client exists it logs out and is freed.
  void EndEditClient();

  bool Closed() const { return closed_; }
  // Closes the catalogue in the order above; a second call does nothing.
  void Close();
  // The user logged out: closing() goes out, so the windows working for the catalogue (the
  // Z39.50 and import windows among them) close and let go as on a switch; the session stays
  // open for the next login.
  void LoggedOut();

 signals:
  // The catalogue is about to close: holders let go of its session and its editing client.
  void closing();

 private:
  std::unique_ptr<session::zuva_files> files_;
  std::unique_ptr<forms::files_script_session> scripts_;
  std::unique_ptr<session::LMcollection> collection_;
  std::unique_ptr<TEdycja> edit_;
  QueryHistory history_;
  bool closed_ = false;
};

// While it lives, what the catalogue's session still sends as the user leaves it for another
// connection (the probe of the connection, the editing logout, the release of the history, the
// closing request) says nothing: a lost connection was said when it was found, and one found lost
// now is no concern of the connection that replaces it (which says its own failure). The routine
// comes back when the catalogue is kept (a switch refused); a catalogue closed meanwhile is left be.
class LeavingCatalogue {
 public:
  explicit LeavingCatalogue(Catalogue* catalogue);
  ~LeavingCatalogue();
  LeavingCatalogue(const LeavingCatalogue&) = delete;
  LeavingCatalogue& operator=(const LeavingCatalogue&) = delete;

 private:
  QPointer<Catalogue> catalogue_;
  session::ErrorCallback routine_;
};

}  // namespace windows
