#pragma once
// Test support: message boxes and file choosers that answer from a script and
// remember what they were asked.
#include <QString>
#include <QStringList>

#include <optional>

#include "chess_gui/ui_prompts.h"

struct ScriptedPrompts : UiPrompts {
    struct Shown {
        QString kind;  // "information", "warning", "critical", "question", "text", "open", "save", "folder", "choose", "int"
        QString title;
        QString text;  // message text, or the folder/proposed name/filter of a chooser
        QStringList buttons = {};    // a box of named buttons: their texts in order
        QString default_button = {};  // and its default one
        QString icon = {};            // and its icon
        QString folder = {};          // the folder an open chooser starts in
    };
    QList<Shown> shown;
    QStringList file_answers;  // taken in order by the choosers; empty text when none left
    bool yes = true;
    QStringList button_answers;  // taken in order by boxes of named buttons; their escape button when none left
    QStringList text_answers;    // taken in order by get_text; cancelled when none left
    QString last_details;        // the detail text of the last box that had one

    void information(QWidget*, const QString& title, const QString& text) override {
        shown.append({"information", title, text});
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        shown.append({"warning", title, text});
    }
    bool question(QWidget*, const QString& title, const QString& text) override {
        shown.append({"question", title, text});
        return yes;
    }
    QString open_file(QWidget*, const QString& title, const QString& folder, const QString& filter) override {
        shown.append({"open", title, filter, {}, {}, {}, folder});
        return next_answer();
    }
    QString save_file(QWidget*, const QString& title, const QString& proposed, const QString&) override {
        shown.append({"save", title, proposed});
        return next_answer();
    }
    // A chooser that asks nothing about a file that exists, told apart by its kind.
    QString save_file_unconfirmed(QWidget*, const QString& title, const QString& proposed, const QString&) override {
        shown.append({"save unconfirmed", title, proposed});
        return next_answer();
    }
    QString choose_folder(QWidget*, const QString& title, const QString& folder) override {
        shown.append({"folder", title, folder});
        return next_answer();
    }

    QList<std::optional<int>> int_answers;  // taken in order by get_int; cancelled when none left
    std::optional<int> get_int(QWidget*, const QString& title, const QString& label, int value, int, int) override {
        shown.append({"int", title, label + "|" + QString::number(value)});
        return int_answers.isEmpty() ? std::nullopt : int_answers.takeFirst();
    }

    QString choose(QWidget*, const QString& title, const QString& text, const QStringList& buttons,
                   const QString& default_button, const QString& escape_button,
                   const QString& icon = QStringLiteral("information")) override {
        shown.append({"choose", title, text, buttons, default_button, icon});
        return button_answers.isEmpty() ? escape_button : button_answers.takeFirst();
    }

    void critical(QWidget*, const QString& title, const QString& text) override {
        shown.append({"critical", title, text});
    }
    bool question_default_no(QWidget*, const QString& title, const QString& text) override {
        shown.append({"question", title, text, {"Yes", "No"}, "No"});
        return yes;
    }
    std::optional<QString> get_text(QWidget*, const QString& title, const QString& label,
                                    const QString& proposed) override {
        shown.append({"text", title, label, {proposed}});
        if (text_answers.isEmpty()) return std::nullopt;
        return text_answers.takeFirst();
    }
    void message_with_details(QWidget*, const QString& icon, const QString& title, const QString& text,
                              const QString& details) override {
        shown.append({icon, title, text});
        last_details = details;
    }

    QString next_answer() { return file_answers.isEmpty() ? QString() : file_answers.takeFirst(); }
    // "title|text" of the last message box (a box of named buttons included), or empty text.
    QString last_box() const {
        for (int i = shown.size() - 1; i >= 0; --i)
            if (shown[i].kind == "information" || shown[i].kind == "warning" || shown[i].kind == "question" ||
                shown[i].kind == "critical" ||
                shown[i].kind == "choose")
                return shown[i].title + "|" + shown[i].text;
        return QString();
    }
};
