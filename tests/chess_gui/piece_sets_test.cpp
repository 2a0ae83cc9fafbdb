// Every shipped piece set has all twelve images, and each is an SVG that draws
// inside its square: white pieces with a white body, every piece with black lines.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace {

const char* const kSets[] = {"pieces", "pieces_merida", "pieces_alpha", "pieces_cardinal"};
const char* const kPieces[] = {"wK", "wQ", "wR", "wB", "wN", "wP", "bK", "bQ", "bR", "bB", "bN", "bP"};

TEST(PieceSets, EveryImageLoadsAndDrawsInsideItsSquare) {
    for (const char* set : kSets) {
        for (const char* piece : kPieces) {
            const QString path = QString(MAROVANT_SOURCE_DIR) + "/chess_gui/resources/" + set + "/" + piece + ".svg";
            SCOPED_TRACE(path.toStdString());
            QSvgRenderer svg(path);
            ASSERT_TRUE(svg.isValid());
            EXPECT_EQ(svg.viewBox(), QRect(0, 0, 100, 100));

            QImage img(64, 64, QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            QPainter p(&img);
            svg.render(&p);
            p.end();
            int white = 0, black = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.alpha() < 250) continue;
                    if (c.lightness() > 240) ++white;
                    if (c.lightness() < 15) ++black;
                }
            if (piece[0] == 'w') {
                EXPECT_GT(white, 100);
            }
            EXPECT_GT(black, 100);
            // Nothing touches the border: the piece keeps clear of the square's edge.
            for (int i = 0; i < 64; ++i) {
                EXPECT_EQ(qAlpha(img.pixel(i, 0)), 0);
                EXPECT_EQ(qAlpha(img.pixel(0, i)), 0);
            }
        }
    }
}

// The build stages the sets where the program looks for them.
TEST(PieceSets, StagedBesideTheProgram) {
    for (const char* set : kSets) {
        for (const char* piece : kPieces) {
            const QString rel = QString("/chess_gui/resources/") + set + "/" + piece + ".svg";
            QFile source(QString(MAROVANT_SOURCE_DIR) + rel), staged(QString(MAROVANT_BIN_DIR) + rel);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            ASSERT_TRUE(staged.open(QIODevice::ReadOnly)) << staged.fileName().toStdString();
            EXPECT_EQ(source.readAll(), staged.readAll()) << rel.toStdString();
        }
    }
}

}  // namespace
