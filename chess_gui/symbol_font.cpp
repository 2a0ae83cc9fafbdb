/*
 * Picks a font family whose own face draws every NAG symbol, so no symbol falls back to another
 * face. family_with_glyphs tries the family and then its Qt substitutes in order, asking
 * face_has_glyphs about each one; that check tests every UCS-4 code point against the raw face.
 */
#include "chess_gui/symbol_font.h"

#include <QFont>
#include <QRawFont>
#include <QVector>

#include <algorithm>

bool face_has_glyphs(const QString& family, const QString& text) {
    // The face itself, without the per-character fallback a QFont brings.
    const QRawFont face = QRawFont::fromFont(QFont(family));
    if (!face.isValid()) return false;
    const QVector<uint> characters = text.toUcs4();
    return std::all_of(characters.begin(), characters.end(),
                       [&face](uint c) { return face.supportsCharacter(c); });
}

QString family_with_glyphs(const QString& family, const QStringList& symbols) {
    // The symbols are joined so that one check covers them all. An empty list gives empty text,
    // which any valid face passes.
    const QString text = symbols.join(QString());
    QStringList candidates{family};
    candidates += QFont::substitutes(family);
    for (const QString& candidate : qAsConst(candidates))
        if (face_has_glyphs(candidate, text)) return candidate;
    return family;
}
