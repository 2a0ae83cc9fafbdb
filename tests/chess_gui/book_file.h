#pragma once
// Test support: writes a small Polyglot book for one position.
#include <QFile>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "chesslib/board.h"
#include "chesslib/polyglot.h"

// A book for one position: each move with its weight, in the given order.
inline void write_book(const QString& path, const chess::Board& board,
                       const std::vector<std::pair<chess::Move, std::uint16_t>>& moves) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const std::uint64_t key = chess::polyglot_key(board);
    for (const auto& [move, weight] : moves) {
        const auto raw = std::uint16_t(chess::square_file(move.to) | chess::square_rank(move.to) << 3 |
                                       chess::square_file(move.from) << 6 | chess::square_rank(move.from) << 9);
        uchar record[16] = {};
        qToBigEndian<quint64>(key, record);
        qToBigEndian<quint16>(raw, record + 8);
        qToBigEndian<quint16>(weight, record + 10);
        f.write(reinterpret_cast<const char*>(record), 16);
    }
}
