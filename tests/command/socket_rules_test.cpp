/*
 * Checks the bridge's socket rules with tables of cases. The cases cover reading a WebSocket
 * opening head, reading and building proxy paths, comparing secrets and writing origins. They also
 * cover deciding where a socket may go, reading cross-domain policies and judging them together,
 * and re-encoding bytes sent to the command server. Browser builds one valid opening and swaps a
 * piece of it, so each case differs from it in one place; Policy and Entry build policy documents
 * the same way. Accepted values are also checked to convert back, such as a proxy path rebuilt by
 * MakeProxyPath.
 */
#include "command/socket_rules.h"

#include <gtest/gtest.h>

#include "command/command_server.h"
#include "command/protocol.h"

namespace quorvane::command {
namespace {

// 32 lowercase hex characters; the proxy path tests refuse a shorter or upper-case secret.
const std::string kSecret = "0123456789abcdef0123456789abcdef";
// What SerializeOrigin writes for http on port 80, as the origin test below shows.
const std::string kOrigin = "http://game.example.com";

// A browser's opening, with the first `from` in it replaced by `to`.
std::string Browser(std::string_view from = "", std::string_view to = "") {
    std::string bytes = "GET /" + kSecret +
                        "/game.example.com/5000 HTTP/1.1\r\nHost: 127.0.0.1:40000\r\n"
                        "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                        "Sec-WebSocket-Version: 13\r\nOrigin: " +
                        kOrigin + "\r\n\r\n";
    // from must occur in the opening, since replace throws std::out_of_range for the npos that
    // find returns otherwise.
    return from.empty() ? bytes : bytes.replace(bytes.find(from), from.size(), to);
}

TEST(WebSocketOpeningTest, TakesBrowserOpeningsAndRefusesTheRest) {
    using S = WebSocketOpening::Status;
    const auto sized = [](size_t size) {
        // The added line is "X-Pad: " plus pad plus CRLF, 9 bytes more than pad, so the opening
        // comes out exactly size bytes long.
        const std::string pad(size - Browser().size() - 9, 'p');
        return Browser("Host:", "X-Pad: " + pad + "\r\nHost:");
    };
    // A request line that never ends, kMaxOpeningSize + 5 bytes long.
    const std::string unended = "GET /" + std::string(kMaxOpeningSize, 'a');
    const struct {
        const char* name;
        std::string bytes;
        S status;
        // Empty when there is no origin or the head is not complete.
        std::string origin = "";
    } cases[] = {
        {"a browser's opening", Browser(), S::kComplete, kOrigin},
        {"the first frame behind it", Browser() + "\x81\x85", S::kComplete, kOrigin},
        {"names and values in any case",
         Browser("Upgrade: websocket\r\nConnection: Upgrade",
                 "UPGRADE: WebSocket\r\nconnection: upgrade"),
         S::kComplete, kOrigin},
        {"lists",
         Browser("websocket\r\nConnection: Upgrade", "h2c, websocket\r\nConnection: a,Upgrade"),
         S::kComplete, kOrigin},
        {"no origin", Browser("Origin: " + kOrigin + "\r\n", ""), S::kComplete},
        {"exactly the size limit", sized(kMaxOpeningSize), S::kComplete, kOrigin},

        {"no blank line yet", Browser().substr(0, Browser().size() - 2), S::kNeedMore},
        {"half the last line end", Browser().substr(0, Browser().size() - 1), S::kNeedMore},
        {"under the limit", unended.substr(0, kMaxOpeningSize - 1), S::kNeedMore},

        {"POST, before its line ends", "POST /" + kSecret, S::kBad},
        {"the limit without an end", unended, S::kBad},
        {"one byte over the limit", sized(kMaxOpeningSize + 1), S::kBad},
        {"HTTP/1.0", Browser("HTTP/1.1", "HTTP/1.0"), S::kBad},
        {"an absolute target", Browser("GET /", "GET http://x/"), S::kBad},
        {"LF LF after the request line", Browser("1.1\r\n", "1.1\n\n"), S::kBad},
        {"a bare CR", Browser("\r\nUpgrade", "\rUpgrade"), S::kBad},
        {"a folded header", Browser("Upgrade: websocket", "Upgrade:\r\n websocket"), S::kBad},
        {"a blank before the colon", Browser("Origin:", "Origin :"), S::kBad},
        {"a control byte in a value", Browser("Host: ", "Host: \x01"), S::kBad},
        {"two origins", Browser("Origin:", "Origin: http://evil.example\r\nOrigin:"), S::kBad},
        {"no upgrade", Browser("Upgrade: websocket\r\n", ""), S::kBad},
        {"an upgrade to something else", Browser("websocket", "websockets"), S::kBad},
        {"no upgrade token", Browser("Connection: Upgrade", "Connection: upgraded"), S::kBad},
        {"an older version", Browser("Version: 13", "Version: 8"), S::kBad},
        {"no key", Browser("Sec-WebSocket-Key:", "X-Key:"), S::kBad},
        {"an empty key", Browser("Key: dGhlIHNhbXBsZSBub25jZQ==", "Key:"), S::kBad},
    };
    for (const auto& c : cases) {
        // The origin is checked for every case; the path and the prefixes only for complete ones.
        const WebSocketOpening opening = ParseWebSocketOpening(c.bytes);
        EXPECT_EQ(opening.status, c.status) << c.name;
        EXPECT_EQ(opening.origin, c.origin) << c.name;
        if (c.status != S::kComplete) continue;
        EXPECT_EQ(opening.path, "/" + kSecret + "/game.example.com/5000") << c.name;
        // Cuts at 1, 40 and half all fall before the end marker, so each must be undecided.
        for (size_t cut : {size_t{1}, size_t{40}, c.bytes.size() / 2}) {
            EXPECT_EQ(ParseWebSocketOpening(c.bytes.substr(0, cut)).status, S::kNeedMore)
                << c.name << " cut at " << cut;
        }
    }
}

// A path is /secret/host/port. The secret is exactly 32 lowercase hex characters. The host is
// letters, digits, '.', '-' and '_', kept in its own case. The port runs from 1 to 65535 with no
// leading zero, and nothing may follow it.
TEST(ProxyPathTest, ReadsExactlyTheBridgesOwnPaths) {
    const std::string s = "/" + kSecret + "/";
    const struct {
        const char* name;
        std::string path;
        std::optional<std::pair<std::string, std::uint16_t>> host_and_port;
    } cases[] = {
        {"a name", s + "game.example.com/5000", {{"game.example.com", 5000}}},
        {"the content's spelling", s + "Game_1.A-b.COM/843", {{"Game_1.A-b.COM", 843}}},
        {"an address, the last port", s + "10.0.0.7/65535", {{"10.0.0.7", 65535}}},
        {"port 0", s + "a/0", std::nullopt},
        {"port over 65535", s + "a/65536", std::nullopt},
        {"a leading zero", s + "a/0843", std::nullopt},
        {"no host", s + "/843", std::nullopt},
        {"an escaped host", s + "%61/843", std::nullopt},
        {"a query", s + "a/843?x=1", std::nullopt},
        {"a trailing slash", s + "a/843/", std::nullopt},
        {"a fourth segment", s + "a/b/843", std::nullopt},
        {"a short secret", "/" + kSecret.substr(1) + "/a/843", std::nullopt},
        {"an upper-case secret", "/0123456789ABCDEF0123456789abcdef/a/843", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<ProxyPath> parsed = ParseProxyPath(c.path);
        ASSERT_EQ(parsed.has_value(), c.host_and_port.has_value()) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->secret, kSecret) << c.name;
        EXPECT_EQ(std::make_pair(parsed->host, parsed->port), *c.host_and_port) << c.name;
        // Every accepted path rebuilds to exactly its own text.
        EXPECT_EQ(MakeProxyPath(parsed->secret, parsed->host, parsed->port), c.path) << c.name;
    }
}

TEST(SameSecretTest, EqualOnlyWhenEveryByteIs) {
    // Unequal on a different first byte, a different last byte, or a different length.
    EXPECT_TRUE(SameSecret(kSecret, kSecret));
    EXPECT_FALSE(SameSecret(kSecret, "1" + kSecret.substr(1)));
    EXPECT_FALSE(SameSecret(kSecret, kSecret.substr(0, 31) + "e"));
    EXPECT_FALSE(SameSecret(kSecret, kSecret.substr(0, 31)));
}

TEST(SerializeOriginTest, WritesWhatABrowserSends) {
    // Scheme and host are lower-cased, and the scheme's default port is left off: 80 for http, 443
    // for https and wss. A port of -1 means no port, and an IPv6 host is bracketed.
    EXPECT_EQ(SerializeOrigin("HTTP", "Game.Example.COM", 80), kOrigin);
    EXPECT_EQ(SerializeOrigin("http", "127.0.0.1", 8731), "http://127.0.0.1:8731");
    EXPECT_EQ(SerializeOrigin("http", "a", -1), "http://a");
    EXPECT_EQ(SerializeOrigin("https", "a", 443), "https://a");
    EXPECT_EQ(SerializeOrigin("https", "a", 80), "https://a:80");
    EXPECT_EQ(SerializeOrigin("wss", "a", 443), "wss://a");
    EXPECT_EQ(SerializeOrigin("http", "::1", 8080), "http://[::1]:8080");
}

TEST(DecideSocketTest, RefusesAllButTheWindowsServerAndTheSite) {
    // Fields in order: the port a page asks for to reach the command server, the port it really
    // listens on, the site's hosts, and the page's host. Here the server listens on 10805 and
    // answers as kGameFirstPort.
    const SocketRules site{
        kGameFirstPort, 10805, {"game.example.com", "Cdn.Example.com"}, "GAME.example.com"};
    // A command port of 0 refuses the server.
    const SocketRules stopped{kGameFirstPort, 0, {"game.example.com"}, "game.example.com"};
    SocketRules elsewhere = site;
    // The page host is not among the site's hosts, and both cases using these rules are refused.
    elsewhere.page_host = "example.org";
    // The demo site serves the launcher's page from this machine.
    const SocketRules local{
        kLauncherFirstPort, 3583, {"127.0.0.1", "localhost", "2130706433"}, "127.0.0.1"};
    using R = SocketRoute;
    // Refusals keep the defaults, an empty host and port 0.
    const struct {
        const char* name;
        const SocketRules& rules;
        std::string host;
        std::uint16_t port;
        R route;
        std::string to_host = "";
        std::uint16_t to_port = 0;
    } cases[] = {
        {"the server", site, "127.0.0.1", kGameFirstPort, R::kCommandServer, "127.0.0.1", 10805},
        {"localhost in any case", site, "LocalHost", kGameFirstPort, R::kCommandServer, "127.0.0.1",
         10805},
        {"the server stopped", stopped, "127.0.0.1", kGameFirstPort, R::kRefused},
        {"the other window's server", site, "127.0.0.1", kLauncherFirstPort, R::kRefused},
        {"the listening port itself", site, "127.0.0.1", 10805, R::kRefused},
        {"another loopback spelling", site, "127.0.0.2", kGameFirstPort, R::kRefused},
        {"a site host", site, "game.example.com", 5000, R::kGameServer, "game.example.com", 5000},
        {"a site host in any case", site, "CDN.example.COM", 843, R::kGameServer, "cdn.example.com",
         843},
        {"port 0", site, "game.example.com", 0, R::kRefused},
        {"under a site host", site, "x.game.example.com", 5000, R::kRefused},
        {"a foreign host", site, "example.org", 80, R::kRefused},
        {"a page elsewhere to the window's server", elsewhere, "127.0.0.1", kGameFirstPort,
         R::kRefused},
        {"a page elsewhere to a site host", elsewhere, "game.example.com", 5000, R::kRefused},
        {"a local site", local, "127.0.0.1", 8731, R::kGameServer, "127.0.0.1", 8731},
        {"a local site to its server", local, "localhost", kLauncherFirstPort, R::kCommandServer,
         "127.0.0.1", 3583},
        {"a local site to the other server", local, "localhost", kGameFirstPort, R::kRefused},
        {"a local site to where its server listens", local, "127.0.0.1", 3583, R::kRefused},
        {"a numeric loopback site host", local, "2130706433", kGameFirstPort, R::kRefused},
    };
    for (const auto& c : cases) {
        // A site host comes back lower-cased, so CDN.example.COM becomes cdn.example.com. Loopback
        // names for the server come back as 127.0.0.1.
        const SocketDecision decision = DecideSocket(c.rules, c.host, c.port);
        EXPECT_EQ(decision.route, c.route) << c.name;
        EXPECT_EQ(decision.host, c.to_host) << c.name;
        EXPECT_EQ(decision.port, c.to_port) << c.name;
        // A reason is given exactly when the socket is refused.
        EXPECT_EQ(decision.reason.empty(), c.route != R::kRefused) << c.name;
    }
}

std::string Policy(std::string_view body) {
    // Wraps body in an XML declaration and the cross-domain-policy root.
    return "<?xml version=\"1.0\"?>\n<cross-domain-policy>" + std::string(body) +
           "</cross-domain-policy>";
}

std::string Entry(std::string_view domain, std::string_view ports) {
    // One allow-access-from entry with both values double-quoted.
    return "<allow-access-from domain=\"" + std::string(domain) + "\" to-ports=\"" +
           std::string(ports) + "\"/>";
}

// ports holds the ranges from entries whose domain matches the page host. nullopt means the answer
// was not read as a policy at all.
TEST(SocketPolicyTest, ReadsTheEntriesForThePagesHost) {
    using Ranges = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    // every is the whole port range; none is a policy that was read but grants nothing.
    const Ranges every{{1, 65535}}, none;
    const std::string all = Entry("*", "*");
    const std::string site_control = "<site-control permitted-cross-domain-policies=";
    // A comment that alone is longer than the limit.
    const std::string padding = "<!--" + std::string(kMaxPolicySize, '-') + "-->";
    // Policy("") plus the cut padding plus "->" comes to kMaxPolicySize bytes. The cut padding
    // ends in dashes, so "->" closes the comment; the assertion below checks the size.
    const std::string full =
        Policy(padding.substr(0, kMaxPolicySize - Policy("").size() - 2) + "->");
    const struct {
        const char* name;
        std::string answer;
        std::optional<Ranges> ports;
        // Set by site-control's master-only; none also sets it, and all leaves it false.
        bool master_only = false;
    } cases[] = {
        {"the command servers' own answer", std::string(kPolicyReply), every},
        {"ports and ranges with blanks", Policy(Entry("*", " 80, 443 ,1-9")),
         Ranges{{80, 80}, {443, 443}, {1, 9}}},
        {"any order and quotes, secure ignored",
         Policy("<allow-access-from secure='0' to-ports='5' domain='game.example.com'/>"),
         Ranges{{5, 5}}},
        {"the host in another case", Policy(Entry("GAME.Example.com", "1")), Ranges{{1, 1}}},
        {"another host", Policy(Entry("www.example.com", "*")), none},
        {"a wildcard over the host", Policy(Entry("*.example.com", "80")), Ranges{{80, 80}}},
        {"a wildcard over a longer name", Policy(Entry("*.xample.com", "80")), none},
        {"a wildcard over the host itself", Policy(Entry("*.game.example.com", "80")), none},
        {"a bad item spoils its entry only", Policy(Entry("*", "80,x") + Entry("*", "7")),
         Ranges{{7, 7}}},
        {"a reversed range", Policy(Entry("*", "90-80")), none},
        {"a port over 65535", Policy(Entry("*", "65536")), none},
        {"no to-ports", Policy("<allow-access-from domain=\"*\"/>"), none},
        {"master-only", Policy(site_control + "\"master-only\"/>" + all), every, true},
        {"none", Policy(site_control + "'none'/>"), none, true},
        {"all", Policy(site_control + "\"all\"/>"), none, false},
        {"an entry in a comment", Policy("<!-- " + all + " -->"), none},
        {"a '>' in a comment and a value", Policy("<!-- > --><a x='>'/>" + all), every},
        {"an entry in another element", Policy("<x>" + all + "</x>"), none},
        {"a DOCTYPE first",
         "<?xml version='1.0'?><!DOCTYPE cross-domain-policy SYSTEM 'a>'><cross-domain-policy>" +
             all + "</cross-domain-policy>",
         every},
        {"an empty root", "<cross-domain-policy/>", none},
        {"the size limit", full, none},
        {"a long tail after the zero byte", Policy(all) + '\0' + padding, every},

        {"cut by a zero byte", Policy(std::string(1, '\0') + all), std::nullopt},
        {"over the size limit", Policy(padding), std::nullopt},
        {"no end", Policy(all).substr(0, 60), std::nullopt},
        {"a stray end tag", Policy("</x>" + all), std::nullopt},
        {"an unquoted value", Policy("<allow-access-from domain=* to-ports='*'/>"), std::nullopt},
        {"a comment never closed", Policy("<!-- " + all), std::nullopt},
        {"another root", "<html>" + Policy(all) + "</html>", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    ASSERT_EQ(full.size(), kMaxPolicySize);
    for (const auto& c : cases) {
        const std::optional<SocketPolicy> policy = ParseSocketPolicy(c.answer, "game.example.com");
        ASSERT_EQ(policy.has_value(), c.ports.has_value()) << c.name;
        if (!policy) continue;
        EXPECT_EQ(policy->ports, *c.ports) << c.name;
        EXPECT_EQ(policy->master_only, c.master_only) << c.name;
    }
    // A range includes both of its ends.
    const SocketPolicy ranges{{{80, 80}, {1000, 1010}}};
    for (std::uint16_t port : {80, 1000, 1010}) EXPECT_TRUE(ranges.Allows(port)) << port;
    for (std::uint16_t port : {0, 79, 81, 999, 1011}) EXPECT_FALSE(ranges.Allows(port)) << port;
}

TEST(JudgePoliciesTest, FollowsTheMasterFirst) {
    // web_only carries master_only; none is the answer of a port that gave no policy.
    const std::optional<SocketPolicy> none, web = SocketPolicy{{{80, 80}}},
                                            web_only = SocketPolicy{{{80, 80}}, true},
                                            game = SocketPolicy{{{5000, 5000}}};
    // nullptr means the target port has not been asked yet.
    const std::optional<SocketPolicy>* not_asked = nullptr;
    using V = PolicyVerdict;
    const struct {
        const char* name;
        const std::optional<SocketPolicy>& master;
        const std::optional<SocketPolicy>* target;
        std::uint16_t port;
        V verdict;
    } cases[] = {
        {"the master allows", web_only, not_asked, 80, V::kAllowed},
        {"the master forbids other policies", web_only, &game, 5000, V::kRefused},
        {"no master: ask the port", none, not_asked, 5000, V::kAskTargetPort},
        {"a master for other ports: ask the port", web, not_asked, 5000, V::kAskTargetPort},
        {"the port allows itself", web, &game, 5000, V::kAllowed},
        {"the port gave no policy", none, &none, 5000, V::kRefused},
        {"the port's policy is for other ports", none, &web, 5000, V::kRefused},
    };
    for (const auto& c : cases) {
        // A master that allows the port decides alone, and a master-only master also refuses what
        // the port says. Otherwise the port is asked, and only its own policy can allow.
        EXPECT_EQ(JudgePolicies(c.master, c.target, c.port), c.verdict) << c.name;
    }
}

TEST(CommandServerBytesTest, ReencodesOnlyWhatTheOldPlayerWroteAsUtf8) {
    // Valid UTF-8 with no zero byte is re-encoded as UTF-16LE. Empty text, the policy request
    // (alone, with its zero byte, or between blanks) and invalid UTF-8 all pass unchanged. Invalid
    // here means a lone continuation byte, a truncated sequence, an overlong form, a surrogate, or
    // a value past U+10FFFF.
    const std::string policy = "<policy-file-request/>";
    const struct {
        const char* name;
        std::string frame;
        std::optional<std::u16string> reencoded;  // nullopt: passes unchanged
    } cases[] = {
        {"check", "check", u"check"},
        {"a Chinese tip", "showTip#\xE6\xA0\x87\xE9\xA2\x98#\xE6\xAD\xA3\xE6\x96\x87#1",
         u"showTip#标题#正文#1"},
        {"one ASCII byte", "a", u"a"},
        {"beyond the BMP", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"not quite the policy request", policy + "x", u"<policy-file-request/>x"},
        // The known limit: UTF-16LE that is also zero-free UTF-8.
        {"UTF-16LE of U+6868", "hh", u"hh"},

        {"UTF-16LE check", EncodeCommandText(u"check"), std::nullopt},
        {"UTF-16LE of Chinese only", EncodeCommandText(u"标题"), std::nullopt},
        {"empty", "", std::nullopt},
        {"the policy request", policy, std::nullopt},
        {"the policy request with its zero byte", std::string(kPolicyFileRequest), std::nullopt},
        {"the policy request between blanks", " \r\n" + policy + "\t\r\n", std::nullopt},
        {"a lone continuation byte", "a\x80", std::nullopt},
        {"a truncated sequence", "\xE6\xA0", std::nullopt},
        {"an overlong slash", "\xC0\xAF", std::nullopt},
        {"an overlong three-byte form", "\xE0\x80\xAF", std::nullopt},
        {"a surrogate", "\xED\xA0\x80", std::nullopt},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
    };
    for (const auto& c : cases) {
        // The expected bytes are the re-encoded text as UTF-16LE, or the frame itself.
        EXPECT_EQ(CommandServerBytes(c.frame),
                  c.reencoded ? EncodeCommandText(*c.reencoded) : c.frame)
            << c.name;
    }
}

}  // namespace
}  // namespace quorvane::command
