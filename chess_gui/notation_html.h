#pragma once
// The notation panel's content as HTML, built from plain data so it can be
// checked without a widget. Outside text (comments, the header, opening
// names) is escaped: it is shown as written, never read as markup.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "chess_gui/game_records.h"

#include <vector>

namespace chess {
class Game;
class GameNode;
}  // namespace chess

namespace notation {

// NAG number -> symbol; any other NAG n shows as "$n".
extern const QMap<int, QString> NAG_SYMBOLS;
// Piece letter -> figurine (the white figurines, used for both colours).
extern const QMap<QChar, QString> FIGURINES;
extern const char* const FIGURINE_FONT;

QString nag_symbol(int nag);
// The symbols of a set in ascending order, without separators.
QString nag_text(const NagSet& nags);

// One switch for every notation panel.
void set_figurines(bool on);
bool figurines_enabled();
// A SAN move as shown: with figurines on, the leading piece letter and the
// promotion piece become figurines in the figurine font.
QString fan(const QString& san);

// What both modes show above the moves.
struct Heading {
    QString header;
    QString eco_code;
    QString eco_name;
};

struct FlatMoves {
    QStringList moves;  // SAN
    QStringList evals;
    QStringList comments;
    QList<NagSet> nags;
    int current_ply = 0;  // 1-based; 0 highlights nothing
};

QString flat_html(const FlatMoves& moves, const Heading& heading, int font_px);

struct TreeHtml {
    QString html;
    // Node of each "node:K" anchor, in rendering order.
    std::vector<chess::GameNode*> anchors;
};

TreeHtml tree_html(chess::Game& game, const chess::GameNode* current, const Heading& heading, int font_px);

}  // namespace notation
