// Draws the program's icon, a knight on the brand-coloured tile, and writes
// it as an ICO file: iconmaker OUTPUT.ico
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

// Paints a 64-pixel icon with antialiasing onto a transparent image: a rounded tile, a small dot
// near its top-right corner, and the knight glyph centred over them. It then saves the image in
// ICO format to the single path given on the command line.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: iconmaker OUTPUT.ico\n");
        return 2;
    }
    // Set before QGuiApplication is built, so the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const int size = 64;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#1a1a2e"));
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 10, 10);
    painter.setBrush(QColor("#e94560"));
    // The dot's centre is 12 px in from the top and right edges, with a radius of 5 px.
    painter.drawEllipse(QPointF(size - 12, 12), 5, 5);

    QFont font("DejaVu Sans");
    font.setPixelSize(50);
    QPainterPath knight;
    // The text path starts at the origin on its baseline, so its box lies mostly at negative y.
    knight.addText(0, 0, font, QString::fromUtf8("\u265e"));
    const QRectF box = knight.boundingRect();
    // Moves the glyph's box centre to the image centre, then 2 px lower.
    painter.translate(size / 2.0 - box.center().x(), size / 2.0 - box.center().y() + 2);
    painter.setBrush(QColor("#f0f0f0"));
    painter.drawPath(knight);
    painter.end();

    // The "ico" format relies on Qt's ICO image plugin; when the write fails, the writer's error
    // is printed.
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "ico");
    if (!writer.write(image)) {
        std::fprintf(stderr, "iconmaker: %s\n", writer.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
