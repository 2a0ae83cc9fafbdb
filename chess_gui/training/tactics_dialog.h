#pragma once
// The tactics trainer: one puzzle set worked through on a board, with a
// clock, retries at a lower worth, the solution on request and the results
// written to the training store. What it shows comes from TacticsSession.
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class BoardWidget;
class PuzzleDatabase;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class UiPrompts;

namespace analysis {
struct MoveAnalysis;
}
namespace tactics {
class TacticsSession;
using Judge = std::function<std::vector<analysis::MoveAnalysis>(const QString& fen)>;
}  // namespace tactics

class TacticsTrainer : public QDialog {
    Q_OBJECT
public:
    // Judges moves with the engine at `engine_path` (none when empty).
    // Throws when the store cannot be opened.
    TacticsTrainer(const QString& store_path, qint64 set_id, const QString& set_name,
                   const QString& engine_path = QString(), QWidget* parent = nullptr);
    // The same with a judge of the caller's (tests).
    TacticsTrainer(const QString& store_path, qint64 set_id, const QString& set_name, tactics::Judge judge,
                   QWidget* parent = nullptr);
    ~TacticsTrainer() override;

    void set_prompts(UiPrompts* prompts) { prompts_ = prompts; }
    tactics::TacticsSession& session() { return *session_; }

    // The Close button, Escape and the window's close button all end here:
    // timers stopped, the position stored and the store closed, once.
    void done(int result) override;

    // The widgets, for the owner's and the tests' eyes.
    QLabel* title_label = nullptr;
    QLabel* stipulation_label = nullptr;
    QLabel* clock_label = nullptr;
    QComboBox* limit_box = nullptr;
    QLabel* average_label = nullptr;
    QLabel* solved_label = nullptr;
    QProgressBar* progress = nullptr;
    BoardWidget* board = nullptr;
    QLabel* status_label = nullptr;
    QLabel* detail_label = nullptr;
    QLabel* stats_label = nullptr;
    QPushButton* check_button = nullptr;
    QPushButton* show_button = nullptr;
    QPushButton* previous_button = nullptr;
    QPushButton* next_button = nullptr;
    QPushButton* close_button = nullptr;
    QTimer* clock_timer = nullptr;
    QTimer* advance_timer = nullptr;

    // Draws what the session holds.
    void refresh();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    // Stops the timers, stores the position and closes the store, once.
    void finish();
    void on_check_my_move();
    void store_safely(const std::function<void()>& write);
    UiPrompts& prompts() const;

    qint64 set_id_;
    QString set_name_;
    std::unique_ptr<PuzzleDatabase> store_;
    std::unique_ptr<tactics::TacticsSession> session_;
    UiPrompts* prompts_ = nullptr;
    bool closed_ = false;
};
