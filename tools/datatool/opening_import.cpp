/*
 * Reads a PGN text of named opening lines into SourceLine records and keeps one problem text for
 * each game it skips. It then turns the kept lines into two JSON tables that write_json stores.
 * read_opening_pgn is where the import starts. proper_spelling and label shape the names it keeps.
 * eco_table and opening_reference each take its lines in file order.
 */
#include "tools/datatool/opening_import.h"

#include "chess_gui/safe_write.h"
#include "chesslib/pgn.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>


namespace opening_import {

// Accepts an upper-case letter from A to E followed by two digits, so "B90" passes while "b90",
// "F00" and "B9" fail.
bool is_eco_code(std::string_view code) {
    return code.size() == 3 && code[0] >= 'A' && code[0] <= 'E' && code[1] >= '0' && code[1] <= '9' &&
           code[2] >= '0' && code[2] <= '9';
}

std::string proper_spelling(const std::string& name) {
    static const std::pair<const char*, const char*> spellings[] = {
        {"Gruenfeld", "Grünfeld"},
        {"Reti", "Réti"},
        {"Maroczy", "Maróczy"},
        {"Saemisch", "Sämisch"},
        {"Jaenisch", "Jänisch"},
        {"Goering", "Göring"},
        {"Moeller", "Möller"},
        {"Loewenthal", "Löwenthal"},
        {"Tuebingen", "Tübingen"},
        {"Nuernberg", "Nürnberg"},
        {"Mueller", "Müller"},
        {"Huebner", "Hübner"},
    };
    QString out = QString::fromStdString(name);
    // Each ASCII name is wrapped in word boundaries, so "Gruenfeld Defence" becomes "Grünfeld
    // Defence" while a longer word that only starts with "Reti" is left alone.
    for (const auto& [ascii, proper] : spellings)
        out.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(ascii))), QString::fromUtf8(proper));
    return out.toStdString();
}

ImportResult read_opening_pgn(std::string_view text) {
    ImportResult result;
    chess::pgn::Reader reader{std::string(text)};
    // Counts every game the reader returns, including skipped ones and a leading file comment, so
    // the "line N" in a problem text is the game's place in the file.
    int number = 0;
    while (std::optional<chess::Game> game = reader.read_game()) {
        ++number;
        const std::string eco = game->headers.value("ECO");
        const std::string opening = game->headers.value("Opening");
        const std::string where = "line " + std::to_string(number) + " (" + eco + " " + opening + ")";
        const std::vector<chess::Move> moves = game->mainline_moves();
        // Move errors are checked before the start position and the tags, so a line that has
        // several faults reports only its first move error.
        if (!game->errors.empty()) {
            result.problems.push_back(where + ": " + game->errors.front());
            continue;
        }
        if (!game->start_board().root_is_standard()) {
            result.problems.push_back(where + ": does not start from the standard position");
            continue;
        }
        // A game that lacks any one of the three is skipped; only a game that lacks all three is
        // skipped without a problem text.
        if (!is_eco_code(eco) || opening.empty() || moves.empty()) {
            // A leading file comment reads as a game without tags or moves: not a line.
            if (!(eco.empty() && opening.empty() && moves.empty()))
                result.problems.push_back(where + ": needs an ECO code, an opening name and moves");
            continue;
        }
        SourceLine line;
        line.eco = eco;
        line.opening = proper_spelling(opening);
        line.variation = proper_spelling(game->headers.value("Variation"));
        // Joins the moves with single blanks, giving for example "e2e4 e7e5 g1f3".
        for (const chess::Move& move : moves)
            line.uci += (line.uci.empty() ? "" : " ") + move.uci();
        result.lines.push_back(std::move(line));
    }
    return result;
}

std::string label(const SourceLine& line) {
    // For example "Sicilian Defence" with "Najdorf Variation" gives "Sicilian Defence, Najdorf
    // Variation".
    return line.variation.empty() ? line.opening : line.opening + ", " + line.variation;
}

nlohmann::ordered_json eco_table(const std::vector<SourceLine>& lines) {
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    for (const SourceLine& line : lines)
        table[line.uci] = nlohmann::ordered_json::array({line.eco, label(line)});
    return table;
}

nlohmann::ordered_json opening_reference(const std::vector<SourceLine>& lines) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SourceLine& line : lines)
        list.push_back({{"uci", line.uci}, {"eco", line.eco}, {"opening", line.opening}, {"variation", line.variation}});
    return nlohmann::ordered_json{{"lines", list}};
}

bool write_json(const QString& path, const nlohmann::ordered_json& json, QString* error) {
    // Creates the target's folder first; the dump indents by one space and ends with a newline.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QString reason; !write_file_safely(path, QByteArray::fromStdString(json.dump(1) + "\n"), &reason)) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

}  // namespace opening_import
