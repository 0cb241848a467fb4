#pragma once
// The records of a Z39.50 result set as a list-browser data source: entries are keyed by their
// position, and a record is presented from the target only when the browser first shows it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/lm_serwer.h"
#include "retrieval/marc_display.h"
#include "retrieval/z3950_client.h"

namespace retrieval {

class Z3950ListSource : public forms::LMserwer {
 public:
  // The client (not owned) must outlive the source. Records are displayed through the setup (the
  // window's reader state in the program).
  Z3950ListSource(Z3950Client& client, MarcDisplaySetup display);

  std::string first() override { return client_.FirstKey(); }
  std::string last() override { return client_.LastKey(); }
  std::string next(const std::string& key) override { return client_.NextKey(key); }
  std::string prior(const std::string& key) override { return client_.PriorKey(key); }
  // The display lines of the record at that position, presenting the window around it first
  // (through the fetch runner) when it is not held yet and the connection is still usable. No
  // list for the empty key or a key outside the result set: those send nothing to the target.
  std::optional<std::vector<std::string>> rows(const std::string& key) override;
  void action(const std::string& key, const std::string& command) override {}

  // Where the display program's and the reader's messages go; ShowZ3950Message unless replaced.
  void setMessageSink(forms::ScriptMessageHook sink) { message_ = std::move(sink); }
  // Runs a fetch from the target; by default in place under the hourglass cursor. A window gives
  // one that runs it behind the wait window, so the window thread never waits on the target.
  using FetchRunner = std::function<void(const std::function<void()>& fetch)>;
  void setFetchRunner(FetchRunner runner) { runner_ = std::move(runner); }

 private:
  Z3950Client& client_;
  MarcDisplaySetup display_;
  forms::ScriptMessageHook message_;
  FetchRunner runner_;
};

// The hit at key, as Pobierz and Konwertuj of both programs take it into the editor or a converter:
// presented through fetch first when it is not held yet and the connection is usable. Empty when
// there is nothing to take: a key that is no position of the result set (nothing said), or a hit
// that is not an ISO 2709 record, which say is told as "Rekord nie został przesłany przez serwis
// Z39.50" unless the fetch just made broke the connection (the client has said why then).
std::string HitToTakeOver(Z3950Client& client, const std::string& key,
                          const std::function<void(const std::function<void()>&)>& fetch,
                          const std::function<void(const std::string&)>& say);

}  // namespace retrieval
