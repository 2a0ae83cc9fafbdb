/*
 * Implements the ordered tag list and the game tree. Headers keeps tags in a vector that is
 * scanned in order, and adds a hashed name-to-position index once it holds more than 16 tags, so
 * set and remove must keep that index in step with the positions. Nodes own their children through
 * unique_ptr, with the first child as the main continuation. Positions are not stored: they are
 * replayed from the root Game's start board along path_moves. Freeing and copying a tree use
 * explicit worklists, and moving a Game re-points the moved children's parent at the new root.
 */
#include "chesslib/game.h"

#include <algorithm>

namespace chess {

const std::vector<std::string>& Headers::roster() {
    static const std::vector<std::string> names = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};
    return names;
}

namespace {
// Up to this many tags a scan of the list is as quick as a hashed look-up.
constexpr std::size_t HEADER_SCAN_LIMIT = 16;
} // namespace

// An empty index means 16 or fewer tags, since set, remove and rebuild_index only keep it filled
// above that, so the linear scan then covers every tag.
std::size_t Headers::find(std::string_view name) const {
    if (!index_.empty()) {
        const auto it = index_.find(std::string(name));
        return it == index_.end() ? std::string::npos : it->second;
    }
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].first == name) return i;
    return std::string::npos;
}

// Names are unique, so each emplace adds one entry; at 16 tags or fewer the index stays empty and
// find scans instead.
void Headers::rebuild_index() {
    index_.clear();
    if (items_.size() <= HEADER_SCAN_LIMIT) return;
    index_.reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
}

std::optional<std::string> Headers::get(std::string_view name) const {
    const std::size_t i = find(name);
    if (i == std::string::npos) return std::nullopt;
    return items_[i].second;
}

std::string Headers::value(std::string_view name, std::string_view fallback) const {
    auto v = get(name);
    return v ? *v : std::string(fallback);
}

bool Headers::contains(std::string_view name) const { return find(name) != std::string::npos; }

void Headers::set(std::string_view name, std::string_view value) {
    const std::size_t i = find(name);
    // An existing name keeps its place in the order; only its value changes.
    if (i != std::string::npos) {
        items_[i].second = std::string(value);
        return;
    }
    // A game's tags are the seven of the roster and perhaps a few more: room for them at once, so
    // that the list does not grow through two, four and eight.
    if (items_.empty()) items_.reserve(8);
    items_.emplace_back(std::string(name), std::string(value));
    // With an index, the new tag's position is added to it; otherwise the seventeenth tag (size 17
    // > 16) builds the index over all 17.
    if (!index_.empty()) index_.emplace(items_.back().first, items_.size() - 1);
    else if (items_.size() > HEADER_SCAN_LIMIT) rebuild_index();
}

bool Headers::remove(std::string_view name) {
    const std::size_t i = find(name);
    if (i == std::string::npos) return false;
    // Erasing shifts every later tag down one place, so the index entries from i on must be
    // rewritten. For example, removing position 3 of 20 renumbers the 19 that remain from 3 to 18.
    if (!index_.empty()) index_.erase(items_[i].first);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    if (index_.empty()) return true;
    // Dropping to 16 or fewer discards the index, and find goes back to scanning.
    if (items_.size() <= HEADER_SCAN_LIMIT) {
        index_.clear();
        return true;
    }
    for (std::size_t j = i; j < items_.size(); ++j) index_[items_[j].first] = j;
    return true;
}

void Headers::fill_roster() {
    const std::vector<std::string>& names = roster();
    // Most headers open with the roster in its order: nothing is missing.
    std::size_t in_order = 0;
    while (in_order < names.size() && in_order < items_.size() && items_[in_order].first == names[in_order]) ++in_order;
    // When the first seven tags already match the roster in order, nothing is missing. Otherwise
    // missing names are appended at the end in roster order, and tags already present keep their
    // places and values.
    if (in_order == names.size()) return;
    for (const auto& name : names)
        if (!contains(name)) set(name, name == "Date" ? "????.??.??" : name == "Result" ? "*" : "?");
}

// --- GameNode --------------------------------------------------------------------------------

GameNode::~GameNode() {
    // Each popped node hands its children to the worklist and clears its own vector before it is
    // destroyed at the end of the iteration. Destroying it then frees no subtree, so stack depth
    // stays constant however deep the tree is.
    std::vector<std::unique_ptr<GameNode>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<GameNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& c : node->children_) pending.push_back(std::move(c));
        node->children_.clear();
    }
}

GameNode* GameNode::variation(const Move& move) const {
    // Moves are compared with ==; if two children hold equal moves, the first one is returned.
    for (const auto& c : children_)
        if (c->move_ == move) return c.get();
    return nullptr;
}

GameNode* GameNode::add_variation(const Move& move, std::string text, std::set<int> nag_set) {
    // Built with new because the constructor is protected: a member function may call it, but
    // make_unique could not. The node's address does not change when its unique_ptr moves within
    // children_.
    std::unique_ptr<GameNode> node(new GameNode());
    node->parent_ = this;
    node->move_ = move;
    node->comment = std::move(text);
    node->nags = std::move(nag_set);
    children_.push_back(std::move(node));
    return children_.back().get();
}

GameNode* GameNode::add_main_variation(const Move& move, std::string text) {
    GameNode* node = add_variation(move, std::move(text));
    promote_to_main(node);
    return node;
}

namespace {
// A template so that it works on both const and non-const child vectors; children are matched by
// address.
template <class Children>
auto find_child(Children& children, const GameNode* child) {
    return std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == child; });
}
} // namespace

bool GameNode::remove_variation(const GameNode* child) {
    auto it = find_child(children_, child);
    if (it == children_.end()) return false;
    children_.erase(it);
    return true;
}

bool GameNode::promote_to_main(const GameNode* child) {
    auto it = find_child(children_, child);
    if (it == children_.end()) return false;
    // The child moves to the front and the ones before it shift down one place, keeping their
    // order: [a,b,c,d] with c gives [c,a,b,d].
    std::rotate(children_.begin(), it, it + 1);
    return true;
}

bool GameNode::promote(const GameNode* child) {
    auto it = find_child(children_, child);
    // The first child is already at the top, so the call returns true without changing anything;
    // false means only that `child` is not a child here.
    if (it == children_.end() || it == children_.begin()) return it != children_.end();
    std::iter_swap(it, it - 1);
    return true;
}

bool GameNode::demote(const GameNode* child) {
    auto it = find_child(children_, child);
    if (it == children_.end()) return false;
    // The last child cannot go lower and stays where it is; the call still returns true.
    if (it + 1 != children_.end()) std::iter_swap(it, it + 1);
    return true;
}

std::vector<Move> GameNode::path_moves() const {
    std::vector<Move> moves;
    // The loop stops at the parentless root, so the root's null move is never collected; moves are
    // gathered from here upward, then reversed.
    for (const GameNode* n = this; n->parent_; n = n->parent_) moves.push_back(n->move_);
    std::reverse(moves.begin(), moves.end());
    return moves;
}

Board GameNode::board() const {
    // The board is replayed from the start on each call, so the cost grows with ply(). Null moves
    // skip the legality test.
    Board b = game()->start_board();
    for (const Move& m : path_moves()) {
        // Nodes hold only moves that were legal when added; a hand-built tree with a bad move
        // stops the replay there rather than corrupting the board.
        if (!m.is_null() && !b.is_legal(m)) break;
        b.push_unchecked(m);
    }
    return b;
}

std::string GameNode::san() const {
    if (!parent_) return "";
    // The move is rendered in the parent's position, which is itself rebuilt by replaying from the
    // start.
    return parent_->board().san(move_);
}

int GameNode::ply() const {
    int n = 0;
    for (const GameNode* p = this; p->parent_; p = p->parent_) ++n;
    return n;
}

// A node that has a parent is among that parent's children, so front() is never called on an empty
// vector.
bool GameNode::is_main_variation() const { return !parent_ || parent_->children_.front().get() == this; }

bool GameNode::is_mainline() const {
    for (const GameNode* n = this; n->parent_; n = n->parent_)
        if (!n->is_main_variation()) return false;
    return true;
}

GameNode* GameNode::end() {
    GameNode* n = this;
    while (!n->children_.empty()) n = n->children_.front().get();
    return n;
}

const GameNode* GameNode::end() const { return const_cast<GameNode*>(this)->end(); }

Game* GameNode::game() {
    GameNode* n = this;
    while (n->parent_) n = n->parent_;
    // The cast relies on the topmost node being a Game.
    return static_cast<Game*>(n);
}

const Game* GameNode::game() const { return const_cast<GameNode*>(this)->game(); }

// --- Game ------------------------------------------------------------------------------------

Game::Game() { headers.fill_roster(); }

namespace {
// Iterative, like the destructor: a long line must not exhaust the stack.
void copy_subtree(const GameNode& from, GameNode& to) {
    // Each entry pairs a source node with its copy. Children are added in source order, so the
    // main line and the order of variations are kept.
    std::vector<std::pair<const GameNode*, GameNode*>> pending = {{&from, &to}};
    while (!pending.empty()) {
        auto [src, dst] = pending.back();
        pending.pop_back();
        for (const auto& c : src->variations()) {
            GameNode* n = dst->add_variation(c->move(), c->comment, c->nags);
            n->starting_comment = c->starting_comment;
            n->starting_nags = c->starting_nags;
            pending.emplace_back(c.get(), n);
        }
    }
}
} // namespace

void Game::copy_from(const Game& other) {
    headers = other.headers;
    errors = other.errors;
    start_ = other.start_;
    comment = other.comment;
    starting_comment = other.starting_comment;
    starting_nags = other.starting_nags;
    nags = other.nags;
    // Existing children are dropped before copying, so assignment replaces the tree instead of
    // merging into it.
    children_.clear();
    copy_subtree(other, *this);
}

// Game() is not run, so fill_roster never adds tags: the copy takes other's headers exactly as
// they are.
Game::Game(const Game& other) : GameNode() { copy_from(other); }

Game& Game::operator=(const Game& other) {
    if (this != &other) copy_from(other);
    return *this;
}

void Game::adopt_children() {
    for (auto& c : children_) c->parent_ = this;
}

Game::Game(Game&& other) noexcept : GameNode() { *this = std::move(other); }

Game& Game::operator=(Game&& other) noexcept {
    if (this == &other) return *this;
    headers = std::move(other.headers);
    errors = std::move(other.errors);
    start_ = std::move(other.start_);
    comment = std::move(other.comment);
    starting_comment = std::move(other.starting_comment);
    starting_nags = std::move(other.starting_nags);
    nags = std::move(other.nags);
    // The moved children still point at other; adopt_children re-points the direct ones. Deeper
    // nodes moved along with their own parents, so their links stay valid. Clearing leaves other
    // as an empty tree.
    children_ = std::move(other.children_);
    other.children_.clear();
    adopt_children();
    return *this;
}

Game Game::from_board(const Board& board) {
    Game g;
    // Starts from the board's root position, then adds each stacked move as the only child of the
    // one before, so all of them form the main line. The moves are not checked again.
    g.setup(board.root());
    GameNode* node = &g;
    for (const Move& m : board.move_stack()) node = node->add_variation(m);
    return g;
}

void Game::setup(const Board& board) {
    start_ = board;
    // Any edit makes the current position the root: the game starts here, without the stack.
    start_.set_fullmove_number(board.fullmove_number());
    std::string fen = start_.fen();
    // The tags are chosen by comparing the FEN text, fullmove number included, with STARTING_FEN.
    if (fen == STARTING_FEN) {
        headers.remove("SetUp");
        headers.remove("FEN");
    } else {
        headers.set("SetUp", "1");
        headers.set("FEN", fen);
    }
}

std::vector<Move> Game::mainline_moves() const {
    std::vector<Move> out;
    // Follows first children from the root; the root's own null move is not included.
    for (const GameNode* n = next(); n; n = n->next()) out.push_back(n->move());
    return out;
}

std::vector<GameNode*> Game::mainline() {
    std::vector<GameNode*> out;
    for (GameNode* n = next(); n; n = n->next()) out.push_back(n);
    return out;
}

} // namespace chess
