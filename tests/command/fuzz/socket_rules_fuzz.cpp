// Any bytes a page, a peer or a game host may send the bridge: the socket
// rules must decide, never crash or hang, and keep their promises.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "command/command_server.h"
#include "command/socket_rules.h"

namespace {

using namespace quorvane::command;

// Aborts on a broken promise, so the fuzzer records the input as a crash; every check below goes
// through this.
void Check(bool holds) {
    if (!holds) std::abort();
}

// Compares status, path and origin, the three results CheckOpening must match between a head and
// its prefixes.
bool operator==(const WebSocketOpening& a, const WebSocketOpening& b) {
    return a.status == b.status && a.path == b.path && a.origin == b.origin;
}

// Equal when both are absent, or when both are present with the same port ranges and the same
// master_only flag.
bool Same(const std::optional<SocketPolicy>& a, const std::optional<SocketPolicy>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->ports == b->ports && a->master_only == b->master_only));
}

// Raises only ASCII a to z and keeps every other byte, high bytes included, so the case checks
// never alter non-ASCII hosts.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// A head is judged by its own bytes as they come: a verdict other than
// kNeedMore stands for any longer bytes, and nothing past the limit counts.
void CheckOpening(std::string_view bytes) {
    using S = WebSocketOpening::Status;
    // The whole input is parsed once; blank is where the head's end marker starts, or npos when
    // there is none.
    const WebSocketOpening full = ParseWebSocketOpening(bytes);
    const size_t blank = bytes.find("\r\n\r\n");
    // Undecided is allowed only while the input is under the size limit and has no end marker, and
    // it carries no path or origin.
    if (full.status == S::kNeedMore) {
        Check(bytes.size() < kMaxOpeningSize && blank == std::string_view::npos);
        Check(full.path.empty() && full.origin.empty());
    }
    if (full.status == S::kComplete) {
        // A complete head ends within the limit. Cutting right after the marker gives the same
        // result, so trailing bytes such as a first frame are ignored. Cutting one byte earlier,
        // before the final LF, is still undecided.
        Check(blank != std::string_view::npos && blank + 4 <= kMaxOpeningSize);
        Check(ParseWebSocketOpening(bytes.substr(0, blank + 4)) == full);
        Check(ParseWebSocketOpening(bytes.substr(0, blank + 3)).status == S::kNeedMore);
        // A complete path starts with '/' and holds no blank or line end; the origin holds no line
        // end.
        Check(!full.path.empty() && full.path[0] == '/');
        Check(full.path.find_first_of(" \r\n") == std::string::npos);
        Check(full.origin.find_first_of("\r\n") == std::string::npos);
    }
    // Bytes past the limit never change the verdict.
    if (bytes.size() > kMaxOpeningSize) {
        Check(ParseWebSocketOpening(bytes.substr(0, kMaxOpeningSize)) == full);
    }
    // Cuts at 0, 1, half and one short of the end. A cut not inside the input is skipped, such as
    // size() - 1 wrapping around on empty input.
    for (size_t cut : {size_t{0}, size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
        if (cut >= bytes.size()) continue;
        const WebSocketOpening early = ParseWebSocketOpening(bytes.substr(0, cut));
        Check(early.status == S::kNeedMore || early == full);
    }
}

void CheckProxyPath(std::string_view bytes) {
    // Any path that parses must be rebuilt byte for byte by MakeProxyPath.
    if (const std::optional<ProxyPath> parsed = ParseProxyPath(bytes)) {
        Check(MakeProxyPath(parsed->secret, parsed->host, parsed->port) == bytes);
    }
    const std::string secret = "0123456789abcdef0123456789abcdef";
    // The port is taken from the length and always lies from 1 to 65535: length 0 gives 1, 65534
    // gives 65535, and 65535 gives 1 again.
    const std::uint16_t port = static_cast<std::uint16_t>(bytes.size() % 65535 + 1);
    // The bytes as a host: read back as they went in, or not at all.
    if (const std::optional<ProxyPath> parsed =
            ParseProxyPath(MakeProxyPath(secret, bytes, port))) {
        // Raw bytes used as a host may be refused. If the built path does parse, it must give back
        // the same secret, host and port.
        Check(parsed->secret == secret && parsed->host == bytes && parsed->port == port);
    }
    // The bytes spelled with a host's characters always read back.
    static constexpr std::string_view kHostChars =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_";
    // Each byte maps to one of the 65 host characters by its value mod 65, e.g. 0 to 'a' and 64 to
    // '_'. The leading 'h' keeps the host non-empty even for empty input, so parsing must succeed.
    std::string host = "h";
    for (char c : bytes) host += kHostChars[static_cast<unsigned char>(c) % kHostChars.size()];
    const std::optional<ProxyPath> parsed = ParseProxyPath(MakeProxyPath(secret, host, port));
    Check(parsed && parsed->secret == secret && parsed->host == host && parsed->port == port);
}

void CheckPolicies(std::string_view bytes) {
    // text stops at the first zero byte. The checks below require that a policy is read only up to
    // that byte, only within the size limit, and with the host compared ignoring case.
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    const std::optional<SocketPolicy> policy = ParseSocketPolicy(bytes, "game.example.com");
    Check(!policy || text.size() <= kMaxPolicySize);
    Check(Same(ParseSocketPolicy(text, "game.example.com"), policy));
    Check(Same(ParseSocketPolicy(bytes, "GAME.Example.COM"), policy));
    // Every range in an accepted policy is non-empty and starts above 0, so port 0 is never
    // allowed.
    if (policy) {
        Check(!policy->Allows(0));
        for (const auto& [low, high] : policy->ports) {
            Check(low != 0 && low <= high && policy->Allows(low) && policy->Allows(high));
        }
    }

    // The second half as the target port's answer.
    const std::optional<SocketPolicy> target =
        ParseSocketPolicy(bytes.substr(bytes.size() / 2), "game.example.com");
    // none stands for a target port that answered with no policy.
    const std::optional<SocketPolicy> none;
    const auto allows = [](const std::optional<SocketPolicy>& p, std::uint16_t port) {
        return p && p->Allows(port);
    };
    // The last port comes from the length truncated to 16 bits, e.g. 300 bytes gives 75300 - 65536
    // = 9764.
    const std::uint16_t ports[] = {
        0, 1, 80, kMasterPolicyPort, 65535, static_cast<std::uint16_t>(bytes.size() * 251)};
    for (std::uint16_t port : ports) {
        // nullptr means the target port was not asked; none and target are two answers it could
        // give.
        const PolicyVerdict unasked = JudgePolicies(policy, nullptr, port);
        const PolicyVerdict without = JudgePolicies(policy, &none, port);
        const PolicyVerdict with = JudgePolicies(policy, &target, port);
        // Once the port has answered, the verdict is final.
        Check(without != PolicyVerdict::kAskTargetPort && with != PolicyVerdict::kAskTargetPort);
        // What the master decides alone, no answer from the port changes.
        Check(unasked == PolicyVerdict::kAskTargetPort || (without == unasked && with == unasked));
        // Allowed needs a policy that allows the port; when the port's answer has no policy, only
        // the master can allow.
        Check(without != PolicyVerdict::kAllowed || allows(policy, port));
        Check(with != PolicyVerdict::kAllowed || allows(policy, port) || allows(target, port));
    }
}

void CheckDecision(std::string_view bytes) {
    // Four bytes are needed for the two ports; the rest is the host.
    if (bytes.size() < 4) return;
    // Reads two bytes big-endian, e.g. 0x0D 0x7D gives 3453.
    const auto two = [&](size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                          static_cast<unsigned char>(bytes[at + 1]));
    };
    // The command port comes from the first two bytes and the requested port from the next two;
    // the site hosts include two loopback spellings.
    const SocketRules rules{kGameFirstPort, two(0), {"game.example.com", "localhost", "127.7.0.1"}};
    const std::uint16_t port = two(2);
    const std::string_view host = bytes.substr(4);
    const SocketDecision decision = DecideSocket(rules, host, port);
    // The route, host and port must not depend on the host's ASCII case.
    const SocketDecision upper = DecideSocket(rules, Upper(host), port);
    Check(decision.route == upper.route && decision.host == upper.host &&
          decision.port == upper.port);
    switch (decision.route) {
        // Only a request for command_first_port reaches the command server, always on loopback and
        // on a non-zero command_port.
        case SocketRoute::kCommandServer:
            Check(port == rules.command_first_port && decision.port == rules.command_port &&
                  decision.port != 0 && decision.host == kLoopbackAddress);
            break;
        case SocketRoute::kGameServer:
            // A game route keeps the asked port. A loopback site host is allowed only on ports
            // that are neither window's first port nor the command port.
            Check(port != 0 && decision.port == port && !decision.host.empty());
            Check(decision.host == "game.example.com" ||
                  (port != kLauncherFirstPort && port != kGameFirstPort &&
                   port != rules.command_port &&
                   (decision.host == "localhost" || decision.host == "127.7.0.1")));
            // The host may come back in another case, but it is the asked host.
            Check(Upper(decision.host) == Upper(host));
            break;
        case SocketRoute::kRefused:
            // A refusal carries a reason and no host or port.
            Check(!decision.reason.empty() && decision.host.empty() && decision.port == 0);
            break;
    }
}

// UTF-16LE back to UTF-8; nullopt on an odd length or a lone surrogate.
std::optional<std::string> Utf8FromUtf16Le(std::string_view bytes) {
    // Each UTF-16 unit is two bytes, low byte first, so an odd length is refused.
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string utf8;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const auto unit = [&](size_t at) {
            return static_cast<char32_t>(static_cast<unsigned char>(bytes[at]) |
                                         static_cast<unsigned char>(bytes[at + 1]) << 8);
        };
        char32_t c = unit(i);
        // A low surrogate with no high surrogate before it.
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs a low one right after it.
            if (i + 2 >= bytes.size()) return std::nullopt;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // E.g. D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low unit; the loop's own step then moves past the pair.
            i += 2;
        }
        // Every value passed here is below 0x100, so the cast keeps it whole.
        const auto put = [&](char32_t value) { utf8 += static_cast<char>(value); };
        // One to four bytes, chosen by whether the code point is below 0x80, below 0x800, below
        // 0x10000, or above.
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | c >> 6);
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | c >> 12);
            put(0x80 | (c >> 6 & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | c >> 18);
            put(0x80 | (c >> 12 & 0x3F));
            put(0x80 | (c >> 6 & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Bytes pass unchanged, or are exactly their own UTF-8 text as UTF-16LE; and
// what the rule wrote with a zero byte in it, it leaves alone.
void CheckCommandServerBytes(std::string_view bytes) {
    const std::string out = CommandServerBytes(bytes);
    // Empty input, or input holding a zero byte, passes unchanged.
    if (bytes.empty() || bytes.find('\0') != std::string_view::npos) Check(out == bytes);
    // Output holding a zero byte is left alone when it is fed back.
    if (out.find('\0') != std::string::npos) Check(CommandServerBytes(out) == out);
    // Any changed output is exactly the input's UTF-8 text written as UTF-16LE.
    if (out != bytes) Check(Utf8FromUtf16Le(out) == std::string(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckOpening(bytes);
    CheckProxyPath(bytes);
    CheckPolicies(bytes);
    CheckDecision(bytes);
    CheckCommandServerBytes(bytes);
    return 0;
}
