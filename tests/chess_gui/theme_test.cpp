// Colour schemes and button sizing.
#include "chess_gui/theme.h"
#include "chess_gui/widget_utils.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Each test in this file leaves the scheme on light, so this check of the starting scheme holds
// whatever order the tests run in. A name outside the known schemes does not keep the previous
// one: after dark, "solarized" reports light and gives light's colours.
TEST(Theme, StartsLightAndUnknownNamesCountAsLight) {
    EXPECT_EQ(theme::current_theme(), "light");
    EXPECT_EQ(theme::get("bg"), "#e8edf2");
    theme::set_theme("dark");
    EXPECT_EQ(theme::get("bg"), "#1e1e2e");
    theme::set_theme("solarized");
    EXPECT_EQ(theme::current_theme(), "light");
    EXPECT_FALSE(theme::is_dark());
    EXPECT_EQ(theme::get("bg"), "#e8edf2");
}

// toggle returns whether the new scheme is dark. From any scheme that is not dark, classic
// included, it goes to dark, and toggling back lands on light rather than on the scheme it left.
// set_dark with no argument means dark.
TEST(Theme, ToggleSwitchesBetweenDarkAndLight) {
    theme::set_theme("classic");
    EXPECT_FALSE(theme::is_dark());
    EXPECT_EQ(theme::get("ml_cur_bg"), "#2A63BE");
    EXPECT_TRUE(theme::toggle());
    EXPECT_EQ(theme::current_theme(), "dark");
    EXPECT_FALSE(theme::toggle());
    EXPECT_EQ(theme::current_theme(), "light");
    theme::set_dark();
    EXPECT_TRUE(theme::is_dark());
    theme::set_dark(false);
    EXPECT_EQ(theme::current_theme(), "light");
}

TEST(Theme, EverySchemeNamesEveryColourInItsOwnCase) {
    const QList<QPair<QString, QString>> expected{{"light", "Light"}, {"dark", "Dark"}, {"classic", "Classic"}};
    EXPECT_EQ(theme::theme_names(), expected);
    const QStringList keys = theme::keys();
    EXPECT_EQ(keys.size(), 54);
    EXPECT_EQ(keys.first(), "bg");
    EXPECT_EQ(keys.last(), "pressed_bg");
    // removeDuplicates works on a copy and returns how many entries it dropped, so zero means all
    // 54 keys are distinct.
    EXPECT_EQ(QStringList(keys).removeDuplicates(), 0);
    const QRegularExpression lower("^#[0-9a-f]{6}$"), upper("^#[0-9A-F]{6}$");
    for (const auto& [name, label] : expected) {
        // Classic writes its hex digits in upper case, light and dark in lower case. Every colour
        // of every scheme must match its own form.
        const QRegularExpression& form = name == "classic" ? upper : lower;
        for (const QString& key : keys)
            EXPECT_TRUE(form.match(theme::color_of(name, key)).hasMatch())
                << name.toStdString() << " " << key.toStdString();
        theme::set_theme(name);
        for (const QString& key : keys)
            EXPECT_EQ(theme::get(key), theme::color_of(name, key));
    }
    theme::set_theme("light");
    EXPECT_EQ(theme::color_of("light", "no_such_colour"), "");
}

TEST(FitButton, MinimumWidthIsTheLabelPlusPadding) {
    QPushButton browse("...");
    QPushButton* same = fit_button(&browse);
    EXPECT_EQ(same, &browse);
    // The padding defaults to 22 pixels and is added to the label's advance, measured in the
    // button's own font.
    EXPECT_EQ(browse.minimumWidth(), QFontMetrics(browse.font()).horizontalAdvance("...") + 22);

    QPushButton clear("Clear");
    QFont big = clear.font();
    big.setPointSize(big.pointSize() * 2);
    clear.setFont(big);
    // The width is measured in the enlarged font, so a font set after construction still counts.
    fit_button(&clear, 6);
    EXPECT_EQ(clear.minimumWidth(), QFontMetrics(big).horizontalAdvance("Clear") + 6);
}

TEST(WindowSizeOnScreen, AskedSizeWhereItFitsWithItsFrameElseTheLargestThatDoes) {
    const struct {
        QSize wanted, available, expected;
    } cases[] = {
        {{980, 720}, {1920, 1050}, {980, 720}},  // a large screen: as asked
        {{980, 720}, {1366, 728}, {980, 700}},   // 1366 x 768 less a 40-px panel: only the height gives
        {{980, 720}, {800, 600}, {792, 572}},    // both give
        {{600, 400}, {600 + 8, 400 + 28}, {600, 400}},
    };
    // The frame costs 8 pixels across and 28 down, as the last case shows by fitting exactly. With
    // 728 available, 728 − 28 leaves 700 for the height; on 800 x 600 both sides give, to 792 x
    // 572.
    for (const auto& c : cases)
        EXPECT_EQ(window_size_on_screen(c.wanted, c.available), c.expected)
            << c.available.width() << "x" << c.available.height();
}
