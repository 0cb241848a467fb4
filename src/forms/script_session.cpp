/*
 * Implements the script session by forwarding each call to the database session it wraps. Index
 * moves always pass presentation format 0. The number conversions pass straight through. Server
 * configuration values come from the session's client connection.
 */
#include "forms/script_session.h"

namespace forms {

// Hosts hand this result straight to their runs, so a closed database reaches scripts as no
// session at all.
script_session* files_script_session::WhileOpen() { return files_.Opened() ? this : nullptr; }

bool files_script_session::IsZuva1() const {
  return files_.Kind() == session::DatabaseKind::Zuva1;
}

session::ZuvaRecordPtr files_script_session::First(int code, int subType,
                                                   const std::string& prefix) {
  return files_.First(code, subType, prefix, 0);
}

session::ZuvaRecordPtr files_script_session::Next(const session::TZuvaRecord& entry, int subType,
                                                  const std::string& prefix) {
  // The wrapped Next takes the sub-type before the entry, unlike First and Last.
  return files_.Next(subType, &entry, prefix, 0);
}

session::ZuvaRecordPtr files_script_session::Last(int code, int subType,
                                                  const std::string& prefix) {
  return files_.Last(code, subType, prefix, 0);
}

std::string files_script_session::RecordNumberToDisplay(const std::string& recordNumber) {
  return files_.RecordNumberToDisplay(recordNumber);
}

std::string files_script_session::DisplayToRecordNumber(const std::string& display) {
  return files_.DisplayToRecordNumber(display);
}

std::string files_script_session::ServerInfo(const std::string& name) {
  return files_.Client().ServerInfo(name);
}

}  // namespace forms
