// piecegen: writes the twelve piece images of one set (wK.svg ... bP.svg) from
// the chess glyphs (U+2654..U+265F) of a font file.
//
//   piecegen FONT_FILE OUT_DIR "FONT NAME, LICENCE"
//
// Each image is two paths: the piece's silhouette filled white, then the glyph
// itself in black. White pieces use the outline glyphs, black pieces the solid
// ones, so a white piece reads as a white body with black lines and a black
// piece as a black body whose inner lines show white on any square colour.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kBox = 100.0;     // viewBox side
constexpr double kPieceSpan = 86.0;  // tallest/widest glyph of the set
constexpr double kBaseLine = 93.0;   // every piece stands on this line

struct Glyph {
    QString name;     // "wK" ...
    QChar symbol;
};

// White glyphs first (K Q R B N P at U+2654..2659), then the black ones.
std::vector<Glyph> all_glyphs() {
    const char* letters = "KQRBNP";
    std::vector<Glyph> out;
    for (int colour = 0; colour < 2; ++colour)
        for (int i = 0; i < 6; ++i)
            out.push_back({QString(colour ? 'b' : 'w') + QChar(letters[i]),
                           QChar(0x2654 + colour * 6 + i)});
    return out;
}

// The glyph split into its closed contours.
std::vector<QPainterPath> contours(const QPainterPath& path) {
    std::vector<QPainterPath> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            out.emplace_back();
            out.back().moveTo(e.x, e.y);
        } else if (out.empty()) {
            continue;
        } else if (e.type == QPainterPath::LineToElement) {
            out.back().lineTo(e.x, e.y);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            const auto c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            out.back().cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
        }
    }
    return out;
}

double signed_area(const QPainterPath& contour) {
    const QPolygonF poly = contour.toFillPolygon();
    double a = 0;
    for (int i = 0; i + 1 < poly.size(); ++i)
        a += poly[i].x() * poly[i + 1].y() - poly[i + 1].x() * poly[i].y();
    return a / 2;
}

// Outer contours share the orientation of the largest one; holes run the
// other way. Keeping only the outer ones (non-zero fill) closes every hole.
QPainterPath silhouette(const QPainterPath& glyph) {
    const auto parts = contours(glyph);
    double largest = 0;
    for (const auto& c : parts)
        if (std::fabs(signed_area(c)) > std::fabs(largest)) largest = signed_area(c);
    QPainterPath out;
    for (const auto& c : parts)
        if (signed_area(c) * largest > 0) out.addPath(c);
    return out;
}

QString num(double v) { return QString::number(std::round(v * 100) / 100, 'f', 2).remove(QRegExp("\\.?0+$")); }

QString svg_path_data(const QPainterPath& path) {
    QString d;
    bool open = false;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (open) d += "Z";
            d += "M" + num(e.x) + " " + num(e.y);
            open = true;
            break;
        case QPainterPath::LineToElement:
            d += "L" + num(e.x) + " " + num(e.y);
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= path.elementCount()) break;
            const auto c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            d += "C" + num(e.x) + " " + num(e.y) + " " + num(c2.x) + " " + num(c2.y) + " " +
                 num(end.x) + " " + num(end.y);
            i += 2;
            break;
        }
        default:
            break;
        }
    }
    if (open) d += "Z";
    return d;
}

QPainterPath glyph_path(const QRawFont& font, QChar symbol) {
    const auto idx = font.glyphIndexesForString(QString(symbol));
    if (idx.isEmpty() || idx[0] == 0) return {};
    return font.pathForGlyph(idx[0]);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: piecegen FONT_FILE OUT_DIR \"FONT NAME, LICENCE\"\n");
        return 2;
    }
    const QRawFont font(QString::fromLocal8Bit(argv[1]), 1000);
    if (!font.isValid()) {
        std::fprintf(stderr, "piecegen: cannot read font %s\n", argv[1]);
        return 1;
    }
    const QString source = QString::fromUtf8(argv[3]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "piecegen: cannot create %s\n", argv[2]);
        return 1;
    }

    const auto glyphs = all_glyphs();
    std::vector<QPainterPath> paths;
    double span = 0;
    for (const auto& g : glyphs) {
        paths.push_back(glyph_path(font, g.symbol));
        if (paths.back().isEmpty()) {
            std::fprintf(stderr, "piecegen: font has no glyph for %s\n", qPrintable(g.name));
            return 1;
        }
        const QRectF r = paths.back().boundingRect();
        span = std::max({span, r.width(), r.height()});
    }
    const double scale = kPieceSpan / span;

    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Both colours of a piece share the white glyph's placement, so they
        // line up on the board.
        const QRectF ref = paths[i % 6].boundingRect();
        QTransform t;
        t.translate(kBox / 2 - ref.center().x() * scale, kBaseLine - ref.bottom() * scale);
        t.scale(scale, scale);
        const QPainterPath glyph = t.map(paths[i]);
        const QPainterPath body = silhouette(glyph);

        QFile f(out.filePath(glyphs[i].name + ".svg"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "piecegen: cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
        QTextStream s(&f);
        s.setCodec("UTF-8");
        s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          << "<!-- Made by piecegen from the font " << source.toHtmlEscaped() << " -->\n"
          << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">\n"
          << "<path fill=\"#ffffff\" d=\"" << svg_path_data(body) << "\"/>\n"
          << "<path fill=\"#000000\" d=\"" << svg_path_data(glyph) << "\"/>\n"
          << "</svg>\n";
    }
    return 0;
}
