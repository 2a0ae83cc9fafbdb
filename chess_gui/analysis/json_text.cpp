/*
 * Writes JSON text by walking objects and arrays itself, with fixed ", " and ": " separators,
 * while the library formats each scalar and key. Style chooses between ASCII escaping and an
 * optional indent. dump_document and dump_column differ only in the Style they pass to the same
 * recursive write.
 */
#include "chess_gui/analysis/json_text.h"

#include <algorithm>

namespace analysis::json_text {

namespace {

struct Style {
    bool ascii = false;
    std::optional<int> indent;
};

// Only called when an indent is set, since it dereferences it; it writes indent × level blanks.
void newline(std::string& out, const Style& style, int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(*style.indent * level), ' ');
}

void write(const nlohmann::ordered_json& value, const Style& style, int level, std::string& out) {
    const bool object = value.is_object();
    if (!object && !value.is_array()) {
        // Scalars in the library's own form; text that is not UTF-8 is repaired
        // rather than refused.
        out += value.dump(-1, ' ', style.ascii, nlohmann::ordered_json::error_handler_t::replace);
        return;
    }
    out += object ? '{' : '[';
    // Empty containers come out as "{}" or "[]", with no line break even when indented.
    if (!value.empty()) {
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Indented text puts the bare comma before the line break; one-line text uses ", ".
            if (!first) out += style.indent ? "," : ", ";
            first = false;
            if (style.indent) newline(out, style, level + 1);
            if (object) {
                // The key is dumped as a JSON string so that it gets its quotes and the same
                // escaping as values.
                out += nlohmann::ordered_json(it.key())
                           .dump(-1, ' ', style.ascii, nlohmann::ordered_json::error_handler_t::replace);
                out += ": ";
            }
            write(it.value(), style, level + 1, out);
        }
        if (style.indent) newline(out, style, level);
    }
    out += object ? '}' : ']';
}

}  // namespace

std::string dump_document(const nlohmann::ordered_json& value, std::optional<int> indent) {
    std::string out;
    Style style;
    // A negative indent counts as 0, which gives line breaks without blanks.
    if (indent) style.indent = std::max(0, *indent);
    write(value, style, 0, out);
    return out;
}

std::string dump_column(const nlohmann::ordered_json& value) {
    std::string out;
    write(value, Style{true, std::nullopt}, 0, out);
    return out;
}

}  // namespace analysis::json_text
