#include "command/command_server.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <cerrno>
#include <memory>

#include "command/loopback_client.h"
#include "os_helpers.h"
#include "test_support.h"

namespace quorvane::command {
namespace {

using testing::EventLog;
using testing::FakeActions;
using testing::kWait;
using testing::StartsWith;

std::string Utf16(std::u16string_view text) {
    return EncodeCommandText(text);
}

const std::string kEcho = "\xB7\xFE\xCE\xF1\xC6\xF7\xA3\xBA";

// One window's server on a free port, with its notices and actions logged.
struct Window {
    explicit Window(ServerKind kind, uint16_t first_port = testing::FreeTestPort())
        : port(first_port), actions(log), server(kind, port, actions, log.Sink()) {}

    LoopbackClient Connect() { return LoopbackClient(server.ListeningPort()); }

    uint16_t port;
    EventLog log;
    FakeActions actions;
    CommandServer server;
};

std::vector<std::u16string> Prefixes(const std::vector<std::u16string>& events) {
    std::vector<std::u16string> prefixes;
    for (const auto& event : events) {
        size_t colon = event.find(u'：');
        prefixes.push_back(colon == std::u16string::npos ? event : event.substr(0, colon + 1));
    }
    return prefixes;
}

TEST(CommandServerTest, StartAdvancesPastHeldPortsOnEachServerIndependently) {
    testing::HeldPorts launcher_held = testing::HoldConsecutivePorts(3);
    // Away from the ports the launcher's server tries (its three and the one
    // after), so neither server's way crosses the other's.
    testing::HeldPorts game_held;
    do {
        game_held = testing::HoldConsecutivePorts(1);
    } while (game_held.first + 1 >= launcher_held.first &&
             game_held.first <= launcher_held.first + 3);
    ASSERT_FALSE(launcher_held.sockets.empty());
    ASSERT_FALSE(game_held.sockets.empty());

    Window launcher(ServerKind::kLauncher, launcher_held.first);
    Window game(ServerKind::kGame, game_held.first);
    ASSERT_EQ(launcher.server.Start(), StartResult::kStarted);
    ASSERT_EQ(game.server.Start(), StartResult::kStarted);

    EXPECT_EQ(launcher.port, launcher_held.first + 3);
    EXPECT_EQ(launcher.server.ListeningPort(), launcher.port);
    EXPECT_EQ(game.port, game_held.first + 1);
    EXPECT_EQ(game.server.ListeningPort(), game.port);
    EXPECT_TRUE(launcher.log.Events().empty());  // failed attempts are silent
    EXPECT_TRUE(game.log.Events().empty());
}

TEST(CommandServerTest, PortWrapsFrom65535ToZero) {
    std::vector<net::Socket> held;
    try {
        held.push_back(net::OpenListener("127.0.0.1", 65535, 1));
    } catch (const SocketError&) {
        GTEST_SKIP() << "port 65535 is in use on this machine";
    }
    Window game(ServerKind::kGame, 65535);
    ASSERT_EQ(game.server.Start(), StartResult::kStarted);
    EXPECT_EQ(game.port, 0);
    EXPECT_NE(game.server.ListeningPort(), 0);  // the system's choice
}

// Linux only: the test takes every descriptor away by lowering RLIMIT_NOFILE to
// 0, so that socket() itself fails. Windows has no per-process limit on
// sockets to lower, and nothing else makes socket creation fail on demand;
// there the same decision is covered by the classification test below.
#ifndef _WIN32
TEST(CommandServerTest, StartGivesUpAtOnceOnAnErrorNoPortCanCure) {
    Window game(ServerKind::kGame);
    const uint16_t first = game.port;
    // Some first-time checks of sanitizer runtimes need a descriptor of their
    // own; let them happen before the limit drops.
    const SocketError warmUp(u"warm-up", EMFILE);
    const std::exception& thrown = warmUp;
    (void)MessageOf(thrown);
    // The undefined-behaviour checker reads the process's memory map on its
    // first check of a dynamic type, which needs a descriptor too.
    if (const auto* socketError = dynamic_cast<const SocketError*>(&thrown))
        (void)socketError->Code();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;  // no new descriptor at all: socket() fails
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const StartResult result = game.server.Start();
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(result, StartResult::kFailed);
    EXPECT_FALSE(game.server.Active());
    EXPECT_EQ(game.port, static_cast<uint16_t>(first + 1));
    const auto events = game.log.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(StartsWith(events[0], kListenExceptionNotice));
    EXPECT_GT(events[0].size(), kListenExceptionNotice.size());
}
#endif

// Which failed binds move Start on to the next port and which end it.
TEST(CommandServerTest, OnlyAddressErrorsMoveStartToTheNextPort) {
    // The held port gives the code the system really reports.
    testing::HeldPorts held = testing::HoldConsecutivePorts(1);
    ASSERT_FALSE(held.sockets.empty());
    const int in_use = testing::PlainBindError(held.first);
    EXPECT_EQ(in_use, net::kErrorAddressInUse);
    EXPECT_TRUE(IsAddressError(in_use));
#ifdef _WIN32
    EXPECT_TRUE(IsAddressError(10013));   // WSAEACCES: held for exclusive use
    EXPECT_FALSE(IsAddressError(10055));  // WSAENOBUFS
    EXPECT_FALSE(IsAddressError(10093));  // WSANOTINITIALISED
#else
    EXPECT_TRUE(IsAddressError(EACCES));
    EXPECT_TRUE(IsAddressError(EPERM));
    EXPECT_FALSE(IsAddressError(ENOBUFS));
    EXPECT_FALSE(IsAddressError(EAFNOSUPPORT));
#endif
    EXPECT_FALSE(IsAddressError(testing::DescriptorExhaustionError()));
    EXPECT_FALSE(IsAddressError(0));
}

TEST(CommandServerTest, StartAndStopAreNoOpsInTheWrongState) {
    Window launcher(ServerKind::kLauncher);
    launcher.server.Stop();  // inactive: nothing happens
    EXPECT_FALSE(launcher.server.Active());

    ASSERT_EQ(launcher.server.Start(), StartResult::kStarted);
    const uint16_t port = launcher.port;
    const uint16_t listening = launcher.server.ListeningPort();
    EXPECT_EQ(launcher.server.Start(), StartResult::kAlreadyActive);
    EXPECT_EQ(launcher.port, port);
    EXPECT_EQ(launcher.server.ListeningPort(), listening);

    launcher.server.Stop();
    EXPECT_FALSE(launcher.server.Active());
    launcher.server.Stop();
    EXPECT_TRUE(launcher.log.Events().empty());
    // The port is free again once stopped.
    EXPECT_TRUE(testing::PortIsFree(listening));
}

TEST(CommandServerTest, RestartTakesBackThePortItsClosedConnectionsStillHold) {
    Window before(ServerKind::kGame);
    ASSERT_EQ(before.server.Start(), StartResult::kStarted);
    const uint16_t port = before.port;
    {
        LoopbackClient client = before.Connect();
        ASSERT_TRUE(before.log.WaitForCount(1));
        // The server closes first, so its end of the connection lingers.
        before.server.Stop();
        ASSERT_TRUE(client.ReceiveUntilClosed(kWait).has_value());
    }
#ifdef _WIN32
    // Windows lets a bind with no option pass connections in TIME_WAIT, which
    // is why the listener sets none; the restart below checks the server's
    // own bind all the same. Seen under Wine 8.0: the plain bind succeeds (0).
    EXPECT_EQ(testing::PlainBindError(port), 0);
#else
    ASSERT_EQ(testing::PlainBindError(port), net::kErrorAddressInUse)
        << "nothing lingers on the port: no test";
#endif

    Window after(ServerKind::kGame, port);
    ASSERT_EQ(after.server.Start(), StartResult::kStarted);
    EXPECT_EQ(after.port, port);
    EXPECT_EQ(after.server.ListeningPort(), port);
}

TEST(CommandServerTest, GameServerRefusesASecondClientWithoutNotice) {
    Window game(ServerKind::kGame);
    ASSERT_EQ(game.server.Start(), StartResult::kStarted);

    LoopbackClient first = game.Connect();
    ASSERT_TRUE(game.log.WaitForCount(1));
    LoopbackClient second = game.Connect();
    EXPECT_EQ(second.Receive(kWait), std::string());  // closed at once
    EXPECT_TRUE(second.ClosedByServer());

    first.Send(Utf16(u"check"));
    EXPECT_EQ(first.ReceiveAtLeast(7, kWait), "count:1");
    EXPECT_EQ(Prefixes(game.log.Events()), std::vector<std::u16string>{u"TCP连接成功："});

    // Once the first has gone, its place is free for the next: the server's
    // one thread takes the entry out of the list before it accepts again.
    first.Close();
    ASSERT_TRUE(game.log.WaitForCount(2));
    LoopbackClient third = game.Connect();
    third.Send(Utf16(u"check"));
    const std::string reply = third.ReceiveAtLeast(7, kWait);
    EXPECT_EQ(reply, "count:1");
    // The refusal left no notice: the third client's connect follows at once.
    const auto prefixes = Prefixes(game.log.Events());
    ASSERT_GE(prefixes.size(), 3u);
    EXPECT_EQ(prefixes[2], u"TCP连接成功：");
}

TEST(CommandServerTest, StopClosesEveryLiveConnectionWithItsNoticeBeforeReturning) {
    Window launcher(ServerKind::kLauncher);
    ASSERT_EQ(launcher.server.Start(), StartResult::kStarted);
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 1; i <= 3; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(launcher.server.ListeningPort()));
        clients.back()->Send(Utf16(u"check"));
        // The count includes the asking connection and every earlier one.
        EXPECT_EQ(clients.back()->ReceiveAtLeast(7, kWait), "count:" + std::to_string(i));
    }

    launcher.server.Stop();
    // Stop has returned, so the server's thread has already written the notices.
    EXPECT_EQ(Prefixes(launcher.log.Events()),
              std::vector<std::u16string>(3, u"TCP Disconnected："));
    for (auto& client : clients) {
        EXPECT_EQ(client->Receive(kWait), std::string());
    }
}

TEST(CommandServerTest, GameServerLogsConnectAndDisconnectOfASilentClient) {
    Window game(ServerKind::kGame);
    ASSERT_EQ(game.server.Start(), StartResult::kStarted);
    {
        LoopbackClient client = game.Connect();
        ASSERT_TRUE(game.log.WaitForCount(1));
    }
    ASSERT_TRUE(game.log.WaitForCount(2));
    EXPECT_EQ(Prefixes(game.log.Events()),
              (std::vector<std::u16string>{u"TCP连接成功：", u"TCP断开连接："}));
}

TEST(CommandServerTest, BytesSentBeforeThePeerClosesAreStillHandled) {
    {
        Window game(ServerKind::kGame);
        ASSERT_EQ(game.server.Start(), StartResult::kStarted);
        LoopbackClient client = game.Connect();
        client.Send(Utf16(u"check"));
        client.FinishSending();
        EXPECT_EQ(client.ReceiveUntilClosed(kWait), "count:1");
        EXPECT_EQ(Prefixes(game.log.Events()),
                  (std::vector<std::u16string>{u"TCP连接成功：", u"TCP断开连接："}));
    }
    {
        Window launcher(ServerKind::kLauncher);
        ASSERT_EQ(launcher.server.Start(), StartResult::kStarted);
        LoopbackClient client = launcher.Connect();
        client.Send(Utf16(u"jumpto#client://loadgame|http://127.0.0.1/g"));
        client.Close();
        ASSERT_TRUE(launcher.log.WaitForCount(2));
        EXPECT_EQ(
            Prefixes(launcher.log.Events()),
            (std::vector<std::u16string>{u"Navigate(http://127.0.0.1/g)", u"TCP Disconnected："}));
    }
}

// The byte vectors of the wire protocol, on the game window's server.
TEST(CommandServerTest, AnswersOnTheWire) {
    struct Case {
        const char* name;
        std::string request;
        std::string reply;
        bool closed_after;
    };
    const Case cases[] = {
        {"policy", std::string("<policy-file-request/>\0", 23), std::string(kPolicyReply), true},
        {"check", Utf16(u"check"), "count:1", false},
        {"ascii check", "check", kEcho + "\xB5\xB5\x92\xCC", false},
        {"jumpto on the game server", Utf16(u"jumpto#x"), kEcho + "jumpto#x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window game(ServerKind::kGame);
        ASSERT_EQ(game.server.Start(), StartResult::kStarted);
        LoopbackClient client = game.Connect();
        client.Send(c.request);
        if (c.closed_after) {
            EXPECT_EQ(client.ReceiveUntilClosed(kWait), c.reply);
        } else {
            EXPECT_EQ(client.ReceiveAtLeast(c.reply.size(), kWait), c.reply);
            // Still open, and the next message is handled in turn.
            client.Send(Utf16(u"check"));
            EXPECT_EQ(client.ReceiveAtLeast(7, kWait), "count:1");
        }
    }
}

TEST(CommandServerTest, FailingCommandsEndTheConnectionWithDisconnectThenException) {
    struct Case {
        std::string request;
        std::u16string exception_notice;
    };
    const Case cases[] = {
        {std::string(2, '\0'), u"TCPServer异常：List index out of bounds (0)"},
        {"A",
         u"TCPServer异常：No mapping for the Unicode character exists in the target "
         u"multi-byte code page"},
        {Utf16(u"showTip#t#x#abc"), u"TCPServer异常：'abc' is not a valid integer value"},
        {Utf16(u"showTip#t"), u"TCPServer异常：List index out of bounds (2)"},
    };
    for (const auto& c : cases) {
        Window game(ServerKind::kGame);
        ASSERT_EQ(game.server.Start(), StartResult::kStarted);
        LoopbackClient client = game.Connect();
        client.Send(c.request);
        EXPECT_EQ(client.ReceiveUntilClosed(kWait), "");  // no reply, then closed
        ASSERT_TRUE(game.log.WaitForCount(3));
        const auto events = game.log.Events();
        EXPECT_TRUE(StartsWith(events[0], kConnectedNotice));
        EXPECT_TRUE(StartsWith(events[1], kDisconnectedNotice));
        EXPECT_EQ(events[2], c.exception_notice);
        EXPECT_EQ(events.size(), 3u);  // in particular no ShowTip
    }
}

TEST(CommandServerTest, WindowActionsAreHandedOverWithoutReply) {
    Window launcher(ServerKind::kLauncher);
    ASSERT_EQ(launcher.server.Start(), StartResult::kStarted);
    LoopbackClient client = launcher.Connect();
    client.Send(Utf16(u"jumpto#123456789012345678http://127.0.0.1:8731/game"));
    ASSERT_TRUE(launcher.log.WaitForCount(1));
    // Nothing came back for the jump: the first reply is the check's.
    client.Send(Utf16(u"check"));
    EXPECT_EQ(client.ReceiveAtLeast(7, kWait), "count:1");
    EXPECT_EQ(launcher.log.Events(),
              std::vector<std::u16string>{u"Navigate(http://127.0.0.1:8731/game)"});

    Window game(ServerKind::kGame);
    ASSERT_EQ(game.server.Start(), StartResult::kStarted);
    LoopbackClient player = game.Connect();
    player.Send(Utf16(u"showTip#标题#\"正文 text\"#2"));
    ASSERT_TRUE(game.log.WaitForCount(2));  // the connect notice, then the action
    player.Send(Utf16(u"check"));
    EXPECT_EQ(player.ReceiveAtLeast(7, kWait), "count:1");
    const auto events = game.log.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], u"ShowTip(标题|正文 text|2)");
}

// A web page's request to either server, its body sent after the headers as
// a browser sends a blob: closed unanswered with one notice, nothing acted on,
// and the server goes on serving the plug-in content.
TEST(CommandServerTest, HttpRequestsAreClosedUnansweredWhateverFollows) {
    const std::string post = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 64\r\n\r\n";
    const std::string jump = Utf16(u"jumpto#123456789012345678client://loadgame|http://x/");
    const struct {
        const char* name;
        ServerKind kind;
        std::string first;
        std::string first_reply;  // waited for before the rest is sent
        std::string rest;
    } cases[] = {
        {"jumpto body", ServerKind::kLauncher, post, "", jump},
        {"showTip body", ServerKind::kGame, post, "", Utf16(u"showTip#t#x#2")},
        {"WebSocket handshake", ServerKind::kLauncher,
         "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", "", jump},
        // A piece that cannot yet be told from a message is answered as one.
        {"request line split", ServerKind::kLauncher, "PO", kEcho + "\xD7\xF4",
         "ST / HTTP/1.1\r\n\r\n" + jump},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(c.kind);
        ASSERT_EQ(window.server.Start(), StartResult::kStarted);
        {
            LoopbackClient page = window.Connect();
            page.Send(c.first);
            EXPECT_EQ(page.ReceiveAtLeast(c.first_reply.size(), kWait), c.first_reply);
            try {
                page.Send(c.rest);
            } catch (const SocketError&) {
                // Closed already: the server need not read the rest at all.
            }
            EXPECT_EQ(page.ReceiveUntilClosed(kWait), "");
        }
        LoopbackClient plugin = window.Connect();
        plugin.Send(Utf16(u"check"));
        EXPECT_EQ(plugin.ReceiveAtLeast(7, kWait), "count:1");
        const std::vector<std::u16string> expected =
            c.kind == ServerKind::kGame
                ? std::vector<std::u16string>{u"TCP连接成功：", u"TCPServer Refused：",
                                              u"TCP断开连接：", u"TCP连接成功："}
                : std::vector<std::u16string>{u"TCPServer Refused：", u"TCP Disconnected："};
        EXPECT_EQ(Prefixes(window.log.Events()), expected);
    }
}

}  // namespace
}  // namespace quorvane::command
