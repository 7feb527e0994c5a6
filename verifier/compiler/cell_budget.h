#ifndef KORVEN_VERIFIER_COMPILER_CELL_BUDGET_H
#define KORVEN_VERIFIER_COMPILER_CELL_BUDGET_H

#include <cstdint>

// What the cells of a model take of memory at the least, kept while the
// model is laid out, so that a declaration that could never be held is
// refused before its cells are made. Memory is handed out lazily: a model far
// beyond it would not fail where it is laid out but take the machine's
// memory page by page until the process is killed.
class CellBudget
{
public:
    // The bytes a kind of cell costs at most while a query is checked: its
    // entries in the system's variable list and the byte code's access
    // table, with the eighth the lists keep in reserve, in each of the two
    // compilations a check holds (the one the model was received with and
    // the one made for the query), and its share of the two states that
    // any search holds at once (the initial state and a successor).
    // An entry of 8 + 4 bytes and its eighth in reserve, rounded up.
    static constexpr uint64_t listEntryBytes = 14;
    static constexpr uint64_t integerCellBytes = 2 * listEntryBytes + 2 * 4;
    // Thirty-two elements of a boolean array share a cell of the state.
    static constexpr uint64_t bitCellBytes = 2 * listEntryBytes + 1;
    static constexpr uint64_t constantCellBytes = 2 * listEntryBytes;
    // A channel's entry in the channel table, in each compilation, besides
    // its constant.
    static constexpr uint64_t channelBytes = constantCellBytes + 2 * 96;
    // A variable with an object of its own (a clock, a field of a record,
    // a scalar not in an array): the object with its name, and its entries
    // in lists that double as such variables are added, in each
    // compilation.
    static constexpr uint64_t objectBytes = 2 * (2 * (8 + 4) + 236) + 2 * 4;
    // An entry of the symmetry record for a variable of a scalar type or
    // one laid out for a value of a scalar set (its number and cell), and
    // of the symmetry stage's copy of the record.
    static constexpr uint64_t recordEntryBytes = 2 * 12;
    // A value of a scalar set the model uses: its element of the symmetry
    // record and of the stage's copy, and its place in the stage's
    // arrangement of the values.
    static constexpr uint64_t recordValueBytes = 2 * 104 + 4;
    // A value of a scalar set that the model lays anything out for, while
    // it is laid out: the value's element of the level that collects what
    // is laid out (a tree node of 160 bytes), a block for each list of
    // cells, and what the heap keeps of the first compilation's collection.
    // Measured at 460 bytes for a value with one integer cell.
    static constexpr uint64_t collectionValueBytes = 160 + 2 * 32;
    // A clock has a row and a column in the zone of every state: n clocks
    // (the reference clock included) take 4 n^2 bytes per zone, and a
    // check holds seven zones at once.
    static constexpr uint64_t zoneEntryBytes = 7 * 4;
    // What any check takes besides the model's cells: the first pool of
    // its state storage and of its zone storage, the stack of the thread
    // that watches the client (8 MiB) and the search's own tables, and what
    // the heap holds of blocks freed as the lists of the compilations grew
    // but too small to be handed back (up to 11 MiB measured).
    static constexpr uint64_t checkBytes =
        2 * (uint64_t(16) << 20) + (uint64_t(9) << 20) + (uint64_t(16) << 20);

    // The memory that the cells may take: the commit limit (physical memory
    // and swap) or the process's address space, whichever is smaller, as the
    // host reports them. Unlimited when the host reports neither.
    static uint64_t hostBytes();
    // What the cells may take of the host's memory, or of the budget when
    // it is tighter, once what any check takes besides them is set apart; 0
    // bytes of budget leave the host's.
    static uint64_t within(uint64_t budget);

    explicit CellBudget(uint64_t bytes) : bytes_(bytes) {}

    // Counts the cells in; throws std::bad_alloc, counting nothing, when
    // what is counted in so far would not fit. Counts saturate, so that any
    // number of cells can be asked for.
    void reserve(uint64_t bytes, uint64_t clocks);

    uint64_t getBytes() const { return used_; }
    uint64_t getClocks() const { return clocks_; }

private:
    uint64_t bytes_;
    uint64_t used_ = 0;
    uint64_t clocks_ = 0;
};

#endif
