#pragma once
// The analysis databases the GUI works on: the current one (fixed for the run
// once asked for), the pinned one a new run opens, and the recently used ones.
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace db_manager {

// "analysis.db" in the user data folder.
QString default_database_path();

class DbManager : public QObject {
    Q_OBJECT
public:
    explicit DbManager(QObject* parent = nullptr);

    // The cached path; else the pinned database, else the last used one, else
    // the default. The answer is kept for the rest of the run.
    QString current();
    std::optional<QString> main() const;
    void set_main(const QString& path);
    void clear_main();
    QString starting_dir_for_picker() const;
    void set_current(const QString& path);
    QStringList recent() const;
    void add_recent(const QString& path);
    void remove_recent(const QString& path);

signals:
    void current_changed(const QString& path);

private:
    std::optional<QString> current_;
};

// The program's one manager; every user goes through it.
DbManager& instance();

}  // namespace db_manager
