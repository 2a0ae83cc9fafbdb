#pragma once
// Two analyses of one game side by side, one run with MultiPV 1 and one with
// MultiPV 2 or more, and how far the players' ratings differ between them.
#include <QDialog>
#include <QString>

#include <vector>

#include "chess_gui/analysis/compare_figures.h"
#include "chess_gui/ui_prompts.h"

class QComboBox;
class QLabel;

namespace analysis {

class CompareView : public QDialog {
    Q_OBJECT
public:
    explicit CompareView(const QString& db_path, QWidget* parent = nullptr, UiPrompts& prompts = standard_prompts());

    // Reads the games analysed both ways again into the picker.
    void fill_picker();

    QComboBox* picker() const { return picker_; }
    // "imperfect" column 0, "perfect" column 1.
    CompareColumnTexts column_texts(int column) const;
    QString difference() const;
    QString status() const;

    void done(int result) override;

private:
    struct ColumnLabels {
        QLabel* white = nullptr;
        QLabel* black = nullptr;
        QLabel* engine = nullptr;
        QLabel* depth = nullptr;
        QLabel* analyzed = nullptr;
    };

    QWidget* build_panel(const QString& title, ColumnLabels& labels);
    void show_chosen();
    void show_texts(const CompareTexts& texts);

    QString db_path_;
    UiPrompts& prompts_;
    std::vector<ModeCompareKey> games_;
    QComboBox* picker_ = nullptr;
    QLabel* status_ = nullptr;
    ColumnLabels columns_[2];
    QLabel* difference_ = nullptr;
    bool closed_ = false;
};

}  // namespace analysis
