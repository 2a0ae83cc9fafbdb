#pragma once
// The dialog that turns a game into a measurement: a free run on an Arena log
// or a PGN file, a stored game of an analysis database written back into its
// row, or a batch of stored games analysed one after another.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "chess_gui/analysis/database.h"
#include "chess_gui/analysis/engine_adapter.h"
#include "chess_gui/analysis/measurements.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class UiPrompts;

namespace analysis {

class EngineAnalysisWorker;

// The texts of a batch's summary box.
struct BatchFailure {
    GameId id = 0;
    QString header;
    QString error;
};
struct BatchSummary {
    QString icon;  // "information" or "warning"
    QString text;
    QString details;  // empty without failures
};
BatchSummary batch_summary(int succeeded, const std::vector<BatchFailure>& failed, int total, bool stop_requested);
// "{white} vs {black} ({date})", "—" for an empty date; "game #{id}" without a row.
QString stored_game_header_text(const QString& db_path, GameId id);

inline constexpr int ANALYSIS_ENGINE_RATING = 3800;
inline constexpr int MESSAGE_CUT = 800;

class AnalyzeDialog : public QDialog {
    Q_OBJECT
public:
    // At most one of `stored_game_id` and `batch_ids` is given; both need `db_path`.
    AnalyzeDialog(const QString& engine_path, QWidget* parent = nullptr, const QString& db_path = QString(),
                  std::optional<GameId> stored_game_id = std::nullopt,
                  std::optional<QList<GameId>> batch_ids = std::nullopt, UiPrompts* prompts = nullptr);
    ~AnalyzeDialog() override;

    // For a stored game: reads it and sets the dialog up; false (after a "Load
    // failed" box) when it cannot be read, and the dialog must not be shown.
    // True for the other set-ups.
    bool load();

    // Cancel, Escape and the close button: see the .cpp for the batch meaning.
    void reject() override;

    EngineConfig engine_config() const;
    // The start position of the last PGN-file run when it came from a FEN tag;
    // empty for a standard start or an Arena log.
    const std::optional<std::string>& run_start_fen() const { return run_start_fen_; }
    // The running or last worker (tests watch it).
    EngineAnalysisWorker* worker() const { return worker_; }

    // Widgets, reachable for tests and screenshots.
    QGroupBox* source_group = nullptr;
    QGroupBox* engine_group = nullptr;
    QRadioButton* log_radio = nullptr;
    QRadioButton* pgn_radio = nullptr;
    QLineEdit* log_path = nullptr;
    QLineEdit* pgn_path = nullptr;
    QPushButton* log_browse = nullptr;
    QPushButton* pgn_browse = nullptr;
    QLineEdit* engine_path_edit = nullptr;
    QToolButton* engine_browse = nullptr;
    QRadioButton* fixed_depth_radio = nullptr;
    QRadioButton* timed_radio = nullptr;
    QWidget* depth_presets = nullptr;
    QWidget* time_presets = nullptr;
    QList<QRadioButton*> depth_preset_radios;
    QList<QRadioButton*> time_preset_radios;
    QRadioButton* advanced_radio = nullptr;
    QSpinBox* depth_spin = nullptr;
    QSpinBox* movetime_spin = nullptr;
    QRadioButton* multipv_top_radio = nullptr;
    QRadioButton* multipv_all_radio = nullptr;
    QSpinBox* multipv_spin = nullptr;
    QSpinBox* hash_spin = nullptr;
    QSpinBox* threads_spin = nullptr;
    QSpinBox* engine_rating_spin = nullptr;  // never shown
    QProgressBar* progress_bar = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* run_button = nullptr;
    QLabel* game_label = nullptr;         // stored game
    QLabel* batch_note = nullptr;         // batch
    QLabel* batch_game_label = nullptr;   // batch: the game in hand

signals:
    void measurement_ready(const analysis::Measurement& measurement);

private:
    void build();
    void add_top_label(QLabel* label);
    void on_source_changed();
    void on_mode_changed();
    void apply_presets();
    void on_advanced_toggled();
    void browse_log();
    void browse_pgn();
    void browse_engine();
    void on_run();
    void run_arena_log();
    void run_pgn();
    // Starts the stored game in hand; false with `error` set when it ended
    // before a worker started (in a batch; outside one the box is shown).
    bool start_stored_run(QString* error);
    bool engine_exists(QString* error);
    void set_running(bool running);
    void start_worker(const QString& path, bool remove_file);
    void on_progress(int done, int total);
    void on_worker_ok(const Measurement& m);
    void on_worker_failed(const QString& message);
    void start_batch();
    // Starts games until one runs or the batch is over (a loop, never recursion).
    void advance_batch();
    void request_stop();
    void show_summary();
    // Marks the worker cancelled, waits up to 2000 ms and lets go of it.
    void cancel_worker();
    bool in_batch() const { return batch_ids_.has_value(); }
    UiPrompts& prompts() const;

    QString default_engine_path_;
    QString db_path_;
    std::optional<GameId> stored_game_id_;
    std::optional<QList<GameId>> batch_ids_;
    UiPrompts* prompts_ = nullptr;
    EngineAnalysisWorker* worker_ = nullptr;
    int run_token_ = 0;  // results of an older run are dropped
    bool batch_started_ = false;
    int batch_index_ = 0;
    std::vector<std::pair<GameId, QString>> succeeded_;
    std::vector<BatchFailure> failed_;
    bool stop_requested_ = false;
    QString temp_pgn_path_;
    std::optional<std::string> run_start_fen_;
    QButtonGroup* source_buttons_ = nullptr;
    QButtonGroup* mode_buttons_ = nullptr;
    QButtonGroup* depth_buttons_ = nullptr;
    QButtonGroup* time_buttons_ = nullptr;
    QButtonGroup* multipv_buttons_ = nullptr;
};

}  // namespace analysis
