/*
 * Supplies the text of each table cell and runs the game table model's paging. Counting and page
 * reads each open the database anew and turn any exception into an empty result, so a failed count
 * gives zero rows and a failed page gives empty cells. row_at splits a row number into a page
 * index and a place in that page. page() keeps at most MAX_CACHED_PAGES pages in a list ordered by
 * use, moving a hit to the back and dropping from the front. A new path or new filters clear the
 * cache and count again, while a sort only clears the cache.
 */
#include "chess_gui/analysis/dialogs/database_model.h"

#include <exception>

#include "chess_gui/analysis/value_format.h"

namespace analysis {

namespace {

// A side's rating as a whole number; a row without one shows the dash.
QString strength_text(const GameSummary& g, bool white) {
    // A rating of exactly 0.0 is taken as no rating, so a real zero would also show as the dash.
    const double value = side_rating(g, white);
    return value == 0.0 ? MISSING_VALUE : whole_number(value);
}

}  // namespace

QString game_cell_text(const GameSummary& g, int column) {
    switch (column) {
    case 0: return QString::number(g.game_id);
    case 1: return g.is_analyzed ? "Analyzed" : "Imported";
    case 2: return QString::fromStdString(g.white);
    case 3: return QString::fromStdString(g.black);
    case 4: return QString::fromStdString(g.date);
    case 5: return QString::fromStdString(g.event);
    case 6: return QString::fromStdString(g.eco);
    case 7: return QString::fromStdString(g.result);
    case 8: return QString::number(g.n_plies);
    // For an imported game the rating, engine and mode columns show the dash, whatever those
    // fields of the row hold.
    case 9: return g.is_analyzed ? strength_text(g, true) : MISSING_VALUE;
    case 10: return g.is_analyzed ? strength_text(g, false) : MISSING_VALUE;
    case 11: return g.is_analyzed ? QString::fromStdString(g.engine_id) : MISSING_VALUE;
    case 12:
        if (!g.is_analyzed) return MISSING_VALUE;
        // A MultiPV of 2 or more reads "perfect"; 1, or any smaller value, reads "imperfect".
        return g.engine_multipv >= 2 ? "perfect" : "imperfect";
    // A column outside 0 to 12 gives an empty string.
    default: return {};
    }
}

GameTableModel::GameTableModel(const QString& db_path, QObject* parent)
    : QAbstractTableModel(parent), db_path_(db_path) {
    // The count is taken once here, and rowCount reports it until the next reset.
    total_ = count();
}

void GameTableModel::set_db_path(const QString& path) {
    db_path_ = path;
    reset();
}

void GameTableModel::set_filters(const GameFilters& filters) {
    filters_ = filters;
    reset();
}

void GameTableModel::set_sort(int column, Qt::SortOrder order) {
    // An invalid column leaves the sort, the order clause and the cache as they were.
    if (column < 0 || column >= static_cast<int>(COLUMNS.size())) return;
    sort_column_ = column;
    sort_order_ = order;
    // For example, column 8 descending gives "n_plies DESC". The clause is built only from the
    // constant COLUMNS table.
    order_ = QString("%1 %2").arg(COLUMNS[column].sort_key, order == Qt::AscendingOrder ? "ASC" : "DESC");
    // There is no count here, because sorting reorders the same matching games. Only the cached
    // pages, which hold rows in the old order, are dropped.
    beginResetModel();
    pages_.clear();
    endResetModel();
}

void GameTableModel::reset() {
    beginResetModel();
    pages_.clear();
    total_ = count();
    endResetModel();
}

int GameTableModel::count() const {
    // This counts every attempt, including ones that fail.
    ++counts_;
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        return db.count_games(filters_);
    } catch (const std::exception&) {
        // A missing or unreadable file shows as an empty table rather than an error.
        return 0;
    }
}

const GameTableModel::Page* GameTableModel::page(int index) const {
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->first != index) continue;
        pages_.splice(pages_.end(), pages_, it);  // now the most recently used
        return &pages_.back().second;
    }
    ++page_loads_;
    Page rows;
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        // Page 3, with 200 rows per page, reads rows 600 to 799 in the current order.
        rows = db.list_games(filters_, PAGE_SIZE, index * PAGE_SIZE, order_.toStdString());
    } catch (const std::exception&) {
        // A failure is not cached, so the next cell that is asked for runs the query again.
        return nullptr;
    }
    pages_.emplace_back(index, std::move(rows));
    while (static_cast<int>(pages_.size()) > MAX_CACHED_PAGES) pages_.pop_front();
    return &pages_.back().second;
}

const GameSummary* GameTableModel::row_at(int row) const {
    if (row < 0 || row >= total_) return nullptr;
    const int index = row / PAGE_SIZE;
    const Page* rows = page(index);
    // Row 450 falls in page 2, at place 450 - 400 = 50.
    const std::size_t place = static_cast<std::size_t>(row - index * PAGE_SIZE);
    // A page shorter than the count expected, for example after rows left the database, gives null
    // instead of reading past its end.
    if (!rows || place >= rows->size()) return nullptr;
    return &(*rows)[place];
}

std::optional<GameId> GameTableModel::game_id_at(int row) {
    const GameSummary* g = row_at(row);
    if (!g) return std::nullopt;
    return g->game_id;
}

std::optional<GameSummary> GameTableModel::game_summary_at(int row) {
    const GameSummary* g = row_at(row);
    if (!g) return std::nullopt;
    return *g;
}

// The table is flat: no index has children.
int GameTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : total_; }

int GameTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(COLUMNS.size());
}

QVariant GameTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= static_cast<int>(COLUMNS.size())) return {};
    return QString(COLUMNS[section].header);
}

QVariant GameTableModel::data(const QModelIndex& index, int role) const {
    // The edit role gets the same text as the display role.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const GameSummary* g = row_at(index.row());
    if (!g) return {};
    return game_cell_text(*g, index.column());
}

}  // namespace analysis
