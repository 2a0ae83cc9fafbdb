#pragma once
// The opening panel under the board: the opening's name, how master games
// went on from the position and the moves of the opening book, each move a
// link that asks the owner to play it. It only reads files.
#include <QTextBrowser>

#include "chesslib/board.h"

#include <optional>

class BookWidget : public QTextBrowser {
    Q_OBJECT
public:
    explicit BookWidget(QWidget* parent = nullptr);

    void update_position(const chess::Board& board);
    void refresh_theme();
    void zoom_in();
    void zoom_out();

    QString book_path() const { return book_path_; }
    int font_size() const { return font_size_; }
    // The book the panel reads: "champions.bin" beside the program (or in the
    // installed program's "_internal" folder); empty when there is none.
    static QString find_book();

signals:
    void move_selected(QString uci);

private:
    void redraw();
    void change_font(int delta);

    QString book_path_;
    int font_size_ = 16;
    std::optional<chess::Board> last_board_;
};
