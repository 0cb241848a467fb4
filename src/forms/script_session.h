#pragma once
// What record scripts need of the open catalogue database: index walks for LAST, SELECT and
// REFERENCES, the record-number conversions and the server's configuration values (CFG). Scripts
// reach it through the current script session, normally an adapter over the program's open
// database session; tests may put a session of their own in front.
#include <string>

#include "session/tcp_client.h"
#include "session/zuva_files.h"

namespace forms {

class script_session {
 public:
  virtual ~script_session() = default;

  // True on a "ZUVA1" database, where the index look-ups of scripts give the empty text.
  virtual bool IsZuva1() const = 0;

  // The index moves, always asking presentation format 0. Each returns a new entry owned by the
  // caller, or none at the end of the index part, for an empty index or on a broken connection.
  // The first entry of (code, sub-type) under the prefix.
  virtual session::ZuvaRecordPtr First(int code, int subType, const std::string& prefix) = 0;
  // The entry after the given one (its index code and key), under the prefix.
  virtual session::ZuvaRecordPtr Next(const session::TZuvaRecord& entry, int subType,
                                      const std::string& prefix) = 0;
  // The last entry of (code, sub-type) under the prefix.
  virtual session::ZuvaRecordPtr Last(int code, int subType, const std::string& prefix) = 0;

  // A record number (the stored form) as users see it, and back. Never fail: a conversion error
  // gives what the database's rules give (empty, or a default number).
  virtual std::string RecordNumberToDisplay(const std::string& recordNumber) = 0;
  virtual std::string DisplayToRecordNumber(const std::string& display) = 0;

  // The server's configuration value of that name; empty when absent or when the connection
  // cannot say.
  virtual std::string ServerInfo(const std::string& name) = 0;
};

// A script session over an open database session (not owned; it must outlive this object).
class files_script_session : public script_session {
 public:
  explicit files_script_session(session::zuva_files& files) : files_(files) {}

  bool IsZuva1() const override;
  session::ZuvaRecordPtr First(int code, int subType, const std::string& prefix) override;
  session::ZuvaRecordPtr Next(const session::TZuvaRecord& entry, int subType,
                              const std::string& prefix) override;
  session::ZuvaRecordPtr Last(int code, int subType, const std::string& prefix) override;
  std::string RecordNumberToDisplay(const std::string& recordNumber) override;
  std::string DisplayToRecordNumber(const std::string& display) override;
  std::string ServerInfo(const std::string& name) override;

 private:
  session::zuva_files& files_;
};

// The session scripts use now: the one set here when there is one, otherwise the program's open
// database session (session::CurrentSession), otherwise null. Window thread only.
script_session* current_script_session();
// Puts a session of the caller's in front of the program's database session (null takes it
// away again). The caller keeps the object alive while it is set.
void set_current_script_session(script_session* session);

}  // namespace forms
