#pragma once
// The plain records the GUI's controller, panels and dialogs pass around.
// Every one that travels by queued signal is registered as a metatype by
// register_game_record_types().
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <utility>

#include "chesslib/game.h"
#include "chesslib/types.h"

// A move's annotation glyphs ($1 "!", $2 "?", ...), in ascending order.
using NagSet = std::set<int>;

// One "info" line of an engine. Only multipv is always set; every other field is
// present only when the line carried a readable value for it.
struct EngineInfo {
    qint64 multipv = 1;
    std::optional<qint64> depth;
    std::optional<qint64> seldepth;
    std::optional<qint64> score_cp;
    std::optional<qint64> score_mate;
    std::optional<qint64> nodes;
    std::optional<qint64> nps;
    std::optional<qint64> time;
    std::optional<QString> string;
    std::optional<QStringList> pv;
};

// One entry of the flat game record.
struct MoveRecord {
    chess::Move move;
    QString san;      // made on the position before the move
    QString eval;     // evaluation text such as "(+0.35/12)", empty when none
    QString comment;  // empty when none
    NagSet nags;
};

// One game of an indexed PGN file.
struct PgnIndexEntry {
    qint64 offset = 0;  // byte position where the game's text starts
    QString white = QStringLiteral("?");
    QString black = QStringLiteral("?");
    QString event;
    QString date;
    QString result;
    QString eco;
    // What is wrong with the game as far as known: a start position that is no
    // legal chess position once indexed, the first error found once it was read.
    QString error;
};

// One finished game of a match (or of a tournament pairing).
struct MatchResultRow {
    int game = 0;    // from 1
    QString result;  // "1-0", "0-1" or "1/2"
    QString white;   // labels
    QString black;
    int plies = 0;
};

// One engine of a round-robin tournament; the values left out default to
// 64 MB hash, one thread, no book and no tablebases.
struct TournamentParticipant {
    TournamentParticipant() = default;
    TournamentParticipant(QString path_, QString style_, QString name_, int hash = 64, int threads_ = 1,
                          QString book = QString(), QString syzygy = QString())
        : path(std::move(path_)), style(std::move(style_)), name(std::move(name_)), hash_mb(hash),
          threads(threads_), book_path(std::move(book)), syzygy_path(std::move(syzygy)) {}

    QString path;
    QString style = QStringLiteral("PeSTO");
    QString name;
    int hash_mb = 64;
    int threads = 1;
    QString book_path;
    QString syzygy_path;
};

// The settings of a game against the engine (the new-game dialog's result).
struct NewGameSettings {
    chess::Color player_color = chess::Color::White;
    int elo_level_idx = 6;
    qint64 time_base_ms = 600000;
    qint64 time_inc_ms = 0;
    qint64 movetime_ms = 0;
    QString style = QStringLiteral("PeSTO");
    int hash_mb = 64;
    int threads = 1;
    QString book_path;
    QString syzygy_path;
};

// The settings of an engine match (the match dialog's result).
struct MatchSettings {
    QString engine1_path;
    QString engine2_path;
    int num_games = 1;
    qint64 time_base_ms = 60000;
    qint64 time_inc_ms = 0;
    qint64 movetime_ms = 0;
    QString engine1_style = QStringLiteral("PeSTO");
    QString engine2_style = QStringLiteral("PeSTO");
    int engine1_hash = 64;
    int engine1_threads = 1;
    QString engine1_book;
    int engine2_hash = 64;
    int engine2_threads = 1;
    QString engine2_book;
    QString engine1_syzygy;
    QString engine2_syzygy;
    QString engine1_display_name;
    QString engine2_display_name;
};

// The settings of a round-robin tournament (the tournament dialog's result).
struct TournamentSettings {
    QList<TournamentParticipant> participants;
    int games_per_pairing = 2;
    qint64 time_base_ms = 60000;
    qint64 time_inc_ms = 0;
    qint64 movetime_ms = 0;
};

Q_DECLARE_METATYPE(EngineInfo)
Q_DECLARE_METATYPE(MoveRecord)
Q_DECLARE_METATYPE(PgnIndexEntry)
Q_DECLARE_METATYPE(MatchResultRow)
Q_DECLARE_METATYPE(TournamentParticipant)
Q_DECLARE_METATYPE(NewGameSettings)
Q_DECLARE_METATYPE(MatchSettings)
Q_DECLARE_METATYPE(TournamentSettings)
Q_DECLARE_METATYPE(NagSet)
Q_DECLARE_METATYPE(chess::Move)
Q_DECLARE_METATYPE(chess::Piece)
Q_DECLARE_METATYPE(chess::Board)
Q_DECLARE_METATYPE(chess::Game*)
Q_DECLARE_METATYPE(chess::GameNode*)

// Registers the records above for queued signals; cheap to call repeatedly.
void register_game_record_types();
