// ratingtest: makes the rating-test data and runs an engine through the test.
//
//   ratingtest make SOURCE OUT --engine PATH --depth N [--corpus GAMES.pgn]...
//       The data file from SOURCE (schools.json: the schools and, for each of
//       their games, the corpus tags that find it, the first test move and the
//       number of test plies). Every legal move of each test position is
//       scored by the engine (one thread, Hash 64, a fresh process per game).
//       Without --corpus, the .pgn files of the corpus folder beside SOURCE's
//       folder ("../corpus").
//   ratingtest run ENGINE (--movetime MS | --depth N) [--threads N] [--hash MB]
//                  [--data PATH] [--schools a,b] [--games id,id]
//       The engine's result as JSON on standard output, progress on the error
//       stream.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chess_gui/analysis/analysis_errors.h"
#include "chess_gui/analysis/json_text.h"
#include "chess_gui/analysis/vedozezidido.h"
#include "chess_gui/safe_write.h"
#include "test_data_maker.h"

namespace {

int usage() {
    std::fputs("usage: ratingtest make SOURCE OUT --engine PATH --depth N [--corpus GAMES.pgn]...\n"
               "       ratingtest run ENGINE (--movetime MS | --depth N) [--threads N] [--hash MB]\n"
               "                      [--data PATH] [--schools a,b] [--games id,id]\n",
               stderr);
    return 2;
}

// Words before the first option, and each option's values in order.
struct Arguments {
    std::vector<std::string> words;
    std::map<std::string, std::vector<std::string>> options;
    bool ok = true;
};

Arguments parse(int argc, char** argv, int from) {
    Arguments a;
    for (int i = from; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind("--", 0) == 0) {
            if (i + 1 >= argc) a.ok = false;
            else a.options[word.substr(2)].push_back(argv[++i]);
        } else if (a.options.empty()) {
            a.words.push_back(word);
        } else {
            a.ok = false;
        }
    }
    return a;
}

std::optional<std::string> single(const Arguments& a, const std::string& name) {
    const auto it = a.options.find(name);
    if (it == a.options.end()) return std::nullopt;
    return it->second.back();
}

std::optional<int> number(const Arguments& a, const std::string& name) {
    const auto text = single(a, name);
    if (!text) return std::nullopt;
    try {
        return std::stoi(*text);
    } catch (const std::exception&) {
        throw analysis::ValueError("--" + name + " needs a number, not " + *text);
    }
}

std::vector<std::string> split_commas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

nlohmann::ordered_json read_json(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::ordered_json::parse(text.str());
}

std::vector<std::string> default_corpus(const std::string& source) {
    const QDir folder(QFileInfo(QString::fromStdString(source)).absolutePath() + QStringLiteral("/../corpus"));
    std::vector<std::string> files;
    for (const QString& name : folder.entryList({QStringLiteral("*.pgn")}, QDir::Files, QDir::Name))
        files.push_back(folder.filePath(name).toStdString());
    return files;
}

int run_make(const Arguments& a) {
    const auto engine = single(a, "engine");
    const auto depth = number(a, "depth");
    if (a.words.size() != 2 || !engine || !depth) return usage();
    const nlohmann::ordered_json source = read_json(a.words[0]);
    const auto given = a.options.find("corpus");
    const std::vector<std::string> corpus_files = given != a.options.end() ? given->second : default_corpus(a.words[0]);
    if (corpus_files.empty()) throw std::runtime_error("No corpus files found");
    const ratingtest::Corpus corpus(corpus_files);

    ratingtest::MakeOptions options;
    options.engine_path = *engine;
    options.depth = *depth;
    options.progress = [](const std::string& label) { std::fprintf(stderr, "ratingtest: %s\n", label.c_str()); };
    const nlohmann::ordered_json data = ratingtest::make_test_data(source, corpus, options);

    const std::string text = analysis::json_text::dump_document(data, 2) + '\n';
    if (!write_file_safely(QString::fromStdString(a.words[1]), QByteArray::fromStdString(text)))
        throw std::runtime_error("Cannot write " + a.words[1]);
    return 0;
}

int run_engine(const Arguments& a) {
    if (a.words.size() != 1) return usage();
    analysis::TestSuiteOptions options;
    options.movetime_ms = number(a, "movetime");
    options.depth = number(a, "depth");
    options.threads = number(a, "threads").value_or(1);
    options.hash_mb = number(a, "hash").value_or(256);
    options.data_path = single(a, "data").value_or(MAROVANT_STAGED_TEST_DATA);
    if (const auto s = single(a, "schools")) options.schools = split_commas(*s);
    if (const auto g = single(a, "games")) options.game_ids = split_commas(*g);
    options.progress = [](int done, int total, const std::string& label) {
        std::fprintf(stderr, "ratingtest: %d/%d %s\n", done, total, label.c_str());
    };
    const analysis::TestSuiteResult result = analysis::run_test_suite(a.words[0], options);
    std::printf("%s\n", analysis::json_text::dump_document(analysis::result_to_dict(result), 2).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return usage();
    const Arguments arguments = parse(argc, argv, 2);
    if (!arguments.ok) return usage();
    const std::string command = argv[1];
    try {
        if (command == "make") return run_make(arguments);
        if (command == "run") return run_engine(arguments);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ratingtest: %s\n", e.what());
        return 1;
    }
    return usage();
}
