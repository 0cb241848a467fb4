#pragma once
// What record scripts need of the open catalogue database: index walks for LAST, SELECT and
// REFERENCES, the record-number conversions and the server's configuration values (CFG). Scripts
// reach it only through their host: the record editor, a parameter form or a display format
// hands the session of the catalogue it works on to every run (run_actions, run_server_form,
// EXECUTE); a host without a catalogue hands none, and the look-ups give the empty text. There is
// no program-wide session to fall back on.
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

  // This object while the database session is open, else null (a host hands that to its runs).
  script_session* WhileOpen();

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

}  // namespace forms
