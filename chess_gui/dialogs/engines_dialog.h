#pragma once
// The registered UCI engine programs: list, add and remove. Every change is
// stored in the registry at once.
#include <QDialog>

class QListWidget;
class UiPrompts;

class EnginesDialog : public QDialog {
    Q_OBJECT
public:
    explicit EnginesDialog(QWidget* parent = nullptr, UiPrompts* prompts = nullptr);

    QListWidget* list = nullptr;

    void add_engine();
    void remove_selected();

private:
    void reload();
    UiPrompts* prompts_ = nullptr;
};
