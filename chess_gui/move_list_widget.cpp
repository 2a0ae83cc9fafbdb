/*
 * Runs the notation panel in one of two modes, chosen by whether a game is held. With a shared
 * game, _refresh renders the tree through notation::tree_html and keeps anchors_, which maps each
 * "node:K" link back to its node. Without one, it renders the flat lists moves, evals, comments
 * and nags, all indexed by ply - 1, through notation::flat_html. Each setter changes state and
 * then calls _refresh, which rebuilds the whole HTML, restores the scroll value and scrolls only
 * as far as the current move needs. The context menu builds a Target for the current move whose
 * store callback writes the change into the node or the flat lists, emits the matching signal and
 * renders again.
 */
#include "chess_gui/move_list_widget.h"

#include "chess_gui/dialogs/annotation_editor_dialog.h"
#include "chess_gui/i18n.h"
#include "chess_gui/symbol_font.h"
#include "chess_gui/theme.h"
#include "chesslib/game.h"

#include <QMenu>
#include <algorithm>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QScrollBar>

namespace {

// Bounds of the panel's font size in pixels. Zooming steps by 2 inside them, so from the default
// 18 it takes four steps down to 10 and seven steps up to 32.
constexpr int kMinFont = 10, kMaxFont = 32;

// The NAGs the menu offers, with the keyboard form of their symbol and the
// translation key of their label.
struct MenuNag {
    int number;
    const char* keys;
    const char* label;
};
const MenuNag kMenuNags[] = {
    {1, "!", "nag_good"},          {2, "?", "nag_mistake"},       {3, "!!", "nag_brilliant"},
    {4, "??", "nag_blunder"},      {5, "!?", "nag_interesting"},  {6, "?!", "nag_dubious"},
    {10, "=", "nag_equal"},        {14, "+=", "nag_slight_w"},    {15, "=+", "nag_slight_b"},
    {18, "+-", "nag_winning_w"},   {19, "-+", "nag_winning_b"},
};

// Collects the symbol of every menu NAG and passes them to family_with_glyphs, with Segoe UI as
// the first choice. build_annotation_menu puts the returned family into the menu's style sheet.
QString menu_font_family() {
    QStringList symbols;
    for (const MenuNag& nag : kMenuNags) symbols << notation::nag_symbol(nag.number);
    return family_with_glyphs(QStringLiteral("Segoe UI"), symbols);
}

}  // namespace

MoveListWidget::MoveListWidget(QWidget* parent) : QTextBrowser(parent) {
    // Registering the pointer and set types lets node_clicked and annotation_changed carry them
    // through queued connections and QVariant.
    qRegisterMetaType<chess::GameNode*>();
    qRegisterMetaType<NagSet>();
    setMinimumWidth(200);
    // Links are never followed. Each click arrives at anchorClicked and goes to handle_link, so a
    // "ply:" or "node:" href never replaces the document.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { handle_link(url.toString()); });
    connect(this, &QWidget::customContextMenuRequested, this, &MoveListWidget::show_annotation_menu);
    // The default editor is a modal AnnotationEditorDialog, and a cancelled dialog yields nullopt
    // so nothing is stored. The menu reaches the editor only through this member, so it can be
    // replaced.
    edit_annotation = [this](const QString& san, const QString& comment,
                             const NagSet& current) -> std::optional<Annotation> {
        AnnotationEditorDialog dialog(san, comment, current, this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return Annotation{dialog.text, dialog.nags};
    };
    // Applies the style sheet at the initial size and renders the empty panel once.
    refresh_theme();
}

MoveListWidget::~MoveListWidget() = default;

void MoveListWidget::refresh_theme() {
    setStyleSheet(QStringLiteral("QTextBrowser { font-family: 'Segoe UI'; font-size: %1px; background: %2;"
                                 " color: %3; border: 1px solid %4; border-radius: 4px; padding: 8px; }")
                      .arg(font_size_)
                      .arg(theme::get("panel_bg"), theme::get("text"), theme::get("border")));
    _refresh();
}

void MoveListWidget::zoom_in() {
    // The early return skips a render when the size is already at the bound, and the clamp keeps a
    // step from going past it.
    if (font_size_ >= kMaxFont) return;
    font_size_ = std::min(kMaxFont, font_size_ + 2);
    refresh_theme();
}

void MoveListWidget::zoom_out() {
    if (font_size_ <= kMinFont) return;
    font_size_ = std::max(kMinFont, font_size_ - 2);
    refresh_theme();
}

void MoveListWidget::clear_moves() {
    // Clears both modes' state together, including the shared game and anchors_, so no node
    // pointer outlives its game here. clear() then empties the document without a render.
    moves.clear();
    evals.clear();
    comments.clear();
    nags.clear();
    current_ply = 0;
    eco_code.clear();
    eco_name.clear();
    game_header.clear();
    game_.reset();
    current_node_ = nullptr;
    anchors_.clear();
    clear();
}

void MoveListWidget::set_game(std::shared_ptr<chess::Game> game) {
    game_ = std::move(game);
    // A new game starts at game_->end(), the node that show_current_move treats as the end and
    // scrolls to the bottom for. A null game returns the panel to flat mode.
    current_node_ = game_ ? game_->end() : nullptr;
    _refresh();
}

void MoveListWidget::set_current_node(chess::GameNode* node) {
    // Ignored in flat mode, where the current move is a ply and not a node.
    if (!game_) return;
    current_node_ = node;
    _refresh();
}

void MoveListWidget::set_opening(const QString& code, const QString& name) {
    eco_code = code;
    eco_name = name;
    _refresh();
}

void MoveListWidget::set_game_header(const QString& text) {
    game_header = text;
    _refresh();
}

void MoveListWidget::add_move(const QString& san, const QString& eval, const QString& comment,
                              const std::optional<NagSet>& move_nags) {
    moves << san;
    evals << eval;
    comments << comment;
    nags << move_nags.value_or(NagSet{});
    // The new move becomes current, so a game being played keeps its newest move highlighted.
    // After two add_move calls, current_ply is 2.
    current_ply = moves.size();
    _refresh();
}

// Refills the four parallel lists from records, so they stay equal in length. It leaves
// current_ply and the render to its callers, set_moves and show_record.
void MoveListWidget::set_record(const QList<MoveRecord>& records) {
    moves.clear();
    evals.clear();
    comments.clear();
    nags.clear();
    for (const MoveRecord& r : records) {
        moves << r.san;
        evals << r.eval;
        comments << r.comment;
        nags << r.nags;
    }
}

void MoveListWidget::set_moves(const QList<MoveRecord>& records, std::optional<int> current) {
    set_record(records);
    // Without a current value the last ply is highlighted: ten records give current_ply 10.
    current_ply = current.value_or(moves.size());
    _refresh();
}

void MoveListWidget::show_tree(std::shared_ptr<chess::Game> game, chess::GameNode* current, const QString& header) {
    game_ = std::move(game);
    current_node_ = current;
    game_header = header;
    _refresh();
}

void MoveListWidget::show_record(const QList<MoveRecord>& records, int current, const QString& header) {
    // Dropping the game and anchors first makes _refresh take the flat branch.
    game_.reset();
    current_node_ = nullptr;
    anchors_.clear();
    set_record(records);
    current_ply = current;
    game_header = header;
    _refresh();
}

QMimeData* MoveListWidget::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    // U+2060 is the word joiner that notation adds after each hyphen of a SAN. Removing it lets a
    // copied "O-O" paste as plain characters.
    data->setText(textCursor().selection().toPlainText().remove(QChar(0x2060)));
    return data;
}

void MoveListWidget::set_current_ply(int ply) {
    current_ply = ply;
    _refresh();
}

void MoveListWidget::_refresh() {
    const notation::Heading heading{game_header, eco_code, eco_name};
    // A new render starts at the top: it goes on from where the user was.
    const int kept = verticalScrollBar()->value();
    // Tree mode replaces anchors_ with this render's list, so each node:K in the new HTML indexes
    // the nodes of the same render.
    if (game_) {
        auto rendered = notation::tree_html(*game_, current_node_, heading, font_size_);
        anchors_ = std::move(rendered.anchors);
        setHtml(rendered.html);
    } else {
        setHtml(notation::flat_html({moves, evals, comments, nags, current_ply}, heading, font_size_));
    }
    // setHtml resets the scroll. Restoring the old value before show_current_move means the panel
    // moves only when the current move has left the view.
    verticalScrollBar()->setValue(kept);
    show_current_move();
}

// Builds the href the renderers gave the current move, either "node:K" (K being its index in
// anchors_) or "ply:N". It then scans every fragment of every block and returns the position of
// the first one carrying that href. A node missing from anchors_, such as the root, or a ply below
// 1 gives nullopt.
std::optional<int> MoveListWidget::current_move_position() const {
    QString href;
    if (game_) {
        const auto it = std::find(anchors_.begin(), anchors_.end(), current_node_);
        if (it == anchors_.end()) return std::nullopt;
        href = QStringLiteral("node:%1").arg(it - anchors_.begin());
    } else {
        if (current_ply < 1) return std::nullopt;
        href = QStringLiteral("ply:%1").arg(current_ply);
    }
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == href) return it.fragment().position();
    return std::nullopt;
}

// A game being played, or one just opened, shows its newest move with what follows it; one
// being stepped through keeps its current move in view, the panel still while it is. A move
// below the view is brought up to its top, a move above it down to its bottom, a line of the
// moves before or after it beside it: stepping on turns a page at a time.
void MoveListWidget::show_current_move() {
    QScrollBar* bar = verticalScrollBar();
    const bool at_end = game_ ? current_node_ && current_node_ == game_->end() : current_ply >= moves.size();
    // At the end, the panel jumps to the bottom. A game whose end is its root has no moves, so it
    // falls through: the root has no anchor, and the nullopt below scrolls to the top.
    if (at_end && (!game_ || current_node_ != game_.get())) {
        bar->setValue(bar->maximum());
        return;
    }
    const std::optional<int> position = current_move_position();
    if (!position) {
        bar->setValue(0);  // the start, before the first move: the heading shows
        return;
    }
    QTextCursor at(document());
    at.setPosition(*position);
    const QRect line = cursorRect(at);
    const int height = viewport()->height();
    // The margin is one line height, or less when the view has little room beyond the line. A 20
    // px line in a 300 px view gives min(20, 140) = 20; in a 30 px view it gives min(20, 5) = 5.
    const int margin = std::min(line.height(), std::max(0, (height - line.height()) / 2));
    // cursorRect is in viewport coordinates. A move above the view ends with its bottom margin
    // pixels above the viewport's bottom. A move below it ends with its top margin pixels under
    // the top. A move already in view leaves the bar alone.
    if (line.top() < 0) bar->setValue(bar->value() + line.bottom() - height + margin);
    else if (line.bottom() > height) bar->setValue(bar->value() + line.top() - margin);
}

void MoveListWidget::handle_link(const QString& link) {
    bool ok = false;
    // "ply:N" passes any integer N to the listener. "node:K" is emitted only when K indexes
    // anchors_ from the last render, so a malformed or out-of-range index emits nothing.
    if (link.startsWith(QLatin1String("ply:"))) {
        const int ply = link.mid(4).toInt(&ok);
        if (ok) emit move_clicked(ply);
    } else if (link.startsWith(QLatin1String("node:"))) {
        const int anchor = link.mid(5).toInt(&ok);
        if (ok && anchor >= 0 && anchor < int(anchors_.size())) emit node_clicked(anchors_[anchor]);
    }
}

std::optional<MoveListWidget::Target> MoveListWidget::annotation_target() {
    if (game_) {
        chess::GameNode* node = current_node_;
        // A null node or the root gives no target, since neither is a move the menu can name.
        if (!node || node == game_.get()) return std::nullopt;
        return Target{QString::fromStdString(node->san()), QString::fromStdString(node->comment), node->nags,
                      // The shared game keeps the node alive while the menu or editor is open.
                      [this, node, keep = game_](const QString& comment, const NagSet& new_nags) {
                          // Writes into the node itself, announces the change and renders again,
                          // so the new comment and NAGs show.
                          node->comment = comment.toStdString();
                          node->nags = new_nags;
                          emit node_annotation_changed(node);
                          _refresh();
                      }};
    }
    // Flat mode needs a ply inside the lists, so ply 0 (before the first move) or a ply past the
    // end gives no menu.
    if (current_ply < 1 || current_ply > moves.size()) return std::nullopt;
    const int ply = current_ply;
    return Target{moves[ply - 1], comments.value(ply - 1), nags.value(ply - 1),
                  [this, ply](const QString& comment, const NagSet& new_nags) {
                      // Checked again when the store runs, because the lists may have been
                      // replaced or shortened while the menu or editor was open. The captured ply
                      // is used, not whatever is current then.
                      if (ply < 1 || ply > moves.size()) return;
                      comments[ply - 1] = comment;
                      nags[ply - 1] = new_nags;
                      emit annotation_changed(ply, comment, new_nags);
                      _refresh();
                  }};
}

QMenu* MoveListWidget::build_annotation_menu() {
    const auto target = annotation_target();
    if (!target) return nullptr;

    auto* menu = new QMenu(this);
    // The menu has the panel's colours, so its disabled title fades the panel's text: the
    // application's rule fades the menu bar's text, which vanishes on the panel's background.
    // Its face has every symbol the menu offers.
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; font-family: '%5'; font-size: 14px; }"
                                       "QMenu::item:selected { background: %3; }"
                                       "QMenu::item:disabled { color: %4; }")
                            .arg(theme::get("panel_bg"), theme::get("text"), theme::get("highlight"),
                                 theme::faded(theme::get("text")), menu_font_family()));
    // The title names the move and is disabled, so it reads as a label rather than a command.
    QAction* title = menu->addAction(i18n::tr("annotate") + " " + target->san);
    title->setEnabled(false);
    menu->addSeparator();

    QMenu* symbols = menu->addMenu(i18n::tr("symbol"));
    // Each action captures its own copy of the target, so every store starts from the comment and
    // NAGs read when the menu was built.
    const Target t = *target;
    for (const MenuNag& nag : kMenuNags) {
        QAction* action = symbols->addAction(notation::nag_symbol(nag.number) + "  " + QLatin1String(nag.keys) + " " +
                                             i18n::tr(QLatin1String(nag.label)));
        action->setCheckable(true);
        action->setChecked(t.nags.count(nag.number) > 0);
        const int number = nag.number;
        connect(action, &QAction::triggered, this, [t, number] {
            NagSet toggled = t.nags;
            // erase returns how many entries it removed, so a present NAG is removed and an absent
            // one is added. The comment is stored unchanged.
            if (!toggled.erase(number)) toggled.insert(number);
            t.store(t.comment, toggled);
        });
    }
    // Clearing symbols stores an empty set and keeps the comment.
    connect(symbols->addAction(i18n::tr("clear_symbols")), &QAction::triggered, this,
            [t] { t.store(t.comment, {}); });
    menu->addSeparator();

    const bool has_comment = !t.comment.isEmpty();
    connect(menu->addAction(i18n::tr(has_comment ? "edit_comment" : "add_comment")), &QAction::triggered, this,
            [this, t] {
                // When edit_annotation has been set empty, the action does nothing.
                if (!edit_annotation) return;
                if (const auto result = edit_annotation(t.san, t.comment, t.nags)) t.store(result->comment, result->nags);
            });
    // Delete is offered only when there is a comment, and it keeps the NAGs.
    if (has_comment)
        connect(menu->addAction(i18n::tr("delete_comment")), &QAction::triggered, this,
                [t] { t.store(QString(), t.nags); });
    return menu;
}

void MoveListWidget::show_annotation_menu(const QPoint& pos) {
    QMenu* menu = build_annotation_menu();
    if (!menu) return;
    // exec blocks until the menu closes, and any chosen action has stored its change by then.
    // deleteLater frees the menu once control returns to the event loop.
    menu->exec(viewport()->mapToGlobal(pos));
    menu->deleteLater();
}
