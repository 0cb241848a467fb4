#pragma once
// The attachment downloads, additions and replacements, each run on a worker behind the wait
// window's gauge. Each takes the client it uses for that one call and hands back its own result,
// so nothing outlives the catalogue the client belongs to.
#include <string>

#include "session/tcp_client.h"

namespace session {

// A download's outcome: whether the file arrived whole, and why a file could not be written
// (empty otherwise, also when the server refused or the connection failed).
struct BlobFetch {
  bool success = false;
  std::string errorText;
  explicit operator bool() const { return success; }
};

// Downloads attachment `name` of a record into localFile, under the gauge with "Przerwij" (a
// server may stop answering in the middle of the file; broken off, the connection counts as
// broken).
BlobFetch FetchBlob(TZuvaClient& client, const std::string& record, const std::string& name,
                    const std::string& localFile);
// Uploads localFile as a new attachment of the record: empty when done, else why not
// ("Operacja nie została wykonana" when the transfer raised; its text has been shown).
std::string AddBlob(TZuvaClient& client, const std::string& record, const std::string& localFile);
// Replaces attachment `name` of the record with localFile: empty when done, else why not.
std::string ReplaceBlob(TZuvaClient& client, const std::string& record, const std::string& name,
                        const std::string& localFile);

}  // namespace session
