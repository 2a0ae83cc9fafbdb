#pragma once
// The GUI's translation table: every menu, tool bar and annotation text in
// fifteen languages, the current language and the listeners told of a switch.
// The choice is not stored: every run starts in English.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace i18n {

constexpr int kLanguageCount = 15;
// Menu texts and table columns, in menu order.
inline constexpr std::array<const char*, kLanguageCount> LANGUAGES{
    "English", "Deutsch", "Francais", "Nederlands", "Italiano", "Portugues", "Espanol", "Turkce",
    "Polski", "Romana", "Srpski", "Bulgarski", "Russkiy", "Zhongwen", "Hindi"};

// An entry's texts in LANGUAGES order; an empty text is a missing translation.
using Texts = std::array<QString, kLanguageCount>;

// The text of `key` in the current language; the English text when that
// language has none, the key itself when the key is unknown or has no English.
QString tr(const QString& key);
// The same rule for one entry (null for an unknown key) and a language index.
QString pick_text(const QString& key, const Texts* texts, int language);

// Unknown names are ignored. Otherwise every listener is called in
// registration order, even when the language stays the same; a listener
// that throws does not stop the ones after it.
void set_language(const QString& name);
QString get_language();
// Listeners cannot be removed; one registered twice is called twice.
void on_language_change(std::function<void()> callback);

// Every key of the table, in table order.
QStringList keys();
// The table's entry for `key`, or null.
const Texts* entry(const QString& key);

}  // namespace i18n
