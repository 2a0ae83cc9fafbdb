// Games and positions from outside the program and back out: the Edit menu's
// paste and copies, the board's menu, files and texts dropped on the window, and
// the File menu's recent files.
#include "chess_gui/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "chess_gui/board_widget.h"
#include "chess_gui/dialogs/pgn_game_picker.h"
#include "chess_gui/game_controller.h"
#include "chess_gui/i18n.h"
#include "chess_gui/pasted_text.h"
#include "chess_gui/recent_files.h"
#include "chess_gui/ui_prompts.h"

namespace {

// A file a drag brings: its first local file, or none.
QString dropped_file(const QMimeData& data) {
    // Only the first URL that is a local file counts; remote URLs are passed over.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return QString();
}

}  // namespace

// --- The clipboard ---------------------------------------------------------------------

void MainWindow::on_paste() {
    // The source wording names where the text came from in the "holds nothing" message.
    take_text(QApplication::clipboard()->text(), QStringLiteral("Paste"), QStringLiteral("The clipboard"));
}

void MainWindow::on_copy_game() {
    // The status-bar notice disappears after 5000 ms.
    QApplication::clipboard()->setText(QString::fromStdString(controller->pgn_text()));
    statusBar()->showMessage(QStringLiteral("Game copied as PGN"), 5000);
}

void MainWindow::on_copy_position() {
    QApplication::clipboard()->setText(QString::fromStdString(controller->board().fen()));
    statusBar()->showMessage(QStringLiteral("Position copied as FEN"), 5000);
}

void MainWindow::take_text(const QString& text, const QString& title, const QString& source) {
    // Whatever the text holds replaces what is played, unsaved: the user ends it first.
    if (refused_during_play(title)) return;
    const pasted_text::Reading reading = pasted_text::read(text);
    switch (reading.holds) {
    case pasted_text::Holds::Games:
        load_picked_game(reading.games, QStringLiteral("the pasted text"), title,
                         QStringLiteral("Could not read that game from the text."),
                         [this, &text](int index) { return controller->load_pgn_text(text, index); });
        return;
    case pasted_text::Holds::Fen:
        set_up_fen(reading, title);
        return;
    case pasted_text::Holds::Nothing:
        prompts().information(this, title,
                              source + QStringLiteral(" holds no game and no FEN position; nothing was changed."));
        return;
    }
}

void MainWindow::set_up_fen(const pasted_text::Reading& reading, const QString& title) {
    // The set-up dialog's answers to the same FEN.
    switch (reading.check.kind) {
    case FenCheck::Kind::Unreadable:
        prompts().warning(this, QStringLiteral("Invalid FEN"),
                          QStringLiteral("Could not parse that FEN (%1):\n%2").arg(reading.check.detail, reading.fen));
        return;
    case FenCheck::Kind::Illegal:
        // An illegal position is set up only after the user agrees to it.
        if (!prompts().question(this, QStringLiteral("Invalid Position"),
                                pasted_text::illegal_position_question(reading.check.detail)))
            return;
        break;
    case FenCheck::Kind::Valid:
        break;
    }
    // The match state is ended before set_up_position is tried, so it is already ended even if the
    // position is then refused.
    end_match_state();
    if (!controller->set_up_position(reading.fen)) {
        prompts().warning(this, title, QStringLiteral("Could not apply position."));
        return;
    }
    after_game_loaded();
    move_label->setText(i18n::tr("position_set"));
}

void MainWindow::load_picked_game(const QList<PgnIndexEntry>& games, const QString& source_name,
                                  const QString& title, const QString& failure,
                                  const std::function<bool(int)>& load) {
    int index = 0;
    // With one game, or none, index 0 is loaded without the picker.
    if (games.size() > 1) {
        PgnGamePicker picker(games, source_name, 0, this);
        if (run_modal_dialog(picker) != QDialog::Accepted) return;
        index = picker.selected_index;
    }
    end_match_state();
    if (load(index)) {
        after_game_loaded();
        return;
    }
    prompts().warning(this, title, failure);
    // Navigation is updated after a failed load, since end_match_state has already run.
    update_game_navigation();
}

void MainWindow::show_board_menu(const QPoint& at) {
    QMenu menu(this);
    // The same action objects are added here, so the board menu shares their handlers and their
    // enabled state.
    menu.addActions({paste_action, copy_game_action, copy_position_action});
    // exec blocks until an entry is chosen or the menu closes; the menu is destroyed on return.
    menu.exec(at);
}

// --- Drops -----------------------------------------------------------------------------

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // A drag is accepted if it brings a local file or any text.
    if (!dropped_file(*data).isEmpty() || data->hasText()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    const QString file = dropped_file(*data);
    if (file.isEmpty() && !data->hasText()) return;
    event->acceptProposedAction();
    // The drag's source waits for the drop to end: what the drop asks comes after it.
    const QString text = file.isEmpty() ? data->text() : QString();
    // file and text are captured by value because the event and its data are gone once dropEvent
    // returns.
    QMetaObject::invokeMethod(
        this,
        [this, file, text] {
            if (!file.isEmpty()) open_pgn_file(file);
            else take_text(text, QStringLiteral("Drop"), QStringLiteral("The dropped text"));
        },
        Qt::QueuedConnection);
}

// --- Recent files ----------------------------------------------------------------------

void MainWindow::remember_pgn_file(const QString& path) {
    recent_files::add(path);
    rebuild_recent_menu();
}

void MainWindow::rebuild_recent_menu() {
    recent_menu->clear();
    const QStringList files = recent_files::list();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        const QFileInfo info(path);
        // "&10" would make 1 the key of two entries: only the first nine get one.
        const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("10 ");
        QAction* a = recent_menu->addAction(number + info.fileName() + QStringLiteral("  \u2014  ") +
                                            QDir::toNativeSeparators(info.path()));
        // The full path is stored on the action, although the menu's own handler uses the captured
        // path.
        a->setData(path);
        connect(a, &QAction::triggered, this, [this, path] { open_recent_file(path); });
    }
    // With an empty list, a disabled placeholder entry stands in, and Clear list is disabled too.
    if (files.isEmpty()) recent_menu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
    recent_menu->addSeparator();
    QAction* clear = recent_menu->addAction(QStringLiteral("Clear list"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        recent_files::clear();
        rebuild_recent_menu();
    });
}

void MainWindow::open_recent_file(const QString& path) {
    // A missing file is taken off the list and the menu is rebuilt before the warning is shown.
    if (!QFileInfo::exists(path)) {
        recent_files::remove(path);
        rebuild_recent_menu();
        prompts().warning(this, QStringLiteral("Open PGN"),
                          QStringLiteral("The file %1 is no longer there; it was taken off the recent files.")
                              .arg(QDir::toNativeSeparators(path)));
        return;
    }
    open_pgn_file(path);
}
