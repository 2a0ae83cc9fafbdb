#pragma once
// The rating test's windows: the school picker, and the pass through one
// school on the board with feedback after every move and the school rating at
// the end. Both keep the training store open while they live; progress is
// saved there after every answer, so a school can be finished another day.
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "chess_gui/training/rating_test.h"
#include "chesslib/types.h"

class BoardWidget;
class PuzzleDatabase;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTextBrowser;
class QTimer;
class UiPrompts;

inline constexpr const char* GOOD = "#2E9E4F";  // a score of 0 or more
inline constexpr const char* BAD = "#D64545";   // a negative score
inline constexpr int BEST_MOVE_PAUSE_MS = 3000;

class RatingTestSchools : public QDialog {
    Q_OBJECT
public:
    static const QStringList COLUMNS;

    // Opens the training store first: a store that cannot be opened throws
    // and no window is made. Test data that cannot be loaded is reported and
    // leaves the picker empty.
    explicit RatingTestSchools(QWidget* parent = nullptr, UiPrompts* prompts = nullptr);
    ~RatingTestSchools() override;

    // Takes one school; by default RatingTestSession, modally. Tests replace it.
    std::function<void(const nlohmann::ordered_json& data, const QString& slug)> run_session;

    void start();
    void discard_progress();
    void fill_table();
    // Every way of closing ends here: the store is closed once.
    void done(int result) override;

    QTableWidget* table = nullptr;
    QPushButton* discard_button = nullptr;
    QPushButton* start_button = nullptr;
    QPushButton* close_button = nullptr;

private:
    UiPrompts& prompts() const;
    QString selected_slug() const;

    UiPrompts* prompts_ = nullptr;
    std::unique_ptr<PuzzleDatabase> store_;
    nlohmann::ordered_json data_;
    std::vector<training::SchoolSummary> schools_;
};

class RatingTestSession : public QDialog {
    Q_OBJECT
public:
    RatingTestSession(const nlohmann::ordered_json& data, const QString& slug, QWidget* parent = nullptr);
    ~RatingTestSession() override;

    const training::SchoolSession& session() const { return session_; }
    // The pause before the next position after a best move (tests shorten it).
    void set_best_move_pause(int ms);

    void answer_move(const chess::Move& move);
    void next_position();
    // Every way of closing ends here: timer stopped, progress saved, store
    // closed, once.
    void done(int result) override;

    QLabel* title_label = nullptr;
    QLabel* subtitle_label = nullptr;
    QProgressBar* progress_bar = nullptr;
    BoardWidget* board = nullptr;
    QTextBrowser* result_view = nullptr;
    QLabel* turn_label = nullptr;
    QLabel* feedback_label = nullptr;
    QLabel* detail_label = nullptr;
    QLabel* running_label = nullptr;
    QPushButton* next_button = nullptr;
    QPushButton* close_button = nullptr;
    QTimer* pause_timer = nullptr;

private:
    void show_position();
    void show_progress();
    void show_result();
    // Seconds since this opening of the window (earlier openings don't count).
    qint64 elapsed_seconds() const;
    void set_locked(bool locked);
    void save_progress();
    void record_run();
    void close_once();

    training::SchoolSession session_;
    QString slug_;
    std::unique_ptr<PuzzleDatabase> store_;
    QElapsedTimer opened_;
    bool locked_ = false;
    bool recorded_ = false;
    bool closed_ = false;
};
