// The connection's buffer, framing and failure texts against a raw loopback peer that the test
// scripts byte by byte.
#include "session/lm_socket.h"

#include <gtest/gtest.h>
#include <future>

#include "common/raw_peer.h"
#include "platform/codepage.h"

using namespace session;
using platform::literals::operator""_cp;
using zuva_test::drain;
using zuva_test::RawPeer;
using zuva_test::recvN;
using zuva_test::sendAll;

namespace {

// Encodes the value as four bytes, lowest first. Going through uint32_t gives negatives their
// two's-complement bytes: -2 becomes FE FF FF FF.
std::string le(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
  return s;
}

ConnectionWaits shortWaits() {
  ConnectionWaits w;
  w.connectMs = 2000;
  w.ioMs = 50;
  w.stepMs = 20;
  w.waitFactor = 2;  // a reply is awaited for 20 steps
  w.keepAliveMs = 0;
  return w;
}

}  // namespace

TEST(LMSocket, RefusedConnectionIsBrokenWithHostAndPort) {
  int port;
  {
    RawPeer peer([](int) {});
    port = peer.port();
    LMSocket first("127.0.0.1", port, shortWaits());  // lets the peer's accept return
  }
  // The peer's scope has ended, so nothing listens on the port any more and this connect is
  // refused.
  LMSocket s("127.0.0.1", port, shortWaits());
  EXPECT_TRUE(s.Broken());
  EXPECT_EQ(s.ErrorText(), "Brak połączenia z serwerem "_cp + "127.0.0.1/" + std::to_string(port));
  // Every operation then does nothing and returns empty values; the first text stays.
  s.ResetRequest();
  s.PutString("x");
  s.Send();
  EXPECT_EQ(s.GetInteger(), 0);
  EXPECT_EQ(s.GetLong(), "");
  s.EnableKeepAlive();
  EXPECT_EQ(s.ErrorText(), "Brak połączenia z serwerem "_cp + "127.0.0.1/" + std::to_string(port));
}

TEST(LMSocket, ValuesTravelLittleEndianWithTerminatedStrings) {
  std::string got;
  RawPeer peer([&](int fd) {
    // The peer expects exactly 10 bytes: 200 as one byte (C8), 0x01020304 as 04 03 02 01, "XYZ"
    // with its zero byte, and the empty string as a lone zero byte.
    got = recvN(fd, 1 + 4 + 4 + 1);
    sendAll(fd, std::string("\x07", 1) + le(-2) + "abc" + std::string(1, '\0') + "" + std::string(1, '\0'));
    drain(fd);
  });
  LMSocket s("127.0.0.1", peer.port(), shortWaits());
  ASSERT_FALSE(s.Broken());
  s.ResetRequest();
  s.PutByte(200);
  s.PutInteger(0x01020304);
  s.PutString("XYZ");
  s.PutString("");
  s.Send();
  EXPECT_EQ(s.GetByte(), 7);
  EXPECT_EQ(s.GetInteger(), -2);
  EXPECT_EQ(s.GetString(), "abc");
  // The last zero byte of the reply is an empty string, read here with GetLong.
  EXPECT_EQ(s.GetLong(), "");
  s.EnableKeepAlive();
  EXPECT_FALSE(s.Broken());
  EXPECT_EQ(got, std::string("\xc8\x04\x03\x02\x01XYZ\0\0", 10));
}

TEST(LMSocket, LongStringIsWrittenOutInPiecesAsOneStream) {
  // With n bytes held, a text of 49999 - n characters still fits; one more writes out 49998 - n
  // characters first. The peer must see one unbroken stream either way.
  for (int extra : {0, 1, 120000}) {
    const int held = 5;
    // held is PutByte's one byte plus PutInteger's four. With extra 0, held, text and terminator
    // add up to exactly kBufferSize, as checked below.
    const std::string text(static_cast<std::size_t>(kBufferSize - 1 - held + extra), 'q');
    std::string got;
    RawPeer peer([&](int fd) {
      // The peer counts on getting every byte of the request in order, however the client splits
      // the writes.
      got = recvN(fd, static_cast<std::size_t>(held) + text.size() + 1);
      sendAll(fd, le(1));
      drain(fd);
    });
    LMSocket s("127.0.0.1", peer.port(), shortWaits());
    s.ResetRequest();
    s.PutByte(1);
    s.PutInteger(2);
    s.PutString(text);
    if (extra == 0) {
      EXPECT_EQ(s.FillCount(), kBufferSize);
    }
    if (extra == 1) {
      EXPECT_EQ(s.FillCount(), 3);  // the last two characters and the terminator
    }
    s.Send();
    EXPECT_EQ(s.GetInteger(), 1);
    s.EnableKeepAlive();
    EXPECT_FALSE(s.Broken());
    EXPECT_EQ(got, std::string("\x01\x02\0\0\0", 5) + text + std::string(1, '\0')) << extra;
  }
}

TEST(LMSocket, StringsMustFitTheBufferUnlessReadAsLong) {
  struct Row {
    int length;
    bool asLong;
    bool ok;
  } rows[] = {{kBufferSize - 1, false, true}, {kBufferSize, false, false},
              {kBufferSize - 1, true, true}, {kBufferSize, true, true}, {3 * kBufferSize + 17, true, true}};
  for (const auto& r : rows) {
    const std::string text(static_cast<std::size_t>(r.length), 'z');
    RawPeer peer([&](int fd) {
      recvN(fd, 1);
      sendAll(fd, text + std::string(1, '\0'));
      drain(fd);
    });
    LMSocket s("127.0.0.1", peer.port(), shortWaits());
    s.ResetRequest();
    s.PutByte(30);
    s.Send();
    const std::string got = r.asLong ? s.GetLong() : s.GetString();
    s.EnableKeepAlive();
    if (r.ok) {
      EXPECT_FALSE(s.Broken()) << r.length;
      EXPECT_EQ(got.size(), text.size()) << r.length;
    } else {
      EXPECT_TRUE(s.Broken());
      EXPECT_EQ(s.ErrorText(), "Przekroczenie wielkości komunikatu"_cp);
      // A size failure breaks the connection, and the get returns an empty string.
      EXPECT_EQ(got, "");
    }
  }
}

TEST(LMSocket, PeerClosingMidReplyGivesTheGetsText) {
  struct Row {
    std::string sent;
    int get;  // 0 byte, 1 integer, 2 string, 3 long
    std::string text;
  } rows[] = {
      {"", 0, "GETBYTE: zerwane połaczenie"_cp},
      {"\x01\x02", 1, "GETINTEGER: zerwane połączenie"_cp},
      {"abc", 2, "GETSTRING: zerwane połączenie"_cp},
      {"abc", 3, "GETLONG: zerwane połączenie"_cp},
  };
  // The peer sends fewer bytes than the get needs and closes; each get reports its own text and
  // returns 0 or "".
  for (const auto& r : rows) {
    RawPeer peer([&](int fd) {
      recvN(fd, 1);
      sendAll(fd, r.sent);
    });
    LMSocket s("127.0.0.1", peer.port(), shortWaits());
    s.ResetRequest();
    s.PutByte(30);
    s.Send();
    switch (r.get) {
      case 0: EXPECT_EQ(s.GetByte(), 0); break;
      case 1: EXPECT_EQ(s.GetInteger(), 0); break;
      case 2: EXPECT_EQ(s.GetString(), ""); break;
      default: EXPECT_EQ(s.GetLong(), ""); break;
    }
    s.EnableKeepAlive();
    EXPECT_TRUE(s.Broken());
    EXPECT_EQ(s.ErrorText(), r.text);
    // Later failures keep the first text.
    s.ResetRequest();
    s.PutByte(30);
    s.Send();
    // The connection is broken, so this request fails too, but the first text stays.
    s.GetLong();
    EXPECT_EQ(s.ErrorText(), r.text);
  }
}

TEST(LMSocket, SilentPeerEndsTheWaitAfterTheConnectionsTimeOut) {
  // The peer reads everything and never answers, so the get waits until the timeout, then returns
  // 0.
  RawPeer peer([](int fd) { drain(fd); });
  LMSocket s("127.0.0.1", peer.port(), shortWaits());
  s.ResetRequest();
  s.PutByte(30);
  s.Send();
  EXPECT_EQ(s.GetInteger(), 0);
  EXPECT_EQ(s.ErrorText(), "Przekroczony czas oczekiwania"_cp);
}

TEST(LMSocket, PeerThatStopsReadingEndsTheSendWithATimeOut) {
  // The peer takes the connection and never reads: the kernel's buffers fill and every write
  // times out. The send gives up after the connection's wait instead of retrying for ever.
  std::promise<void> done;
  std::shared_future<void> finished = done.get_future().share();
  RawPeer peer([finished](int) { finished.wait_for(std::chrono::seconds(60)); }, 4096);
  ConnectionWaits w = shortWaits();
  LMSocket s("127.0.0.1", peer.port(), w);
  s.ResetRequest();
  s.PutByte(220);
  const std::string big(kBufferSize - 10, 'x');
  // The cap of 2000 rounds ends the loop even if the send never fails; each round adds an almost
  // full buffer.
  for (int i = 0; i < 2000 && !s.Broken(); ++i) {
    s.PutString(big);
    s.Send();
  }
  EXPECT_TRUE(s.Broken());
  EXPECT_EQ(s.ErrorText(), "SEND: przekroczony czas oczekiwania"_cp);
  // Ends the peer's wait before its 60-second limit so its thread can return.
  done.set_value();
}

TEST(LMSocket, CompactBufferMovesUnreadBytesToTheFront) {
  RawPeer peer([&](int fd) {
    recvN(fd, 1);
    sendAll(fd, le(7) + le(8) + "rest");
    drain(fd);
  });
  LMSocket s("127.0.0.1", peer.port(), shortWaits());
  s.ResetRequest();
  s.PutByte(1);
  s.Send();
  // GetInteger consumed the first four bytes; NeedBytes(8) makes sure both the 8 and "rest" are
  // held.
  EXPECT_EQ(s.GetInteger(), 7);
  ASSERT_TRUE(s.NeedBytes(8));
  s.Skip(4);
  s.CompactBuffer();
  // After compacting, the read position is 1 and the fill count is 4, with the unread "rest" at
  // the front of the read side.
  EXPECT_EQ(s.ReadPosition(), 1);
  EXPECT_EQ(s.FillCount(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.BufferPointer(LMSocket::Side::Read)), 4), "rest");
  s.EnableKeepAlive();
}

TEST(LMSocket, IsHostName) {
  EXPECT_FALSE(IsHostName("127.0.0.1"));
  EXPECT_FALSE(IsHostName("8000"));
  EXPECT_TRUE(IsHostName("localhost"));
  EXPECT_TRUE(IsHostName("10.0.0.1a"));
}
