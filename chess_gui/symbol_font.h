#pragma once
// The face the NAG symbols are drawn in. Qt draws a character that a font
// lacks in some other face, at that face's own size and weight: the plus over
// equals (slight advantage) then looks like the plus-minus (clear advantage)
// beside it. A font that has every symbol draws them all alike.
#include <QString>
#include <QStringList>

// `family` when the face it gives (itself, or its first substitute on this
// system) has a glyph for every character of `symbols`; else the first of its
// substitutes whose face has them all; else `family`.
QString family_with_glyphs(const QString& family, const QStringList& symbols);

// Whether the face `family` gives has a glyph for every character of `text`.
bool face_has_glyphs(const QString& family, const QString& text);
