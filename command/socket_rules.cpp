/*
 * Judges where a page's socket connections may go and parses the inputs of that judgement, working
 * on plain strings and keeping no state between calls. ParseWebSocketOpening reads an upgrade
 * request from the bytes received so far. ParseProxyPath splits the request's target into a
 * 32-digit secret, a host and a port, which SameSecret and DecideSocket then check; DecideSocket
 * routes the connection to the command server named in the rules or to a game-site host.
 * ParseSocketPolicy reads Flash policy XML into port ranges for the page's host, and JudgePolicies
 * weighs the master answer against the target port's. CommandServerBytes turns a UTF-8 text frame
 * into the UTF-16LE that the command protocol decodes.
 */
#include "command/socket_rules.h"

#include <algorithm>

#include "command/command_server.h"

namespace quorvane::command {
namespace {

constexpr std::string_view kCrLf = "\r\n";

unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

// Only ASCII A–Z change, so bytes from 0x80 up (UTF-8 or GBK) pass untouched and the length never
// changes.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

// Sizes are compared first, so std::equal never reads past the end of b.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLowerHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f');
}

bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Strips any of `blanks` from both ends; when nothing else is left, as with "  " and blanks " ",
// it returns an empty view rather than computing a length from npos.
std::string_view Trim(std::string_view text, std::string_view blanks) {
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// Decimal without sign or leading zeros, 1 to 65535.
std::optional<std::uint16_t> ParsePort(std::string_view text) {
    // At most five digits keeps `value` below 100000, so the loop cannot overflow before the range
    // check. A leading '0' refuses "0" and "080" alike; "443" gives 443, and "65536" passes the
    // size test but is refused after the loop.
    if (text.empty() || text.size() > 5 || text[0] == '0') return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// --- The opening handshake ---

constexpr std::string_view kOptionalWhitespace = " \t";

// RFC 9110's tchar.
bool IsTokenChar(char c) {
    return IsAlnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Field content: visible characters, blanks and obs-text; no other controls.
bool IsFieldValueChar(char c) {
    const unsigned char b = Byte(c);
    // Reading through Byte makes bytes 0x80..0xFF count as obs-text instead of as negative chars;
    // tab is the only control kept, and DEL is refused.
    return b == '\t' || (b >= 0x20 && b != 0x7F);
}

// Whether a comma-separated header value lists `token`.
bool ListHas(std::string_view value, std::string_view token) {
    // Each comma-separated item is trimmed of SP and HT and compared ignoring case, so
    // "keep-alive, Upgrade" lists "upgrade" at its second item. An empty value gives one empty
    // item, which matches no non-empty token, and the loop ends once no comma is left.
    while (true) {
        const size_t comma = value.find(',');
        if (SameIgnoringCase(Trim(value.substr(0, comma), kOptionalWhitespace), token)) return true;
        if (comma == std::string_view::npos) return false;
        value.remove_prefix(comma + 1);
    }
}

// What ReadHeaderLine gathers across all header lines of one opening; the *_seen flags catch a
// repeated header, while `version_13`, `key` and `origin` hold what that header's single value
// said.
struct OpeningFields {
    bool upgrade = false;
    bool connection = false;
    bool version_seen = false;
    bool version_13 = false;
    bool key_seen = false;
    bool key = false;
    bool origin_seen = false;
    std::string_view origin;
};

bool ReadRequestLine(std::string_view line, std::string& target) {
    constexpr std::string_view kMethod = "GET ", kVersion = " HTTP/1.1";
    // Only "GET target HTTP/1.1" is accepted; requiring the line to be longer than both fixed
    // parts leaves at least one target byte, so t[0] is in range.
    if (line.size() <= kMethod.size() + kVersion.size()) return false;
    if (line.substr(0, kMethod.size()) != kMethod) return false;
    if (line.substr(line.size() - kVersion.size()) != kVersion) return false;
    const std::string_view t =
        line.substr(kMethod.size(), line.size() - kMethod.size() - kVersion.size());
    // A browser escapes everything outside visible ASCII in the target.
    const bool visible =
        std::all_of(t.begin(), t.end(), [](char c) { return Byte(c) > 0x20 && Byte(c) < 0x7F; });
    // The target must begin with '/' and hold only bytes 0x21..0x7E, so a target with a space, a
    // control or raw UTF-8 is refused.
    if (t[0] != '/' || !visible) return false;
    target = std::string(t);
    return true;
}

// The key, the version and the origin may come once only: two of one could be
// read one way here and the other way by the WebSocket server behind us.
bool ReadHeaderLine(std::string_view line, OpeningFields& fields) {
    const size_t colon = line.find(':');
    // No colon at all, or a colon first (an empty name), means the line is no header.
    if (colon == 0 || colon == std::string_view::npos) return false;
    // A folded line's leading blank is no token character, so folds end here.
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return false;
    // The value is checked after trimming SP and HT, so only its inner bytes must be field
    // characters; a NUL or other control inside refuses the line.
    const std::string_view value = Trim(line.substr(colon + 1), kOptionalWhitespace);
    if (!std::all_of(value.begin(), value.end(), IsFieldValueChar)) return false;

    if (SameIgnoringCase(name, "upgrade")) {
        // Upgrade and Connection may repeat; a matching list item in any of their lines sets the
        // flag, and later lines never clear it.
        fields.upgrade = fields.upgrade || ListHas(value, "websocket");
    } else if (SameIgnoringCase(name, "connection")) {
        fields.connection = fields.connection || ListHas(value, "upgrade");
    } else if (SameIgnoringCase(name, "sec-websocket-version")) {
        if (fields.version_seen) return false;
        fields.version_seen = true;
        // Only the exact value "13" counts; "13, 8" or "013" leaves version_13 false, and the
        // opening is refused after the blank line.
        fields.version_13 = value == "13";
    } else if (SameIgnoringCase(name, "sec-websocket-key")) {
        if (fields.key_seen) return false;
        fields.key_seen = true;
        // Any non-empty key is taken; its form is not checked here.
        fields.key = !value.empty();
    } else if (SameIgnoringCase(name, "origin")) {
        if (fields.origin_seen) return false;
        fields.origin_seen = true;
        // A view into the caller's bytes, valid only while those bytes are; ParseWebSocketOpening
        // copies it into a string before returning.
        fields.origin = value;
    }
    return true;
}

// --- Where a socket may go ---

// An IPv4 address the way inet_aton reads one (1 to 4 parts, each decimal,
// octal or hex), since a resolver may take "127.1" or "2130706433" for it.
std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
    // Up to four parts; a fifth is refused by the count == 4 test before anything is written past
    // parts[3].
    std::uint64_t parts[4];
    size_t count = 0;
    while (true) {
        const size_t dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        unsigned base = 10;
        // "0x" or "0X" picks hex and is dropped, and a leading 0 with more digits picks octal, so
        // "0x7f", "0177" and "127" each give 127. "08" fails on the digit 8, and a bare "0x"
        // leaves an empty part that is refused.
        if (part.size() > 1 && part[0] == '0' && LowerAscii(part[1]) == 'x') {
            base = 16;
            part.remove_prefix(2);
        } else if (part.size() > 1 && part[0] == '0') {
            base = 8;
        }
        // An empty part comes from "127..1", a leading or trailing dot, or an empty text.
        if (part.empty() || count == 4) return std::nullopt;
        std::uint64_t value = 0;
        for (char c : part) {
            const char l = LowerAscii(c);
            const unsigned digit = IsDigit(l)               ? static_cast<unsigned>(l - '0')
                                   : (l >= 'a' && l <= 'f') ? static_cast<unsigned>(l - 'a' + 10)
                                                            : 16;
            if (digit >= base) return std::nullopt;
            value = value * base + digit;
            // Values are kept in 64 bits and stopped past 0xFFFFFFFF, so a long run of digits
            // cannot wrap around.
            if (value > 0xFFFFFFFFu) return std::nullopt;
        }
        parts[count++] = value;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    // The last part fills the bytes the others leave.
    const unsigned last_bits = 8 * static_cast<unsigned>(5 - count);
    if (last_bits < 32 && parts[count - 1] >> last_bits != 0) return std::nullopt;
    std::uint64_t address = parts[count - 1];
    for (size_t i = 0; i + 1 < count; ++i) {
        if (parts[i] > 0xFF) return std::nullopt;
        // Every part before the last is one byte, placed from the top: part 0 at bits 24..31, part
        // 1 at 16..23 and part 2 at 8..15.
        address |= parts[i] << (24 - 8 * i);
    }
    return static_cast<std::uint32_t>(address);
}

// Names and addresses that reach this machine. "0.0.0.0" counts: connecting to
// it reaches local listeners on Linux and macOS.
bool IsLoopbackHost(std::string_view lower_host) {
    // One trailing dot, as in "localhost.", names the same host and is dropped first.
    if (!lower_host.empty() && lower_host.back() == '.') lower_host.remove_suffix(1);
    constexpr std::string_view kLocalhost = "localhost", kUnderLocalhost = ".localhost";
    if (lower_host == kLocalhost) return true;
    if (lower_host.size() > kUnderLocalhost.size() &&
        lower_host.substr(lower_host.size() - kUnderLocalhost.size()) == kUnderLocalhost) {
        return true;
    }
    const std::optional<std::uint32_t> address = ParseIpv4(lower_host);
    return address && (*address >> 24 == 127 || *address == 0);
}

// A default-built decision carrying only the refusal reason.
SocketDecision Refused(std::string reason) {
    SocketDecision decision;
    decision.reason = std::move(reason);
    return decision;
}

// --- Flash socket policy files ---

constexpr std::string_view kXmlBlanks = " \t\r\n";

bool IsXmlNameChar(char c) {
    return IsAlnum(c) || c == '-' || c == '_' || c == ':' || c == '.' || Byte(c) >= 0x80;
}

struct Markup {
    enum class Kind {
        kStart,        // <name ...>
        kEmpty,        // <name .../>
        kEnd,          // </name>
        kDeclaration,  // <!DOCTYPE ...>, only before the root
        kIgnored,      // comments, CDATA sections, processing instructions
    };
    Kind kind = Kind::kIgnored;
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> attributes;

    std::optional<std::string_view> Attribute(std::string_view wanted) const {
        for (const auto& [attribute, value] : attributes) {
            if (attribute == wanted) return value;
        }
        return std::nullopt;
    }
};

// Reads the markup at text[pos] == '<' and moves pos past it; nullopt when it
// is not well-formed. Quoted values are read whole, so a '>' or a "<!--" in
// one ends nothing.
std::optional<Markup> ReadMarkup(std::string_view text, size_t& pos) {
    Markup markup;
    // Moves pos past the first `end` found from `from`; when the markup is unterminated, pos stays
    // as it was and the lambda gives false.
    const auto skip_to = [&](size_t from, std::string_view end) {
        const size_t at = text.find(end, from);
        if (at == std::string_view::npos) return false;
        pos = at + end.size();
        return true;
    };
    const std::string_view rest = text.substr(pos);
    // Comments, CDATA and processing instructions end at their first terminator, so their content
    // is never read as tags. They are tested before the general "<!" case, which would otherwise
    // catch comments and CDATA.
    if (rest.substr(0, 4) == "<!--") {
        return skip_to(pos + 4, "-->") ? std::optional(markup) : std::nullopt;
    }
    if (rest.substr(0, 9) == "<![CDATA[") {
        return skip_to(pos + 9, "]]>") ? std::optional(markup) : std::nullopt;
    }
    if (rest.substr(0, 2) == "<?") {
        return skip_to(pos + 2, "?>") ? std::optional(markup) : std::nullopt;
    }
    if (rest.substr(0, 2) == "<!") {
        // A declaration may hold quoted text and an internal subset in brackets.
        markup.kind = Markup::Kind::kDeclaration;
        // Quoted text hides '[', ']' and '>', and the bracket depth lets a '>' inside an internal
        // subset pass: "<!DOCTYPE a [<!ENTITY b 'c'>]>" ends only at its final '>'.
        char quote = 0;
        int depth = 0;
        for (size_t i = pos + 2; i < text.size(); ++i) {
            const char c = text[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth == 0) {
                pos = i + 1;
                return markup;
            }
        }
        return std::nullopt;
    }

    size_t i = pos + 1;
    const auto read_name = [&] {
        const size_t start = i;
        while (i < text.size() && IsXmlNameChar(text[i])) ++i;
        return text.substr(start, i - start);
    };
    const auto skip_blanks = [&] {
        const size_t start = i;
        while (i < text.size() && kXmlBlanks.find(text[i]) != std::string_view::npos) ++i;
        return i > start;
    };
    // An end tag is '/', a name, optional blanks and '>'; attributes are not allowed in it.
    const bool end_tag = i < text.size() && text[i] == '/';
    if (end_tag) ++i;
    markup.name = read_name();
    if (markup.name.empty()) return std::nullopt;
    if (end_tag) {
        skip_blanks();
        if (i == text.size() || text[i] != '>') return std::nullopt;
        pos = i + 1;
        markup.kind = Markup::Kind::kEnd;
        return markup;
    }
    while (true) {
        // Each pass either closes the tag or reads one attribute, which must follow at least one
        // blank, so "<a b='1'c='2'>" is refused at c.
        const bool blank = skip_blanks();
        if (i == text.size()) return std::nullopt;
        if (text[i] == '>' || text.substr(i, 2) == "/>") {
            markup.kind = text[i] == '>' ? Markup::Kind::kStart : Markup::Kind::kEmpty;
            pos = i + (text[i] == '>' ? 1 : 2);
            return markup;
        }
        if (!blank) return std::nullopt;
        const std::string_view attribute = read_name();
        // A repeated attribute name refuses the whole tag, so no element can carry two domains or
        // two port lists.
        if (attribute.empty() || markup.Attribute(attribute)) return std::nullopt;
        skip_blanks();
        if (i == text.size() || text[i] != '=') return std::nullopt;
        ++i;
        skip_blanks();
        if (i == text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
        // The value ends at the next copy of its opening quote, so an apostrophe inside double
        // quotes is kept; no entities are decoded.
        const size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view value = text.substr(i + 1, close - i - 1);
        // A '<' in a value is not well-formed XML, so the tag is refused rather than read.
        if (value.find('<') != std::string_view::npos) return std::nullopt;
        markup.attributes.emplace_back(attribute, value);
        i = close + 1;
    }
}

bool DomainMatches(std::string_view domain, std::string_view page_host) {
    // "*" matches any page host.
    if (domain == "*") return true;
    // "*.example.com" matches, ignoring case, any host that ends in ".example.com" with at least
    // one character before it: "a.example.com" passes, but "example.com" itself does not.
    if (domain.size() > 2 && domain.substr(0, 2) == "*.") {
        const std::string_view suffix = domain.substr(1);  // ".example.com"
        return page_host.size() > suffix.size() &&
               SameIgnoringCase(page_host.substr(page_host.size() - suffix.size()), suffix);
    }
    // Otherwise the whole name must match ignoring case; an empty domain matches nothing, not even
    // an empty page host.
    return !domain.empty() && SameIgnoringCase(domain, page_host);
}

// "*", or ports and ranges separated by commas; nullopt for anything else.
std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> ParsePorts(
    std::string_view text) {
    // "*", with blanks around it allowed, stands for every port from 1 to 65535.
    if (Trim(text, kXmlBlanks) == "*") return {{{1, 65535}}};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> ranges;
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma), kXmlBlanks);
        const size_t dash = item.find('-');
        // Each item is one port or "low-high"; without a dash the port is both ends, so "80,
        // 1000-2000" gives [80,80] and [1000,2000].
        const std::optional<std::uint16_t> low = ParsePort(item.substr(0, dash));
        const std::optional<std::uint16_t> high =
            dash == std::string_view::npos ? low : ParsePort(item.substr(dash + 1));
        // One bad item refuses the whole list: "2000-1000", "80," (an empty last item), "0" and
        // "x" all give nullopt.
        if (!low || !high || *low > *high) return std::nullopt;
        ranges.emplace_back(*low, *high);
        if (comma == std::string_view::npos) return ranges;
        text.remove_prefix(comma + 1);
    }
}

void ApplyPolicyElement(const Markup& element, std::string_view page_host, SocketPolicy& policy) {
    // Element and attribute names are compared case-sensitively.
    if (element.name == "allow-access-from") {
        const std::optional<std::string_view> domain = element.Attribute("domain");
        const std::optional<std::string_view> ports = element.Attribute("to-ports");
        // An element missing either attribute, or naming another domain, adds nothing.
        if (!domain || !ports || !DomainMatches(*domain, page_host)) return;
        // Ranges from every matching element are appended, so the policy allows their union; an
        // unreadable to-ports drops only this element.
        if (auto ranges = ParsePorts(*ports)) {
            policy.ports.insert(policy.ports.end(), ranges->begin(), ranges->end());
        }
    } else if (element.name == "site-control") {
        const std::optional<std::string_view> permitted =
            element.Attribute("permitted-cross-domain-policies");
        // Only these two values set master_only; no value in a later site-control clears it.
        if (permitted && (*permitted == "master-only" || *permitted == "none")) {
            policy.master_only = true;
        }
    }
}

// --- The text rule ---

// The code point of the strict UTF-8 sequence at text[i], moving i past it.
std::optional<char32_t> NextUtf8(std::string_view text, size_t& i) {
    // An ASCII byte is a whole sequence and is its own code point.
    const unsigned char lead = Byte(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's bounds
    char32_t value;
    // Lead bytes C0, C1 and F5..FF are refused outright, as is a continuation byte 80..BF standing
    // in the lead position.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused, not read past.
    if (text.size() - i < length) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char b = Byte(text[i + k]);
        // Only the second byte has the narrowed bounds; later bytes must be 80..BF. For example,
        // C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return std::nullopt;
        value = (value << 6) | (b & 0x3F);
    }
    i += length;
    return value;
}

void AppendUtf16Le(char16_t unit, std::string& out) {
    // Low byte first, then high.
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

}  // namespace

// Returns kBad, or kComplete with the path and origin, or a default-built opening while the bytes
// are still undecided.
WebSocketOpening ParseWebSocketOpening(std::string_view bytes) {
    WebSocketOpening opening;
    const auto bad = [&opening] {
        opening = WebSocketOpening{};
        opening.status = WebSocketOpening::Status::kBad;
        return opening;
    };
    // Only the first kMaxOpeningSize bytes are looked at; an opening without its blank line inside
    // them is bad.
    const std::string_view head = bytes.substr(0, kMaxOpeningSize);
    // Out of bytes with everything so far in order.
    const auto ran_out = [&] {
        // Running out means "need more" until the limit is full and bad once it is, so no opening
        // stays undecided past the limit.
        return head.size() == kMaxOpeningSize ? bad() : WebSocketOpening{};
    };

    // Most of what is no opening shows it in its first bytes: refused at once.
    constexpr std::string_view kStart = "GET /";
    // Compares as much of "GET /" as has arrived: "GE" stays undecided, while "POST" or "get /" is
    // bad at once.
    if (head.substr(0, kStart.size()) != kStart.substr(0, std::min(head.size(), kStart.size()))) {
        return bad();
    }
    // Each line is judged once its CRLF is in, so a verdict other than
    // kNeedMore holds for any longer bytes.
    OpeningFields fields;
    bool request_line = true;
    size_t pos = 0;
    while (true) {
        // Finds the next CR or LF from pos. A bare LF, or a CR followed by anything but LF, is
        // bad, while a CR as the last byte so far waits for more.
        const size_t end = head.find_first_of(kCrLf, pos);
        if (end == std::string_view::npos) return ran_out();
        if (head[end] == '\n') return bad();
        if (end + 1 == head.size()) return ran_out();
        if (head[end + 1] != '\n') return bad();
        const std::string_view line = head.substr(pos, end - pos);
        pos = end + kCrLf.size();
        if (request_line) {
            if (!ReadRequestLine(line, opening.path)) return bad();
            request_line = false;
        } else if (line.empty()) {
            break;
        } else if (!ReadHeaderLine(line, fields)) {
            return bad();
        }
    }
    // All four are needed: Upgrade listing websocket, Connection listing upgrade, version 13 and a
    // non-empty key. Origin may be absent, which gives an empty origin, and bytes after the blank
    // line are not looked at.
    if (!fields.upgrade || !fields.connection || !fields.version_13 || !fields.key) return bad();
    opening.origin = std::string(fields.origin);
    opening.status = WebSocketOpening::Status::kComplete;
    return opening;
}

std::optional<ProxyPath> ParseProxyPath(std::string_view path) {
    // The accepted form is "/" secret "/" host "/" port.
    if (path.empty() || path[0] != '/') return std::nullopt;
    path.remove_prefix(1);
    const size_t first = path.find('/');
    // second stays npos when there is no first slash, so the one test below covers both cases.
    const size_t second = first == std::string_view::npos ? first : path.find('/', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    ProxyPath parsed;
    const std::string_view secret = path.substr(0, first);
    const std::string_view host = path.substr(first + 1, second - first - 1);
    // The secret must be exactly 32 lowercase hex digits; upper case is refused.
    if (secret.size() != 32 || !std::all_of(secret.begin(), secret.end(), IsLowerHex)) {
        return std::nullopt;
    }
    const bool host_fits = std::all_of(host.begin(), host.end(), [](char c) {
        return IsAlnum(c) || c == '.' || c == '-' || c == '_';
    });
    if (host.empty() || !host_fits) return std::nullopt;
    // Everything after the second slash is the port, so a further slash or a query makes ParsePort
    // refuse it.
    const std::optional<std::uint16_t> port = ParsePort(path.substr(second + 1));
    if (!port) return std::nullopt;
    parsed.secret = std::string(secret);
    parsed.host = std::string(host);
    parsed.port = *port;
    return parsed;
}

// Builds the path that ParseProxyPath reads, without checking the parts; port 0 becomes
// "/secret/host/0", which ParsePort refuses, so not every built path parses back.
std::string MakeProxyPath(std::string_view secret, std::string_view host, std::uint16_t port) {
    std::string path;
    // The extra nine bytes cover three slashes and at most five port digits.
    path.reserve(secret.size() + host.size() + 9);
    path.append("/").append(secret).append("/").append(host).append("/");
    path.append(std::to_string(port));
    return path;
}

bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Every byte pair is compared and the differences ORed, with no early exit, so the time taken
    // depends on the length and not on where the first difference is.
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= Byte(a[i]) ^ Byte(b[i]);
    return difference == 0;
}

std::string SerializeOrigin(std::string_view scheme, std::string_view host, int port) {
    const std::string lower_scheme = Lower(scheme);
    std::string origin = lower_scheme + "://";
    // An IPv6 address comes without its brackets from a parsed address.
    const bool ipv6 = host.find(':') != std::string_view::npos && host.substr(0, 1) != "[";
    origin += ipv6 ? "[" + Lower(host) + "]" : Lower(host);
    const int default_port = lower_scheme == "http" || lower_scheme == "ws"     ? 80
                             : lower_scheme == "https" || lower_scheme == "wss" ? 443
                                                                                : -1;
    if (port != -1 && port != default_port) origin += ":" + std::to_string(port);
    return origin;
}

SocketDecision DecideSocket(const SocketRules& rules, std::string_view host, std::uint16_t port) {
    // Checks run in this order, and the first one that fails gives the reason.
    if (port == 0) return Refused("端口 0 不能连接");
    const std::string lower = Lower(host);
    if (lower.empty()) return Refused("没有主机名");
    // The page itself must come from a site host, compared ignoring case; otherwise nothing is
    // allowed, not even the command server.
    if (!std::any_of(rules.site_hosts.begin(), rules.site_hosts.end(),
                     [&](const std::string& s) { return SameIgnoringCase(s, rules.page_host); }))
        return Refused("页面不在游戏站点上");
    // Only the exact address kLoopbackAddress or "localhost" on command_first_port is redirected,
    // and it goes to command_port, which may differ; a zero command_port means the request is
    // refused.
    if ((lower == kLoopbackAddress || lower == "localhost") && port == rules.command_first_port) {
        if (rules.command_port == 0) return Refused("本窗口的命令服务器没有运行");
        return {SocketRoute::kCommandServer, kLoopbackAddress, rules.command_port, {}};
    }
    const bool loopback = IsLoopbackHost(lower);
    const bool site_host =
        std::any_of(rules.site_hosts.begin(), rules.site_hosts.end(),
                    [&](const std::string& s) { return SameIgnoringCase(s, lower); });
    if (!site_host) {
        return Refused(loopback ? "本机地址只通向本窗口命令服务器的端口" : "不是游戏站点的主机");
    }
    // Such a way in would skip the text rule, and reach the other window's
    // server, which the content of this page must not talk to.
    if (loopback && (port == kLauncherFirstPort || port == kGameFirstPort ||
                     port == rules.command_first_port || port == rules.command_port)) {
        return Refused("游戏站点在本机，这个端口是命令服务器的");
    }
    // The host is passed on lowercased.
    return {SocketRoute::kGameServer, lower, port, {}};
}

bool SocketPolicy::Allows(std::uint16_t port) const {
    // Ranges are inclusive at both ends; a policy with no ranges allows no port.
    return std::any_of(ports.begin(), ports.end(), [port](const auto& range) {
        return range.first <= port && port <= range.second;
    });
}

std::optional<SocketPolicy> ParseSocketPolicy(std::string_view answer, std::string_view page_host) {
    // Only the text before the first zero byte counts as the answer, and the size limit applies to
    // that part.
    const std::string_view text = answer.substr(0, answer.find('\0'));
    if (text.size() > kMaxPolicySize) return std::nullopt;
    // A UTF-8 byte-order mark at the start is skipped.
    size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;

    // Before the root: blanks, the declaration, comments and a DOCTYPE only.
    std::optional<Markup> root;
    // Before the root, only blanks, ignored markup and declarations may come; text that does not
    // start with '<' refuses the answer.
    while (!root) {
        pos = text.find_first_not_of(kXmlBlanks, pos);
        if (pos == std::string_view::npos || text[pos] != '<') return std::nullopt;
        std::optional<Markup> markup = ReadMarkup(text, pos);
        if (!markup) return std::nullopt;
        if (markup->kind == Markup::Kind::kStart || markup->kind == Markup::Kind::kEmpty ||
            markup->kind == Markup::Kind::kEnd) {
            root = std::move(markup);
        }
    }
    // The first tag must open or self-close a root named exactly cross-domain-policy.
    if (root->kind == Markup::Kind::kEnd || root->name != "cross-domain-policy") {
        return std::nullopt;
    }
    SocketPolicy policy;
    // "<cross-domain-policy/>" is a valid policy that allows no port.
    if (root->kind == Markup::Kind::kEmpty) return policy;

    // Only the root's own children count; an answer cut short (by its size,
    // or a zero byte) before the root ends is no policy.
    std::vector<std::string_view> open{root->name};
    while (!open.empty()) {
        // Text between tags is skipped unread. `open` holds the names of unclosed elements, and
        // the loop ends when the root closes, leaving anything after it unread.
        pos = text.find('<', pos);
        if (pos == std::string_view::npos) return std::nullopt;
        const std::optional<Markup> markup = ReadMarkup(text, pos);
        if (!markup || markup->kind == Markup::Kind::kDeclaration) return std::nullopt;
        switch (markup->kind) {
            case Markup::Kind::kEnd:
                // An end tag must close the innermost open element, so "<a><b></a>" refuses the
                // answer.
                if (markup->name != open.back()) return std::nullopt;
                open.pop_back();
                break;
            case Markup::Kind::kStart:
            case Markup::Kind::kEmpty:
                // Only elements directly under the root apply; an allow-access-from nested deeper
                // still has its tags checked but grants nothing.
                if (open.size() == 1) ApplyPolicyElement(*markup, page_host, policy);
                if (markup->kind == Markup::Kind::kStart) open.push_back(markup->name);
                break;
            default:
                break;
        }
    }
    return policy;
}

PolicyVerdict JudgePolicies(const std::optional<SocketPolicy>& master,
                            const std::optional<SocketPolicy>* target, std::uint16_t port) {
    // A master policy that allows the port settles the question first.
    if (master && master->Allows(port)) return PolicyVerdict::kAllowed;
    // A master-only master refuses without the target port's policy being consulted.
    if (master && master->master_only) return PolicyVerdict::kRefused;
    // A null pointer asks the caller for the target port's policy; a pointed-to nullopt counts as
    // no policy and refuses.
    if (target == nullptr) return PolicyVerdict::kAskTargetPort;
    if (*target && (*target)->Allows(port)) return PolicyVerdict::kAllowed;
    return PolicyVerdict::kRefused;
}

std::string CommandServerBytes(std::string_view frame) {
    const std::string unchanged(frame);
    // Empty frames and frames holding a zero byte go on as their raw bytes.
    if (frame.empty() || frame.find('\0') != std::string_view::npos) return unchanged;
    // Re-encoded, the policy request would reach a command server as an echo.
    constexpr std::string_view kControlsAndSpace(
        "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10"
        "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x20");
    // The frame, trimmed of bytes 0x01..0x20 at both ends, is compared with kPolicyFileRequest
    // less its last character.
    if (Trim(frame, kControlsAndSpace) ==
        kPolicyFileRequest.substr(0, kPolicyFileRequest.size() - 1)) {
        return unchanged;
    }
    std::string out;
    // No sequence gives more output bytes than it has input bytes times two: a one-byte sequence
    // gives two bytes and a four-byte one gives four, so twice the input size always suffices.
    out.reserve(frame.size() * 2);
    for (size_t i = 0; i < frame.size();) {
        const std::optional<char32_t> code_point = NextUtf8(frame, i);
        // Invalid UTF-8 anywhere sends the whole frame on unchanged, never half converted.
        if (!code_point) return unchanged;
        // Code points up to U+FFFF become one unit, and higher ones become a surrogate pair.
        if (*code_point < 0x10000) {
            AppendUtf16Le(static_cast<char16_t>(*code_point), out);
        } else {
            // U+1F600 gives offset 0xF600, a high unit of 0xD800 + 0x3D = 0xD83D and a low unit of
            // 0xDC00 + 0x200 = 0xDE00, written as 3D D8 00 DE.
            const char32_t offset = *code_point - 0x10000;
            AppendUtf16Le(static_cast<char16_t>(0xD800 + (offset >> 10)), out);
            AppendUtf16Le(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)), out);
        }
    }
    return out;
}

}  // namespace quorvane::command
