#pragma once
// The puzzle-set library: the sets of the training store with their
// progress; it loads the shipped sets the store lacks, imports a user's PGN
// file as a set, removes a set and starts the trainer on one.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PuzzleDatabase;
class QPushButton;
class QTableWidget;
class UiPrompts;

class TrainingSets : public QDialog {
    Q_OBJECT
public:
    static const QStringList COLUMNS;

    // Opens the training store first: a store that cannot be opened throws
    // (SQLite::Exception with the database's message) and no window is made.
    explicit TrainingSets(const QString& engine_path = QString(), QWidget* parent = nullptr,
                          UiPrompts* prompts = nullptr);
    ~TrainingSets() override;

    // Runs the trainer on a set; by default TacticsTrainer, modally. Tests replace it.
    std::function<void(const QString& store_path, qint64 set_id, const QString& set_name, const QString& engine_path)>
        run_trainer;

    void import_pgn();
    void remove_set();
    void train();
    void fill_table();
    // Every way of closing ends here: the store is closed once.
    void done(int result) override;

    QTableWidget* table = nullptr;
    QPushButton* import_button = nullptr;
    QPushButton* remove_button = nullptr;
    QPushButton* train_button = nullptr;
    QPushButton* close_button = nullptr;

private:
    UiPrompts& prompts() const;
    // The selected set's id and name; id 0 when none.
    std::pair<qint64, QString> selected() const;

    QString engine_path_;
    UiPrompts* prompts_ = nullptr;
    std::unique_ptr<PuzzleDatabase> store_;
};
