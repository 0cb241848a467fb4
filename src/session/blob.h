#pragma once
// TBlobChange: the attachment downloads, additions and replacements, each run on a worker behind
// the wait window's gauge. One instance for the whole run; each call stores its arguments in it,
// runs the transfer and hands back the stored result.
#include <string>

#include "session/tcp_client.h"

namespace session {

class TBlobChange {
 public:
  static TBlobChange& instance();

  // Downloads attachment `name` of a record into localFile; true when it arrived whole.
  bool FetchBlob(TZuvaClient& client, const std::string& record, const std::string& name,
                 const std::string& localFile);
  // Uploads localFile as a new attachment of the record: empty when done, else why not
  // ("Operacja nie została wykonana" when the transfer raised; its text has been shown).
  std::string AddBlob(TZuvaClient& client, const std::string& record, const std::string& localFile);
  // Replaces attachment `name` of the record with localFile: empty when done, else why not.
  std::string ReplaceBlob(TZuvaClient& client, const std::string& record, const std::string& name,
                          const std::string& localFile);

  // The last transfer's outcome. For a download the error text says why a file could not be
  // written (empty otherwise).
  bool Success() const { return success_; }
  const std::string& ErrorText() const { return errorText_; }

 private:
  TBlobChange() = default;

  TZuvaClient* client_ = nullptr;
  std::string record_;
  std::string name_;
  std::string localFile_;
  bool success_ = false;
  std::string errorText_;
};

}  // namespace session
