// Setting tags in a game's text in place, so that whatever else the text holds (its other
// tags, moves, comments, their spacing) stays byte for byte.
#include "chesslib/pgn.h"

#include <algorithm>

namespace chess::pgn {

namespace {

// Bytes [begin, end) of the text replaced by `text` (an insertion when begin == end).
struct Edit {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::string text;
};

constexpr std::size_t NOT_IN_ROSTER = std::string::npos;

std::size_t roster_rank(std::string_view name) {
    const auto& roster = Headers::roster();
    const auto it = std::find(roster.begin(), roster.end(), name);
    return it == roster.end() ? NOT_IN_ROSTER : static_cast<std::size_t>(it - roster.begin());
}

std::string tag_pair(const std::string& name, const std::string& value) {
    return "[" + name + " \"" + escape_tag_value(value) + "\"]";
}

// The tag after which a missing tag goes: the last one before it in the roster, or, for a
// tag outside the roster, the last of all. nullptr: it goes first.
const TagSpan* insertion_anchor(const std::vector<TagSpan>& tags, std::string_view name) {
    const std::size_t rank = roster_rank(name);
    const TagSpan* anchor = nullptr;
    for (const TagSpan& t : tags)
        if (rank == NOT_IN_ROSTER || roster_rank(t.name) < rank) anchor = &t;
    return anchor;
}

std::string applied(std::string_view text, std::vector<Edit> edits) {
    // Insertions at one place keep the order they were asked for.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    std::string out;
    std::uint64_t at = 0;
    for (const Edit& e : edits) {
        out.append(text.substr(at, e.begin - at));
        out += e.text;
        at = e.end;
    }
    out.append(text.substr(at));
    return out;
}

} // namespace

std::string with_tags(std::string_view text, const std::vector<std::pair<std::string, std::string>>& tags) {
    const std::optional<GameLayout> layout = game_layout(text);
    if (!layout) return std::string(text);
    std::vector<Edit> edits;
    std::string new_section; // tags for a game that has none yet
    for (const auto& [name, value] : tags) {
        bool present = false, changed = false;
        for (const TagSpan& t : layout->tags) {
            if (t.name != name) continue;
            present = true;
            if (t.value == value) continue;
            changed = true;
            edits.push_back({t.begin, t.end, tag_pair(name, value)});
        }
        if (!present) {
            changed = true;
            if (layout->tags.empty()) {
                new_section += tag_pair(name, value) + "\n";
            } else if (const TagSpan* anchor = insertion_anchor(layout->tags, name)) {
                edits.push_back({anchor->end, anchor->end, "\n" + tag_pair(name, value)});
            } else {
                const std::uint64_t first = layout->tags.front().begin;
                edits.push_back({first, first, tag_pair(name, value) + "\n"});
            }
        }
        if (name == "Result" && changed && layout->result) {
            const std::uint64_t at = *layout->result;
            edits.push_back({at, at + layout->result_text.size(), is_result_token(value) ? value : "*"});
        }
    }
    if (!new_section.empty()) {
        // The game's first token may follow its move number: the section opens its line.
        const std::size_t line_end = text.find_last_of("\r\n", layout->offset);
        const std::uint64_t at = line_end == std::string_view::npos ? 0 : line_end + 1;
        edits.push_back({at, at, new_section + "\n"});
    }
    return applied(text, std::move(edits));
}

} // namespace chess::pgn
