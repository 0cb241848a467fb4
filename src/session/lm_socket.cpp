#include "session/lm_socket.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/window_thread.h"
#include "session/bufor.h"
#include "session/worker_state.h"

namespace session {

using namespace platform::literals;

namespace {

enum class GetKind { Byte, Integer, String, Long };

// The "connection closed" text and the prefix of an error's text for each kind of get.
const std::string& closedText(GetKind kind) {
  static const std::string texts[] = {"GETBYTE: zerwane połaczenie"_cp, "GETINTEGER: zerwane połączenie"_cp,
                                      "GETSTRING: zerwane połączenie"_cp, "GETLONG: zerwane połączenie"_cp};
  return texts[static_cast<int>(kind)];
}

const std::string& errorPrefix(GetKind kind) {
  static const std::string texts[] = {"GETBYTE: "_cp, "GETINTEGER: Błąd połączenia "_cp, "GETSTRING: "_cp,
                                      "GETLONG: "_cp};
  return texts[static_cast<int>(kind)];
}

std::atomic<ReplyWaiter*> g_replyWaiter{nullptr};

}  // namespace

void SetReplyWaiter(ReplyWaiter* waiter) { g_replyWaiter = waiter; }

bool IsHostName(std::string_view host) {
  for (char c : host)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return true;
  return false;
}

// The timer's handler reaches the socket only through this link, which the socket cuts before it
// goes, whichever thread destroys it.
struct LMSocket::TimerLink {
  std::recursive_mutex m;
  LMSocket* owner = nullptr;
};

LMSocket::LMSocket(const std::string& host, int port, const ConnectionWaits& waits)
    : buf_(kBufferSize), waits_(waits),
      keepAliveMs_(waits.keepAliveMs >= 0 ? waits.keepAliveMs : kKeepAliveMs) {
  std::string reason;
  const int connectMs = waits_.replyMs > 0 ? std::min(waits_.connectMs, waits_.replyMs) : waits_.connectMs;
  bool connected;
  if (ReplyWaiter* waiter = g_replyWaiter.load(); waiter && platform::onWindowThread() && waiter->Available()) {
    // The window thread waits for the peer as it waits for a reply: painted, and with "Przerwij"
    // once the wait has lasted a short while.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    connected = socket_.connectTo(host, port, connectMs, &reason, [&] {
      if (!shownBy_) {
        if (Clock::now() - start < std::chrono::milliseconds(kReplyWaitGraceMs)) return false;
        shownBy_ = waiter;
        waiter->Begin();
      }
      return waiter->Turn();
    });
    endShownWait();
  } else {
    connected = socket_.connectTo(host, port, connectMs, &reason);
  }
  if (!connected) {
    errorText_ = socket_.brokenOff() ? platform::TextWaitBrokenOff()
                                     : "Brak połączenia z serwerem "_cp + host + "/" + std::to_string(port);
    broken_ = true;
    return;
  }
  if (QCoreApplication* app = QCoreApplication::instance()) {
    link_ = std::make_shared<TimerLink>();
    link_->owner = this;
    timer_ = new QTimer;
    timer_->setSingleShot(true);
    if (QThread::currentThread() != app->thread()) timer_->moveToThread(app->thread());
    auto link = link_;
    QObject::connect(timer_, &QTimer::timeout, timer_, [link] {
      std::lock_guard<std::recursive_mutex> g(link->m);
      if (link->owner) link->owner->onTick();
    });
    timerOn();
  }
}

LMSocket::~LMSocket() {
  endShownWait();
  StopKeepAlive();
}

void LMSocket::StopKeepAlive() {
  if (link_) {
    std::lock_guard<std::recursive_mutex> g(link_->m);
    link_->owner = nullptr;
  }
  if (timer_) {
    // deleteLater also serves a timer whose own tick is running, and one on another thread.
    if (platform::onWindowThread()) timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
  }
}

void LMSocket::SetBroken(const std::string& text) {
  if (broken_) return;
  // The text first: whoever sees the flag (another thread asking Broken) finds it written.
  errorText_ = text;
  broken_ = true;
}

// --- the wire guard ---

void LMSocket::lock() {
  std::unique_lock<std::mutex> l(m_);
  const auto me = std::this_thread::get_id();
  cv_.wait(l, [&] { return depth_ == 0 || owner_ == me; });
  owner_ = me;
  ++depth_;
}

void LMSocket::endHold(bool unwinding) {
  bool cutShort = false;
  if (unwinding) {
    std::lock_guard<std::mutex> l(m_);
    if (requestHeld_ && owner_ == std::this_thread::get_id() && depth_ > 1) {
      requestHeld_ = false;
      --depth_;
      cutShort = true;
    }
  }
  if (cutShort) SetBroken("Zerwane połączenie"_cp);
  if (!release()) return;
  endShownWait();
  if (!unwinding) {
    WireReleased();
    return;
  }
  try {
    WireReleased();
  } catch (...) {
    // The exception already on its way is the one the caller sees.
  }
}

bool LMSocket::tryLockIdle() {
  std::lock_guard<std::mutex> l(m_);
  if (depth_ > 0) return false;
  owner_ = std::this_thread::get_id();
  depth_ = 1;
  return true;
}

bool LMSocket::release() {
  std::lock_guard<std::mutex> l(m_);
  if (depth_ > 0 && --depth_ == 0) {
    owner_ = {};
    requestHeld_ = false;
    cv_.notify_all();
    return true;
  }
  return false;
}

void LMSocket::unlock() {
  if (!release()) return;
  endShownWait();
  WireReleased();
}

bool LMSocket::HeldHere() {
  std::lock_guard<std::mutex> l(m_);
  return depth_ > 0 && owner_ == std::this_thread::get_id();
}

void LMSocket::LimitWaits(int ms) {
  if (ms < 1) ms = 1;
  waits_.ioMs = std::min(waits_.ioMs, ms);
  waits_.stepMs = std::min(waits_.stepMs, std::max(1, ms / 10));
  waits_.waitFactor = std::max(1, std::min(waits_.waitFactor, ms / (10 * waits_.stepMs)));
}

// --- the keep-alive timer ---

void LMSocket::timerOn() {
  if (!timer_ || keepAliveMs_ <= 0 || broken_) return;
  if (platform::onWindowThread()) {
    timer_->start(keepAliveMs_);
  } else {
    QTimer* t = timer_;
    const int ms = keepAliveMs_;
    platform::runQueued(t, [t, ms] { t->start(ms); });
  }
}

void LMSocket::timerOff() {
  if (!timer_) return;
  if (platform::onWindowThread()) {
    timer_->stop();
  } else {
    QTimer* t = timer_;
    platform::runQueued(t, [t] { t->stop(); });
  }
}

void LMSocket::onTick() {
  // Behind a wait window the worker may want the wire at any moment: it never waits for us.
  if (WorkerRunning() || !tryLockIdle()) {
    // A worker holds the connection; try again after another interval.
    timerOn();
    return;
  }
  if (broken_) {
    unlock();
    return;
  }
  inKeepAlive_ = true;
  KeepAlive();
  inKeepAlive_ = false;
  unlock();
  timerOn();
}

// --- building and sending a request ---

void LMSocket::ResetRequest() {
  if (turning_ && HeldHere()) {
    // Work the window thread took up while it waited for this connection's reply asks for the
    // same connection: the reply half read would be lost to it. The connection is given up.
    SetBroken("Zerwane połączenie"_cp);
  }
  {
    std::unique_lock<std::mutex> l(m_);
    const auto me = std::this_thread::get_id();
    cv_.wait(l, [&] { return depth_ == 0 || owner_ == me; });
    if (!(requestHeld_ && owner_ == me)) {
      owner_ = me;
      ++depth_;
      requestHeld_ = true;
    }
  }
  timerOff();
  fill_ = 0;
  readPos_ = 0;
  replyBytes_ = 0;
  waitedUs_ = 0;
  replyDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(waits_.replyMs);
}

void LMSocket::EnableKeepAlive() {
  bool released = false;
  {
    std::lock_guard<std::mutex> l(m_);
    if (requestHeld_ && owner_ == std::this_thread::get_id()) {
      requestHeld_ = false;
      if (--depth_ == 0) {
        owner_ = {};
        cv_.notify_all();
        released = true;
      }
    }
  }
  // The wait window of the request's reply goes before anything the release shows (not while
  // a request the window thread took up inside the wait ends: the wait still runs).
  endShownWait();
  timerOn();
  if (released) WireReleased();
}

void LMSocket::PutByte(unsigned char b) {
  if (broken_) return;
  if (fill_ + 1 > kBufferSize) Send();
  buf_[fill_++] = b;
}

void LMSocket::PutInteger(std::int32_t v) {
  if (broken_) return;
  if (fill_ + 4 > kBufferSize) Send();
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) buf_[fill_++] = static_cast<unsigned char>(u >> (8 * i));
}

void LMSocket::PutString(std::string_view text) {
  if (broken_) return;
  const std::string s = Scramble(sessionKey_, text);
  std::string_view rest(s);
  for (;;) {
    if (broken_) return;
    if (rest.size() + fill_ + 1 <= static_cast<std::size_t>(kBufferSize)) {
      std::memcpy(&buf_[fill_], rest.data(), rest.size());
      fill_ += static_cast<int>(rest.size());
      buf_[fill_++] = 0;
      return;
    }
    if (fill_ >= kBufferSize - 2) {
      Send();  // no room for a piece: write out what is there first
      continue;
    }
    const std::size_t piece = static_cast<std::size_t>(kBufferSize - 2 - fill_);
    std::memcpy(&buf_[fill_], rest.data(), piece);
    fill_ += static_cast<int>(piece);
    rest.remove_prefix(piece);
    Send();
  }
}

void LMSocket::Send() {
  if (fill_ > 0 && !broken_) {
    // A peer that takes nothing for as long as a reply may take ends the connection; the time it
    // keeps us waiting counts with the request's other waits.
    int written = 0;
    while (written < fill_ && !broken_) {
      if (!socket_.connected()) {
        SetBroken("SEND: zerwane połączenie"_cp);
        break;
      }
      std::string reason;
      const long r = socket_.writeSome(&buf_[written], static_cast<std::size_t>(fill_ - written),
                                       waits_.ioMs, &reason);
      if (r > 0) {
        written += static_cast<int>(r);
      } else if (r == 0) {
        waitedUs_ += 1000LL * (waits_.ioMs > 0 ? waits_.ioMs : 1);
        if (outOfTime()) SetBroken("SEND: przekroczony czas oczekiwania"_cp);
      } else if (r == -1) {
        SetBroken("SEND: zerwane połączenie"_cp);
      } else {
        SetBroken("SEND: "_cp + reason);
      }
    }
  }
  fill_ = 0;
  readPos_ = 0;
}

// --- reading a reply ---

bool LMSocket::outOfTime() const { return waitedUs_ > 10LL * waits_.waitFactor * waits_.stepMs * 1000; }

int LMSocket::stepLeft(int step) {
  if (waits_.replyMs <= 0) return step;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        replyDeadline_ - std::chrono::steady_clock::now()).count();
  if (left <= 0) {
    SetBroken("Przekroczony czas oczekiwania"_cp);
    return 0;
  }
  return static_cast<int>(std::min<long long>(step, left));
}

platform::TcpSocket::Wait LMSocket::waitStep(int ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto w = socket_.waitReadable(ms);
  // A wait that ended with data counts too: a peer that trickles its reply a byte at a time is
  // held to the same bound as one that sends nothing.
  waitedUs_ += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  return w;
}

bool LMSocket::WaitForReply() {
  if (ReplyWaiter* waiter = g_replyWaiter.load(); waiter && !turning_ && platform::onWindowThread() &&
                                                  waiter->Available())
    return waitShown(*waiter);
  // The bound is the request's, not this wait's: the time waited since the request began counts,
  // whatever arrived in between.
  for (;;) {
    if (outOfTime()) {
      SetBroken("Przekroczony czas oczekiwania"_cp);
      return false;
    }
    const int step = stepLeft(waits_.stepMs);
    if (step <= 0) return false;
    const auto w = waitStep(step);
    if (w == platform::TcpSocket::Wait::Ready) return true;
    if (broken_) return false;
    if (socket_.brokenOff()) {
      SetBroken(platform::TextWaitBrokenOff());
      return false;
    }
    if (!socket_.connected()) {
      SetBroken("Zerwane połączenie"_cp);
      return false;
    }
  }
}

bool LMSocket::waitShown(ReplyWaiter& waiter) {
  // Short steps, so that the window is painted and "Przerwij" answers at once; the wait keeps the
  // request's bound. The window comes up once the request has waited a short while in all and
  // stays up to the request's end, so a reply that trickles in is shown, and the window thread
  // turned, as for one that is slow to start.
  constexpr int kTurnMs = 50;
  using Clock = std::chrono::steady_clock;
  for (;;) {
    if (outOfTime()) {
      SetBroken("Przekroczony czas oczekiwania"_cp);
      return false;
    }
    const int step = stepLeft(std::min(waits_.stepMs, kTurnMs));
    if (step <= 0) return false;
    const bool ready = waitStep(step) == platform::TcpSocket::Wait::Ready;
    if (!ready) {
      if (broken_) return false;
      if (!socket_.connected()) {
        SetBroken("Zerwane połączenie"_cp);
        return false;
      }
    }
    if (waitedUs_ < 1000LL * kReplyWaitGraceMs) {
      if (ready) return true;
      continue;
    }
    if (ready && shownBy_ && Clock::now() - lastTurn_ < std::chrono::milliseconds(kTurnMs)) return true;
    if (!shownBy_) {
      shownBy_ = &waiter;
      waiter.Begin();
    }
    turning_ = true;
    const bool brokenOff = waiter.Turn();
    turning_ = false;
    lastTurn_ = Clock::now();
    if (broken_) return false;
    if (brokenOff) {
      SetBroken(platform::TextWaitBrokenOff());
      return false;
    }
    if (ready) return true;
  }
}

void LMSocket::endShownWait() {
  if (!shownBy_ || turning_ || !platform::onWindowThread()) return;
  ReplyWaiter* waiter = shownBy_;
  shownBy_ = nullptr;
  waiter->End();
}

bool LMSocket::readMore(int kind) {
  const auto k = static_cast<GetKind>(kind);
  return ReadMore(closedText(k), errorPrefix(k));
}

bool LMSocket::ReadMore(const std::string& closedText, const std::string& errorPrefix) {
  if (broken_) return false;
  if (fill_ >= kBufferSize) {
    SetBroken(closedText);  // no room to read into: as a read of nothing
    return false;
  }
  if (!WaitForReply()) return false;
  std::string reason;
  const long r = socket_.readSome(&buf_[fill_], static_cast<std::size_t>(kBufferSize - fill_),
                                  waits_.ioMs, &reason);
  if (r > 0) {
    fill_ += static_cast<int>(r);
    return true;
  }
  if (r == -1) SetBroken(errorPrefix + reason);
  else SetBroken(closedText);
  return false;
}

bool LMSocket::needBytes(int n, int kind) {
  while (!broken_ && fill_ - readPos_ < n) {
    if (readPos_ + n > kBufferSize) {
      SetBroken(closedText(static_cast<GetKind>(kind)));
      return false;
    }
    if (!readMore(kind)) return false;
  }
  return !broken_;
}

unsigned char LMSocket::GetByte() {
  if (broken_ || !needBytes(1, static_cast<int>(GetKind::Byte))) return 0;
  return buf_[readPos_++];
}

std::int32_t LMSocket::GetInteger() {
  if (broken_ || !needBytes(4, static_cast<int>(GetKind::Integer))) return 0;
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(buf_[readPos_ + i]) << (8 * i);
  readPos_ += 4;
  return static_cast<std::int32_t>(u);
}

std::string LMSocket::readString(bool anyLength) {
  const int kind = static_cast<int>(anyLength ? GetKind::Long : GetKind::String);
  if (broken_) return {};
  std::string result;
  int start = readPos_;
  for (;;) {
    while (readPos_ < fill_) {
      if (buf_[readPos_] == 0) {
        result.append(reinterpret_cast<const char*>(&buf_[start]), static_cast<std::size_t>(readPos_ - start));
        ++readPos_;
        replyBytes_ += result.size();
        return Unscramble(sessionKey_, result);
      }
      ++readPos_;
    }
    if (fill_ >= kBufferSize) {
      // The strings of one reply are bounded together, so a reply of many long strings cannot
      // grow the process without end.
      if (!anyLength ||
          replyBytes_ + result.size() + static_cast<std::size_t>(fill_ - start) > waits_.maxReplyBytes) {
        SetBroken("Przekroczenie wielkości komunikatu"_cp);
        return {};
      }
      result.append(reinterpret_cast<const char*>(&buf_[start]), static_cast<std::size_t>(fill_ - start));
      fill_ = 0;
      readPos_ = 0;
      start = 0;
    }
    if (!readMore(kind)) return {};
  }
}

std::string LMSocket::GetString() { return readString(false); }
std::string LMSocket::GetLong() { return readString(true); }

void LMSocket::CompactBuffer() {
  const int unread = fill_ - readPos_;
  if (unread > 0 && readPos_ > 0) std::memmove(&buf_[0], &buf_[readPos_], static_cast<std::size_t>(unread));
  fill_ = unread > 0 ? unread : 0;
  readPos_ = 0;
}

unsigned char* LMSocket::BufferPointer(Side side) {
  return buf_.data() + (side == Side::Read ? readPos_ : fill_);
}

bool LMSocket::Reserve(int n) {
  if (broken_ || n < 0 || fill_ + n > kBufferSize) return false;
  fill_ += n;
  return true;
}

}  // namespace session
