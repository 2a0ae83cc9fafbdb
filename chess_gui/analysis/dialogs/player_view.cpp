/*
 * Browses the players of an analysis database and shows statistics for the chosen one. The left
 * side is a search field over the player list, and the right side holds a name heading, a summary
 * line, filter fields and a grid with an All and a Selected column. refresh() reads every player
 * into players_, and fill_list() shows those whose names match the search. Choosing a list entry
 * sets selected_ and calls read_statistics(). That method runs two aggregations, one unfiltered
 * for All and one filtered for Selected, and writes their texts into the labels through
 * show_column(). Each database access opens its own AnalysisDatabase and shows any std::exception
 * through prompts_.
 */
#include "chess_gui/analysis/dialogs/player_view.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

#include "chess_gui/analysis/move_assessor.h"
#include "chess_gui/layout_prefs.h"
#include "chess_gui/widget_utils.h"

namespace analysis {

namespace {

// The key under which this dialog's window geometry is restored and saved.
const QString SCREEN = QStringLiteral("player_view");

// Every value and caption in the dialog is one of these labels, bold or plain.
QLabel* value_label(QWidget* parent, bool bold) {
    QLabel* label = data_label(parent, QString());
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QSpinBox* year_box(QWidget* parent) {
    auto* box = new QSpinBox(parent);
    // The minimum value 0 is shown as blank text by the special value text below, so an unset year
    // looks empty; player_filters still receives 0.
    box->setRange(0, 2100);
    box->setSpecialValueText(QStringLiteral(" "));  // 0 shows blank
    return box;
}

}  // namespace

PlayerView::PlayerView(const QString& db_path, QWidget* parent, UiPrompts& prompts)
    : QDialog(parent), db_path_(db_path), prompts_(prompts) {
    setWindowTitle(QString::fromUtf8("Players \u2014 MAROVANT"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(900, 600);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(12);
    // The left side and the right side share the width 1 to 2.
    layout->addWidget(build_left(), 1);
    layout->addWidget(build_right(), 2);
    layout_prefs::restore_window(SCREEN, this, true);
    // The widgets all exist by this point, so refresh() can fill the list.
    refresh();
}

QWidget* PlayerView::build_left() {
    auto* left = new QWidget(this);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    search_ = new QLineEdit(left);
    search_->setPlaceholderText(QStringLiteral("Search players..."));
    list_ = new QListWidget(left);
    auto* games = new QPushButton(QStringLiteral("View this player's games"), left);
    auto* elo = new QPushButton(QStringLiteral("Set external ELO..."), left);
    for (QWidget* w : {static_cast<QWidget*>(search_), static_cast<QWidget*>(list_), static_cast<QWidget*>(games),
                       static_cast<QWidget*>(elo)})
        column->addWidget(w, w == list_ ? 1 : 0);
    // Typing a search only refilters players_ in memory; the database is not read again.
    connect(search_, &QLineEdit::textChanged, this, &PlayerView::fill_list);
    connect(list_, &QListWidget::itemSelectionChanged, this, &PlayerView::select_current);
    connect(games, &QPushButton::clicked, this, &PlayerView::view_games);
    connect(elo, &QPushButton::clicked, this, &PlayerView::set_external_elo);
    return left;
}

QWidget* PlayerView::build_right() {
    auto* right = new QWidget(this);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    name_ = value_label(right, true);
    QFont heading_font = name_->font();
    heading_font.setPointSize(14);
    name_->setFont(heading_font);
    name_->setText(QStringLiteral("(no player selected)"));
    summary_ = value_label(right, false);
    column->addWidget(name_);
    column->addWidget(summary_);

    // The filters and the ratings are taller than a small screen allows: they
    // scroll, and Close stays in sight.
    auto* groups = new QWidget(right);
    auto* group_column = new QVBoxLayout(groups);
    group_column->setContentsMargins(0, 0, 0, 0);
    group_column->setSpacing(8);
    column->addWidget(scroll_vertically(groups, right), 1);

    auto* filters = new QGroupBox(QStringLiteral("Filters (apply to the Selected column)"), groups);
    auto* form = new QFormLayout(filters);
    opponent_ = new QLineEdit(filters);
    opponent_->setPlaceholderText(QStringLiteral("name substring"));
    event_ = new QLineEdit(filters);
    event_->setPlaceholderText(QStringLiteral("e.g. US Championship"));
    eco_ = new QLineEdit(filters);
    eco_->setPlaceholderText(QStringLiteral("e.g. B12 or A"));
    year_from_ = year_box(filters);
    year_to_ = year_box(filters);
    auto* years = new QHBoxLayout;
    years->addWidget(year_from_);
    years->addWidget(new QLabel(QStringLiteral("to"), filters));
    years->addWidget(year_to_);
    years->addStretch(1);
    auto* clear = new QPushButton(QStringLiteral("Clear filters"), filters);
    form->addRow(QStringLiteral("Opponent:"), opponent_);
    form->addRow(QStringLiteral("Event:"), event_);
    form->addRow(QStringLiteral("ECO:"), eco_);
    form->addRow(QStringLiteral("Year:"), years);
    form->addRow(clear);
    // Each filter edit runs a new aggregation at once, with no delay or apply button.
    for (QLineEdit* edit : {opponent_, event_, eco_})
        connect(edit, &QLineEdit::textChanged, this, &PlayerView::read_statistics);
    for (QSpinBox* box : {year_from_, year_to_})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &PlayerView::read_statistics);
    connect(clear, &QPushButton::clicked, this, &PlayerView::clear_filters);
    group_column->addWidget(filters);

    // "&&": a lone "&" would mark a shortcut key.
    auto* ratings = new QGroupBox(QStringLiteral("Strength ratings && move assessments"), groups);
    auto* grid = new QGridLayout(ratings);
    grid->setHorizontalSpacing(24);
    int row = 0;
    // Puts a caption in grid column 0, the All label in column 1 and the Selected label in column
    // 2, skipping null labels. It then advances the shared row counter.
    auto caption = [&](const QString& text, QLabel* all, QLabel* selected, bool bold_caption = false) {
        QLabel* label = value_label(ratings, bold_caption);
        label->setText(text);
        grid->addWidget(label, row, 0);
        if (all) grid->addWidget(all, row, 1);
        if (selected) grid->addWidget(selected, row, 2);
        ++row;
    };
    QLabel* all_header = value_label(ratings, true);
    all_header->setText(QStringLiteral("All"));
    QLabel* selected_header = value_label(ratings, true);
    selected_header->setText(QStringLiteral("Selected"));
    caption(QString(), all_header, selected_header);
    // Through the pointer to member it creates one label in each entry of columns_, so columns_[0]
    // fills All and columns_[1] fills Selected on the same row.
    auto pair = [&](QLabel* ColumnLabels::*member, const QString& text, bool bold) {
        for (ColumnLabels& c : columns_) c.*member = value_label(ratings, bold);
        caption(text, columns_[0].*member, columns_[1].*member);
    };
    pair(&ColumnLabels::opening_knowledge, QStringLiteral("Opening Knowledge:"), true);
    pair(&ColumnLabels::middle_game, QStringLiteral("Middle Game:"), true);
    pair(&ColumnLabels::end_game, QStringLiteral("End Game:"), true);
    pair(&ColumnLabels::analytical_skills, QStringLiteral("Analytical Skills:"), true);
    pair(&ColumnLabels::final_strength, QStringLiteral("Final Strength (GSR):"), true);
    pair(&ColumnLabels::playing_strength, QStringLiteral("Playing strength:"), true);
    // Skipping a row leaves an empty grid row as a gap between sections.
    ++row;
    QLabel* count_header = value_label(ratings, false);
    count_header->setText(QStringLiteral("Count / %"));
    caption(QStringLiteral("Bucket"), count_header, nullptr);
    // The bucket labels are appended in BUCKET_NAMES order, so index i in show_column and
    // column_texts matches bucket name i.
    for (const char* bucket : BUCKET_NAMES) {
        for (ColumnLabels& c : columns_) c.buckets.push_back(value_label(ratings, false));
        caption(QString::fromLatin1(bucket), columns_[0].buckets.back(), columns_[1].buckets.back());
    }
    ++row;
    pair(&ColumnLabels::results, QStringLiteral("Won / Drew / Lost:"), true);
    pair(&ColumnLabels::games_plies, QStringLiteral("Games / Plies:"), false);
    // Only the All column gets this label. columns_[1].external_elo stays null, and show_column
    // and column_texts check for that.
    columns_[0].external_elo = value_label(ratings, false);
    caption(QStringLiteral("External ELO:"), columns_[0].external_elo, nullptr);
    group_column->addWidget(ratings);

    // Before any player is chosen, both columns show the texts from initial_player_column().
    for (ColumnLabels& c : columns_) show_column(c, initial_player_column());
    group_column->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), right);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    column->addLayout(bottom);
    return right;
}

// On a database error players_ and the list keep their previous contents.
void PlayerView::refresh() {
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        players_ = db.list_players();
    } catch (const std::exception& e) {
        prompts_.critical(this, QStringLiteral("Database error"), QString::fromUtf8(e.what()));
        return;
    }
    fill_list();
}

void PlayerView::fill_list() {
    // The blocker stops clear() from emitting itemSelectionChanged, so refilling never clears
    // selected_. The chosen player and the shown statistics stay even when that player is filtered
    // out of the list.
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const PlayerSummary& p : players_) {
        const QString name = QString::fromStdString(p.canonical_name);
        if (!player_matches_search(name, search_->text())) continue;
        auto* item = new QListWidgetItem(player_list_entry(p), list_);
        // The canonical name is stored in UserRole, so select_current reads it and not the display
        // text from player_list_entry.
        item->setData(Qt::UserRole, name);
    }
}

void PlayerView::select_current() {
    const auto items = list_->selectedItems();
    // An emptied selection keeps the previous player and figures.
    if (items.isEmpty()) return;
    selected_ = items.first()->data(Qt::UserRole).toString();
    name_->setText(*selected_);
    read_statistics();
}

void PlayerView::read_statistics() {
    // Filter edits made before any player is chosen do nothing.
    if (!selected_) return;
    const PlayerFilters filters =
        player_filters(opponent_->text(), event_->text(), eco_->text(), year_from_->value(), year_to_->value());
    PlayerStats all, selected;
    try {
        AnalysisDatabase db(db_path_, MissingFile::Refuse);
        // Both aggregations run on one connection; if either throws, neither column changes.
        all = db.player_aggregation(selected_->toStdString());
        selected = db.player_aggregation(selected_->toStdString(), filters);
    } catch (const std::exception& e) {
        prompts_.critical(this, QStringLiteral("Database error"), QString::fromUtf8(e.what()));
        return;
    }
    show_column(columns_[0], player_column(all));
    show_column(columns_[1], player_column(selected));
    summary_->setText(player_summary_line(all.n_games, selected.n_games));
}

void PlayerView::show_column(ColumnLabels& c, const PlayerColumnTexts& t) {
    c.opening_knowledge->setText(t.opening_knowledge);
    c.middle_game->setText(t.middle_game);
    c.end_game->setText(t.end_game);
    c.analytical_skills->setText(t.analytical_skills);
    c.final_strength->setText(t.final_strength);
    c.playing_strength->setText(t.playing_strength);
    // The loop stops at the shorter list: extra texts are ignored, and extra labels keep their old
    // text.
    for (std::size_t i = 0; i < c.buckets.size() && i < t.buckets.size(); ++i) c.buckets[i]->setText(t.buckets[i]);
    c.results->setText(t.results);
    c.games_plies->setText(t.games_plies);
    if (c.external_elo) c.external_elo->setText(t.external_elo);
}

PlayerColumnTexts PlayerView::column_texts(int column) const {
    // Column must be 0 for All or 1 for Selected.
    const ColumnLabels& c = columns_[static_cast<std::size_t>(column)];
    PlayerColumnTexts t;
    t.opening_knowledge = c.opening_knowledge->text();
    t.middle_game = c.middle_game->text();
    t.end_game = c.end_game->text();
    t.analytical_skills = c.analytical_skills->text();
    t.final_strength = c.final_strength->text();
    t.playing_strength = c.playing_strength->text();
    for (QLabel* b : c.buckets) t.buckets.push_back(b->text());
    t.results = c.results->text();
    t.games_plies = c.games_plies->text();
    if (c.external_elo) t.external_elo = c.external_elo->text();
    return t;
}

QString PlayerView::heading() const { return name_->text(); }
QString PlayerView::summary() const { return summary_->text(); }

void PlayerView::clear_filters() {
    {
        // With the five widgets blocked, clearing them causes no read. The block ends before the
        // single read_statistics call below.
        const QSignalBlocker b1(opponent_), b2(event_), b3(eco_), b4(year_from_), b5(year_to_);
        opponent_->clear();
        event_->clear();
        eco_->clear();
        year_from_->setValue(0);
        year_to_->setValue(0);
    }
    read_statistics();
}

void PlayerView::view_games() {
    if (!selected_) {
        prompts_.information(this, QStringLiteral("View games"), QStringLiteral("Select a player first."));
        return;
    }
    // The signal carries the canonical name, and then the dialog is accepted and closes.
    emit games_for_player_requested(*selected_);
    accept();
}

void PlayerView::set_external_elo() {
    if (!selected_) {
        prompts_.information(this, QStringLiteral("Set ELO"), QStringLiteral("Select a player first."));
        return;
    }
    const std::string name = selected_->toStdString();
    int current = 0;
    try {
        // A player with no stored Elo starts the prompt at 0.
        current = AnalysisDatabase(db_path_, MissingFile::Refuse).get_player_elo(name).value_or(0);
    } catch (const std::exception&) {
        current = 0;  // an unreadable Elo starts the prompt at 0
    }
    const auto chosen = prompts_.get_int(this, QStringLiteral("External ELO"),
                                         QStringLiteral("External ELO for %1\n(0 to clear):").arg(*selected_),
                                         current, 0, 4000);
    // An empty result means the prompt was cancelled, and nothing is saved.
    if (!chosen) return;
    try {
        AnalysisDatabase(db_path_, MissingFile::Refuse)
            .set_player_elo(name, *chosen ? std::optional<int>(*chosen) : std::nullopt);
    } catch (const std::exception& e) {
        prompts_.critical(this, QStringLiteral("Save failed"), QString::fromUtf8(e.what()));
        return;
    }
    // Reloads the list with signals blocked, so selected_ survives, and then refills both columns,
    // including External ELO.
    refresh();
    read_statistics();
}

// The closed_ flag makes the geometry save happen once per dialog.
void PlayerView::done(int result) {
    if (!closed_) {
        closed_ = true;
        layout_prefs::save_window(SCREEN, this);
    }
    QDialog::done(result);
}

}  // namespace analysis
