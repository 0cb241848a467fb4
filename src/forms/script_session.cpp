#include "forms/script_session.h"

#include <memory>

namespace forms {

namespace {
script_session* g_current = nullptr;
}  // namespace

bool files_script_session::IsZuva1() const {
  return files_.Kind() == session::DatabaseKind::Zuva1;
}

session::ZuvaRecordPtr files_script_session::First(int code, int subType,
                                                   const std::string& prefix) {
  return files_.First(code, subType, prefix, 0);
}

session::ZuvaRecordPtr files_script_session::Next(const session::TZuvaRecord& entry, int subType,
                                                  const std::string& prefix) {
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

script_session* current_script_session() {
  if (g_current) return g_current;
  session::zuva_files* files = session::CurrentSession();
  if (!files || !files->Opened()) return nullptr;
  // One adapter kept for the database session it was made for; remade when that changes.
  static std::unique_ptr<files_script_session> adapter;
  static session::zuva_files* adapted = nullptr;
  if (!adapter || adapted != files) {
    adapter = std::make_unique<files_script_session>(*files);
    adapted = files;
  }
  return adapter.get();
}

void set_current_script_session(script_session* session) { g_current = session; }

}  // namespace forms
