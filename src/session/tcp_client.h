#pragma once
// TZuvaClient: the catalogue-server protocol over an LMSocket. One operation per request, the
// three reply shapes (an answer of up to 50 strings, an index entry, a chunked file), the login
// exchange, the server's information string and the keep-alive. Connection failures reach the
// owner through the error callback, on the thread that ran the request.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "session/lm_socket.h"

class QFile;

namespace session {

// One index entry: the index code asked for and its items 1 to 50.
struct TZuvaRecord {
  std::int32_t code = 0;
  std::vector<std::string> items;

  int count() const { return static_cast<int>(items.size()); }
  // Item i counted from 1; the empty text beyond the count.
  const std::string& item(int i) const;
};
using ZuvaRecordPtr = std::unique_ptr<TZuvaRecord>;
inline void FreeRecord(ZuvaRecordPtr& record) { record.reset(); }

using ErrorCallback = std::function<void(const std::string& text)>;
// Bytes so far and the total of a file transfer.
using ProgressCallback = std::function<void(std::int64_t done, std::int64_t total)>;

constexpr int kMaxAnswers = 50;
constexpr int kMaxDownloadChunk = kBufferSize - 8;
constexpr int kUploadChunk = 10000;

class TZuvaClient : public LMSocket {
 public:
  // Connects and, when that worked, reads the information string (Hello).
  TZuvaClient(const std::string& host, int port, ErrorCallback onError,
              const ConnectionWaits& waits = {});
  // Sends the closing request when the connection is healthy, then closes it.
  ~TZuvaClient() override;

  void SetErrorCallback(ErrorCallback onError) { onError_ = std::move(onError); }
  // Where the requests the window thread makes are run instead (the index, query, filter,
  // server-program and attachment-list requests): the runner calls the request, typically on a
  // worker behind the breakable wait window (or in place), or refuses without calling it, which
  // leaves the connection broken. Requests made off the window thread, with the wire held, or
  // while the window thread is inside the runner run in place.
  // Set it on the window thread while no request runs; empty: every request runs in place.
  using RequestRunner = std::function<void(const std::function<void()>& request)>;
  void SetRequestRunner(RequestRunner runner) { runner_ = std::move(runner); }
  // What the window thread's requests are for, while a part of a window that asks the server
  // names it (a Purpose scope), for a runner that reports their failure by it.
  enum class Purpose { Unnamed, Filters, AuthorityLookup, CriterionForm };
  Purpose CurrentPurpose() const { return purpose_; }
  // Names the purpose of the requests made while it lives; the name outside it comes back after.
  class PurposeScope {
   public:
    PurposeScope(TZuvaClient& c, Purpose p) : c_(c), outer_(c.purpose_) { c_.purpose_ = p; }
    ~PurposeScope() { c_.purpose_ = outer_; }
    PurposeScope(const PurposeScope&) = delete;
    PurposeScope& operator=(const PurposeScope&) = delete;

   private:
    TZuvaClient& c_;
    const Purpose outer_;
  };
  // Begins a request as a connection does. The replies come one to a request and each is read to
  // its end, so a byte waiting before the request goes out belongs to no reply (garbage, or the
  // tail of a reply out of step): the connection breaks with "Zła postać odpowiedzi (nadmiarowe
  // dane)" and the request is not sent, as its reply would be misread (its reading of the reply
  // says the failure, as any other).
  void ResetRequest();
  // True when the connection is broken, its text handed to the error routine (if any) once more:
  // for a caller that goes no further on a broken connection and must not end silently.
  bool SayIfBroken();
  // The owner's error callback, for modules that report through it too (empty when none).
  const ErrorCallback& GetErrorCallback() const { return onError_; }

  // --- reply shapes, for requests built by their own modules ---
  // Reads an answer into AnswerCount/Answer; a failure goes to the callback and leaves count 0.
  // Always switches the keep-alive on.
  void ReadAnswer();
  // Reads an index entry; none at the end of an index, for a count outside 1..50, or on failure
  // (which goes to the callback).
  ZuvaRecordPtr ReadRecord(std::int32_t indexCode);
  // The chunked download into a file, written whole. False when the server failed (-1), the
  // connection broke or the file could not be written (FileErrorText then says why).
  bool ReceiveFile(const std::string& fileName, const ProgressCallback& progress = {});
  // The chunked upload of a file. A file that cannot be opened goes as an empty one and gives false.
  bool SendFile(const std::string& fileName, const ProgressCallback& progress = {});

  int AnswerCount() const { return answerCount_; }
  // Answer i counted from 1 (1..50); callers read only up to the count.
  const std::string& Answer(int i) const;
  const std::string& FileErrorText() const { return fileError_; }

  // --- requests ---
  void Hello();
  ZuvaRecordPtr ReleaseCollection(std::int32_t collection);
  ZuvaRecordPtr SendQuery(const std::string& query);
  ZuvaRecordPtr Find(std::int32_t code, std::int32_t format, std::int32_t subType,
                     const std::string& key);  // 50
  ZuvaRecordPtr Seek(std::int32_t code, std::int32_t format, std::int32_t subType,
                     const std::string& prefix, const std::string& key);  // 55; key "" = first
  ZuvaRecordPtr Next(std::int32_t code, std::int32_t format, std::int32_t subType,
                     const std::string& currentKey, const std::string& prefix);  // 56
  ZuvaRecordPtr Last(std::int32_t code, std::int32_t format, std::int32_t subType,
                     const std::string& prefix);  // 57
  ZuvaRecordPtr Prior(std::int32_t code, std::int32_t format, std::int32_t subType,
                      const std::string& currentKey, const std::string& prefix);  // 58

  // Reports into a file; parameters, when given, select the form of the request that carries them.
  bool ReportOfCollection(std::int32_t collection, std::int32_t report, const std::string& fileName,
                          const std::optional<std::string>& parameters = std::nullopt);
  bool ReportOfRecords(std::int32_t report, const std::string& recordList, const std::string& fileName,
                       const std::optional<std::string>& parameters = std::nullopt);
  bool ReportWithParameters(std::int32_t report, const std::string& parameters,
                            const std::string& fileName);
  bool FetchPicture(const std::string& pictureId, const std::string& fileName,
                    const ProgressCallback& progress = {});

  // Empty on success, else the reason. The session key of a third answer is taken even when the
  // required right is missing.
  std::string Login(const std::string& user, const std::string& password,
                    const std::string& requiredRight);
  void Logout();
  std::string ChangePassword(const std::string& newPassword);

  // A count above 2 leaves result as the caller had it.
  void RunServerProgram(const std::string& program, const std::string& parameters,
                        const std::string& target, std::string& result);
  std::string ProgramParameters(const std::string& program);
  std::string SetFilters(const std::string& states);
  void GetFilters(std::string& errorText, std::string& states);

  std::string ListBlobs(const std::string& record);
  std::string BlobNames(const std::string& record);
  bool GetBlob(const std::string& record, const std::string& name, const std::string& fileName,
               const ProgressCallback& progress = {});
  // The upload requests return answer 1 (empty = done) or a text saying what went wrong.
  std::string AddBlob(const std::string& record, const std::string& fileName,
                      const ProgressCallback& progress = {});
  std::string ReplaceBlob(const std::string& record, const std::string& name,
                          const std::string& fileName, const ProgressCallback& progress = {});
  std::string DeleteBlob(const std::string& record, const std::string& name);

  void KeepAlive() override;

 protected:
  // Hands the texts kept during the request or operation to the error callback.
  void WireReleased() override;

 public:

  // The value of "&name=" in the information string, up to the next "&"; empty when absent.
  std::string ServerInfo(const std::string& name) const;
  const std::string& InfoString() const { return info_; }
  bool LoggedIn() const { return loggedIn_; }
  const std::string& Rights() const { return rights_; }
  const std::string& Profile() const { return profile_; }
  const std::string& UserName() const { return userName_; }
  std::int32_t Challenge() const { return challenge_; }

  // The extension an attachment upload announces: at most three characters after the dot.
  static std::string BlobExtension(const std::string& fileName);

 private:
  void reportError(const std::string& text);
  // Hands the request to the runner when there is one and this is the window thread: true when
  // it ran there (its results are the request's); false when it must run here.
  bool runElsewhere(const std::function<void()>& request);
  ZuvaRecordPtr indexRequest(unsigned char command, std::int32_t code, std::int32_t format,
                             std::int32_t subType, const std::string& first,
                             const std::string* second);
  bool download(const std::function<void()>& putRequest, const std::string& fileName,
                const ProgressCallback& progress);
  std::string answerResult(const std::string& badAnswer);
  bool sendOpenFile(QFile& file, const ProgressCallback& progress);
  std::string upload(const std::function<void()>& putRequest, const std::string& fileName,
                     const ProgressCallback& progress);

  std::int32_t challenge_ = 0;
  ErrorCallback onError_;
  RequestRunner runner_;
  Purpose purpose_ = Purpose::Unnamed;
  bool inRunner_ = false;  // the window thread is inside runner_
  bool loggedIn_ = false;
  std::string rights_;
  std::string profile_;
  std::string info_;
  std::string userName_;
  int answerCount_ = 0;
  std::string answers_[kMaxAnswers];
  std::string fileError_;
  // Texts reported while this thread held the wire: they reach the callback once it is free, so
  // no message box (and no event loop) runs in the middle of a request.
  std::mutex pendingMutex_;
  std::vector<std::string> pendingErrors_;
};

}  // namespace session
