/*
 * Shows the engine registry as a list and changes it through two buttons: adding asks for a
 * program file and registers its path, and removing unregisters the current row's text. After the
 * constructor and after each change, reload() clears the list and refills it from
 * engine_registry::list_engines(), so the rows show what the registry returns rather than what was
 * clicked.
 */
#include "chess_gui/dialogs/engines_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "chess_gui/dialog_folders.h"
#include "chess_gui/engine_registry.h"
#include "chess_gui/ui_prompts.h"

EnginesDialog::EnginesDialog(QWidget* parent, UiPrompts* prompts) : QDialog(parent), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Registered engines"));
    setMinimumSize(560, 360);
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(
        QStringLiteral("UCI engine programs you keep at hand. Every engine chosen with "
                       "\"Select Engine Executable\" is added here as well."),
        this);
    label->setWordWrap(true);
    column->addWidget(label);
    list = new QListWidget(this);
    column->addWidget(list, 1);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QString::fromUtf8("Add engine\u2026"), this);
    auto* remove = new QPushButton(QStringLiteral("Remove selected"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(add, &QPushButton::clicked, this, &EnginesDialog::add_engine);
    connect(remove, &QPushButton::clicked, this, &EnginesDialog::remove_selected);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);
    reload();
}

void EnginesDialog::reload() {
    list->clear();
    list->addItems(engine_registry::list_engines());
}

void EnginesDialog::add_engine() {
    // A caller may pass its own UiPrompts; without one the file chooser goes through
    // standard_prompts().
    UiPrompts& p = prompts_ ? *prompts_ : standard_prompts();
    // Engine programs carry no file extension here, so every file is offered.
    const QString path = open_file_of_kind(p, this, QStringLiteral("Add UCI engine"), dialog_folders::kEngine,
                                           QStringLiteral("All files (*)"));
    // An empty path registers nothing and skips the reload.
    if (path.isEmpty()) return;
    engine_registry::register_engine(path);
    reload();
}

void EnginesDialog::remove_selected() {
    QListWidgetItem* item = list->currentItem();
    // With no current row the button does nothing; otherwise the row's text, which came from
    // list_engines(), is passed back to unregister() unchanged.
    if (!item) return;
    engine_registry::unregister(item->text());
    reload();
}
