#include "command/command_server.h"

#include <mutex>
#include <optional>
#include <utility>

#include "command/error.h"

namespace quorvane::command {

bool IsAddressError(int error_code) {
    return net::IsAddressRefused(error_code);
}

CommandServer::CommandServer(ServerKind kind, uint16_t& port, CommandActions& actions,
                             NoticeSink notices)
    : kind_(kind), port_(port), actions_(actions), notices_(std::move(notices)) {
    server_.SetMaxConnections(kind == ServerKind::kGame ? 1 : 0);
    server_.on_execute = [this](TcpConnection& c) { OnExecute(c); };
    server_.on_connect = [this](TcpConnection& c) { OnConnect(c); };
    server_.on_disconnect = [this](TcpConnection& c) { OnDisconnect(c); };
    server_.on_exception = [this](TcpConnection& c, const std::u16string& m) { OnException(c, m); };
    server_.on_listen_exception = [this](const std::u16string& m) { OnListenException(m); };
}

CommandServer::~CommandServer() {
    Stop();
}

StartResult CommandServer::Start() {
    if (server_.Active()) return StartResult::kAlreadyActive;
    // One full round of the port space: if none of them can be bound, more
    // rounds will not help either.
    for (uint32_t attempt = 0; attempt <= 0xFFFF; ++attempt) {
        try {
            server_.ClearBindings();
            Binding& binding = server_.AddBinding();
            binding.ip = kLoopbackAddress;
            binding.port = port_;
            server_.SetActive(true);
            return StartResult::kStarted;
        } catch (const std::exception& e) {
            port_ = static_cast<uint16_t>(port_ + 1);
            const auto* socket_error = dynamic_cast<const SocketError*>(&e);
            if (socket_error == nullptr || !IsAddressError(socket_error->Code())) {
                OnListenException(MessageOf(e));
                return StartResult::kFailed;
            }
        } catch (...) {
            port_ = static_cast<uint16_t>(port_ + 1);
            OnListenException(u"Unknown error");
            return StartResult::kFailed;
        }
    }
    OnListenException(u"No port on 127.0.0.1 can be bound");
    return StartResult::kFailed;
}

void CommandServer::Stop() {
    // The loop drops what each connection still holds, closes it and writes
    // its disconnect notice before the server reports inactive.
    server_.SetActive(false);
}

void CommandServer::Notice(std::u16string_view prefix, std::u16string_view text) {
    if (!notices_) return;
    std::u16string notice;
    notice.reserve(prefix.size() + text.size());
    notice.append(prefix).append(text);
    notices_(notice);
}

void CommandServer::OnExecute(TcpConnection& connection) {
    const size_t size = connection.InputBufferSize();
    if (size == 0) return;
    if (!server_.Active()) {  // being stopped: leave the bytes unread
        connection.Disconnect();
        return;
    }
    const std::string message = connection.ReadBytes(size);
    if (IsHttpRequest(connection, message)) {
        // A web page's request, whatever its body says: answering it or
        // acting on its body would let any site drive the windows.
        Notice(kHttpRefusedNotice, {});
        connection.Close();
        return;
    }
    auto live_count = [this] {
        std::lock_guard<ConnectionList> lock(server_.Connections());
        return server_.Connections().Count();
    };
    std::optional<Reply> reply = HandleMessage(message, kind_, live_count, actions_);
    if (!reply) return;
    connection.Write(reply->bytes);
    if (reply->close_after) connection.Close();
}

bool CommandServer::IsHttpRequest(const TcpConnection& connection, std::string_view message) {
    // Deny by default: a connection not seen before is undecided.
    Opening& opening = openings_[&connection];
    if (opening.decided) return false;
    opening.bytes.append(message.substr(0, kMaxRequestLine - opening.bytes.size()));
    switch (ClassifyFirstBytes(opening.bytes)) {
        case FirstBytes::kHttp:
            return true;
        case FirstBytes::kNotHttp:
            opening = Opening{true, {}};
            return false;
        case FirstBytes::kNeedMore:
            break;
    }
    // Undecided bytes are handled as they come, as every message always was,
    // and the connection is closed once they complete a request line. Holding
    // them instead would keep a reply from command clients whose whole first
    // message happens to fit a request line's start: one-byte messages, text
    // sent as single bytes ("check" may begin "checkout / HTTP/1.1"), and
    // UTF-16LE text of nothing but code units like U+4F50 (bytes "PO"). Such
    // a piece has no byte below 0x20, so its UTF-16LE reading holds only
    // characters from U+2000 up (no command word, separator or U+0000), and
    // it starts with neither '<' nor a blank, so it is no policy request:
    // handling it can only echo it, or refuse a single byte. A browser writes
    // its request line whole, so only hand-made clients ever get that echo.
    return false;
}

void CommandServer::OnConnect(TcpConnection&) {
    // Only the game window's server logs arrivals; the launcher's stays quiet.
    if (kind_ == ServerKind::kGame) {
        Notice(kConnectedNotice, LocalDateTimeText(std::chrono::system_clock::now()));
    }
}

void CommandServer::OnDisconnect(TcpConnection& connection) {
    openings_.erase(&connection);
    Notice(kind_ == ServerKind::kGame ? kDisconnectedNotice : kLauncherDisconnectedNotice,
           LocalDateTimeText(std::chrono::system_clock::now()));
}

void CommandServer::OnException(TcpConnection&, const std::u16string& message) {
    Notice(kExceptionNotice, message);
}

void CommandServer::OnListenException(const std::u16string& message) {
    Notice(kListenExceptionNotice, message);
}

}  // namespace quorvane::command
