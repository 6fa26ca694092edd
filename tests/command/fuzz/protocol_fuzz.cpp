// Any bytes a page may send: the protocol must answer, refuse with Error, or
// ask for a window action, and never crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command/error.h"
#include "command/protocol.h"

namespace {

using namespace quorvane::command;

class CheckingActions : public CommandActions {
  public:
    void Navigate(std::u16string address) override { last_size_ = address.size(); }
    void ShowTip(std::u16string title, std::u16string text, int32_t icon_kind) override {
        last_size_ = title.size() + text.size();
        (void)BalloonIconFor(icon_kind);
    }
    bool Acted() const { return last_size_ != kNone; }

  private:
    static constexpr size_t kNone = ~size_t{0};
    size_t last_size_ = kNone;
};

// The first-bytes rule: a verdict other than "need more" never changes as
// more bytes come, and bytes still undecided are handled as a message.
FirstBytes CheckFirstBytes(std::string_view message) {
    const FirstBytes verdict = ClassifyFirstBytes(message);
    for (size_t split : {size_t{1}, message.size() / 2, message.size() - 1}) {
        if (split >= message.size()) continue;
        const FirstBytes early = ClassifyFirstBytes(message.substr(0, split));
        if (early != FirstBytes::kNeedMore && early != verdict) std::abort();
    }
    return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);

    // The pieces on their own, on the same bytes read as text.
    bool kind_matters = false;
    if (size != 1) {
        const std::vector<std::u16string> fields = SplitFields(DecodeCommandText(message));
        for (const std::u16string& field : fields) {
            if (field.find(u'\0') != std::u16string::npos) std::abort();  // U+0000 ends the text
            (void)ParseInteger(field);
        }
        // The server's kind decides only whether these two words act or echo;
        // every other message takes the same way through both kinds.
        kind_matters = !fields.empty() && (fields[0] == u"jumpto" || fields[0] == u"showTip");
    }

    // Undecided bytes are handled like any message, so they must never reach
    // a command or the policy.
    const bool undecided = CheckFirstBytes(message) == FirstBytes::kNeedMore;

    CheckingActions actions;
    for (ServerKind kind : {ServerKind::kLauncher, ServerKind::kGame}) {
        if (kind == ServerKind::kGame && !kind_matters) break;
        try {
            std::optional<Reply> reply = HandleMessage(
                message, kind, [] { return size_t{1}; }, actions);
            // Only the policy reply closes; every reply is non-empty.
            if (reply &&
                (reply->bytes.empty() || reply->close_after != (reply->bytes == kPolicyReply))) {
                std::abort();
            }
            if (undecided && ((reply && reply->close_after) || actions.Acted())) std::abort();
        } catch (const Error&) {
            // A refused command: fine.
        }
    }
    return 0;
}
