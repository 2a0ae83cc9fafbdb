#pragma once
// The browser's game table: a Qt table model over the games of an analysis
// database that match the filters. It holds no copy of the table: the rows are
// read a page at a time when the view asks for a cell, a few recent pages are
// kept, and a header click sorts in the database.
#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "chess_gui/analysis/database.h"

namespace analysis {

struct TableColumn {
    const char* header;
    const char* sort_key;
};
inline constexpr std::array<TableColumn, 13> COLUMNS{{{"#", "id"},
                                                      {"Status", "is_analyzed"},
                                                      {"White", "white"},
                                                      {"Black", "black"},
                                                      {"Date", "date"},
                                                      {"Event", "event"},
                                                      {"ECO", "eco"},
                                                      {"Result", "result"},
                                                      {"Plies", "n_plies"},
                                                      {"W-GSR", "white_gsr_overall"},
                                                      {"B-GSR", "black_gsr_overall"},
                                                      {"Engine", "engine_id"},
                                                      {"Mode", "engine_multipv"}}};
inline constexpr int PAGE_SIZE = 200;
inline constexpr int MAX_CACHED_PAGES = 6;

// The text of one cell of a summary row.
QString game_cell_text(const GameSummary& game, int column);

class GameTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GameTableModel(const QString& db_path, QObject* parent = nullptr);

    void set_db_path(const QString& path);
    void set_filters(const GameFilters& filters);
    void set_sort(int column, Qt::SortOrder order);
    void sort(int column, Qt::SortOrder order) override { set_sort(column, order); }
    // Empties the page cache and counts the matching games again.
    void reset();

    std::optional<GameId> game_id_at(int row);
    std::optional<GameSummary> game_summary_at(int row);
    int total() const { return total_; }
    const QString& db_path() const { return db_path_; }
    int sort_column() const { return sort_column_; }
    Qt::SortOrder sort_order() const { return sort_order_; }
    // How many page queries ran so far, for checking the paging.
    int page_loads() const { return page_loads_; }
    // How many counts ran so far: a reset costs one, a sort none.
    int counts() const { return counts_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    using Page = std::vector<GameSummary>;
    const GameSummary* row_at(int row) const;
    const Page* page(int index) const;
    int count() const;

    QString db_path_;
    GameFilters filters_;
    QString order_ = "id DESC";
    int sort_column_ = 0;
    Qt::SortOrder sort_order_ = Qt::DescendingOrder;
    int total_ = 0;
    // Least recently used first. Reading a cell is const for Qt but fills the
    // cache, hence mutable.
    mutable std::list<std::pair<int, Page>> pages_;
    mutable int page_loads_ = 0;
    mutable int counts_ = 0;
};

}  // namespace analysis
