/*
 * Expands the reason list into one table and reads it both ways. A Reason is cast to an index to
 * reach its row, while an identifier is found by a linear scan from the front. Text is built by
 * copying a row's English and swapping in parameters.
 */
#include "archivers/common/reasons.h"

#include <algorithm>

namespace arc {

const std::vector<ReasonInfo>& allReasons() {
    static const std::vector<ReasonInfo> reasons{
#define ARC_REASON_INFO(name, id, params, english) {Reason::name, id, params, english},
        ARC_REASONS(ARC_REASON_INFO)
#undef ARC_REASON_INFO
    };
    return reasons;
}

const ReasonInfo& reasonInfo(Reason reason) {
    return allReasons()[static_cast<size_t>(reason)];
}

std::optional<Reason> reasonOf(std::string_view id) {
    const std::vector<ReasonInfo>& reasons = allReasons();
    const auto it = std::find_if(reasons.begin(), reasons.end(),
                                 [&](const ReasonInfo& info) { return info.id == id; });
    if (it == reasons.end()) return std::nullopt;
    return it->reason;
}

std::string englishText(Reason reason, const std::vector<std::string>& params) {
    const std::string_view text = reasonInfo(reason).english;
    std::string out;
    // Room for about 16 characters a parameter; this is only a guess, and longer values make the
    // string grow.
    out.reserve(text.size() + 16 * params.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // "{N}", N from 1 to 9.
        if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '1' &&
            text[i + 1] <= '9') {
            const size_t param = static_cast<size_t>(text[i + 1] - '1');
            if (param < params.size()) {
                out += params[param];
                // Skips the digit and the brace; the loop's own step then leaves the placeholder.
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace arc
