#pragma once
// The score line and per-game table of an engine match. The owner also writes
// a tournament crosstable into it, sized by font_size().
#include <QList>
#include <QTextBrowser>

#include "chess_gui/game_records.h"

// What the match table shows for one state of a match, as HTML. Engine labels
// are outside text and are escaped.
struct MatchSummary {
    QList<MatchResultRow> results;
    QString label1, label2;
    double score1 = 0, score2 = 0;
    int current_game = 0, total_games = 0;
    bool running = false;
};
QString match_table_html(const MatchSummary& match, int font_size_pt);
// A score in its shortest form: 2.5, 3, 0.
QString score_text(double score);

class MatchTableWidget : public QTextBrowser {
    Q_OBJECT
    Q_PROPERTY(int font_size READ font_size)
public:
    explicit MatchTableWidget(QWidget* parent = nullptr);

    int font_size() const { return font_size_; }
    void refresh_theme();
    void zoom_in();
    void zoom_out();
    void update_results(const QList<MatchResultRow>& results, const QString& label1, const QString& label2,
                        double score1, double score2, int current_game, int total_games, bool running);

signals:
    // The look changed: the owner is to fill the table again.
    void redraw_requested();

private:
    void set_font_size(int size);
    int font_size_ = 10;
};
