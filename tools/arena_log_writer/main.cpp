// arena_log_writer GAME.pgn OUT.log [--engine PATH] [--depth N] [--game N] [--eco CODE]
//
// Analyses one game of a PGN file with a UCI engine (the built marovant beside
// this tool by default) at a fixed depth, one line per position, and writes the
// analysis log that the GUI's log reader imports.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <iostream>

#include "arena_log_writer.h"
#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/safe_write.h"
#include "chesslib/pgn.h"

namespace {

int usage() {
    std::cerr << "usage: arena_log_writer GAME.pgn OUT.log [--engine PATH] [--depth N] [--game N] [--eco CODE]\n";
    return 2;
}

// The marovant of the build tree: the tool is built in tools/arena_log_writer/,
// the engine in bin/.
std::string default_engine() {
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + "/marovant", dir + "/../../bin/marovant"}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) return QDir::cleanPath(info.absoluteFilePath()).toStdString();
    }
    return "marovant";
}

bool read_positive(const QString& text, int& out) {
    bool ok = false;
    out = text.toInt(&ok);
    return ok && out > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) return usage();

    arena_log::WriterSettings settings;
    settings.engine_path = default_engine();
    int game_number = 1;
    for (int i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        const QString& option = args[i];
        const QString& value = args[i + 1];
        if (option == "--engine") {
            settings.engine_path = value.toStdString();
        } else if (option == "--depth") {
            if (!read_positive(value, settings.depth)) return usage();
        } else if (option == "--game") {
            if (!read_positive(value, game_number)) return usage();
        } else if (option == "--eco") {
            settings.eco = value.toStdString();
        } else {
            return usage();
        }
    }

    std::string error;
    auto reader = chess::pgn::Reader::open_file(args[0].toStdString(), &error);
    if (!reader) {
        std::cerr << "arena_log_writer: " << error << "\n";
        return 1;
    }
    std::optional<chess::Game> game;
    for (int n = 1; n <= game_number; ++n) {
        game = reader->read_game();
        if (!game) {
            std::cerr << "arena_log_writer: " << args[0].toStdString() << " has no game " << game_number << "\n";
            return 1;
        }
    }
    if (!game->errors.empty()) {
        std::cerr << "arena_log_writer: the game does not read cleanly: " << game->errors.front() << "\n";
        return 1;
    }

    try {
        const std::string log = arena_log::write_log(*game, settings);
        if (QString error; !write_file_safely(args[1], QByteArray::fromStdString(log), &error)) {
            std::cerr << "arena_log_writer: cannot write " << args[1].toStdString() << ": " << error.toStdString()
                      << "\n";
            return 1;
        }
    } catch (const analysis::AnalysisError& e) {
        std::cerr << "arena_log_writer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
