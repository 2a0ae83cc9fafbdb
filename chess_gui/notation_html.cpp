/*
 * Turns notation data into the HTML the panel shows. flat_html lays out a list of SAN moves with
 * numbers, evaluations, NAG glyphs and comments; tree_html walks a game tree through TreeWriter
 * into the main line with variations in parentheses. Both open one outer div whose sizes derive
 * from a pixel size, put the heading first, and start a new paragraph after each main-line
 * comment, which gets its own indented paragraph. Each move is a link, "ply:N" in flat mode or
 * "node:K" in tree mode, where K is the move's index in the anchors vector returned with the tree
 * HTML. SAN goes through fan, whose figurine switch is one atomic flag for the whole process.
 */
#include "chess_gui/notation_html.h"

#include "chess_gui/theme.h"
#include "chesslib/game.h"

#include <algorithm>
#include <atomic>

namespace notation {

const QMap<int, QString> NAG_SYMBOLS = {
    {1, "!"},   {2, "?"},   {3, "!!"},  {4, "??"},  {5, "!?"},  {6, "?!"},           {10, "="},
    {13, QString::fromUtf8("\u221e")},  {14, "+="}, {15, "=+"}, {16, QString::fromUtf8("\u00b1")},
    {17, QString::fromUtf8("\u2213")},  {18, "+-"}, {19, "-+"}, {22, QString::fromUtf8("\u2a00")},
};

const QMap<QChar, QString> FIGURINES = {
    {'K', QString::fromUtf8("\u2654")}, {'Q', QString::fromUtf8("\u2655")}, {'R', QString::fromUtf8("\u2656")},
    {'B', QString::fromUtf8("\u2657")}, {'N', QString::fromUtf8("\u2658")},
};

const char* const FIGURINE_FONT = "'Segoe UI Symbol','DejaVu Sans','FreeSerif',sans-serif";

namespace {

// Atomic, so any thread can set or read the switch. By default, piece letters are shown.
std::atomic<bool> g_figurines{false};

// Every outside text passes through here before it is placed in markup.
QString esc(const QString& s) { return s.toHtmlEscaped(); }

// A word joiner after each hyphen keeps "O-O" and "O-O-O" whole at a line's end.
QString san_text(const QString& text) { return esc(text).replace('-', QString::fromUtf8("-\u2060")); }

QString figurine_span(QChar letter) {
    return QStringLiteral("<span style=\"font-family:%1;\">%2</span>")
        .arg(QLatin1String(FIGURINE_FONT), FIGURINES.value(letter));
}

struct Sizes {
    int font, small, comment;
    // Derived sizes never go below 10. At 18 px, small is 14 and comment is 15; at 12 px, both are
    // 10 instead of 8 and 9.
    explicit Sizes(int px) : font(px), small(std::max(10, px - 4)), comment(std::max(10, px - 3)) {}
};

QString heading_html(const Heading& h, const Sizes& size) {
    QString out;
    // Each part of the heading appears only when its text is present. Without an ECO code there is
    // no opening box, even when a name is set.
    if (!h.header.isEmpty())
        out += QStringLiteral("<div style=\"color:%1; font-size:%2px; margin-bottom:4px;\">%3</div>")
                   .arg(theme::get("ml_header"))
                   .arg(size.small)
                   .arg(esc(h.header));
    if (!h.eco_code.isEmpty())
        out += QStringLiteral("<div style=\"border-left:3px solid %1; background-color:%2; border-radius:2px;"
                              " padding:4px 8px; margin-bottom:6px; font-size:%3px;\">"
                              "<b style=\"color:%1;\">%4</b> <span style=\"color:%5;\">%6</span></div>")
                   .arg(theme::get("ml_eco"), theme::get("highlight"))
                   .arg(size.small)
                   .arg(esc(h.eco_code), theme::get("ml_opening"), esc(h.eco_name));
    return out;
}

QString number_html(const QString& number) {
    return QStringLiteral("<span style=\"color:%1; font-weight:700; letter-spacing:.01em;\">%2</span>")
        .arg(theme::get("text"), number);
}

QString nags_html(const QString& glyphs) {
    return QStringLiteral("<span style=\"color:%1; font-weight:bold;\">%2</span>").arg(theme::get("ml_nag"), glyphs);
}

// One move as a link; the current one carries its NAGs inside the highlight.
QString move_link(const QString& href, const QString& san, const NagSet& nags, bool current, const QString& colour) {
    const QString glyphs = nag_text(nags);
    if (current)
        return QStringLiteral("<a href=\"%1\" style=\"background-color:%2; color:%3; font-weight:bold;"
                              " padding:0 3px; border-radius:2px; text-decoration:none;\">%4"
                              "<span style=\"color:%5;\">%6</span></a>")
            .arg(href, theme::get("ml_cur_bg"), theme::get("ml_text_cur"), fan(san), theme::get("ml_nag"), glyphs);
    // Other moves take the colour passed in, which is the variation colour inside trees. Their
    // glyphs are added after the link only when there are any.
    QString out = QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none; font-weight:400;\">%3</a>")
                      .arg(href, colour, fan(san));
    if (!glyphs.isEmpty()) out += nags_html(glyphs);
    return out;
}

QString move_paragraph(const QString& content) {
    return QStringLiteral("<p style=\"margin:0 0 2px 0; line-height:160%; color:%1;\">%2</p>")
        .arg(theme::get("text"), content);
}

QString comment_paragraph(const QString& comment, const Sizes& size) {
    return QStringLiteral("<p style=\"margin:2px 0 8px 18px; line-height:145%; color:%1; font-size:%2px;\">%3</p>")
        .arg(theme::get("ml_comment"))
        .arg(size.comment)
        .arg(esc(comment));
}

// Opens the div that flat_html and tree_html each close at the end; they pass line heights of 160
// and 155.
QString outer_open(const Sizes& size, int line_height_percent) {
    return QStringLiteral("<div style=\"font-family:'Segoe UI'; font-size:%1px; line-height:%2%; color:%3;\">")
        .arg(size.font)
        .arg(line_height_percent)
        .arg(theme::get("text"));
}

// Walks a game tree into HTML, numbering anchors in rendering order.
class TreeWriter {
public:
    TreeWriter(const chess::GameNode* current, const Sizes& size) : current_(current), size_(size) {}

    // Replays the main line on a board from the game's start, so each SAN and move number is
    // computed from the position before the move. The walk stops at the first move the board finds
    // illegal.
    QString main_line(chess::Game& game) {
        QString out, paragraph;
        chess::Board board = game.start_board();
        chess::GameNode* node = &game;
        bool after_comment = false;
        // The game's own comment stands before its first move (a player line above the moves).
        if (!game.comment.empty()) out += comment_paragraph(QString::fromStdString(game.comment), size_);
        // So do the game's own symbols (an assessment of its start).
        if (!game.nags.empty()) paragraph = nags_html(nag_text(game.nags)) + " ";
        while (chess::GameNode* main = node->next()) {
            if (!board.is_legal(main->move())) break;
            // after_comment asks for a black "N..." number only on the first move after a comment
            // paragraph, where the line resumes.
            paragraph += node_html(*main, board, false, after_comment) + " ";
            // The alternatives to main are drawn right after it, from the position before main.
            // Their anchors therefore follow main's, which keeps anchor numbers in rendering
            // order.
            paragraph += alternatives(*node, board, node == &game);
            after_comment = false;
            if (!main->comment.empty()) {
                out += move_paragraph(paragraph) + comment_paragraph(QString::fromStdString(main->comment), size_);
                paragraph.clear();
                after_comment = true;
            }
            // The board advances only after the alternatives are drawn, because they start from
            // the position before main.
            board.push(main->move());
            node = main;
        }
        if (!paragraph.isEmpty()) out += move_paragraph(paragraph);
        return out;
    }

    std::vector<chess::GameNode*> anchors;

private:
    // The continuations of `node` after its first, each as a variation.
    QString alternatives(chess::GameNode& node, const chess::Board& board, bool from_root) {
        QString out;
        const auto& children = node.variations();
        // Index 0 is the continuation the caller draws itself, so a node with one child adds
        // nothing.
        for (size_t i = 1; i < children.size(); ++i) {
            out += paren("(") + " " + variation(*children[i], board, from_root) + paren(")") + " ";
        }
        return out;
    }

    // The board is taken by value, so a variation's moves leave the caller's position untouched.
    // Variations branching from the root do not number a black first move; deeper ones do, since
    // they interrupt a line.
    QString variation(chess::GameNode& first, chess::Board board, bool from_root) {
        if (!board.is_legal(first.move())) return {};
        QString out = node_html(first, board, true, !from_root) + " ";
        board.push(first.move());
        chess::GameNode* node = &first;
        while (chess::GameNode* main = node->next()) {
            if (!board.is_legal(main->move())) break;
            out += node_html(*main, board, true, false) + " ";
            out += alternatives(*node, board, false);
            board.push(main->move());
            node = main;
        }
        return out;
    }

    QString paren(const char* p) const {
        return QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(theme::get("ml_eco"), QLatin1String(p));
    }

    QString node_html(chess::GameNode& node, const chess::Board& before, bool in_variation, bool number_black) {
        // The anchor number is the count of nodes drawn so far, so href node:K and anchors[K]
        // refer to the same node.
        const int anchor = int(anchors.size());
        anchors.push_back(&node);
        QString prefix;
        // fullmove_number is read before the move, so Black's reply to 1.e4 is numbered "1..."
        // when a black number is asked for.
        if (before.turn() == chess::Color::White)
            prefix = number_html(QString::number(before.fullmove_number()) + ".");
        else if (number_black)
            prefix = number_html(QString::number(before.fullmove_number()) + "...");
        const QString colour = theme::get(in_variation ? "ml_eco" : "text");
        QString out = prefix + move_link(QStringLiteral("node:%1").arg(anchor),
                                         QString::fromStdString(before.san(node.move())), node.nags,
                                         &node == current_, colour);
        // Comments inside variations stay inline in braces. Main-line comments become paragraphs
        // in main_line.
        if (in_variation && !node.comment.empty())
            out += QStringLiteral(" <span style=\"font-style:italic; color:%1; font-size:%2px;\">{%3}</span>")
                       .arg(theme::get("ml_comment"))
                       .arg(size_.comment)
                       .arg(esc(QString::fromStdString(node.comment)));
        return out;
    }

    const chess::GameNode* current_;
    Sizes size_;
};

}  // namespace

QString nag_symbol(int nag) {
    const auto it = NAG_SYMBOLS.find(nag);
    // For example, NAG 7 is not in the map and shows as "$7".
    return it != NAG_SYMBOLS.end() ? *it : QStringLiteral("$%1").arg(nag);
}

QString nag_text(const NagSet& nags) {
    QString out;
    // For example, the NAGs 1 and 14 give "!+=".
    for (int n : nags) out += nag_symbol(n);
    return out;
}

void set_figurines(bool on) { g_figurines = on; }
bool figurines_enabled() { return g_figurines; }

QString fan(const QString& san) {
    // With figurines off, or with an empty SAN, the text is only escaped and given its word
    // joiners.
    if (!g_figurines || san.isEmpty()) return san_text(san);
    QString out;
    int start = 0;
    if (FIGURINES.contains(san[0])) {
        out += figurine_span(san[0]);
        start = 1;
    }
    const int eq = san.indexOf('=');
    // The '=' must come at or after start and be followed by a character. "e8=Q" becomes "e8="
    // plus the queen figurine; "Nf3" takes the other branch, with the knight figurine and then
    // "f3".
    if (eq >= start && eq + 1 < san.size() && FIGURINES.contains(san[eq + 1])) {
        out += esc(san.mid(start, eq + 1 - start)) + figurine_span(san[eq + 1]) + esc(san.mid(eq + 2));
    } else {
        out += san_text(san.mid(start));
    }
    return out;
}

// Each move becomes a token made of its number, its link and an optional evaluation. Tokens are
// joined with spaces into one paragraph until a comment closes it.
QString flat_html(const FlatMoves& m, const Heading& heading, int font_px) {
    const Sizes size(font_px);
    QString out = outer_open(size, 160) + heading_html(heading, size);
    out += QStringLiteral("<div style=\"line-height:150%;\">");
    QStringList tokens;
    const QString eval_colour = theme::get("ml_text_eval");
    for (int i = 0; i < m.moves.size(); ++i) {
        const int ply = i + 1;
        QString token;
        // Even indices are White's moves and get "N.". An odd index gets "N..." only when it opens
        // a paragraph: with a comment on ply 1, ply 2 starts the next paragraph as "1...".
        if (i % 2 == 0)
            token = number_html(QString::number(i / 2 + 1) + ".");
        else if (tokens.isEmpty())
            token = number_html(QString::number(i / 2 + 1) + "...");
        // value(i) gives an empty set or string when nags, evals or comments are shorter than
        // moves.
        token += move_link(QStringLiteral("ply:%1").arg(ply), m.moves[i], m.nags.value(i), ply == m.current_ply,
                           theme::get("text"));
        const QString eval = m.evals.value(i);
        if (!eval.isEmpty())
            token += QStringLiteral("&nbsp;<span style=\"color:%1; font-size:%2px;\">%3</span>")
                         .arg(eval_colour)
                         .arg(size.small)
                         .arg(esc(eval));
        tokens << token;
        const QString comment = m.comments.value(i);
        if (!comment.isEmpty()) {
            out += move_paragraph(tokens.join(' ')) + comment_paragraph(comment, size);
            tokens.clear();
        }
    }
    if (!tokens.isEmpty()) out += move_paragraph(tokens.join(' '));
    return out + QStringLiteral("</div></div>");
}

TreeHtml tree_html(chess::Game& game, const chess::GameNode* current, const Heading& heading, int font_px) {
    const Sizes size(font_px);
    TreeWriter writer(current, size);
    QString out = outer_open(size, 155) + heading_html(heading, size) + writer.main_line(game) + "</div>";
    // The anchors are moved out with the HTML, so the caller resolves each node:K link through
    // them.
    return {out, std::move(writer.anchors)};
}

}  // namespace notation
