/*
 * Builds a system's tables of locations, variables, clocks, processes and channel priorities, and
 * runs the analysis of clock bounds over them. A variable's index is its position in variables_,
 * and access_ runs parallel to it with a code for direct access. A cell block fills a run of
 * entries that all refer to one object, until getVariable puts an object of its own in a cell's
 * place. VariableHandle works on either kind of entry without making such objects. Room for
 * locations is declared before they are appended, and the analysis needs processes and locations
 * in place.
 */
#include "verifier/system/system.h"

#include <algorithm>
#include <typeinfo>

#include <boost/format.hpp>

#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

// Only records the ceiling that appendLocation checks; nothing is allocated here.
void LocationTable::reserve(uint32_t count)
{
    if (count > maxLocations)
        throw RuntimeError("Cannot handle systems with more than 16777216 locations");
    reserved_ = count;
}

Location* appendLocation(LocationTable& table, int32_t processIndex, int32_t templateNumber,
                         const std::string& name, bool committed, bool urgent)
{
    if (table.records_.size() >= table.reserved_)
        throw Bug("More locations appended than were reserved");
    // A location's number is its position in the table, which is what locationAt takes.
    const int32_t number = int32_t(table.records_.size());
    Location* location = &table.records_.emplace_back(number, processIndex, templateNumber, name,
                                                      committed, urgent);
    // A location that is both committed and urgent counts once here. One urgent, one committed and
    // one that is both give 3 in this counter and 2 in committed_.
    table.urgentOrCommitted_ += committed || urgent ? 1 : 0;
    table.committed_ += committed ? 1 : 0;
    return location;
}

int32_t locationCount(const LocationTable& table) { return int32_t(table.records_.size()); }

Location& locationAt(LocationTable& table, int32_t i) { return table.records_[std::size_t(i)]; }

// No range check of its own: i must lie between 0 and locationCount - 1.
const Location& locationAt(const LocationTable& table, int32_t i)
{
    return table.records_[std::size_t(i)];
}

System::~System()
{
    // The states were built in place in slab records, so each destructor is called by hand before
    // its record goes back. States still held elsewhere must have been recycled by now, since
    // recycling reaches into this system.
    for (SymbolicState* state : freeStates_) {
        state->~SymbolicState();
        statePool_.give(state);
    }
    freeStates_.clear();
    modestBuffer_.reset();
}

// The processes come first and the system itself last, so a visitor has seen every process when
// visitSystem runs.
void System::accept(ModelVisitor& visitor)
{
    for (const ProcessRef& process : processes_)
        process->accept(visitor);
    visitor.visitSystem(*this);
}

namespace {

// The byte code's access to a variable of its own (getVariableAccess). Only
// the exact classes: another class may read and write otherwise.
int32_t accessOf(const Variable& variable)
{
    if (typeid(variable) == typeid(StateVariable))
        return static_cast<const StateVariable&>(variable).getSlot();
    // Clock 0 is coded as -2 and clock 3 as -5. That keeps clocks apart from cell slots, which are
    // not negative, and from -1, which stands for no direct access.
    if (typeid(variable) == typeid(ClockVariable))
        return -2 - static_cast<const ClockVariable&>(variable).getClockIndex();
    return -1;
}

} // namespace

// The list takes a counted reference to the variable, and the returned pointer is only borrowed.
// The index is set before the append, while the size still equals the new position.
Variable* System::addVariable(Variable* variable)
{
    variable->setIndex(int32_t(variables_.size()));
    variables_.emplace_back(variable);
    access_.push_back(accessOf(*variable));
    return variable;
}

int32_t System::addBlock(CellBlockVariable* made, IndexList* list)
{
    // Holds the block from the first step, so an exception while the lists grow releases it. A
    // block without cells adds no entry, and the index returned is then the one the next variable
    // will get.
    const VariableRef block(made);
    const int32_t first = int32_t(variables_.size());
    const int32_t count = made->getCount();
    made->setIndex(first);
    // Room for the variables that follow a large block (locations,
    // constants, the checker's own), which would otherwise double the list;
    // still geometric, so that many small blocks do not reallocate it each.
    // Never doubled: a block that just passes the room would leave a list
    // twice the size of its cells, which the load-time estimate of what a
    // check takes could not foresee.
    const std::size_t needed = variables_.size() + std::size_t(count);
    // For 1000 entries needed, the list gets room for 1000 + 125 + 64 = 1189.
    if (needed > variables_.capacity())
        variables_.reserve(needed + needed / 8 + 64);
    // Every new entry refers to the same block object; a cell's number is its index less the
    // block's first index.
    variables_.resize(needed, block);
    access_.reserve(variables_.capacity());
    for (int32_t k = 0; k < count; ++k) {
        // A cell with an integer slot can be reached directly; the others are marked to go through
        // the block.
        const int32_t slot = made->integerSlot(k);
        access_.push_back(slot >= 0 ? slot : throughBlock);
    }
    // Constants and channels pass null: they take no part in the state or meta lists and are not
    // printed.
    if (list != nullptr) {
        list->pushRun(first, count);
        printedVariables_.pushRun(first, count);
    }
    return first;
}

int32_t System::addCellBlock(std::string name,
                             std::vector<std::pair<int32_t, int32_t>> dimensions, int32_t min,
                             int32_t max, std::vector<int32_t> initial, int32_t fill, bool meta)
{
    // A reference to the counter of the chosen kind. The block starts at its present value and
    // then moves it on: with 10 cells in use, a block of 6 takes cells 10 to 15 and the next
    // variable starts at 16.
    int32_t& cells = meta ? metaCells_ : integerCells_;
    auto* block = new IntegerBlockVariable(std::move(name), std::move(dimensions), min, max,
                                           std::move(initial), fill, cells, meta);
    cells += block->getCount();
    return addBlock(block, meta ? &metaVariables_ : &stateVariables_);
}

int32_t System::addBitBlock(std::string name, std::vector<std::pair<int32_t, int32_t>> dimensions,
                            std::vector<bool> initial, bool meta)
{
    int32_t& cells = meta ? metaCells_ : integerCells_;
    // Counted before the dimensions are moved into the block. Bits are packed, so the cell counter
    // grows by words and not by elements.
    const int32_t words = BitBlockVariable::wordCount(dimensions);
    auto* block = new BitBlockVariable(std::move(name), std::move(dimensions), std::move(initial),
                                       cells, meta);
    // A block without elements takes no cell.
    if (block->getCount() > 0)
        cells += words;
    return addBlock(block, meta ? &metaVariables_ : &stateVariables_);
}

int32_t System::addConstantBlock(std::vector<std::pair<int32_t, int32_t>> dimensions,
                                 std::vector<int32_t> values)
{
    return addBlock(new ConstantBlockVariable(std::move(dimensions), std::move(values)), nullptr);
}

int32_t System::addChannelBlock(std::vector<std::pair<int32_t, int32_t>> dimensions, int32_t first)
{
    return addBlock(new ConstantBlockVariable(std::move(dimensions), first), nullptr);
}

// Although const, this may change the lists. The first request for a block's cell makes an object
// for it and stores it in that entry, so later requests return the same pointer. With a block
// starting at 20, index 23 makes its cell 3.
Variable* System::getVariable(int32_t i) const
{
    Variable* variable = variables_[std::size_t(i)].get();
    if (!variable->isCellBlock())
        return variable;
    const auto& block = static_cast<const CellBlockVariable&>(*variable);
    const VariableRef cell(block.makeCell(i - block.getIndex()));
    cell->setIndex(i);
    // This may drop the last reference to the block, so the block must not be used below this
    // point.
    variables_[std::size_t(i)] = cell;
    // The new entry is classified by its own class, replacing the code that addBlock stored for
    // the cell.
    access_[std::size_t(i)] = accessOf(*cell);
    return cell.get();
}

// The meta cell that holds the variable, or -1 if it is not a meta variable. A single meta bit
// yields its whole word, which other bits may share.
int32_t System::metaCellOf(int32_t index) const
{
    const Variable* variable = variables_[std::size_t(index)].get();
    if (const auto* meta = dynamic_cast<const MetaVariable*>(variable))
        return meta->getSlot();
    if (const auto* bit = dynamic_cast<const MetaBitVariable*>(variable))
        return bit->getWord();
    // Used only if the entry turns out to be a block; for other variables the checks below fail.
    const int32_t k = index - variable->getIndex();
    if (const auto* block = dynamic_cast<const IntegerBlockVariable*>(variable))
        return block->isMeta() ? block->cellOf(k).slot : -1;
    if (const auto* block = dynamic_cast<const BitBlockVariable*>(variable))
        return block->isMeta() ? block->cellOf(k).slot : -1;
    return -1;
}

void System::keepMetaCells(int32_t count)
{
    // Both counts only grow, and the kept cells stay within the compared ones. From 2 kept and 5
    // compared, a call with 3 gives 3 and 5, and one with 8 gives 8 and 8.
    keptMeta_ = std::max(keptMeta_, count);
    comparedMeta_ = std::max(comparedMeta_, keptMeta_);
}

ConstantVariable* System::addConstant(int32_t value)
{
    auto* variable = new ConstantVariable(value);
    addVariable(variable);
    return variable;
}

StaticVariable* System::addStaticVariable(const std::string& name, int32_t value, int32_t max)
{
    auto* variable = new StaticVariable(value, max, name);
    addVariable(variable);
    return variable;
}

LocationVariable* System::addLocationVariable(int32_t process, const Location* location)
{
    auto* variable = new LocationVariable(location->getName(), process, location);
    addVariable(variable);
    return variable;
}

StateVariable* System::addStateVariable(const std::string& name, int32_t min, int32_t max,
                                        int32_t initial)
{
    // The postfix increment hands the variable the old count as its slot and claims that cell at
    // once.
    auto* variable = new StateVariable(initial, min, max, name, integerCells_++);
    addVariable(variable);
    stateVariables_.push_back(variable->getIndex());
    printedVariables_.push_back(variable->getIndex());
    return variable;
}

MetaVariable* System::addMetaVariable(const std::string& name, int32_t min, int32_t max,
                                      int32_t initial)
{
    auto* variable = new MetaVariable(initial, min, max, name, metaCells_++);
    addVariable(variable);
    metaVariables_.push_back(variable->getIndex());
    printedVariables_.push_back(variable->getIndex());
    return variable;
}

ClockVariable* System::addClock(const std::string& name)
{
    auto* variable = new ClockVariable(name, int32_t(clocks_.size()));
    // Clock numbers and variable indices differ: clocks_ maps the first to the second. The index
    // is noted before addVariable appends; the fourth clock, added after 40 other entries, is
    // clock 3 at variable index 40.
    clocks_.push_back(int32_t(variables_.size()));
    addVariable(variable);
    return variable;
}

template <typename Bit>
std::vector<Bit*> System::addBitArray(const std::string& name, int32_t first,
                                      const std::vector<bool>& initial, int32_t& cells,
                                      IndexList& list)
{
    std::vector<Bit*> elements;
    elements.reserve(initial.size());
    for (std::size_t i = 0; i < initial.size(); ++i) {
        // A new cell starts at every 32nd element, and also at the first, so arrays never share a
        // word. For 40 elements two cells are taken, and element 35 is bit 3 of the second.
        const int32_t bit = int32_t(i % 32);
        if (bit == 0)
            ++cells;
        const std::string element =
            (boost::format("%1%[%2%]") % name % (int64_t(first) + int64_t(i))).str();
        // The index lists are filled before addVariable, while the list's size is still the index
        // the element will get.
        list.push_back(int32_t(variables_.size()));
        printedVariables_.push_back(int32_t(variables_.size()));
        auto* variable = new Bit(element, bit, initial[i], cells - 1);
        addVariable(variable);
        elements.push_back(variable);
    }
    return elements;
}

std::vector<StateBitVariable*> System::addStateBitArray(const std::string& name, int32_t first,
                                                        const std::vector<bool>& initial)
{
    return addBitArray<StateBitVariable>(name, first, initial, integerCells_, stateVariables_);
}

std::vector<MetaBitVariable*> System::addMetaBitArray(const std::string& name, int32_t first,
                                                      const std::vector<bool>& initial)
{
    return addBitArray<MetaBitVariable>(name, first, initial, metaCells_, metaVariables_);
}

// Shortens only the two parallel lists. Cell counters and index lists keep what they had, so
// indices past the end can remain there. n must not exceed the present size, as growing would add
// empty references.
void System::truncateVariables(int32_t n)
{
    variables_.resize(std::size_t(n));
    access_.resize(std::size_t(n));
}

ConstantVariable* System::addProcess(const ProcessRef& process)
{
    const int32_t index = int32_t(processes_.size());
    process->setIndex(index);
    processes_.push_back(process);
    // The caller gets a constant whose value is the process's index.
    return addConstant(index);
}

Variable* System::findVariable(const std::string& name) const
{
    for (std::size_t i = 0; i < variables_.size(); ++i) {
        Variable* variable = variables_[i].get();
        if (!variable->isCellBlock()) {
            if (variable->getName() == name)
                return variable;
            continue;
        }
        // A block's cells are named by the block: only a name that begins
        // with the block's is looked for among them (constants have none).
        const auto& block = static_cast<const CellBlockVariable&>(*variable);
        // Taken from the block's own start and not from i: the first cells may already have become
        // variables of their own, so the scan can meet the block in the middle of its run.
        const std::size_t end = std::size_t(block.getIndex() + block.getCount());
        if (!block.getName().empty() &&
            name.compare(0, block.getName().size(), block.getName()) == 0)
            for (std::size_t j = i; j < end; ++j) {
                Variable* cell = variables_[j].get();
                // Cells already made into objects are asked for their own name; for the rest the
                // block composes it.
                const std::string cellName = cell->isCellBlock()
                                                 ? block.cellName(int32_t(j) - block.getIndex())
                                                 : cell->getName();
                if (cellName == name)
                    return getVariable(int32_t(j));
            }
        // Jumps over the rest of the run; the loop's increment then lands on the first entry after
        // the block.
        i = end - 1;
    }
    return nullptr;
}

Process* System::findProcess(const std::string& name) const
{
    for (const ProcessRef& process : processes_)
        if (process->getName() == name)
            return process.get();
    return nullptr;
}

namespace {

// The variables of exactly the class T among the indices; indices past the
// list (left by dropped variables) are ignored. The cells of a block are
// handed to `cell` by their integer cell.
template <typename T, typename F, typename C>
void forEachExactly(const std::vector<VariableRef>& variables, const VariableSet& indices, F f,
                    C cell)
{
    // A block's cell is passed by its integer slot, so no object is made for it, and cells without
    // such a slot are skipped. The exact class test keeps out variables of derived classes.
    for (int32_t i : indices) {
        if (i < 0 || std::size_t(i) >= variables.size())
            continue;
        Variable* variable = variables[std::size_t(i)].get();
        if (variable->isCellBlock()) {
            const auto* block = static_cast<const CellBlockVariable*>(variable);
            const int32_t slot = block->integerSlot(i - block->getIndex());
            if (slot >= 0)
                cell(slot);
        } else if (typeid(*variable) == typeid(T))
            f(static_cast<T*>(variable));
    }
}

} // namespace

ClockSet System::getClockIndices(const VariableSet& variables) const
{
    ClockSet clocks;
    // No cell of a block is a clock, so the cell handler does nothing.
    forEachExactly<ClockVariable>(
        variables_, variables, [&](ClockVariable* v) { clocks.insert(v->getClockIndex()); },
        [](int32_t) {});
    return clocks;
}

std::set<int32_t> System::getStateVariableCells(const VariableSet& variables) const
{
    std::set<int32_t> cells;
    // Variables and block cells go into one ordered set, so a cell reached twice appears once. Bit
    // variables of their own are not of the exact class and add nothing.
    forEachExactly<StateVariable>(
        variables_, variables, [&](StateVariable* v) { cells.insert(v->getSlot()); },
        [&](int32_t slot) { cells.insert(slot); });
    return cells;
}

Variable* System::getDistVariable()
{
    // Looked up by name on each call, so a variable dropped by truncateVariables is not returned
    // again but made anew.
    dist_ = findVariable("#dist");
    if (!dist_)
        dist_ = addMetaVariable("#dist", INT32_MIN, INT32_MAX, 0);
    return dist_;
}

Variable* System::getDepthVariable()
{
    depth_ = findVariable("#depth");
    // Returning here keeps the increment from being appended a second time, which would count each
    // step twice.
    if (depth_)
        return depth_;
    MetaVariable* depth = addMetaVariable("#depth", 0, INT32_MAX, 0);
    addAfterUpdate(new IncrementVariable(depth));
    depth_ = depth;
    return depth_;
}

ClockVariable* System::addTauClock()
{
    // Read before the clock is added, so the count is the number the new clock gets.
    // SymbolicState::write uses it to leave this clock out.
    tauClock_ = getClockCount();
    return addClock("#tau");
}

namespace {

// Later expressions wrap the earlier ones: adding a, b and c gives ((a, b), c), which keeps the
// order in which they were added.
void appendExpression(ExpressionRef& slot, const ExpressionRef& expression)
{
    if (!slot)
        slot = expression;
    else
        slot = new CommaExpression(slot, expression);
}

} // namespace

void System::addBeforeUpdate(const ExpressionRef& expression)
{
    appendExpression(beforeUpdate_, expression);
}

void System::addAfterUpdate(const ExpressionRef& expression)
{
    appendExpression(afterUpdate_, expression);
}

void System::resizeChannelPriorities(int32_t channels)
{
    // Entry 0 is extra, for the channels that no priority names. Three channels give 4 entries and
    // a matrix of 16 bits, and earlier priorities are cleared.
    priorityEntries_ = channels + 1;
    channelPriorities_.assign(std::size_t(priorityEntries_) * std::size_t(priorityEntries_), false);
}

bool System::priorityBit(int32_t a, int32_t b) const
{
    return channelPriorities_[std::size_t(a) * std::size_t(priorityEntries_) + std::size_t(b)];
}

void System::setPriorityBit(int32_t a, int32_t b, bool on)
{
    // Without this check a column too large would hit another row: with 4 entries, (1, 5) and (2,
    // 1) both lead to bit 9. The read in priorityBit does not check.
    if (a < 0 || b < 0 || a >= priorityEntries_ || b >= priorityEntries_)
        throw Bug("Channel priority entry out of range");
    channelPriorities_[std::size_t(a) * std::size_t(priorityEntries_) + std::size_t(b)] = on;
}

bool System::hasChannelPriority(int32_t a, int32_t b) const { return priorityBit(a, b); }

void System::addChannelPriority(const std::vector<int32_t>& first,
                                const std::vector<int32_t>& second)
{
    for (int32_t a : first)
        for (int32_t b : second)
            setPriorityBit(a, b, true);
}

// Gives each unnamed channel the relation that entry 0 has to each named one, in both directions.
// It belongs after the explicit priorities and before checkChannelPriorities, whose closure needs
// the complete matrix.
void System::addDefaultChannelPriority(const std::vector<bool>& named)
{
    // A channel past the end of the list counts as unnamed.
    const auto isNamed = [&](int32_t c) { return std::size_t(c) < named.size() && named[std::size_t(c)]; };
    for (int32_t i = 1; i < priorityEntries_; ++i) {
        if (!isNamed(i))
            continue;
        for (int32_t j = 1; j < priorityEntries_; ++j) {
            if (isNamed(j))
                continue;
            setPriorityBit(i, j, priorityBit(i, 0));
            setPriorityBit(j, i, priorityBit(0, i));
        }
    }
}

bool System::checkChannelPriorities(std::string& text)
{
    const int32_t n = priorityEntries_;
    // Transitive closure in place: (1, 2) and (2, 3) add (1, 3). The intermediate channel p must
    // be the outermost loop, or longer chains could be missed in a single pass.
    for (int32_t p = 0; p < n; ++p)
        for (int32_t a = 0; a < n; ++a)
            if (priorityBit(a, p))
                for (int32_t b = 0; b < n; ++b)
                    if (priorityBit(p, b))
                        setPriorityBit(a, b, true);
    // After the closure, any cycle shows up as a pair set in both directions, so testing pairs is
    // enough. a equal to b is tested too, which refuses a channel related to itself.
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b)
            if (priorityBit(a, b) && priorityBit(b, a)) {
                text = (boost::format("$Inconsistent_priorities_for_channels %1% $and %2%") % a % b)
                           .str();
                return false;
            }
    // Puts channels into levels: a later channel related to l and still on its level moves to
    // level l + 1. With entries 0 to 2 and the pairs (0, 2) and (1, 2), the levels become 0, 0 and
    // 1.
    std::vector<int32_t> level(std::size_t(n), 0);
    for (int32_t l = 0; l + 1 < n; ++l)
        for (int32_t m = l + 1; m < n; ++m)
            if (level[std::size_t(m)] == level[std::size_t(l)] &&
                (priorityBit(l, m) || priorityBit(m, l)))
                level[std::size_t(m)] = l + 1;
    // The order is total if channels on different levels are always related. The pairs (0, 2) and
    // (1, 2) pass; with (1, 2) alone the levels are 0, 0 and 2, and the unrelated pair 0 and 2
    // fails.
    bool total = true;
    for (int32_t a = 0; a < n && total; ++a)
        for (int32_t b = 0; b < n; ++b)
            if (level[std::size_t(a)] != level[std::size_t(b)] && !priorityBit(a, b) &&
                !priorityBit(b, a)) {
                total = false;
                break;
            }
    // Only ever set here: a later check that finds no total order leaves an earlier true in place.
    if (total)
        totalOrder_ = true;
    return true;
}

// The bounds of all processes are gathered before any process is analysed, because clock copies
// tie the processes together.
void System::analyseProcesses()
{
    // Once for all processes: a system may have tens of thousands.
    for (const ProcessRef& process : processes_)
        process->gatherBounds(*this);
    CopyLimits limits;
    if (clockCopies_) {
        // The copies are built once; a repeated analysis reuses them unless they came out empty.
        if (copies_.empty()) {
            copies_.build(*this);
            // A loop of copies that would move the model's own constants for
            // ever leaves it to random runs.
            for (int32_t n = 0, count = locationCount(locations_); n < count && symbolic_; ++n)
                if (copies_.unbounded(locationAt(locations_, n).getExtrapolationInfo()))
                    symbolic_ = false;
        }
        limits = copies_.limits(nullptr);
    }
    for (const ProcessRef& process : processes_)
        process->analyse(*this, clockCopies_, clockCopies_ ? &limits : nullptr);
    // A clock copied in one process may be compared in another only.
    if (symbolic_ && clockCopies_) {
        // Constants that grow without bound through copies end the closure with an exception,
        // which is taken as a result: the system is no longer treated as symbolic and the analysis
        // goes on.
        try {
            closeOverClockCopies(
                [](Location& location) -> ExtrapolationInfo& {
                    return location.getExtrapolationInfo();
                },
                limits);
        } catch (const UnboundedCopyConstants&) {
            symbolic_ = false;
        }
    }
    // Last, after the passes above have finished with the locations' extrapolation bounds.
    for (int32_t n = 0, count = locationCount(locations_); n < count; ++n)
        locationAt(locations_, n).computeActiveClocks(getClockCount());
}

// Repeats rounds until no process's bounds grow. Each round gives every process the merged bounds
// of all the others, and the at function chooses which set of bounds of a location is read and
// extended.
void System::closeOverClockCopies(const BoundsAt& at, const CopyLimits& limits)
{
    if (!clockCopies_)
        return;
    const std::size_t count = processes_.size();
    for (;;) {
        // What the locations of each process compare, and of the processes
        // before and after each one, so that every process sees the others'.
        std::vector<ExtrapolationInfo> own(count);
        for (std::size_t p = 0; p < count; ++p) {
            const Process& process = *processes_[p];
            for (int32_t t = 0; t < process.getLocationCount(); ++t)
                if (Location* location = process.getLocation(t))
                    own[p].merge(at(*location));
        }
        // Merges from the front and from the back give the bounds of all processes but one without
        // merging every pair. With three processes, process 1 sees before[1], which is process 0,
        // and after[2], which is process 2.
        std::vector<ExtrapolationInfo> before(count + 1), after(count + 1);
        for (std::size_t p = 0; p < count; ++p) {
            before[p + 1] = before[p];
            before[p + 1].merge(own[p]);
            after[count - p - 1] = after[count - p];
            after[count - p - 1].merge(own[count - p - 1]);
        }
        copies_.addWork(count);
        bool grown = false;
        // The |= does not stop at the first growth, so every process is propagated in every round.
        // The merged bounds date from the start of the round, so what grows now reaches the other
        // processes in the next one.
        for (std::size_t p = 0; p < count; ++p) {
            ExtrapolationInfo elsewhere = before[p];
            elsewhere.merge(after[p + 1]);
            grown |= processes_[p]->propagateBounds(*this, true, at, &elsewhere, &limits);
        }
        if (!grown)
            return;
    }
}

void System::addProgressMeasure(const ExpressionRef& first, const ExpressionRef& second)
{
    progressMeasures_.emplace_back(first, second);
}

// ---- variables by index ------------------------------------------------------

namespace {

// The block at the index, or null for a variable of its own.
const CellBlockVariable* blockAt(const System& system, int32_t index)
{
    // Reads the entry as it stands instead of calling getVariable, so looking at a cell through a
    // handle neither makes an object nor changes the lists.
    const Variable* variable = system.getVariables()[std::size_t(index)].get();
    return variable->isCellBlock() ? static_cast<const CellBlockVariable*>(variable) : nullptr;
}

Variable& objectAt(const System& system, int32_t index)
{
    return *system.getVariables()[std::size_t(index)];
}

} // namespace

std::string VariableHandle::getName() const
{
    // The block answers for a cell that has no object yet, found by its offset from the block's
    // first index. Once getVariable has replaced the entry, the cell's own object answers instead.
    if (const CellBlockVariable* block = blockAt(system_, index_))
        return block->cellName(index_ - block->getIndex());
    return objectAt(system_, index_).getName();
}

int32_t VariableHandle::getMin() const
{
    if (const CellBlockVariable* block = blockAt(system_, index_))
        return block->cellMin(index_ - block->getIndex());
    return objectAt(system_, index_).getMin();
}

int32_t VariableHandle::getMax() const
{
    if (const CellBlockVariable* block = blockAt(system_, index_))
        return block->cellMax(index_ - block->getIndex());
    return objectAt(system_, index_).getMax();
}

// Needs no offset: constness is a property of the whole block, so the object at the index can
// answer directly.
bool VariableHandle::isConstant() const { return objectAt(system_, index_).isConstant(); }

int32_t VariableHandle::getInitialValue() const
{
    if (const CellBlockVariable* block = blockAt(system_, index_))
        return block->cellInitialValue(index_ - block->getIndex());
    return objectAt(system_, index_).getInitialValue();
}

int32_t VariableHandle::getValue(PublicState* state) const
{
    if (const CellBlockVariable* block = blockAt(system_, index_))
        return block->cellValue(state, index_ - block->getIndex());
    return objectAt(system_, index_).getValue(state);
}

bool VariableHandle::setValue(PublicState* state, int32_t value) const
{
    // Both ways write to the state passed in and not to the system, and the result says what the
    // block or the variable reported.
    if (const CellBlockVariable* block = blockAt(system_, index_))
        return block->setCellValue(state, index_ - block->getIndex(), value);
    return objectAt(system_, index_).setValue(state, value);
}

void VariableHandle::describe(std::ostream& os) const
{
    if (const CellBlockVariable* block = blockAt(system_, index_))
        block->describeCell(os, index_ - block->getIndex());
    else
        objectAt(system_, index_).describe(os);
}
