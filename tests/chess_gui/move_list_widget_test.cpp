// The notation panel widget (links, annotation menu, zoom, modes) and the
// annotation editor it opens.
#include "chess_gui/app_style.h"
#include "chess_gui/dialogs/annotation_editor_dialog.h"
#include "chess_gui/i18n.h"
#include "chess_gui/move_list_widget.h"
#include "chess_gui/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

QAction* find_action(QMenu* menu, const QString& start) {
    for (QAction* a : menu->actions()) {
        if (a->text().startsWith(start)) return a;
        if (a->menu())
            if (QAction* inner = find_action(a->menu(), start)) return inner;
    }
    return nullptr;
}

// The application's look in one colour scheme while a test runs: its style
// sheet reaches every widget the test makes, as in the program.
struct AppLook {
    // The scheme is set first and the sheet is built after it; the sheet goes on qApp, so every
    // widget a test makes is styled by it.
    explicit AppLook(const char* scheme) {
        theme::set_theme(scheme);
        qApp->setStyleSheet(build_stylesheet());
    }
    // Puts back an empty sheet and the light scheme, so each loop pass in the menu-title test, and
    // every later test, starts from the default look.
    ~AppLook() {
        qApp->setStyleSheet(QString());
        theme::set_theme("light");
    }
};

// How far the pixel of `area` that stands out most differs from `background`
// (the sum over the three channels): near 0 when nothing shows there.
int contrast_in(const QImage& image, const QRect& area, const QColor& background) {
    // Both loops include bottom() and right(), so every pixel of the rectangle is read; an empty
    // area returns 0. Example: on a white background a pixel of (200, 200, 200) gives 55 + 55 + 55
    // = 165.
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            most = std::max(most, std::abs(p.red() - background.red()) + std::abs(p.green() - background.green()) +
                                      std::abs(p.blue() - background.blue()));
        }
    return most;
}

class MoveListTest : public ::testing::Test {
protected:
    // Each test starts from English texts and the three plies e4, e5, Nf3, so the current move is
    // ply 3, Nf3.
    void SetUp() override {
        i18n::set_language("English");
        for (const char* san : {"e4", "e5", "Nf3"}) list.add_move(san);
    }
    MoveListWidget list;
};

// Checks that a "ply:" link emits move_clicked with its number, that a "node:" link emits
// node_clicked only in tree mode and only for an index that exists, and that any other href emits
// nothing.
TEST_F(MoveListTest, LinksReportPliesAndKnownNodesOnly) {
    QSignalSpy plies(&list, &MoveListWidget::move_clicked);
    QSignalSpy nodes(&list, &MoveListWidget::node_clicked);
    list.handle_link("ply:3");
    list.handle_link("node:0");  // flat mode: no anchors
    list.handle_link("https://example.org");
    ASSERT_EQ(plies.count(), 1);
    EXPECT_EQ(plies[0][0].toInt(), 3);
    EXPECT_EQ(nodes.count(), 0);

    // With a one-move game loaded, set_game switches to tree mode and makes e4 current, so
    // "node:0" names e4 and "node:7" names nothing; only one node_clicked follows.
    auto game = std::make_shared<chess::Game>();
    chess::GameNode* e4 = game->add_variation(*chess::Board().parse_uci("e2e4"));
    list.set_game(game);
    EXPECT_TRUE(list.tree_mode());
    EXPECT_EQ(list.current_node(), e4);
    list.handle_link("node:0");
    list.handle_link("node:7");
    ASSERT_EQ(nodes.count(), 1);
    EXPECT_EQ(nodes[0][0].value<chess::GameNode*>(), e4);

    // clear_moves leaves tree mode, empties the flat record and puts the current ply back at 0.
    list.clear_moves();
    EXPECT_FALSE(list.tree_mode());
    EXPECT_TRUE(list.moves.isEmpty());
    EXPECT_EQ(list.current_ply, 0);
}

TEST_F(MoveListTest, CopiedMovesReadAsTheyAreWritten) {
    list.add_move("O-O-O");
    list.selectAll();
    list.copy();
    // The clipboard text must hold the castling move exactly as added, with no U+2060 character in
    // it.
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains("O-O-O") && !copied.contains(QChar(0x2060))) << copied.toStdString();
}

namespace scroll {

// Where the link `href` stands in the panel's viewport; an empty rectangle for none.
QRect link_rect(const MoveListWidget& list, const QString& href) {
    // Walks every fragment of every block and returns the cursor rectangle at the start of the
    // first fragment anchored to `href`, in viewport coordinates; the default QRect is invalid,
    // which in_view relies on.
    for (QTextBlock block = list.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == href) {
                QTextCursor at(list.document());
                at.setPosition(it.fragment().position());
                return list.cursorRect(at);
            }
    return {};
}

bool in_view(const MoveListWidget& list, const QString& href) {
    const QRect r = link_rect(list, href);
    // Only the rectangle at the link's start counts, and it must lie wholly between the viewport's
    // top and its height; a link cut off at either edge is out of view.
    return r.isValid() && r.top() >= 0 && r.bottom() <= list.viewport()->height();
}

// A game of 140 plies, knights to and fro, with a comment now and then.
std::shared_ptr<chess::Game> long_game() {
    auto game = std::make_shared<chess::Game>();
    // The four knight moves bring the board back to the start every four plies, so the game can
    // run as long as needed.
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    chess::GameNode* node = game.get();
    for (int i = 0; i < 140; ++i) {
        node = node->add_variation(*node->board().parse_uci(shuffle[i % 4]));
        // i % 23 == 0 holds for i = 0, 23, 46, 69, 92, 115 and 138: seven comments, each on the
        // node just added.
        if (i % 23 == 0) node->comment = "A comment long enough to take a line or two of the panel.";
    }
    return game;
}

}  // namespace scroll

// Stepping one move at a time moves the panel only when the next move would leave its view;
// a jump brings the move into view; the start shows the top, the end the bottom.
TEST_F(MoveListTest, AGameSteppedThroughKeepsItsCurrentMoveInView) {
    QList<MoveRecord> records;
    // 160 alternating knight moves, each with the same evaluation text, enough to overflow the
    // panel.
    for (int i = 0; i < 160; ++i) {
        MoveRecord r;
        r.san = i % 2 ? "Nf6" : "Nf3";
        r.eval = "+0.10";
        records.append(r);
    }
    // A fixed, shown size gives the viewport a real height, so the scroll bar can get a positive
    // maximum.
    list.resize(220, 400);
    list.show();
    list.set_moves(records);
    QScrollBar* bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest move of a game being played";
    list.show_record(records, 0, QString());
    EXPECT_EQ(bar->value(), 0);
    int moved = 0;
    // For each ply, the test notes whether its link was already visible before the step.
    // Afterwards the link must be visible, and a link that was already in view must leave the
    // scroll value unchanged.
    for (int ply = 1; ply < records.size(); ++ply) {
        const QString href = QStringLiteral("ply:%1").arg(ply);
        const bool was_in_view = scroll::in_view(list, href);
        const int before = bar->value();
        list.show_record(records, ply, QString());
        ASSERT_TRUE(scroll::in_view(list, href)) << ply;
        if (was_in_view) ASSERT_EQ(bar->value(), before) << "the panel stays still at " << ply;
        moved += bar->value() != before;
    }
    // records.size() / 6 is 160 / 6 = 26 in integer division, so fewer than 26 of the 159 steps
    // may move the panel.
    EXPECT_LT(moved, records.size() / 6) << "the panel moves by pages, not by moves";
    list.set_current_ply(3);
    EXPECT_TRUE(scroll::in_view(list, "ply:3"));
    // A jump from ply 3 to ply 100 must land somewhere between the top and the bottom, with ply
    // 100 in view.
    list.set_current_ply(100);
    const int middle = bar->value();
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, bar->maximum());
    EXPECT_TRUE(scroll::in_view(list, "ply:100"));
}

TEST_F(MoveListTest, AGameTreeKeepsItsCurrentMoveInViewWhenSteppedClickedAndOpened) {
    const std::shared_ptr<chess::Game> game = scroll::long_game();
    // A shorter panel than in the flat test, so the seven comments and 140 plies overflow it.
    list.resize(260, 220);
    list.show();
    QScrollBar* bar = list.verticalScrollBar();
    // game->end() is passed as the current node, and the panel opens scrolled to the bottom;
    // passing the root (game.get()) scrolls back to the top.
    list.show_tree(game, game->end(), "White vs Black");
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "a game just opened shows its last move";
    list.show_tree(game, game.get(), "White vs Black");
    EXPECT_EQ(bar->value(), 0) << "the start shows the heading";

    // Stepping forward through the whole game with the keyboard, as the window shows each step.
    std::vector<chess::GameNode*> line;
    // Follows next() from the root's first child, collecting the main line's 140 nodes in order.
    for (chess::GameNode* n = game->next(); n; n = n->next()) line.push_back(n);
    for (std::size_t k = 0; k < line.size(); ++k) {
        const QString href = QStringLiteral("node:%1").arg(k);  // the main line's anchors come first here
        const bool was_in_view = scroll::in_view(list, href);
        const int before = bar->value();
        list.show_tree(game, line[k], "White vs Black");
        ASSERT_TRUE(scroll::in_view(list, href)) << k;
        if (was_in_view) ASSERT_EQ(bar->value(), before) << "the panel stays still at " << k;
    }
    // A click on a move in view leaves the panel where it is; stepping back too.
    list.show_tree(game, line[60], "White vs Black");
    const int shown = bar->value();
    for (const int k : {56, 58, 61, 63, 59}) {
        if (!scroll::in_view(list, QStringLiteral("node:%1").arg(k))) continue;
        QSignalSpy clicked(&list, &MoveListWidget::node_clicked);
        list.handle_link(QStringLiteral("node:%1").arg(k));
        ASSERT_EQ(clicked.count(), 1);
        // Each click is fed back through show_tree with the node the signal carried, the way the
        // window would answer it.
        list.show_tree(game, clicked[0][0].value<chess::GameNode*>(), "White vs Black");
        EXPECT_EQ(bar->value(), shown) << "after a click on move " << k;
    }
}

TEST_F(MoveListTest, MenuActsOnTheCurrentMoveAndTogglesNags) {
    // The menu is for ply 3: a disabled title naming the move, "Add comment..." as the first entry
    // starting with "Add", and no "Delete comment" while the move has no comment.
    std::unique_ptr<QMenu> menu(list.build_annotation_menu());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions()[0]->text(), "Annotate: Nf3");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_EQ(find_action(menu.get(), "Add comment..."), find_action(menu.get(), "Add"));
    EXPECT_EQ(find_action(menu.get(), "Delete comment"), nullptr);
    // A symbol entry's text is the symbol, two spaces, the symbol again and then the description,
    // so the prefix "!  ! " picks out one entry.
    QAction* good = find_action(menu.get(), "!  ! ");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->text(), "!  ! Good move");
    EXPECT_FALSE(good->isChecked());
    // The description part comes from the translation key, so this holds in any language.
    EXPECT_EQ(find_action(menu.get(), "+-  +- ")->text(), "+-  +- " + i18n::tr("nag_winning_w"));

    QSignalSpy changes(&list, &MoveListWidget::annotation_changed);
    // The signal carries ply, comment and NAG set. The widget's nags list is indexed by ply minus
    // one, so ply 3 is nags[2], and the notation redraws with the symbol after the move.
    good->trigger();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toInt(), 3);
    EXPECT_EQ(changes[0][2].value<NagSet>(), NagSet({1}));
    EXPECT_EQ(list.nags[2], NagSet({1}));
    EXPECT_TRUE(list.toPlainText().contains("Nf3!"));

    // A freshly built menu reflects the stored NAGs, and "Clear all symbols" empties the set for
    // the current move.
    menu.reset(list.build_annotation_menu());
    EXPECT_TRUE(find_action(menu.get(), "!  ! ")->isChecked());
    find_action(menu.get(), "Clear all symbols")->trigger();
    EXPECT_EQ(list.nags[2], NagSet());

    // At ply 0 there is no move to annotate, so no menu is built.
    list.set_current_ply(0);
    EXPECT_EQ(list.build_annotation_menu(), nullptr);
}

TEST_F(MoveListTest, CommentsThroughTheEditorAndDeleted) {
    QSignalSpy changes(&list, &MoveListWidget::annotation_changed);
    std::optional<MoveListWidget::Annotation> answer = MoveListWidget::Annotation{"Develops", {5}};
    QString asked_san;
    // edit_annotation takes the place of the editor dialog: an empty optional means cancelled, a
    // value means the comment and NAGs to keep.
    list.edit_annotation = [&](const QString& san, const QString&, const NagSet&) {
        asked_san = san;
        return answer;
    };
    // Ply 2 is e5, whose comment is stored at comments[1].
    list.set_current_ply(2);
    std::unique_ptr<QMenu> menu(list.build_annotation_menu());
    find_action(menu.get(), "Add comment...")->trigger();
    EXPECT_EQ(asked_san, "e5");
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][1].toString(), "Develops");
    EXPECT_EQ(list.comments[1], "Develops");

    answer.reset();  // cancelled: nothing changes
    menu.reset(list.build_annotation_menu());
    find_action(menu.get(), "Edit comment...")->trigger();
    EXPECT_EQ(changes.count(), 1);

    // Deleting the comment emits an empty text but keeps the NAG set the editor gave earlier.
    find_action(menu.get(), "Delete comment")->trigger();
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[1][1].toString(), "");
    EXPECT_EQ(changes[1][2].value<NagSet>(), NagSet({5}));
}

TEST_F(MoveListTest, TreeModeEditsTheNodeInPlace) {
    auto game = std::make_shared<chess::Game>();
    chess::GameNode* e4 = game->add_variation(*chess::Board().parse_uci("e2e4"));
    list.set_game(game);
    // In tree mode the change is written into the node itself and announced through
    // node_annotation_changed instead of annotation_changed.
    QSignalSpy changes(&list, &MoveListWidget::node_annotation_changed);
    std::unique_ptr<QMenu> menu(list.build_annotation_menu());
    EXPECT_EQ(menu->actions()[0]->text(), "Annotate: e4");
    find_action(menu.get(), "?!  ?! ")->trigger();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(e4->nags, std::set<int>({6}));
    EXPECT_TRUE(list.toPlainText().contains("e4?!"));

    list.set_current_node(game.get());  // the root has no move to annotate
    EXPECT_EQ(list.build_annotation_menu(), nullptr);
}

// The disabled title is drawn faded but readable on the menu's own
// background, whatever colours the menu bar's menus have.
TEST_F(MoveListTest, MenuTitleShowsUnderTheApplicationsLookInEveryScheme) {
    // Each pass makes its own AppLook, so the scheme is reset between passes.
    for (const char* scheme : {"light", "dark", "classic"}) {
        AppLook look(scheme);
        std::unique_ptr<QMenu> menu(list.build_annotation_menu());
        // The menu is polished and sized before rendering, so the image has the styled menu's size
        // and actionGeometry matches its pixels.
        menu->ensurePolished();
        menu->adjustSize();
        QImage image(menu->size(), QImage::Format_RGB32);
        menu->render(&image);
        const QRect title = menu->actionGeometry(menu->actions()[0]);
        // A margin of 100 summed over three channels means, for example, a grey differing by 34 in
        // each channel (102) passes.
        EXPECT_GT(contrast_in(image, title, QColor(theme::get("panel_bg"))), 100) << scheme;
        // The entries that can be used stand out more than the title.
        const QRect add = menu->actionGeometry(find_action(menu.get(), "Add comment..."));
        EXPECT_GT(contrast_in(image, add, QColor(theme::get("panel_bg"))),
                  contrast_in(image, title, QColor(theme::get("panel_bg"))))
            << scheme;
    }
}

TEST_F(MoveListTest, MenuTextsFollowTheLanguage) {
    i18n::set_language("Deutsch");
    std::unique_ptr<QMenu> menu(list.build_annotation_menu());
    EXPECT_EQ(menu->actions()[0]->text(), i18n::tr("annotate") + " Nf3");
    EXPECT_NE(i18n::tr("annotate"), "Annotate:");
    // English is put back here because the editor tests below do not use the fixture and compare
    // English texts.
    i18n::set_language("English");
}

TEST_F(MoveListTest, ZoomStepsWithinLimits) {
    // Ten zoom_in calls stop at 32 and twenty zoom_out calls stop at 10, so both ends are hard
    // limits. Zooming never touches the recorded moves.
    EXPECT_EQ(list.font_size(), 18);
    for (int i = 0; i < 10; ++i) list.zoom_in();
    EXPECT_EQ(list.font_size(), 32);
    for (int i = 0; i < 20; ++i) list.zoom_out();
    EXPECT_EQ(list.font_size(), 10);
    EXPECT_EQ(list.moves.size(), 3);
}

TEST(AnnotationEditor, OkKeepsOnlyOfferedNagsAndTrimsTheComment) {
    // NAG 146 is not among the offered symbols, so on accept it is dropped while 1 is kept. A
    // comment of only whitespace trims to an empty text.
    AnnotationEditorDialog dialog("Nf3", "old", NagSet{1, 146});
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Edit annotation \u2014 Nf3"));
    EXPECT_TRUE(dialog.nag_button(1)->isChecked());
    EXPECT_FALSE(dialog.nag_button(2)->isChecked());
    dialog.editor()->setPlainText("  \n\t ");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.nags, NagSet({1}));
    EXPECT_EQ(dialog.text, "");
}

TEST(AnnotationEditor, ClearAllThenCancelLeavesTheOpeningValues) {
    AnnotationEditorDialog dialog("e4", "keep me", NagSet{3, 14});
    // The dialog's text and nags members change only on accept, so clearing the buttons and then
    // rejecting leaves the values it opened with.
    dialog.clear_button()->click();
    EXPECT_FALSE(dialog.nag_button(3)->isChecked());
    dialog.reject();
    EXPECT_EQ(dialog.text, "keep me");
    EXPECT_EQ(dialog.nags, NagSet({3, 14}));
}

TEST(AnnotationEditor, OffersFifteenNagsFiveToARow) {
    AnnotationEditorDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Edit annotation");
    EXPECT_TRUE(dialog.nags.empty());
    // COMMON_NAGS keeps this fixed order; the button labels and tooltips are checked for a few of
    // its entries.
    const int order[] = {1, 5, 3, 2, 6, 4, 10, 13, 14, 15, 16, 17, 18, 19, 22};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(COMMON_NAGS[i].number, order[i]);
    EXPECT_EQ(dialog.nag_button(18)->text(), QString::fromUtf8("+\u2212"));
    EXPECT_EQ(dialog.nag_button(14)->text(), QString::fromUtf8("\u2a72"));
    EXPECT_EQ(dialog.nag_button(22)->toolTip(), "Zugzwang");
    dialog.nag_button(13)->click();
    dialog.editor()->setPlainText(" Unclear ");
    dialog.accept();
    EXPECT_EQ(dialog.nags, NagSet({13}));
    EXPECT_EQ(dialog.text, "Unclear");
}

// The symbol buttons keep their 12 point bold font under the application's
// style sheet, and every symbol has a glyph in it (through the substitutions).
TEST(AnnotationEditor, SymbolsKeepTheirFontUnderTheApplicationsLook) {
    // The test is skipped when the font family is missing, and the substitutions are registered
    // before the dialog builds its buttons.
    if (!QFontDatabase().families().contains("Symbola")) GTEST_SKIP() << "Symbola is not installed (see setup.sh)";
    register_font_substitutions();
    AppLook look("light");
    AnnotationEditorDialog dialog;
    for (const CommonNag& nag : COMMON_NAGS) {
        QPushButton* button = dialog.nag_button(nag.number);
        button->ensurePolished();
        const QFont font = button->font();
        EXPECT_EQ(font.pointSizeF(), 12.0) << nag.symbol;
        EXPECT_TRUE(font.bold()) << nag.symbol;
        // Lays out the button's text in the button's own font on one line. Glyph index 0 is the
        // missing-glyph glyph, so every index must be nonzero.
        QTextLayout layout(button->text(), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns())
            for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << nag.symbol;
    }
}

// Every place that shows the NAG symbols draws them in a face that has them
// all: a missing one would be drawn in a stand-in face, where the plus over
// equals reads as the plus-minus.
TEST_F(MoveListTest, EveryPlaceDrawsTheNagSymbolsInAFaceThatHasThem) {
    if (!QFontDatabase().families().contains("Symbola")) GTEST_SKIP() << "Symbola is not installed (see setup.sh)";
    register_font_substitutions();
    AppLook look("light");
    AnnotationEditorDialog editor;
    std::unique_ptr<QMenu> menu(list.build_annotation_menu());
    QMenu* symbol_menu = find_action(menu.get(), i18n::tr("symbol"))->menu();
    list.ensurePolished();

    struct Place {
        const char* name;
        QFont font;
        QStringList symbols;
    };
    std::vector<Place> places;
    // Gathers one entry for each place that draws NAG symbols: each editor button with its font,
    // each checkable menu entry's symbol (the text before the first double space) in the menu's
    // font, and every NAG_SYMBOLS value in the panel's font.
    for (const CommonNag& nag : COMMON_NAGS) {
        QPushButton* button = editor.nag_button(nag.number);
        button->ensurePolished();
        places.push_back({"the annotation editor", button->font(), {button->text()}});
    }
    symbol_menu->ensurePolished();
    for (QAction* action : symbol_menu->actions())
        if (action->isCheckable())
            places.push_back({"the notation menu", symbol_menu->font(), {action->text().section("  ", 0, 0)}});
    places.push_back({"the notation", list.font(), notation::NAG_SYMBOLS.values()});

    for (const Place& place : places)
        for (const QString& symbol : place.symbols) {
            SCOPED_TRACE(place.name + std::string(" ") + symbol.toStdString());
            const QRawFont face = QRawFont::fromFont(place.font);
            ASSERT_TRUE(face.isValid());
            // toUcs4 yields whole code points, so a character outside the BMP is checked once
            // rather than as two halves.
            for (uint c : symbol.toUcs4()) EXPECT_TRUE(face.supportsCharacter(c)) << face.familyName().toStdString();
        }
}

}  // namespace

TEST_F(MoveListTest, AWholeRecordAtOnceShowsWhatMoveByMoveShows) {
    // The notation must come out the same whether the record is built one add_move at a time or
    // handed over whole: the same two plies, evaluation, braced comment and NAG go through both
    // paths, and the resulting HTML must match exactly.
    list.clear_moves();
    list.add_move("d4", "(+0.20/10)");
    list.add_move("Nf6", "", "a {comment}", NagSet{1});
    const QString one_by_one = list.toHtml();

    MoveListWidget batch;
    batch.set_moves({MoveRecord{chess::Move(), "d4", "(+0.20/10)", "", {}},
                     MoveRecord{chess::Move(), "Nf6", "", "a {comment}", NagSet{1}}});
    EXPECT_EQ(batch.toHtml(), one_by_one);
}
