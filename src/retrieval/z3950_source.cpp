/*
 * Presents a Z39.50 result set to the list browser and to the take-over commands. A decimal key is
 * parsed into a record position, and a record not yet held is fetched through the client, either
 * by a supplied runner or in place under a wait cursor. The held record is then turned into
 * display lines or returned as ISO 2709 text.
 */
#include "retrieval/z3950_source.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <charconv>

#include "platform/codepage.h"
#include "retrieval/marc_reader.h"

namespace retrieval {

using platform::literals::operator""_cp;

namespace {

// The hourglass while the target is asked for records; nothing without a window system.
class BusyCursor {
 public:
  // The cursor is set only when the application object is a QGuiApplication, and the destructor
  // restores it only then, so each set is paired with one restore.
  BusyCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~BusyCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool shown_;
};

// A key names a record position in decimal; anything else names none (0).
int32_t position(const std::string& key) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
  // Rejects empty keys, trailing characters, overflow and values below 1: "12" gives 12, while
  // "12a", "0" and "-3" give 0.
  if (key.empty() || ec != std::errc{} || end != key.data() + key.size() || v < 1) return 0;
  return v;
}

}  // namespace

Z3950ListSource::Z3950ListSource(Z3950Client& client, MarcDisplaySetup display)
    : client_(client), display_(std::move(display)), message_(ShowZ3950Message) {}

std::optional<std::vector<std::string>> Z3950ListSource::rows(const std::string& key) {
  const int32_t k = position(key);
  if (k < 1 || k > client_.count()) return std::nullopt;
  // A record that is already held, or a connection that is no longer usable, sends nothing; the
  // display below still runs.
  if (!client_.fetched(k) && client_.usable()) {
    if (runner_) {
      runner_([this, k] { client_.FetchRecord(k); });
    } else {
      BusyCursor busy;
      client_.FetchRecord(k);
    }
  }
  // A record the target did not deliver shows as an empty record.
  return MarcToDisplay(client_.record(k), display_, message_);
}

std::string HitToTakeOver(Z3950Client& client, const std::string& key,
                          const std::function<void(const std::function<void()>&)>& fetch,
                          const std::function<void(const std::string&)>& say) {
  const int32_t k = position(key);
  if (k < 1 || k > client.count()) return {};
  // Taken before the fetch, so a connection that breaks during it can be told from one that was
  // already gone.
  const bool asked = !client.fetched(k) && client.usable();
  if (asked) fetch([&client, k] { client.FetchRecord(k); });
  const std::string& text = client.record(k);
  if (IsIso2709Record(text)) return text;
  if (!(asked && !client.usable())) say("Rekord nie został przesłany przez serwis Z39.50"_cp);
  return {};
}

}  // namespace retrieval
