/*
 * Checks the command protocol piece by piece, with tables of inputs and expected results. The
 * pieces are field splitting, integer reading, icon kinds, UTF-16LE decoding, spotting the policy
 * request, classifying a connection's first bytes, and formatting times. HandleMessageTest drives
 * HandleMessage for both server kinds, using a count callback that always gives 3 and FakeActions,
 * which records each window action in an EventLog. A case can therefore check both the returned
 * reply and the actions it asked for. Refusals are caught as Error and compared by their message
 * text.
 */
#include "command/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "command/error.h"
#include "command/notices.h"
#include "platform/code_page.h"
#include "test_support.h"

namespace quorvane::command {
namespace {

using testing::EventLog;
using testing::FakeActions;

// Encodes text as the UTF-16LE bytes a client sends.
std::string Utf16(std::u16string_view text) {
    return EncodeCommandText(text);
}

struct SplitCase {
    std::u16string text;
    std::vector<std::u16string> fields;
};

// Both '#' and unquoted blanks end a field, and a run of blanks counts as one. Characters below
// U+0020 count as blanks, and U+0000 ends the text. A quote opens a quoted field only at a field's
// start, and a doubled quote inside one stands for a single quote.
TEST(SplitFieldsTest, FollowsTheDelimitedTextRules) {
    const SplitCase cases[] = {
        {u"", {}},
        {u" \t\r\n", {}},
        {u"check", {u"check"}},
        {u"check#anything", {u"check", u"anything"}},
        {u"check anything", {u"check", u"anything"}},
        {u"  a  #  b  ", {u"a", u"b"}},
        {u"a##b", {u"a", u"", u"b"}},
        {u"#a", {u"", u"a"}},
        {u"a#", {u"a", u""}},
        {u"#", {u"", u""}},
        {u"a# ", {u"a"}},  // the '#' is not the last character, so no empty field
        {u"a #", {u"a", u""}},
        {u"\"a b#c\"#d", {u"a b#c", u"d"}},
        {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
        {u"\"open ended", {u"open ended"}},
        {u"\"\"", {u""}},
        {u"ab\"cd", {u"ab\"cd"}},  // a quote inside a field is ordinary
        {u"\"ab\"cd", {u"ab", u"cd"}},
        {u"showTip#t#hello world#2", {u"showTip", u"t", u"hello", u"world", u"2"}},
        {std::u16string(u"check\0#x", 8), {u"check"}},
        {std::u16string(u"a#\0b", 4), {u"a", u""}},
        {std::u16string(u"\0check", 6), {}},
        {std::u16string(u"\"a\0b\"", 5), {u"a"}},
        {u"\x01\x1F"
         u"a\x7F"
         u"b",
         {u"a\x7F"
          u"b"}},  // U+007F is not a blank
        {u"\uFEFFcheck", {u"\uFEFFcheck"}},
    };
    for (const auto& c : cases) {
        // The failing text is shown as UTF-8.
        EXPECT_EQ(SplitFields(c.text), c.fields) << platform::ToUtf8(c.text);
    }
}

struct IntegerCase {
    std::u16string text;
    // nullopt means the text is refused.
    std::optional<int32_t> value;
};

// Only leading spaces are skipped, and a tab is refused. Hex, marked by $, x, X or 0x, is read as
// 32 bits, so $FFFFFFFF is -1 and its negation is 1. Decimal must fit int32_t. Leading zeros never
// count against the size.
TEST(ParseIntegerTest, AcceptsDecimalAndHexFormsOnly) {
    const IntegerCase cases[] = {
        {u"0", 0},
        {u"2", 2},
        {u"  7", 7},
        {u"+5", 5},
        {u"-5", -5},
        {u"-0", 0},
        {u"007", 7},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        {u"00000000002147483647", 2147483647},
        {u"$1f", 31},
        {u"x1F", 31},
        {u"X10", 16},
        {u"0x10", 16},
        {u"0X7fffffff", 2147483647},
        {u"-$10", -16},
        {u"$FFFFFFFF", -1},
        {u"$80000000", INT32_MIN},
        {u"-$FFFFFFFF", 1},
        {u"-$80000000", INT32_MIN},
        {u"$000000000001", 1},
        {u"", std::nullopt},
        {u" ", std::nullopt},
        {u"abc", std::nullopt},
        {u"+", std::nullopt},
        {u"-", std::nullopt},
        {u"$", std::nullopt},
        {u"0x", std::nullopt},
        {u"7 ", std::nullopt},
        {u"\t7", std::nullopt},
        {u"- 7", std::nullopt},
        {u"1.0", std::nullopt},
        {u"1e3", std::nullopt},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999", std::nullopt},
        {u"$100000000", std::nullopt},
        {u"0x1g", std::nullopt},
        {u"--1", std::nullopt},
        {u"\uFF11", std::nullopt},  // fullwidth digit one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseInteger(c.text), c.value) << platform::ToUtf8(c.text);
    }
}

TEST(BalloonIconTest, MapsKnownKindsAndKeepsThePreviousOtherwise) {
    EXPECT_EQ(BalloonIconFor(0), BalloonIcon::kNone);
    EXPECT_EQ(BalloonIconFor(1), BalloonIcon::kInfo);
    EXPECT_EQ(BalloonIconFor(2), BalloonIcon::kWarning);
    EXPECT_EQ(BalloonIconFor(3), BalloonIcon::kError);
    // Any kind outside 0 to 3 maps to nullopt.
    for (int32_t other : {-1, 4, 7, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(BalloonIconFor(other), std::nullopt) << other;
    }
}

TEST(DecodeCommandTextTest, ReadsLittleEndianPairsAndDropsAnOddByte) {
    EXPECT_EQ(DecodeCommandText(""), u"");
    // Bytes pair low byte first: 'c' 0x63 and 'h' 0x68 give U+6863, so five bytes give two
    // characters and the fifth is dropped. A single byte, below, throws instead.
    EXPECT_EQ(DecodeCommandText("check"), u"\u6863\u6365");
    EXPECT_EQ(DecodeCommandText(std::string("\xFF\xFE"
                                            "a\0",
                                            4)),
              u"\uFEFFa");
    EXPECT_EQ(DecodeCommandText(Utf16(u"服务")), u"服务");
    try {
        // A lone byte throws Error with this message.
        DecodeCommandText("x");
        FAIL() << "a single byte must not decode";
    } catch (const Error& e) {
        EXPECT_EQ(
            e.Message(),
            u"No mapping for the Unicode character exists in the target multi-byte code page");
    }
}

TEST(PolicyTest, RecognisesTheTrimmedRequestOnly) {
    // The policy reply is 112 bytes. The request matches only in lower case, optionally with its
    // zero byte and with blanks around it. It does not match as UTF-16LE or after a non-ASCII
    // byte.
    EXPECT_EQ(kPolicyReply.size(), 112u);
    const std::string request = "<policy-file-request/>";
    EXPECT_TRUE(IsPolicyRequest(request));
    EXPECT_TRUE(IsPolicyRequest(request + std::string(1, '\0')));
    EXPECT_TRUE(IsPolicyRequest(" \r\n" + request + "\r\n\t"));
    EXPECT_FALSE(IsPolicyRequest("<POLICY-FILE-REQUEST/>"));
    EXPECT_FALSE(IsPolicyRequest(request + "x"));
    EXPECT_FALSE(IsPolicyRequest("\x81" + request));  // a stray GBK lead byte is a character
    EXPECT_FALSE(IsPolicyRequest(Utf16(u"<policy-file-request/>")));
}

// Each row's verdict holds from `decided` bytes on; every shorter prefix, as a
// connection may receive it, is undecided. kAtLineEnd: once the first CR or LF
// is in (or kMaxRequestLine bytes, if sooner).
constexpr size_t kAtLineEnd = 0;
// With npos no prefix length reaches decided, so every prefix, the whole input included, must stay
// kNeedMore.
constexpr size_t kNever = std::string::npos;

TEST(FirstBytesTest, RefusesRequestLinesSplitAnywhereAndLeavesCommandClientsAlone) {
    using F = FirstBytes;
    // Headers that put a POST body after the request line.
    const std::string headers = "Host: 127.0.0.1:3581\r\nContent-Type: text/plain\r\n\r\n";
    const std::string jump = Utf16(u"jumpto#123456789012345678client://loadgame|http://x/");
    // A body holding a complete UTF-16LE jumpto, followed by over 8 KiB of padding, to show the
    // verdict is already fixed by the request line.
    const std::string padded = jump + std::string(2, '\0') + std::string(8192, 'A');
    const struct {
        const char* name;
        std::string bytes;
        F verdict;
        size_t decided;
    } cases[] = {
        {"GET", "GET / HTTP/1.1\r\n" + headers, F::kHttp, kAtLineEnd},
        {"HEAD", "HEAD /x?y=1 HTTP/1.1\r\n", F::kHttp, kAtLineEnd},
        {"POST with a jumpto body", "POST / HTTP/1.1\r\n" + headers + padded, F::kHttp, kAtLineEnd},
        {"PUT", "PUT /a HTTP/1.1\r\n", F::kHttp, kAtLineEnd},
        {"DELETE", "DELETE /a HTTP/1.1\r\n", F::kHttp, kAtLineEnd},
        {"CONNECT", "CONNECT 127.0.0.1:3581 HTTP/1.1\r\n", F::kHttp, kAtLineEnd},
        {"OPTIONS preflight", "OPTIONS * HTTP/1.1\r\n", F::kHttp, kAtLineEnd},
        {"TRACE", "TRACE / HTTP/1.1\r\n", F::kHttp, kAtLineEnd},
        {"PATCH", "PATCH / HTTP/1.1\r\n", F::kHttp, kAtLineEnd},
        {"unknown token method", "M-SEARCH~1 * HTTP/1.1\r\n", F::kHttp, kAtLineEnd},
        {"WebSocket upgrade",
         "GET /chat HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", F::kHttp,
         kAtLineEnd},
        {"lower case, bare LF", "post / http/1.1\n", F::kHttp, kAtLineEnd},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", F::kHttp, kAtLineEnd},
        {"raw UTF-8 address", "GET /\xE6\x9C\x8D HTTP/1.1\r\n", F::kHttp, kAtLineEnd},
        {"address longer than the limit", "POST /" + std::string(9000, 'a') + " HTTP/1.1\r\n",
         F::kHttp, kAtLineEnd},
        {"method longer than the limit", std::string(kMaxRequestLine, 'A'), F::kHttp, kAtLineEnd},

        {"check", Utf16(u"check"), F::kNotHttp, 2},
        {"jumpto", jump, F::kNotHttp, 2},
        {"showTip", Utf16(u"showTip#公告#今晚 八点#2"), F::kNotHttp, 2},
        {"policy request", std::string("<policy-file-request/>\0", 23), F::kNotHttp, 1},
        {"echo text", Utf16(u"hello world"), F::kNotHttp, 2},
        {"Chinese echo text", Utf16(u"服务器：你好"), F::kNotHttp, 1},  // U+670D: 0D 67
        {"UTF-16LE GET", Utf16(u"GET / HTTP/1.1\r\n"), F::kNotHttp, 2},
        {"UTF-16LE POST", Utf16(u"POST / HTTP/1.1\r\n") + headers, F::kNotHttp, 2},
        {"GBK echo bytes", "\xB7\xFE\xCE\xF1", F::kNotHttp, 1},
        {"leading blank", " GET / HTTP/1.1\r\n", F::kNotHttp, 1},
        {"leading empty line", "\r\nGET / HTTP/1.1\r\n", F::kNotHttp, 1},
        {"tab after the method", "GET\t/ HTTP/1.1\r\n", F::kNotHttp, 4},
        {"two blanks", "GET  / HTTP/1.1\r\n", F::kNotHttp, 5},
        {"control byte in the address", "GET /a\x01 HTTP/1.1\r\n", F::kNotHttp, 7},
        {"other protocol", "GET / HTTPS/1.1\r\n", F::kNotHttp, 11},
        {"version not digits", "GET / HTTP/1.x\r\n", F::kNotHttp, 14},
        {"more after the version", "GET / HTTP/1.1 \r\n", F::kNotHttp, 15},

        // Undecided for as long as nothing follows: handled as they come.
        {"single-byte check", "check", F::kNeedMore, kNever},
        {"UTF-16LE U+4F50 reads PO", Utf16(u"\u4F50"), F::kNeedMore, kNever},
        {"line without its end", "GET / HTTP/1.1", F::kNeedMore, kNever},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t decided = c.decided;
        if (decided == kAtLineEnd) {
            // The count up to and including the first CR or LF, e.g. 15 for "GET / HTTP/1.1\r\n".
            // With no line end, npos + 1 wraps to 0, min gives 0, and the limit is used instead.
            decided = std::min(c.bytes.find_first_of("\r\n") + 1, kMaxRequestLine);
            if (decided == 0) decided = kMaxRequestLine;  // no line end at all
        }
        // Every prefix from empty to the whole input is checked, since bytes may arrive split
        // anywhere.
        for (size_t k = 0; k <= c.bytes.size(); ++k) {
            ASSERT_EQ(ClassifyFirstBytes(c.bytes.substr(0, k)),
                      k < decided ? F::kNeedMore : c.verdict)
                << "first " << k << " bytes";
        }
    }
}

// HandleMessage without sockets: the whole command matrix of both servers.
class HandleMessageTest : public ::testing::Test {
  protected:
    std::optional<Reply> Handle(std::string_view message, ServerKind kind) {
        // The count callback always gives 3, so a check replies count:3.
        return HandleMessage(
            message, kind, [] { return size_t{3}; }, actions_);
    }
    std::u16string ErrorOf(std::string_view message, ServerKind kind) {
        // Returns the thrown message, or a marker text when Handle returns normally.
        try {
            Handle(message, kind);
        } catch (const Error& e) {
            return e.Message();
        }
        return u"(no error)";
    }

    EventLog log_;
    FakeActions actions_{log_};
};

// Raw byte prefix that each echo reply below begins with.
const std::string kEcho = "\xB7\xFE\xCE\xF1\xC6\xF7\xA3\xBA";

// Only an exact check counts, and extra fields after it are ignored. Anything else is echoed,
// including jumpto on the game server and showTip on the launcher server. Single-byte "check"
// decodes to other characters, so it is echoed too.
TEST_F(HandleMessageTest, RepliesOfBothServers) {
    struct Case {
        std::string message;
        ServerKind kind;
        std::string reply;
    };
    const Case cases[] = {
        {Utf16(u"check"), ServerKind::kGame, "count:3"},
        {Utf16(u"check#x y"), ServerKind::kLauncher, "count:3"},
        {Utf16(u" check extra"), ServerKind::kLauncher, "count:3"},
        {"check", ServerKind::kGame, kEcho + "\xB5\xB5\x92\xCC"},
        {Utf16(u"Check"), ServerKind::kGame, kEcho + "Check"},
        {Utf16(u"jumpto#123456789012345678http://a/"), ServerKind::kGame,
         kEcho + "jumpto#123456789012345678http://a/"},
        {Utf16(u"showTip#a#b#1"), ServerKind::kLauncher, kEcho + "showTip#a#b#1"},
        {Utf16(u"<POLICY-FILE-REQUEST/>"), ServerKind::kGame, kEcho + "<POLICY-FILE-REQUEST/>"},
        {Utf16(std::u16string(u"check\0check\0", 12)), ServerKind::kGame, "count:3"},
        {Utf16(u"checkcheck"), ServerKind::kGame, kEcho + "checkcheck"},
        // The echo carries the whole text, past a U+0000, and GBK's '?' for the rest.
        {Utf16(std::u16string(u"hi\0you", 6)), ServerKind::kGame,
         kEcho + std::string("hi\0you", 6)},
        {Utf16(u"a\u0E01"), ServerKind::kGame, kEcho + "a?"},
    };
    for (const auto& c : cases) {
        std::optional<Reply> reply = Handle(c.message, c.kind);
        // Every case here must reply and keep the connection open.
        ASSERT_TRUE(reply.has_value()) << c.message;
        EXPECT_EQ(reply->bytes, c.reply);
        EXPECT_FALSE(reply->close_after);
    }
    // No case here asks for a window action.
    EXPECT_TRUE(log_.Events().empty());
}

TEST_F(HandleMessageTest, PolicyRequestGetsThePolicyAndCloses) {
    // The request with its trailing zero byte gets kPolicyReply and closes the connection.
    std::optional<Reply> reply =
        Handle(std::string("<policy-file-request/>\0", 23), ServerKind::kGame);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->bytes, kPolicyReply);
    EXPECT_TRUE(reply->close_after);
}

TEST_F(HandleMessageTest, WindowActionsGetTheirFields) {
    struct Case {
        std::u16string message;
        ServerKind kind;
        std::u16string event;
    };
    const Case cases[] = {
        {u"jumpto#client://loadgame|http://g/?windowsize=max", ServerKind::kLauncher,
         u"Navigate(http://g/?windowsize=max)"},
        {u"jumpto#123456789012345678", ServerKind::kLauncher, u"Navigate()"},
        {u"jumpto#short", ServerKind::kLauncher, u"Navigate()"},
        {u"showTip#Title#Text#2", ServerKind::kGame, u"ShowTip(Title|Text|2)"},
        {u"showTip#\"A title\"#\"a # text\"#$7", ServerKind::kGame, u"ShowTip(A title|a # text|7)"},
        // An unquoted blank in the text shifts the later fields.
        {u"showTip#T#two 3#ignored", ServerKind::kGame, u"ShowTip(T|two|3)"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the log holds only that case's event.
        log_.Clear();
        EXPECT_FALSE(Handle(Utf16(c.message), c.kind).has_value()) << platform::ToUtf8(c.message);
        EXPECT_EQ(log_.Events(), std::vector<std::u16string>{c.event});
    }
}

// A missing field reports the index that was read, e.g. showTip#a#b lacks field 3. Two zero bytes
// decode to U+0000, which ends the text before any field.
TEST_F(HandleMessageTest, FailuresCarryTheirMessages) {
    struct Case {
        std::string message;
        ServerKind kind;
        std::u16string error;
    };
    const Case cases[] = {
        {"x", ServerKind::kGame,
         u"No mapping for the Unicode character exists in the target multi-byte code page"},
        {std::string(2, '\0'), ServerKind::kGame, u"List index out of bounds (0)"},
        {Utf16(u"  \t"), ServerKind::kLauncher, u"List index out of bounds (0)"},
        {Utf16(u"jumpto"), ServerKind::kLauncher, u"List index out of bounds (1)"},
        {Utf16(u"showTip"), ServerKind::kGame, u"List index out of bounds (1)"},
        {Utf16(u"showTip#a"), ServerKind::kGame, u"List index out of bounds (2)"},
        {Utf16(u"showTip#a#b"), ServerKind::kGame, u"List index out of bounds (3)"},
        {Utf16(u"showTip#a#b#abc"), ServerKind::kGame, u"'abc' is not a valid integer value"},
        {Utf16(u"showTip#a#b#"), ServerKind::kGame, u"'' is not a valid integer value"},
        {Utf16(u"showTip#T#two words#1"), ServerKind::kGame,
         u"'words' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.message, c.kind), c.error) << platform::ToUtf8(c.error);
    }
    EXPECT_TRUE(log_.Events().empty());  // a failed command asks for no action
}

TEST(FormatDateTimeTest, WritesShortDateAndLongTime) {
    // Builds a broken-down time with the tm offsets: years counted from 1900, months from 0.
    auto at = [](int year, int month, int day, int hour, int minute, int second) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return t;
    };
    // Year, month, day and hour are unpadded, while minutes and seconds take two digits. The time
    // is left off only at exactly midnight with 0 milliseconds.
    EXPECT_EQ(FormatDateTime(at(2026, 12, 9, 14, 5, 7), 0), u"2026/12/9 14:05:07");
    EXPECT_EQ(FormatDateTime(at(2026, 1, 2, 9, 0, 0), 0), u"2026/1/2 9:00:00");
    EXPECT_EQ(FormatDateTime(at(2026, 1, 2, 0, 0, 0), 0), u"2026/1/2");
    EXPECT_EQ(FormatDateTime(at(2026, 1, 2, 0, 0, 0), 1), u"2026/1/2 0:00:00");
    EXPECT_EQ(FormatDateTime(at(2026, 1, 2, 0, 0, 1), 0), u"2026/1/2 0:00:01");
}

// The notices' time: the point's local broken-down time with its milliseconds
// (on Windows through the runtime's localtime_s).
TEST(FormatDateTimeTest, LocalTextIsThePointsLocalTime) {
    using namespace std::chrono;
    // One instant with milliseconds, one without, and one a day after the epoch; e.g.
    // 1765289107123 splits into 1765289107 seconds and 123 milliseconds.
    for (const long long millis : {1765289107123LL, 1765289107000LL, 86400000LL}) {
        const system_clock::time_point when{milliseconds(millis)};
        const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
        const std::tm local = *std::localtime(&seconds);
        EXPECT_EQ(LocalDateTimeText(when), FormatDateTime(local, static_cast<int>(millis % 1000)))
            << millis;
    }
}

}  // namespace
}  // namespace quorvane::command
