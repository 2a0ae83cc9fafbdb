#pragma once
// The open PGN file's index as an item model, and the filter over it that the
// game picker shows. Each row's search text is made once, so a filter change
// on tens of thousands of games costs a substring test per row.
#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <vector>

#include "chess_gui/game_records.h"

namespace pgn_index {
// What the filter searches in a game: its White, Black, event and ECO text, lower-cased.
QString search_text(const PgnIndexEntry& game);
// The filter's needle: the text without blanks around it, lower-cased; empty matches all.
QString needle(const QString& filter);
}  // namespace pgn_index

// One row per game, in file order: "#", White, Black, Result, Date, Event, ECO.
// Qt::UserRole holds the game's index in the file; Qt::ToolTipRole its known error, if any.
class PgnIndexModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A function, not a static member: other units' statics are made from it.
    static const QStringList& columns();

    explicit PgnIndexModel(QList<PgnIndexEntry> games, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QString& search_text(int row) const { return search_texts_[static_cast<size_t>(row)]; }

private:
    QList<PgnIndexEntry> games_;
    std::vector<QString> search_texts_;
};

// The games of a PgnIndexModel whose search text holds the filter text.
class PgnGameFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit PgnGameFilter(PgnIndexModel* games, QObject* parent = nullptr);
    void set_filter(const QString& text);

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    const PgnIndexModel* games_;
    QString needle_;
};
