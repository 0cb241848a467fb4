/*
 * Client for a binary request/reply protocol to a record server, built on the LMSocket buffer
 * primitives. Most requests follow one shape: ResetRequest, a command byte and its arguments,
 * Send, then one of three reply readers. ReadAnswer fills answers_ and answerCount_ with up to
 * kMaxAnswers strings, ReadRecord builds a TZuvaRecord, and ReceiveFile reads a chunked, scrambled
 * file stream. Any malformed reply marks the connection broken, and later requests then return
 * empty results or ErrorText(). Errors go to onError_, or are queued while the connection is held
 * here and flushed by WireReleased; window-thread calls may be handed to runner_ through
 * runElsewhere.
 */
#include "session/tcp_client.h"

#include <QFile>
#include <QSaveFile>
#include <charconv>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "platform/window_thread.h"
#include "session/bufor.h"
#include "session/users.h"

namespace session {

using namespace platform::literals;

namespace {

// Built once on first use; KeepAlive sends this text and expects the server to echo it back
// unchanged.
const std::string& keepAliveText() {
  static const std::string text = "Podtrzymanie połączenia"_cp;
  return text;
}

// Example: badFormText("PING: ", 300) gives the prefix, the bad-form text and "(300)"; the number
// is the count or size that failed its check.
std::string badFormText(const std::string& prefix, std::int64_t n) {
  return prefix + "Zła postać odpowiedzi ("_cp + std::to_string(n) + ")";
}

std::string quoted(const std::string& fileName) { return "\"" + fileName + "\""; }

}  // namespace

// Items are 1-based. Any index outside 1..count(), such as 0 or count()+1, gives a shared empty
// string, so callers may probe items without checking the count.
const std::string& TZuvaRecord::item(int i) const {
  static const std::string empty;
  return i >= 1 && i <= count() ? items[static_cast<std::size_t>(i - 1)] : empty;
}

// Hello runs only on a socket that came up unbroken; it fills info_, which ServerInfo and
// KeepAlive read.
TZuvaClient::TZuvaClient(const std::string& host, int port, ErrorCallback onError,
                         const ConnectionWaits& waits)
    : LMSocket(host, port, waits), onError_(std::move(onError)) {
  if (!Broken()) Hello();
}

// On a live connection a lone command byte 0 is sent as the closing request; no reply is read.
TZuvaClient::~TZuvaClient() {
  StopKeepAlive();
  if (!Broken()) {
    ResetRequest();
    PutByte(0);
    Send();
    EnableKeepAlive();
  }
}

// Without a callback the text is dropped. While the connection is held here, texts are queued once
// each, so a failure seen by several reads of one request is reported once. Otherwise the callback
// runs at once.
void TZuvaClient::reportError(const std::string& text) {
  if (!onError_) return;
  if (HeldHere()) {
    std::lock_guard<std::mutex> l(pendingMutex_);
    for (const std::string& t : pendingErrors_)
      if (t == text) return;  // the same failure once per request or operation
    pendingErrors_.push_back(text);
    return;
  }
  onError_(text);
}

// Returns true only when the runner actually ran the request. The request lambda calls the same
// public method again, and inRunner_ makes that inner call skip this step and do the work. Flag
// clears inRunner_ on every exit, exceptions included.
bool TZuvaClient::runElsewhere(const std::function<void()>& request) {
  // A runner that runs the request in place on the window thread is not asked again for it.
  if (!runner_ || inRunner_ || !platform::onWindowThread() || HeldHere()) return false;
  bool ran = false;
  struct Flag {
    bool& f;
    explicit Flag(bool& b) : f(b) { f = true; }
    ~Flag() { f = false; }
  } inRunner(inRunner_);
  // ran is set inside the callback, so a runner that never invokes it leaves ran false.
  runner_([&ran, &request] {
    ran = true;
    request();
  });
  // A runner that refused has a failed connection in front of it: the request then runs here,
  // where a broken connection asks nothing and gives the empty result.
  if (!ran && !Broken()) SetBroken("Zerwane połączenie"_cp);
  return ran;
}

// Bytes still waiting after the base reset belong to an earlier reply that was longer than what
// was read. The connection is broken so that the next request cannot take them as its own reply.
void TZuvaClient::ResetRequest() {
  LMSocket::ResetRequest();
  if (Broken() || !BytesWaiting()) return;
  // Said by the request's reading of its reply, as every failure of it is.
  SetBroken("Zła postać odpowiedzi (nadmiarowe dane)"_cp);
}

// Returns true after reporting, so callers can test and bail out in one step.
bool TZuvaClient::SayIfBroken() {
  if (!Broken()) return false;
  reportError(ErrorText());
  return true;
}

// The queue is swapped out under the lock and the callbacks run outside it, so a callback that
// reports again does not block on pendingMutex_.
void TZuvaClient::WireReleased() {
  std::vector<std::string> texts;
  {
    std::lock_guard<std::mutex> l(pendingMutex_);
    texts.swap(pendingErrors_);
  }
  for (const std::string& t : texts)
    if (onError_) onError_(t);
}

// Bounded by kMaxAnswers, not answerCount_: indexes past the current count give strings left by an
// earlier reply.
const std::string& TZuvaClient::Answer(int i) const {
  static const std::string empty;
  return i >= 1 && i <= kMaxAnswers ? answers_[i - 1] : empty;
}

// --- reply shapes ---

void TZuvaClient::ReadAnswer() {
  // A connection already broken yields no answers; its error is reported and keep-alive is
  // re-enabled as on the normal path.
  if (Broken()) {
    answerCount_ = 0;
    reportError(ErrorText());
    EnableKeepAlive();
    return;
  }
  // The reply is a count followed by that many strings; for example, 2 reads answers_[0] and
  // answers_[1].
  const std::int32_t n = GetInteger();
  if (!Broken()) {
    if (n < 0 || n > kMaxAnswers) {
      SetBroken(badFormText("", n));
    } else {
      for (int i = 0; i < n && !Broken(); ++i) answers_[i] = GetLong();
      answerCount_ = n;
      // An answer ends with its last string: bytes behind it mean it is not the answer it says.
      if (!Broken() && FillCount() - (ReadPosition() - 1) > 0) SetBroken(badFormText("", n));
    }
  }
  // Any failure, including one while reading the count, leaves answerCount_ at 0, which every
  // caller treats as "no answer".
  if (Broken()) {
    reportError(ErrorText());
    answerCount_ = 0;
  }
  // Reached on every path, so each request that reads an answer re-enables keep-alive through
  // here.
  EnableKeepAlive();
}

// Null means a broken connection, no entry or a malformed reply; only the first and last are
// reported. The record carries indexCode as its code.
ZuvaRecordPtr TZuvaClient::ReadRecord(std::int32_t indexCode) {
  // GetInteger is skipped on a broken connection so that a stale failure is not read again.
  const std::int32_t n = Broken() ? 0 : GetInteger();
  if (Broken()) {
    reportError(ErrorText());
    return nullptr;
  }
  // "No entry" is the count alone, and an entry ends with its last item: bytes left over mean the
  // reply is not one the protocol knows (garbled, or out of step), never an entry missing.
  const auto leftOver = [this] { return FillCount() - (ReadPosition() - 1) > 0; };
  // A count outside 1..kMaxAnswers with nothing behind it is the "no entry" reply (for example a
  // bare 0), and it returns null without an error.
  if (n < 1 || n > kMaxAnswers) {
    if (!leftOver()) return nullptr;
    SetBroken(badFormText("", n));
    reportError(ErrorText());
    return nullptr;
  }
  // Items keep the server's order, so item(1) is the first string read.
  auto record = std::make_unique<TZuvaRecord>();
  record->code = indexCode;
  record->items.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n && !Broken(); ++i) record->items.push_back(GetLong());
  if (!Broken() && leftOver()) SetBroken(badFormText("", n));
  if (Broken()) {
    reportError(ErrorText());
    return nullptr;
  }
  return record;
}

// The stream is a series of groups (remaining, chunk, chunk bytes) ending at the group whose chunk
// equals its remaining; -1 as remaining means the server failed. Example, 250 bytes in 100-byte
// chunks: 250/100, 150/100, 50/50, with progress (100,250), (200,250), (250,250). Data is still
// read when the file could not be created, keeping the stream in step.
bool TZuvaClient::ReceiveFile(const std::string& fileName, const ProgressCallback& progress) {
  fileError_.clear();
  QSaveFile file(platform::localPath(fileName));
  bool fileOk = file.open(QIODevice::WriteOnly);
  if (!fileOk) fileError_ = "Nie można utworzyć pliku "_cp + quoted(fileName);
  // Only a failure that arises during this transfer is reported; an earlier one was already said.
  const bool wasBroken = Broken();
  bool serverFailed = false;
  std::int64_t total = 0;
  std::int64_t announced = -1;  // the first remaining: the file's whole size
  while (!Broken()) {
    const std::int32_t remaining = GetInteger();
    if (Broken()) break;
    // Server-side failure: nothing more is read, fileError_ stays as it is, and the result is
    // false.
    if (remaining == -1) {
      serverFailed = true;
      break;
    }
    if (remaining < -1) {
      SetBroken(badFormText("", remaining));
      break;
    }
    // Each remaining is what is left of the announced size, so a stream that never reaches
    // its end is cut off there instead of filling the disk.
    if (announced < 0) announced = remaining;
    else if (remaining > announced - total) {
      SetBroken(badFormText("", remaining));
      break;
    }
    const std::int32_t chunk = GetInteger();
    if (Broken()) break;
    // Each chunk must fit kMaxDownloadChunk and its remaining. A zero chunk is allowed only with
    // remaining 0, the empty file's single group 0/0, which then ends the loop.
    if (chunk < 0 || chunk > kMaxDownloadChunk || chunk > remaining || (chunk == 0 && remaining > 0)) {
      SetBroken(badFormText("", chunk));
      break;
    }
    total += chunk;
    if (progress) progress(total, total + remaining - chunk);
    // With remaining 0 no data bytes follow the two integers.
    if (remaining > 0) {
      if (!NeedBytes(chunk)) break;
      unsigned char* data = BufferPointer(Side::Read);
      // Unscrambled in place in the read buffer with the session key, before it is written and
      // skipped.
      UnscrambleBytes(SessionKey(), data, static_cast<std::size_t>(chunk));
      if (fileOk && file.write(reinterpret_cast<const char*>(data), chunk) != chunk) {
        fileOk = false;
        fileError_ = "Błąd zapisu pliku "_cp + quoted(fileName);
      }
      Skip(chunk);
    }
    CompactBuffer();
    if (remaining == chunk) break;
  }
  // Success needs a writable file, no server failure and an unbroken stream; only then is the save
  // committed.
  const bool ok = fileOk && !serverFailed && !Broken();
  if (ok) {
    // A failed commit sets fileError_ and returns false without calling reportError, since the
    // connection itself is fine.
    if (!platform::commitWhole(file)) {
      fileError_ = "Błąd zapisu pliku "_cp + quoted(fileName);
      return false;
    }
  } else if (fileOk) {
    file.cancelWriting();
  }
  if (Broken() && !wasBroken) reportError(ErrorText());
  return ok;
}

// Writes the same group format ReceiveFile reads. The do-while sends at least one group, so an
// empty file goes out as 0/0, which the server can recognise as the end. With a kUploadChunk of
// 100, a 250-byte file goes out as 250/100, 150/100, 50/50.
bool TZuvaClient::sendOpenFile(QFile& file, const ProgressCallback& progress) {
  const std::int64_t size = file.size();
  std::int64_t sent = 0;
  bool readOk = true;
  do {
    if (progress) progress(sent, size);
    const std::int64_t remaining = size - sent;
    const int chunk = static_cast<int>(std::min<std::int64_t>(remaining, kUploadChunk));
    PutInteger(static_cast<std::int32_t>(remaining));
    PutInteger(chunk);
    if (FillCount() + chunk > kBufferSize) Send();  // never with the requests that use it
    unsigned char* data = BufferPointer(Side::Write);
    if (!Reserve(chunk)) break;  // broken
    // After one short read, later chunks are not read but sent as zeros, so the announced sizes
    // still hold.
    const qint64 got = readOk ? file.read(reinterpret_cast<char*>(data), chunk) : 0;
    if (got != chunk) {
      // Keep the stream in step with what was announced; the transfer is reported as failed.
      readOk = false;
      // Only the part the read did not fill is zeroed; a failed read (-1) zeroes the whole chunk.
      std::fill(data + (got > 0 ? got : 0), data + chunk, 0);
    }
    ScrambleBytes(SessionKey(), data, static_cast<std::size_t>(chunk));
    Send();
    sent += chunk;
  } while (sent < size && !Broken());
  if (progress) progress(size, size);
  return readOk && !Broken();
}

// On open failure, or a size beyond the 32-bit remaining field, an empty 0/0 group is still sent
// so the server's wait for file data ends.
bool TZuvaClient::SendFile(const std::string& fileName, const ProgressCallback& progress) {
  fileError_.clear();
  QFile file(platform::localPath(fileName));
  if (!file.open(QIODevice::ReadOnly) || file.size() > INT32_MAX) {
    fileError_ = "Nie można otworzyć pliku "_cp + quoted(fileName);
    PutInteger(0);
    PutInteger(0);
    Send();
    return false;
  }
  const bool ok = sendOpenFile(file, progress);
  // The generic read-error text is used only when no more specific text was set and the connection
  // is unbroken.
  if (!ok && fileError_.empty() && !Broken()) fileError_ = "Błąd odczytu pliku "_cp + quoted(fileName);
  return ok;
}

// --- requests ---

void TZuvaClient::Hello() {
  // Command 30 returns the information string stored in info_; on failure info_ is cleared, so
  // ServerInfo and KeepAlive see nothing. A non-empty "message" field is passed to the error
  // callback.
  ResetRequest();
  PutByte(30);
  Send();
  info_ = GetLong();
  if (Broken()) {
    info_.clear();
    reportError(ErrorText());
  }
  EnableKeepAlive();
  const std::string message = ServerInfo("message");
  if (!message.empty()) reportError(message);
}

// Like the other public requests, it first offers itself to runElsewhere and returns that result
// when the runner ran it.
ZuvaRecordPtr TZuvaClient::ReleaseCollection(std::int32_t collection) {
  ZuvaRecordPtr elsewhere;
  if (runElsewhere([&] { elsewhere = ReleaseCollection(collection); })) return elsewhere;
  ResetRequest();
  PutByte(6);
  PutInteger(collection);
  Send();
  ZuvaRecordPtr r = ReadRecord(0);
  EnableKeepAlive();
  return r;
}

ZuvaRecordPtr TZuvaClient::SendQuery(const std::string& query) {
  ZuvaRecordPtr elsewhere;
  if (runElsewhere([&] { elsewhere = SendQuery(query); })) return elsewhere;
  ResetRequest();
  PutByte(15);
  PutString(query);
  Send();
  ZuvaRecordPtr r = ReadRecord(0);
  EnableKeepAlive();
  return r;
}

// Shared by Find, Seek, Next, Last and Prior, which differ only in the command byte and whether a
// second string follows. The returned record's code is the index code that was asked for.
ZuvaRecordPtr TZuvaClient::indexRequest(unsigned char command, std::int32_t code, std::int32_t format,
                                        std::int32_t subType, const std::string& first,
                                        const std::string* second) {
  ZuvaRecordPtr elsewhere;
  if (runElsewhere([&] { elsewhere = indexRequest(command, code, format, subType, first, second); })) return elsewhere;
  ResetRequest();
  PutByte(command);
  PutInteger(code);
  PutInteger(format);
  PutInteger(subType);
  PutString(first);
  if (second) PutString(*second);
  Send();
  ZuvaRecordPtr r = ReadRecord(code);
  EnableKeepAlive();
  return r;
}

ZuvaRecordPtr TZuvaClient::Find(std::int32_t code, std::int32_t format, std::int32_t subType,
                                const std::string& key) {
  return indexRequest(50, code, format, subType, key, nullptr);
}

ZuvaRecordPtr TZuvaClient::Seek(std::int32_t code, std::int32_t format, std::int32_t subType,
                                const std::string& prefix, const std::string& key) {
  return indexRequest(55, code, format, subType, prefix, &key);
}

ZuvaRecordPtr TZuvaClient::Next(std::int32_t code, std::int32_t format, std::int32_t subType,
                                const std::string& currentKey, const std::string& prefix) {
  return indexRequest(56, code, format, subType, currentKey, &prefix);
}

ZuvaRecordPtr TZuvaClient::Last(std::int32_t code, std::int32_t format, std::int32_t subType,
                                const std::string& prefix) {
  // An empty second string keeps the two-string request shape that commands 55 to 58 use.
  static const std::string empty;
  return indexRequest(57, code, format, subType, prefix, &empty);
}

ZuvaRecordPtr TZuvaClient::Prior(std::int32_t code, std::int32_t format, std::int32_t subType,
                                 const std::string& currentKey, const std::string& prefix) {
  return indexRequest(58, code, format, subType, currentKey, &prefix);
}

// On a connection already broken, nothing is sent and nothing is reported again. A break caused by
// ResetRequest's leftover-byte check is reported here, because ReceiveFile would never run.
bool TZuvaClient::download(const std::function<void()>& putRequest, const std::string& fileName,
                           const ProgressCallback& progress) {
  if (Broken()) return false;
  ResetRequest();
  if (Broken()) {
    // Nothing of the file is read: the failure is said here.
    reportError(ErrorText());
    EnableKeepAlive();
    return false;
  }
  putRequest();
  Send();
  const bool ok = ReceiveFile(fileName, progress);
  EnableKeepAlive();
  return ok;
}

bool TZuvaClient::ReportOfCollection(std::int32_t collection, std::int32_t report,
                                     const std::string& fileName,
                                     const std::optional<std::string>& parameters) {
  return download(
      [&] {
        PutByte(100);
        // Subcommand 6 carries parameters and 1 does not; the parameter string goes after both
        // integers.
        PutByte(parameters ? 6 : 1);
        PutInteger(collection);
        PutInteger(report);
        if (parameters) PutString(*parameters);
      },
      fileName, {});
}

bool TZuvaClient::ReportOfRecords(std::int32_t report, const std::string& recordList,
                                  const std::string& fileName,
                                  const std::optional<std::string>& parameters) {
  return download(
      [&] {
        PutByte(100);
        // Subcommand 7 with parameters, 2 without; the parameters precede the record list.
        PutByte(parameters ? 7 : 2);
        PutInteger(report);
        if (parameters) PutString(*parameters);
        PutString(recordList);
      },
      fileName, {});
}

bool TZuvaClient::ReportWithParameters(std::int32_t report, const std::string& parameters,
                                       const std::string& fileName) {
  return download(
      [&] {
        PutByte(100);
        PutByte(3);
        PutInteger(report);
        PutString(parameters);
      },
      fileName, {});
}

bool TZuvaClient::FetchPicture(const std::string& pictureId, const std::string& fileName,
                               const ProgressCallback& progress) {
  return download(
      [&] {
        PutByte(120);
        PutByte(1);
        PutString(pictureId);
      },
      fileName, progress);
}

bool TZuvaClient::GetBlob(const std::string& record, const std::string& name,
                          const std::string& fileName, const ProgressCallback& progress) {
  return download(
      [&] {
        PutByte(220);
        PutByte('G');
        PutString(record);
        PutString(name);
      },
      fileName, progress);
}

// Two steps. Command 128 with the user name returns a numeric challenge; command 129 with the
// password encoded against it returns the rights, optionally a profile, and optionally a new
// session key. The returned text is empty on success.
std::string TZuvaClient::Login(const std::string& user, const std::string& password,
                               const std::string& requiredRight) {
  if (Broken()) return ErrorText();
  Hold hold(*this);
  loggedIn_ = false;
  ResetRequest();
  PutByte(128);
  PutString(user);
  Send();
  ReadAnswer();
  SetSessionKey("");  // the request and its reply travelled under the key before it
  if (answerCount_ == 0) return Broken() ? ErrorText() : "Błędna nazwa użytkownika"_cp;

  // The challenge must be a whole decimal number within 32 bits after trimming blanks: " 12345 "
  // gives 12345, while "12a" or "" give the server-reply error.
  const std::string& text = answers_[0];
  std::int64_t challenge = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first < last && *first == ' ') ++first;
  while (last > first && last[-1] == ' ') --last;
  const auto [end, ec] = std::from_chars(first, last, challenge);
  if (ec != std::errc() || end != last || challenge < INT32_MIN || challenge > INT32_MAX)
    return "Błędna odpowiedź serwera"_cp;
  challenge_ = static_cast<std::int32_t>(challenge);

  ResetRequest();
  PutByte(129);
  PutString(EncodeLoginText(challenge_, password));
  Send();
  ReadAnswer();
  if (answerCount_ == 0) return Broken() ? ErrorText() : "Błędne hasło"_cp;

  std::string result;
  rights_ = answers_[0];
  // The right is a substring test: "A" passes with rights "XAB". On a missing right, rights_ is
  // still stored, loggedIn_ stays false, and a sent key is still installed.
  if (!requiredRight.empty() && rights_.find(requiredRight) == std::string::npos) {
    result = "Brak uprawnień"_cp;
  } else {
    loggedIn_ = true;
    userName_ = user;
    profile_ = answerCount_ >= 2 ? answers_[1] : std::string();
  }
  // A third answer becomes the session key for the later scrambled transfers.
  if (answerCount_ > 2) SetSessionKey(answers_[2]);
  // Hello refreshes info_ for the logged-in session.
  if (!Broken()) Hello();
  return result;
}

// Command 128 with an empty user name; local login state, challenge and key are reset whatever the
// reply.
void TZuvaClient::Logout() {
  Hold hold(*this);
  ResetRequest();
  PutByte(128);
  PutString("");
  Send();
  ReadAnswer();
  loggedIn_ = false;
  challenge_ = 0;
  profile_.clear();
  SetSessionKey("");
  if (!Broken()) Hello();
}

// A single answer is the server's result text (empty is presumably success); otherwise the
// connection error or the given fallback.
std::string TZuvaClient::answerResult(const std::string& badAnswer) {
  if (answerCount_ == 1) return answers_[0];
  if (Broken()) return ErrorText();
  return badAnswer;
}

// The password is encoded against the challenge of the last login; after Logout challenge_ is 0.
std::string TZuvaClient::ChangePassword(const std::string& newPassword) {
  ResetRequest();
  PutByte(134);
  PutString(EncodeLoginText(challenge_, newPassword));
  Send();
  ReadAnswer();
  return answerResult("Błędna odpowiedź serwera"_cp);
}

// One answer gives answers_[0] and two give answers_[1]; with three or more, result is left as the
// caller passed it.
void TZuvaClient::RunServerProgram(const std::string& program, const std::string& parameters,
                                   const std::string& target, std::string& result) {
  if (runElsewhere([&] { RunServerProgram(program, parameters, target, result); })) return;
  if (Broken()) {
    result = ErrorText();
    return;
  }
  ResetRequest();
  PutByte(201);
  PutByte('X');
  PutString(program);
  PutString(parameters);
  PutString(target);
  Send();
  ReadAnswer();
  if (answerCount_ == 1) result = answers_[0];
  else if (answerCount_ == 2) result = answers_[1];
  else if (answerCount_ == 0) result = Broken() ? ErrorText() : "Bład odpowiedzi"_cp;
}

// Of two answers the second holds the parameters; a single answer is passed on as the result text.
std::string TZuvaClient::ProgramParameters(const std::string& program) {
  std::string elsewhere;
  if (runElsewhere([&] { elsewhere = ProgramParameters(program); })) return elsewhere;
  if (Broken()) return ErrorText();
  ResetRequest();
  PutByte(201);
  PutByte('D');
  PutString(program);
  Send();
  ReadAnswer();
  if (answerCount_ == 2) return answers_[1];
  return answerResult("Bład odpowiedzi"_cp);
}

std::string TZuvaClient::SetFilters(const std::string& states) {
  std::string elsewhere;
  if (runElsewhere([&] { elsewhere = SetFilters(states); })) return elsewhere;
  ResetRequest();
  PutByte(202);
  PutByte('S');
  PutString(states);
  Send();
  ReadAnswer();
  return answerResult("Bład odpowiedzi"_cp);
}

// states is cleared before the reply is used; errorText is set on every path that reaches this
// point.
void TZuvaClient::GetFilters(std::string& errorText, std::string& states) {
  if (runElsewhere([&] { GetFilters(errorText, states); })) return;
  ResetRequest();
  PutByte(202);
  PutByte('G');
  Send();
  ReadAnswer();
  states.clear();
  if (answerCount_ == 1) {
    errorText = answers_[0];
  } else if (answerCount_ == 2) {
    errorText = answers_[0];
    states = answers_[1];
  } else {
    errorText = Broken() ? ErrorText() : "Bład odpowiedzi"_cp;
  }
}

// ListBlobs, BlobNames and DeleteBlob differ only in the subcommand letter and DeleteBlob's extra
// name.
std::string TZuvaClient::ListBlobs(const std::string& record) {
  std::string elsewhere;
  if (runElsewhere([&] { elsewhere = ListBlobs(record); })) return elsewhere;
  if (Broken()) return ErrorText();
  ResetRequest();
  PutByte(220);
  PutByte('L');
  PutString(record);
  Send();
  ReadAnswer();
  return answerResult("Bład odpowiedzi"_cp);
}

std::string TZuvaClient::BlobNames(const std::string& record) {
  std::string elsewhere;
  if (runElsewhere([&] { elsewhere = BlobNames(record); })) return elsewhere;
  if (Broken()) return ErrorText();
  ResetRequest();
  PutByte(220);
  PutByte('F');
  PutString(record);
  Send();
  ReadAnswer();
  return answerResult("Bład odpowiedzi"_cp);
}

std::string TZuvaClient::DeleteBlob(const std::string& record, const std::string& name) {
  if (Broken()) return ErrorText();
  ResetRequest();
  PutByte(220);
  PutByte('D');
  PutString(record);
  PutString(name);
  Send();
  ReadAnswer();
  return answerResult("Bład odpowiedzi"_cp);
}

// Order: request header, then the file groups, then one answer. The file is checked before
// anything is sent, so a refusal leaves the connection untouched. A local read error takes
// precedence over the server's answer.
std::string TZuvaClient::upload(const std::function<void()>& putRequest, const std::string& fileName,
                                const ProgressCallback& progress) {
  if (Broken()) return ErrorText();
  fileError_.clear();
  // The file is opened before anything is sent, so a missing file never becomes an empty upload.
  QFile file(platform::localPath(fileName));
  if (!file.open(QIODevice::ReadOnly)) {
    fileError_ = "Nie można otworzyć pliku "_cp + quoted(fileName);
    return fileError_;
  }
  if (file.size() > INT32_MAX) {
    fileError_ = "Plik jest za duży: "_cp + quoted(fileName);
    return fileError_;
  }
  Hold hold(*this);
  ResetRequest();
  putRequest();
  Send();
  const bool readOk = sendOpenFile(file, progress);
  ReadAnswer();
  if (!readOk && !Broken()) {
    fileError_ = "Błąd odczytu pliku "_cp + quoted(fileName);
    return fileError_;
  }
  return answerResult("Bład odpowiedzi"_cp);
}

std::string TZuvaClient::AddBlob(const std::string& record, const std::string& fileName,
                                 const ProgressCallback& progress) {
  return upload(
      [&] {
        PutByte(220);
        PutByte('A');
        PutString(record);
        PutString(BlobExtension(fileName));
      },
      fileName, progress);
}

std::string TZuvaClient::ReplaceBlob(const std::string& record, const std::string& name,
                                     const std::string& fileName, const ProgressCallback& progress) {
  return upload(
      [&] {
        PutByte(220);
        PutByte('S');
        PutString(record);
        PutString(name);
        PutString(BlobExtension(fileName));
      },
      fileName, progress);
}

// Up to three characters after the last dot of the base name: "C:\docs\scan.jpeg" gives "jpe".
// "dir.v2/file" gives "", since only "file" is examined.
std::string TZuvaClient::BlobExtension(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("/\\:");
  const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos) return {};
  return base.substr(dot + 1, 3);
}

// Versions are compared as text, which orders correctly for the fixed-width yyyy.mm.dd form:
// "2006.01.05" >= "2005.12.12". Matching servers get the echo request 254; others get command 30,
// whose reply is read and discarded without touching info_.
void TZuvaClient::KeepAlive() {
  if (Broken()) return;
  ResetRequest();
  const std::string kind = info_.substr(0, 5);
  const std::string version = ServerInfo("wersja");
  if ((kind == "ZUVA1" && version >= "2005.12.12") || (kind == "ZUVA2" && version >= "2006.04.25")) {
    PutByte(254);
    PutString(keepAliveText());
    Send();
    const std::int32_t n = GetInteger();
    std::string echo;
    // An out-of-range count breaks the connection. Otherwise every string is read, so the stream
    // stays in step, and only the last one is compared.
    if (!Broken() && (n < 0 || n > kMaxAnswers)) {
      SetBroken(badFormText("PING: ", n));
    } else {
      for (int i = 0; i < n && !Broken(); ++i) echo = GetLong();
    }
    if (n != 1 || Broken()) {
      reportError(Broken() ? ErrorText() : "PING: Zła wielkość odpowiedzi"_cp);
    } else if (echo != keepAliveText()) {
      reportError("PING: Błąd komunikacji"_cp);
    }
  } else {
    PutByte(30);
    Send();
    GetLong();
    if (Broken()) reportError(ErrorText());
  }
  EnableKeepAlive();
}

// Only the first occurrence counts. With info "ZUVA2&wersja=2006.05.01&message=Hi",
// ServerInfo("wersja") gives "2006.05.01", and an absent name gives "".
std::string TZuvaClient::ServerInfo(const std::string& name) const {
  const std::string tag = "&" + name + "=";
  const std::size_t at = info_.find(tag);
  if (at == std::string::npos) return {};
  const std::size_t from = at + tag.size();
  const std::size_t to = info_.find('&', from);
  return info_.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

}  // namespace session
