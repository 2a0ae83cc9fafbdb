/*
 * Holds three colour schemes as constant tables of name and colour pairs, plus the current scheme
 * as a name and a hash built from its table. set_theme resolves a name to a scheme and rebuilds
 * that hash; get reads from it. theme_names, keys and color_of read the constant tables directly,
 * so they answer for any scheme without switching. is_dark, set_dark and toggle are built on
 * set_theme and the current name.
 */
#include "chess_gui/theme.h"

#include <QColor>
#include <QHash>
#include <QtGlobal>

#include <array>
#include <utility>

namespace theme {
namespace {

using Entry = std::pair<const char*, const char*>;
// This is the length of every table. keys() takes kLight's names as those of every scheme, so all
// three tables list the same names.
constexpr int kColourCount = 54;
using Table = std::array<Entry, kColourCount>;

// kLight is kSchemes[0]: the scheme at start-up and the fallback for any unknown name.
constexpr Table kLight{{
    {"bg", "#e8edf2"},
    {"panel_bg", "#dce4ed"},
    {"text", "#1e2d3d"},
    {"text_dim", "#5a7088"},
    {"border", "#b8c5d3"},
    {"section", "#3a5068"},
    {"brand", "#1a1a2e"},
    {"brand_acc", "#e94560"},
    {"gold", "#d4a843"},
    {"green", "#2ea043"},
    {"highlight", "#d6e4f0"},
    {"toolbar_bg", "#3a5a8c"},
    {"toolbar_edge", "#4a6a9c"},
    {"toolbar_text", "#e0e8f0"},
    {"btn_grad_top", "#f0f0f0"},
    {"btn_grad_mid1", "#e0e0e0"},
    {"btn_grad_mid2", "#d4d4d4"},
    {"btn_grad_bot", "#c8c8c8"},
    {"btn_border", "#a0a0a0"},
    {"btn_border_bot", "#909090"},
    {"btn_text", "#1a1a1a"},
    {"btn_checked_top", "#4a6a9c"},
    {"btn_checked_bot", "#3a5a8c"},
    {"btn_checked_border", "#2e4a74"},
    {"clock_bg", "#dce4ed"},
    {"clock_active", "#1a1a2e"},
    {"clock_text_on", "#ffffff"},
    {"clock_text_dim", "#6b8299"},
    {"clock_dot_on", "#2ea043"},
    {"clock_dot_off", "#cccccc"},
    {"clock_danger", "#e94560"},
    {"ml_text_num", "#6b8299"},
    {"ml_text_eval", "#7a90a5"},
    {"ml_text_cur", "#1a1a2e"},
    {"ml_cur_bg", "#c4d4e6"},
    {"ml_eco", "#2ea043"},
    {"ml_opening", "#1e2d3d"},
    {"ml_header", "#5a7088"},
    {"ml_comment", "#4a6a3a"},
    {"ml_nag", "#c07020"},
    {"book_move", "#2a5a8c"},
    {"book_pct", "#6b8299"},
    {"book_bar", "#5b9bd5"},
    {"book_bar_bg", "#c5d0db"},
    {"mt_bright", "#1a1a2e"},
    {"mt_dim", "#6b8299"},
    {"mt_row_alt", "#d0d9e5"},
    {"menu_bg", "#3a5a8c"},
    {"menu_text", "#e0e8f0"},
    {"menu_sel", "#4a6a9c"},
    {"menu_border", "#2e4a74"},
    {"scrollbar_bg", "#e8edf2"},
    {"scrollbar_handle", "#a0b0c0"},
    {"pressed_bg", "#b8c8d8"},
}};

// kDark is the only scheme that is_dark() reports as dark.
constexpr Table kDark{{
    {"bg", "#1e1e2e"},
    {"panel_bg", "#2a2a3c"},
    {"text", "#d4d4dc"},
    {"text_dim", "#8888a0"},
    {"border", "#3e3e52"},
    {"section", "#9898b0"},
    {"brand", "#16162a"},
    {"brand_acc", "#e94560"},
    {"gold", "#d4a843"},
    {"green", "#3bc45a"},
    {"highlight", "#363650"},
    {"toolbar_bg", "#252540"},
    {"toolbar_edge", "#35355a"},
    {"toolbar_text", "#c8c8e0"},
    {"btn_grad_top", "#404058"},
    {"btn_grad_mid1", "#383850"},
    {"btn_grad_mid2", "#323248"},
    {"btn_grad_bot", "#2c2c42"},
    {"btn_border", "#4a4a60"},
    {"btn_border_bot", "#3a3a50"},
    {"btn_text", "#d4d4dc"},
    {"btn_checked_top", "#4a5a8c"},
    {"btn_checked_bot", "#3a4a7c"},
    {"btn_checked_border", "#5a6a9c"},
    {"clock_bg", "#2a2a3c"},
    {"clock_active", "#3a5a8c"},
    {"clock_text_on", "#ffffff"},
    {"clock_text_dim", "#7a7a94"},
    {"clock_dot_on", "#3bc45a"},
    {"clock_dot_off", "#4a4a5a"},
    {"clock_danger", "#e94560"},
    {"ml_text_num", "#7a7a94"},
    {"ml_text_eval", "#6a7a8c"},
    {"ml_text_cur", "#e0e0f0"},
    {"ml_cur_bg", "#3a3a5c"},
    {"ml_eco", "#3bc45a"},
    {"ml_opening", "#c8c8d8"},
    {"ml_header", "#8888a0"},
    {"ml_comment", "#7aaa6a"},
    {"ml_nag", "#d08030"},
    {"book_move", "#6aa0d8"},
    {"book_pct", "#8888a0"},
    {"book_bar", "#5b9bd5"},
    {"book_bar_bg", "#3a3a52"},
    {"mt_bright", "#e0e0f0"},
    {"mt_dim", "#7a7a94"},
    {"mt_row_alt", "#323248"},
    {"menu_bg", "#252540"},
    {"menu_text", "#c8c8e0"},
    {"menu_sel", "#3a3a5c"},
    {"menu_border", "#1a1a30"},
    {"scrollbar_bg", "#1e1e2e"},
    {"scrollbar_handle", "#4a4a64"},
    {"pressed_bg", "#3a3a50"},
}};

// The hex digits here are upper case and the other tables use lower case; both forms parse the
// same. color_of and get return the text exactly as written.
constexpr Table kClassic{{
    {"bg", "#E9CBA9"},
    {"panel_bg", "#FAE1C8"},
    {"text", "#33241C"},
    {"text_dim", "#7A5B49"},
    {"border", "#D4AE8A"},
    {"section", "#8A4A35"},
    {"brand", "#5A3325"},
    {"brand_acc", "#B03A2E"},
    {"gold", "#C9922F"},
    {"green", "#4A7028"},
    {"highlight", "#F4D5B4"},
    {"toolbar_bg", "#9A5540"},
    {"toolbar_edge", "#B36B52"},
    {"toolbar_text", "#FDF6EE"},
    {"btn_grad_top", "#FDEEDC"},
    {"btn_grad_mid1", "#FAE1C8"},
    {"btn_grad_mid2", "#F0D3B6"},
    {"btn_grad_bot", "#E3C2A2"},
    {"btn_border", "#CBA789"},
    {"btn_border_bot", "#B08D6E"},
    {"btn_text", "#33241C"},
    {"btn_checked_top", "#B36B52"},
    {"btn_checked_bot", "#9A5540"},
    {"btn_checked_border", "#7A4030"},
    {"clock_bg", "#F7DEC4"},
    {"clock_active", "#2A1F18"},
    {"clock_text_on", "#F5C542"},
    {"clock_text_dim", "#94765F"},
    {"clock_dot_on", "#4A7028"},
    {"clock_dot_off", "#D2B79B"},
    {"clock_danger", "#B03A2E"},
    {"ml_text_num", "#8A4A32"},
    {"ml_text_eval", "#7A5B49"},
    {"ml_text_cur", "#FFFFFF"},
    {"ml_cur_bg", "#2A63BE"},
    {"ml_eco", "#4A7028"},
    {"ml_opening", "#33241C"},
    {"ml_header", "#7A5B49"},
    {"ml_comment", "#5A6A32"},
    {"ml_nag", "#B4602A"},
    {"book_move", "#9A5238"},
    {"book_pct", "#7A5B49"},
    {"book_bar", "#C99470"},
    {"book_bar_bg", "#EBD0B2"},
    {"mt_bright", "#33241C"},
    {"mt_dim", "#6C5040"},
    {"mt_row_alt", "#F2D7B8"},
    {"menu_bg", "#9A5540"},
    {"menu_text", "#FDF6EE"},
    {"menu_sel", "#B36B52"},
    {"menu_border", "#7A4030"},
    {"scrollbar_bg", "#EFD5B6"},
    {"scrollbar_handle", "#CBA789"},
    {"pressed_bg", "#E0BF9C"},
}};

// key is the name that set_theme and color_of match and that current_theme returns; label is only
// for menus.
struct Scheme {
    const char* key;
    const char* label;
    const Table* colours;
};

// This order is the menu order that theme_names returns. Index 0 is the fallback in scheme_named
// and the start-up scheme in Current.
constexpr std::array<Scheme, 3> kSchemes{{
    {"light", "Light", &kLight},
    {"dark", "Dark", &kDark},
    {"classic", "Classic", &kClassic},
}};

// The search is a linear, exact and case-sensitive match on key. An empty name or a name with no
// match gives light.
const Scheme& scheme_named(const QString& name) {
    for (const Scheme& s : kSchemes)
        if (name == QLatin1String(s.key))
            return s;
    return kSchemes[0];
}

// The table is copied into a hash so that get() looks up a key without scanning. If a name
// appeared twice, the later entry would replace the earlier one.
QHash<QString, QString> table_of(const Scheme& scheme) {
    QHash<QString, QString> table;
    for (const Entry& e : *scheme.colours)
        table.insert(QLatin1String(e.first), QLatin1String(e.second));
    return table;
}

// Before any set_theme call the state is light, and its name and colours agree with each other.
struct Current {
    QString name = QStringLiteral("light");
    QHash<QString, QString> colours = table_of(kSchemes[0]);
};

// A function-local static is built on first use. get() therefore works even when it is called from
// other static initialisers.
Current& current() {
    static Current state;
    return state;
}

}  // namespace

// Each pair is (key, label) in kSchemes order, for example ("dark", "Dark").
QList<QPair<QString, QString>> theme_names() {
    QList<QPair<QString, QString>> names;
    for (const Scheme& s : kSchemes)
        names.append({QLatin1String(s.key), QLatin1String(s.label)});
    return names;
}

// The names come from kLight alone, in table order.
QStringList keys() {
    QStringList list;
    for (const Entry& e : kLight)
        list << QLatin1String(e.first);
    return list;
}

// Only the scheme whose key matches is searched. An unknown scheme or an unknown colour falls
// through to the empty result.
QString color_of(const QString& name, const QString& key) {
    for (const Scheme& s : kSchemes) {
        if (name != QLatin1String(s.key))
            continue;
        for (const Entry& e : *s.colours)
            if (key == QLatin1String(e.first))
                return QLatin1String(e.second);
    }
    return QString();
}

// This reads the current hash that set_theme last built.
QString get(const QString& key) {
    const auto it = current().colours.constFind(key);
    if (it != current().colours.constEnd())
        return *it;
    qWarning("theme: unknown colour key \"%s\"", qPrintable(key));
    return QStringLiteral("#000000");
}

// The RGB of the colour is kept and its alpha is set to 45%. For example, "#e94560" gives
// "rgba(233, 69, 96, 45%)".
QString faded(const QString& colour) {
    const QColor base(colour);
    return QString("rgba(%1, %2, %3, 45%)").arg(base.red()).arg(base.green()).arg(base.blue());
}

QString current_theme() {
    return current().name;
}

// The stored name is the resolved scheme's key, not the argument, so an unknown name is stored as
// "light". The colours are rebuilt from that same scheme, so name and colours never disagree.
void set_theme(const QString& name) {
    const Scheme& scheme = scheme_named(name);
    current().name = QLatin1String(scheme.key);
    current().colours = table_of(scheme);
}

bool is_dark() {
    return current().name == QLatin1String("dark");
}

void set_dark(bool dark) {
    set_theme(dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

// From classic, is_dark() is false, so the scheme becomes dark. The result is read back after the
// switch.
bool toggle() {
    set_dark(!is_dark());
    return is_dark();
}

}  // namespace theme
