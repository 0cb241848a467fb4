#pragma once
// LMSocket: the client's connection to the catalogue server. A request is built in one buffer,
// written out, and its reply read back into the same buffer value by value. Nothing here throws or
// shows anything: a failure sets the broken flag and a Polish error text (the first failure's
// text stays), and every later operation does nothing and returns 0 or the empty text.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/tcp_socket.h"

class QTimer;

namespace session {

constexpr int kBufferSize = 50000;
// The most bytes the strings of one reply may hold together (an answer of 50 strings, an index
// entry); past it the connection breaks with "Przekroczenie wielkości komunikatu".
constexpr std::size_t kMaxReplyBytes = 64u * 1024u * 1024u;

// The keep-alive interval of a connection whose waits leave it to the program (ms); the
// programs give their settings' value in the waits.
constexpr int kKeepAliveMs = 300000;

// The waits of one connection. Tests make them short.
struct ConnectionWaits {
  int connectMs = 15000;  // the connect attempt
  int ioMs = 5000;        // each read and each write call
  int stepMs = 1000;      // one step of the reply wait
  int waitFactor = 360;   // a reply is awaited for at most 10 x waitFactor steps
  // Above 0: the whole reply of a request (and the connect) within this many ms however its bytes
  // trickle, for connections to peers the user chose and may not trust (the import window's).
  int replyMs = 0;
  int keepAliveMs = -1;   // -1: kKeepAliveMs
  std::size_t maxReplyBytes = kMaxReplyBytes;  // the strings of one reply together
};

// True when the text holds a character other than the digits and ".".
bool IsHostName(std::string_view host);

// How long a reply may keep the window thread waiting before the wait window comes up.
constexpr int kReplyWaitGraceMs = 400;

// How a reply the window thread waits for keeps the program painted: once the wait has lasted
// kReplyWaitGraceMs, Begin puts up the wait window with "Przerwij", and between short steps of
// the wait Turn lets the window thread handle its events (painting, timers; the user's input goes
// to the wait window alone); End takes the window down however the wait ended. The wait window
// installs one; without it the window thread simply waits.
class ReplyWaiter {
 public:
  virtual ~ReplyWaiter() = default;
  // Whether a wait on the calling thread can be shown (the window thread of a windowed program).
  virtual bool Available() = 0;
  virtual void Begin() = 0;
  // True when the user has broken the wait off.
  virtual bool Turn() = 0;
  virtual void End() = 0;
};
void SetReplyWaiter(ReplyWaiter* waiter);

class LMSocket {
 public:
  // Connects at once; a failure leaves the object broken. On the window thread a connect that
  // takes a while is shown as a slow reply is (ReplyWaiter), and the user may break it off.
  LMSocket(const std::string& host, int port, const ConnectionWaits& waits = {});
  // Stops the keep-alive and closes the socket; sends nothing.
  virtual ~LMSocket();
  LMSocket(const LMSocket&) = delete;
  LMSocket& operator=(const LMSocket&) = delete;

  // Begins a request: keep-alive off, buffer empty. Waits while a keep-alive is on the wire.
  void ResetRequest();
  void PutByte(unsigned char b);
  void PutInteger(std::int32_t v);  // 4 bytes, little-endian
  // The text (scrambled when keyed) and a zero byte; a text longer than the buffer's room is
  // written out in pieces on the way.
  void PutString(std::string_view text);
  // Writes the buffered bytes in full; then the buffer is empty.
  void Send();
  // Waits until reply data can be read: true; false when broken or out of time, or when the user
  // broke the wait off. The time limit (10 x waitFactor steps, or the reply wait when the waits
  // set one) is the whole request's: every wait since ResetRequest counts towards it. A wait the
  // user broke off leaves platform::TextWaitBrokenOff(). On the window thread a long wait is shown
  // (ReplyWaiter).
  bool WaitForReply();
  unsigned char GetByte();
  std::int32_t GetInteger();
  // The next string, which must fit in the buffer from where it starts.
  std::string GetString();
  // The next string of any length, as long as the strings of the reply stay within
  // maxReplyBytes together.
  std::string GetLong();
  // Ends a request: keep-alive on (queued to the window thread when called from another thread).
  void EnableKeepAlive();
  // Moves the unread bytes to the front of the buffer.
  void CompactBuffer();

  enum class Side { Read, Write };
  // The byte at the read position, or the first free byte behind the fill count.
  unsigned char* BufferPointer(Side side);
  // Makes n bytes available at the read position (reading as needed); false when broken. The bytes
  // must fit in the buffer from the read position. A failure reads as a failed GetByte.
  bool NeedBytes(int n) { return needBytes(n, 0); }
  // Reserves n bytes behind the fill count (for a chunk filled in place); false when they do not fit.
  bool Reserve(int n);
  void Skip(int n) { readPos_ += n; }

  // The sent keep-alive; empty here.
  virtual void KeepAlive() {}

  bool Broken() const { return broken_; }
  const std::string& ErrorText() const { return errorText_; }
  // Marks the connection broken with a text, unless it already is.
  void SetBroken(const std::string& text);

  const std::string& SessionKey() const { return sessionKey_; }
  void SetSessionKey(const std::string& key) { sessionKey_ = key; }

  int FillCount() const { return fill_; }
  int ReadPosition() const { return readPos_ + 1; }  // from 1, as the protocol counts
  const ConnectionWaits& Waits() const { return waits_; }
  // Bounds every later wait of this connection (a reply, a read, a write) to about ms, for the
  // requests that must not keep a closing program alive.
  void LimitWaits(int ms);
  // True when the calling thread holds the wire (inside a request or an operation Hold).
  bool HeldHere();
  int KeepAliveMs() const { return keepAliveMs_; }

  // Holds the connection for a worker's whole operation, so no keep-alive goes out between its
  // requests. Nests; the requests inside take it again on the same thread. Left by an exception,
  // it also ends a request the exception cut short, and the connection, whose reply may be half
  // read, counts as broken ("Zerwane połączenie"), so no later request waits for it or misreads.
  class Hold {
   public:
    explicit Hold(LMSocket& s) : s_(s), exceptions_(std::uncaught_exceptions()) { s_.lock(); }
    // May pass on an exception of the error callback, which gets the texts kept during the
    // operation here (not while unwinding another exception).
    ~Hold() noexcept(false) { s_.endHold(std::uncaught_exceptions() > exceptions_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    LMSocket& s_;
    int exceptions_;
  };

 protected:
  // True while a keep-alive request is on the wire.
  bool InKeepAlive() const { return inKeepAlive_; }
  // True when bytes wait unread on the connection now; looks without waiting or taking them.
  bool BytesWaiting() { return socket_.bytesWaiting(); }
  // Stops and drops the keep-alive timer for good; a derived destructor calls it first, so no tick
  // reaches a half-destroyed object.
  void StopKeepAlive();
  // Called on the releasing thread when the last hold of the wire ends (after a request, an
  // operation Hold or a keep-alive), with the wire free again.
  virtual void WireReleased() {}
  // Reads more bytes behind the fill count, waiting for them by the connection's waiting rule.
  // false, with the connection broken, when the buffer is full or nothing came: closedText when
  // the peer closed or no byte arrived, errorPrefix and the socket's reason when it failed.
  bool ReadMore(const std::string& closedText, const std::string& errorPrefix);

 private:
  struct TimerLink;
  bool needBytes(int n, int kind);
  // WaitForReply on the window thread, the wait shown by waiter once it has lasted.
  bool waitShown(ReplyWaiter& waiter);
  // Takes down the wait window of the request's reply, when one is up (on the window thread).
  void endShownWait();
  // True when the request has waited longer than 10 x waitFactor steps in all.
  bool outOfTime() const;
  // step, or less when the request's reply wait (waits_.replyMs) ends sooner; 0, broken, when
  // it is over.
  int stepLeft(int step);
  // One wait for data, its time added to the request's.
  platform::TcpSocket::Wait waitStep(int ms);
  std::string readString(bool anyLength);
  void lock();
  void endHold(bool unwinding);
  bool tryLockIdle();
  // Lets go of one hold; true when that was the last one.
  bool release();
  void unlock();
  void timerOn();
  void timerOff();
  void onTick();
  // Reads more bytes behind the fill count; false (broken) on failure.
  bool readMore(int kind);

  std::vector<unsigned char> buf_;
  int fill_ = 0;
  int readPos_ = 0;  // index of the next byte to read
  platform::TcpSocket socket_;
  ConnectionWaits waits_;
  int keepAliveMs_;
  // Read by any thread (a window asking while a keep-alive of its own runs); set after the text.
  std::atomic<bool> broken_{false};
  std::string errorText_;
  std::string sessionKey_;
  std::size_t replyBytes_ = 0;  // the string bytes of the reply being read
  // The time the request has waited for the peer so far (its reply, and writes the peer did not
  // take), from ResetRequest on: a reply that trickles in does not restart the bound.
  long long waitedUs_ = 0;  // microseconds
  // The waiter showing this request's reply wait (window thread only), and its last turn.
  ReplyWaiter* shownBy_ = nullptr;
  std::chrono::steady_clock::time_point lastTurn_;
  std::chrono::steady_clock::time_point replyDeadline_;  // with waits_.replyMs, from ResetRequest

  // One user of the wire at a time: a request, an operation Hold, or a keep-alive tick.
  std::mutex m_;
  std::condition_variable cv_;
  std::thread::id owner_;
  int depth_ = 0;
  bool requestHeld_ = false;
  bool inKeepAlive_ = false;
  // True while the window thread handles its events in the middle of this connection's reply.
  bool turning_ = false;

  std::shared_ptr<TimerLink> link_;
  QTimer* timer_ = nullptr;
};

}  // namespace session
