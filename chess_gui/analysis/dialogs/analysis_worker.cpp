/*
 * Reads the first game of a PGN file and analyses it with the engine on a worker thread. run()
 * reads the file, passes per-ply progress on as signals, turns the analysis into a Measurement and
 * emits it. Any exception becomes one failure message that says where it happened. The shared
 * cancel flag both stops the analysis and silences every later signal.
 */
#include "chess_gui/analysis/dialogs/analysis_worker.h"

#include <QFile>
#include <QFileInfo>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/text_file.h"
#include "chesslib/pgn.h"

namespace analysis {

PgnGameSource read_first_pgn_game(const QString& path) {
    // An empty optional means the text held no game at all.
    std::optional<chess::Game> game = chess::pgn::read_game(read_utf8_file(path));
    if (!game) throw ValueError("No games found in " + path.toStdString());
    PgnGameSource source;
    source.moves = game->mainline_moves();
    if (source.moves.empty()) throw ValueError("Selected game has no moves");
    const chess::Headers& h = game->headers;
    // from_fen_tag lets the dialog keep a non-standard start position with its result.
    if (auto fen = h.get("FEN")) {
        source.start_fen = *fen;
        source.from_fen_tag = true;
    } else {
        source.start_fen = chess::STARTING_FEN;
    }
    source.header.white = h.value("White", "Unknown");
    source.header.black = h.value("Black", "Unknown");
    source.header.date = h.value("Date", "?\?\?\?-?\?-?\?");
    source.header.event = h.value("Event");
    source.header.site = h.value("Site");
    source.header.eco = h.value("ECO");
    source.header.opening = std::string();
    source.header.result = h.value("Result", "*");
    return source;
}

EngineAnalysisWorker::EngineAnalysisWorker(QString pgn_path, EngineConfig config, double engine_rating,
                                           QObject* parent)
    : QThread(parent), pgn_path_(std::move(pgn_path)), config_(std::move(config)), engine_rating_(engine_rating) {
    register_analysis_types();
}

EngineAnalysisWorker::~EngineAnalysisWorker() {
    // Only ever destroyed once its run has ended (the dialog waits, or detaches it).
    wait();
}

void EngineAnalysisWorker::run() {
    // The callback keeps plies_done current, so the catch can name the failing ply. While
    // plies_total is still 0, the failure was in reading the file.
    int plies_done = 0;
    int plies_total = 0;
    try {
        const PgnGameSource source = read_first_pgn_game(pgn_path_);
        plies_total = static_cast<int>(source.moves.size());
        // The bar shows the game's length while the engine starts up.
        if (!cancelled_) emit progress(0, plies_total);
        const GameAnalysis game = analyze_game(
            source.start_fen, source.moves, config_,
            [this, &plies_done](int done, int total) {
                plies_done = done;
                if (!cancelled_) emit progress(done, total);
            },
            &cancelled_);
        Measurement m = build_measurement_from_engine_analysis(source.header, game, engine_rating_);
        if (!cancelled_) emit finished_ok(m);
    } catch (const std::exception& e) {
        if (!cancelled_) {
            const QString engine = QFileInfo(QString::fromStdString(config_.path)).fileName();
            // With 40 plies and 12 done, this reads "while analysing ply 13 of 40 with" and then
            // the engine's file name.
            QString context = plies_total > 0 ? QString("while analysing ply %1 of %2 with %3")
                                                    .arg(plies_done + 1)
                                                    .arg(plies_total)
                                                    .arg(engine)
                                              : QString("while reading %1").arg(pgn_path_);
            // Typed analysis errors put their kind name before the context.
            if (auto* typed = dynamic_cast<const AnalysisError*>(&e))
                context = QString::fromLatin1(typed->kind()) + " " + context;
            emit failed(QString::fromStdString(e.what()) + "\n" + context);
        }
    }
    // Reached on every path, so the temporary PGN goes whether the run succeeded, failed or was
    // cancelled.
    if (remove_file_) QFile::remove(pgn_path_);
}

}  // namespace analysis
