/*
 * Builds the game picker's table over a list of index entries and the proxy that narrows it to a
 * filter text. The model computes each row's lower-cased search text once, in its constructor and
 * in game order, so one row number indexes both lists. The proxy reads those texts through
 * search_text() and only tests whether the needle is a substring. set_filter() lower-cases the
 * needle as the texts were lower-cased, so matching ignores case on both sides.
 */
#include "chess_gui/pgn_index_model.h"

namespace pgn_index {

QString search_text(const PgnIndexEntry& g) {
    // A line end never occurs in a tag value, so no needle spans two fields.
    return QStringList{g.white, g.black, g.event, g.eco}.join(QLatin1Char('\n')).toLower();
}

QString needle(const QString& filter) { return filter.trimmed().toLower(); }

}  // namespace pgn_index

const QStringList& PgnIndexModel::columns() {
    static const QStringList names = {QStringLiteral("#"),    QStringLiteral("White"), QStringLiteral("Black"),
                                      QStringLiteral("Result"), QStringLiteral("Date"),  QStringLiteral("Event"),
                                      QStringLiteral("ECO")};
    return names;
}

PgnIndexModel::PgnIndexModel(QList<PgnIndexEntry> games, QObject* parent)
    : QAbstractTableModel(parent), games_(std::move(games)) {
    // search_texts_ must stay parallel to games_, because search_text(row) indexes it with no
    // bounds check.
    search_texts_.reserve(static_cast<size_t>(games_.size()));
    for (const PgnIndexEntry& g : games_) search_texts_.push_back(pgn_index::search_text(g));
}

int PgnIndexModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : games_.size(); }

int PgnIndexModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns().size(); }

QVariant PgnIndexModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= games_.size()) return {};
    // The row is a source row: a view over the filter gets the game's place in the file, because
    // the proxy maps its index back before asking.
    if (role == Qt::UserRole) return index.row();
    if (role == Qt::TextAlignmentRole && index.column() == 0) return int(Qt::AlignRight | Qt::AlignVCenter);
    const PgnIndexEntry& g = games_[index.row()];
    // The whole row names what is wrong with its game.
    if (role == Qt::ToolTipRole) return g.error.isEmpty() ? QVariant() : QVariant(g.error);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    // The number counts from 1, so row 0 shows "1".
    case 0: return QString::number(index.row() + 1);
    case 1: return g.white;
    case 2: return g.black;
    case 3: return g.result;
    case 4: return g.date;
    case 5: return g.event;
    case 6: return g.eco;
    default: return {};
    }
}

QVariant PgnIndexModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns().size())
        return {};
    return columns()[section];
}

PgnGameFilter::PgnGameFilter(PgnIndexModel* games, QObject* parent) : QSortFilterProxyModel(parent), games_(games) {
    setSourceModel(games);
}

void PgnGameFilter::set_filter(const QString& text) {
    const QString needle = pgn_index::needle(text);
    // A needle that does not change skips the rebuild, for example when only a trailing blank was
    // typed after "carlsen".
    if (needle == needle_) return;
    needle_ = needle;
    // The whole mapping is rebuilt in one pass: cheaper on a large index than the
    // row-by-row removals and insertions of invalidateFilter().
    invalidate();
}

bool PgnGameFilter::filterAcceptsRow(int source_row, const QModelIndex&) const {
    // An empty needle accepts every row, so clearing the filter shows the whole index again.
    return needle_.isEmpty() || games_->search_text(source_row).contains(needle_);
}
