/*
 * Shows the book panel for the last position it was given, rebuilding the whole HTML on each
 * position, theme or font change. update_position keeps a copy of the board and redraws; redraw
 * gathers the opening name, master-game statistics and book rows through helpers that turn any
 * exception into nothing to show, then passes them to the book_panel builders. Clicked links are
 * never followed; a "move:" link becomes move_selected with its UCI text.
 */
#include "chess_gui/book_widget.h"

#include "chess_gui/book_html.h"
#include "chess_gui/openings.h"
#include "chess_gui/paths.h"
#include "chess_gui/theme.h"
#include "chesslib/polyglot.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Font size limits for zooming, which moves in steps of 2 from 16.
constexpr int kMinFont = 10, kMaxFont = 32;

std::optional<book_panel::OpeningName> opening_of(const chess::Board& board) {
    try {
        const auto line = openings::classify(board);
        if (!line) return std::nullopt;
        // A missing variation becomes an empty string, which header_html treats as having none.
        return book_panel::OpeningName{line->eco, line->opening, line->variation.value_or(QString())};
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<book_panel::StatRow> stats_of(const chess::Board& board) {
    std::vector<book_panel::StatRow> rows;
    try {
        for (const auto& s : openings::stats_for(board)) rows.push_back({s.uci, s.san, s.games, s.score});
    } catch (...) {
        // A failure part-way through drops the rows already read, so the statistics appear whole
        // or not at all.
        rows.clear();
    }
    return rows;
}

// The book is read anew each time, so a replaced or deleted file is noticed.
std::vector<book_panel::BookRow> book_of(const QString& path, const chess::Board& board) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    try {
        // encodeName gives the path in the local file-name encoding for the reader's std::string.
        const auto reader = chess::polyglot::Reader::open(QFile::encodeName(path).toStdString());
        if (!reader) return {};
        return book_panel::book_rows(board, reader->find_all(board));
    } catch (...) {
        return {};
    }
}

}  // namespace

// The book is looked for once here; a book that appears later is not found by this widget.
BookWidget::BookWidget(QWidget* parent) : QTextBrowser(parent), book_path_(find_book()) {
    setMaximumHeight(200);
    // With link opening off, a click never navigates, so the anchorClicked handler is its only
    // effect.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const QString link = url.toString();
        // mid(5) removes the five characters of "move:".
        if (link.startsWith(QLatin1String("move:"))) emit move_selected(link.mid(5));
    });
    // refresh_theme also redraws, which before any position shows only the empty text.
    refresh_theme();
}

QString BookWidget::find_book() {
    QStringList candidates{QDir(paths::app_dir()).filePath("champions.bin")};
    if (paths::is_frozen()) candidates << QDir(paths::app_dir()).filePath("_internal/champions.bin");
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile()) return c;
    return {};
}

void BookWidget::update_position(const chess::Board& board) {
    last_board_ = board;
    redraw();
}

void BookWidget::refresh_theme() {
    setStyleSheet(QStringLiteral("QTextBrowser { font-family: 'Segoe UI'; font-size: %1px; background: %2; color: %3;"
                                 " border: 1px solid %4; border-radius: 4px; padding: 6px; }")
                      .arg(font_size_)
                      .arg(theme::get("panel_bg"), theme::get("text"), theme::get("border")));
    // The HTML holds theme colours and the font size, so it must be rebuilt.
    redraw();
}

void BookWidget::redraw() {
    if (!last_board_) {
        setHtml(book_panel::empty_html());
        return;
    }
    const QString header = book_panel::header_html(opening_of(*last_board_), stats_of(*last_board_), font_size_);
    setHtml(book_panel::panel_html(header, book_of(book_path_, *last_board_), font_size_));
}

void BookWidget::change_font(int delta) {
    // At a limit the clamped size equals the current one and nothing is redrawn, e.g. 32 plus 2
    // stays 32.
    const int size = std::clamp(font_size_ + delta, kMinFont, kMaxFont);
    if (size == font_size_) return;
    font_size_ = size;
    refresh_theme();
}

void BookWidget::zoom_in() { change_font(2); }
void BookWidget::zoom_out() { change_font(-2); }
