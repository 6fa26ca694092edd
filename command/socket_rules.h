#pragma once

// The rules for Flash content's sockets. The content of a page has no TCP of
// its own: the player inside the page opens a WebSocket to the client's
// bridge, one per socket, and the bridge carries it to a TCP target. What
// reaches the bridge is decided here, as pure functions of plain values, so
// the bridge only turns network events into inputs and verdicts into calls.
// Everything here reads bytes that come from outside the client.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::command {

// --- The opening handshake -------------------------------------------------

// A WebSocket opening request is refused before the upgrade, so a refused
// socket fails to connect, as a refused socket did under Flash Player. The
// request head is read whole before it is judged, up to this size.
inline constexpr std::size_t kMaxOpeningSize = 8192;

struct WebSocketOpening {
    enum class Status {
        kNeedMore,  // no blank line yet, and still under kMaxOpeningSize
        kBad,       // not a WebSocket opening (wrong method, version, no upgrade, too long)
        kComplete,
    };
    Status status = Status::kNeedMore;
    std::string path;    // request target as sent, e.g. "/<secret>/<host>/<port>"
    std::string origin;  // the Origin header's value; empty when there is none
};

// Reads the request head at the start of `bytes` (which may hold more).
WebSocketOpening ParseWebSocketOpening(std::string_view bytes);

// The bridge's own address path: "/<secret>/<host>/<port>". The secret is 32
// lower-case hex digits; the host is a name or IPv4 address as the content
// spelled it (letters, digits, '.', '-', '_'); the port is 1 to 65535 in
// decimal without leading zeros.
struct ProxyPath {
    std::string secret;
    std::string host;
    std::uint16_t port = 0;
};
std::optional<ProxyPath> ParseProxyPath(std::string_view path);
std::string MakeProxyPath(std::string_view secret, std::string_view host, std::uint16_t port);

// Compares in time that does not depend on where the texts differ.
bool SameSecret(std::string_view a, std::string_view b);

// The origin as a browser sends it ("http://host[:port]"): scheme and host
// lower-case, the scheme's default port left out.
std::string SerializeOrigin(std::string_view scheme, std::string_view host, int port);

// --- Where a socket may go --------------------------------------------------

struct SocketRules {
    // The port the content knows for the command server of the window that
    // shows the page (the window's first port).
    std::uint16_t command_first_port = 0;
    // Where that server listens now; 0 while it is stopped.
    std::uint16_t command_port = 0;
    // Host names of the game's own site (the deployment hosts and the host of
    // the game address), without ports; compared without regard to case.
    std::vector<std::string> site_hosts;
    // The host of the page whose content asks. Content of a page elsewhere
    // (a link the player followed, a frame of another site) reaches nothing.
    std::string page_host;
};

enum class SocketRoute {
    kCommandServer,  // to 127.0.0.1 at `port`, with the text rule applied
    kGameServer,     // to `host` at `port`, once the host's policy allows it
    kRefused,
};

struct SocketDecision {
    SocketRoute route = SocketRoute::kRefused;
    std::string host;
    std::uint16_t port = 0;
    std::string reason;  // why it was refused, for the debug channel
};

// Deny by default. The command server is reached on "127.0.0.1" and
// "localhost" at its first port, wherever it is bound, while it runs. A host
// of the game's site is a game server on any port, subject to its policy,
// except that a loopback site host never reaches a command server's first
// port, nor the port this window's server listens on, that way.
SocketDecision DecideSocket(const SocketRules& rules, std::string_view host, std::uint16_t port);

// --- Flash socket policy files ----------------------------------------------

// The request Flash Player sent before its first connection to a host, and
// the most of an answer it read. Named apart from protocol.h's
// kPolicyRequest, the same request as UTF-16, so both headers can be included.
inline constexpr std::string_view kPolicyFileRequest{"<policy-file-request/>\0", 23};
inline constexpr std::size_t kMaxPolicySize = 20 * 1024;
// The port a host's master policy is asked on.
inline constexpr std::uint16_t kMasterPolicyPort = 843;

struct SocketPolicy {
    // Inclusive port ranges allowed to the content's domain.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> ports;
    // The master policy forbids every other policy file of the host
    // (site-control permitted-cross-domain-policies "master-only" or "none").
    bool master_only = false;
    bool Allows(std::uint16_t port) const;
};

// Reads a <cross-domain-policy> answer (up to its first zero byte) for
// content whose page is on `page_host`: the allow-access-from entries whose
// domain is "*", `page_host` or a "*.suffix" that matches it. Nullopt when the
// bytes are not such a policy. A "*.suffix" is read as the hosts under suffix
// only, not suffix itself: the narrower reading, so a doubt never opens a port.
std::optional<SocketPolicy> ParseSocketPolicy(std::string_view answer, std::string_view page_host);

enum class PolicyVerdict { kAllowed, kRefused, kAskTargetPort };

// Flash Player's order: the master policy on port 843 first, then a policy
// on the target port itself, unless the master forbids that. `master` is
// nullopt when port 843 gave no policy; `target` is null while the target
// port has not been asked, and points at nullopt when it gave none.
PolicyVerdict JudgePolicies(const std::optional<SocketPolicy>& master,
                            const std::optional<SocketPolicy>* target, std::uint16_t port);

// --- The text rule ----------------------------------------------------------

// What a command server receives for one frame of the content. The servers
// read commands as UTF-16LE, which Flash Player wrote for
// writeMultiByte(text, "unicode"). The player in the page (version 0.6.0)
// writes UTF-8 there instead; its ByteArray does it right. A frame that is
// non-empty, valid UTF-8, holds no zero byte and is not the policy request is
// taken for such text and re-encoded as UTF-16LE; any other frame passes
// unchanged. UTF-16LE of text with any ASCII character (every command word)
// holds a zero byte, so content or a later player that writes UTF-16LE
// itself is never touched. The limits: UTF-16LE text made only of code units
// whose two bytes are non-zero and read as valid UTF-8 (U+6868 "hh", for one)
// is re-encoded, which can change an echo but never a command; binary bytes
// that happen to be zero-free UTF-8 are re-encoded too; and a single ASCII
// byte becomes one code unit where Flash Player's server saw one byte.
std::string CommandServerBytes(std::string_view frame);

}  // namespace quorvane::command
