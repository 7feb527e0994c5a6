#ifndef KORVEN_VERIFIER_SYSTEM_SYSTEM_H
#define KORVEN_VERIFIER_SYSTEM_SYSTEM_H

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "base/slab_pool.h"
#include "model/core/sync_kind.h"
#include "dbm/constraints.h"
#include "verifier/system/channel.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/copy_graph.h"
#include "verifier/system/expression.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/state.h"
#include "verifier/system/transition.h"
#include "verifier/system/variable.h"
#include "verifier/system/index_list.h"

namespace dbm {
class fed_t;
}
class SymbolicState;

using VariableRef = base::ObjectRef<Variable>;
class System;

// A variable of the system by index, read and written without making an
// object for a cell of a block. Valid while the system keeps the variable.
class VariableHandle
{
public:
    VariableHandle(const System& system, int32_t index) : system_(system), index_(index) {}

    std::string getName() const;
    int32_t getMin() const;
    int32_t getMax() const;
    bool isConstant() const;
    int32_t getInitialValue() const;
    int32_t getValue(PublicState* state) const;
    // False when the value is refused; the state is then unchanged.
    bool setValue(PublicState* state, int32_t value) const;
    // The variable's description (Variable::describe).
    void describe(std::ostream& os) const;

private:
    const System& system_;
    int32_t index_;
};

// Every location of every process. States, processes and edges point at the
// records, so a record never moves once appended; the count is fixed before
// the first location, and memory is taken as locations arrive rather than for
// the largest model at once.
class LocationTable
{
public:
    // Throws RuntimeError beyond maxLocations, leaving the table as it was.
    void reserve(uint32_t count);
    uint32_t getReserved() const { return reserved_; }

    static constexpr uint32_t maxLocations = 16777216;

    // Whether some location is urgent or committed, and whether some is
    // committed: without one, no state of the system is in one, which spares
    // asking every process of every successor.
    bool anyUrgentOrCommitted() const { return urgentOrCommitted_ != 0; }
    bool anyCommitted() const { return committed_ != 0; }

private:
    friend Location* appendLocation(LocationTable&, int32_t, int32_t, const std::string&, bool,
                                    bool);
    friend int32_t locationCount(const LocationTable&);
    friend Location& locationAt(LocationTable&, int32_t);
    friend const Location& locationAt(const LocationTable&, int32_t);

    std::deque<Location> records_;
    uint32_t reserved_ = 0;
    uint32_t urgentOrCommitted_ = 0;
    uint32_t committed_ = 0;
};

// Appends a location numbered by its position; throws Bug when the
// reservation is used up.
Location* appendLocation(LocationTable& table, int32_t processIndex, int32_t templateNumber,
                         const std::string& name, bool committed, bool urgent);
int32_t locationCount(const LocationTable& table);
Location& locationAt(LocationTable& table, int32_t i);
const Location& locationAt(const LocationTable& table, int32_t i);

// A line of the graphical time line: pairs of a predicate on the state and a
// colour.
struct GanttChart
{
    struct Mapping
    {
        ExpressionRef predicate;
        ExpressionRef colour;
    };

    std::string name;
    int32_t number = 0;
    std::vector<Mapping> mappings;
};

// The compiled model as searches, simulations and property checks see it.
// The compiler fills it through the registries below and its flags; the model
// checker adds its bookkeeping variables and runs the process analysis; from
// then on the searches only read it.
class System : public base::Object, public ModelElement
{
public:
    // No processes, variables or locations; symbolic; every other flag clear.
    System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    // Deletes the states in the free-state pool; states taken from it and not
    // given back must not outlive the system.
    ~System() override;

    // Each process in order, then visitSystem.
    void accept(ModelVisitor& visitor) override;

    // Variables. Each creates the variable, adds it and returns it; the
    // pointer lives as long as the system.
    Variable* addVariable(Variable* variable);
    ConstantVariable* addConstant(int32_t value);
    StaticVariable* addStaticVariable(const std::string& name, int32_t value, int32_t max);
    LocationVariable* addLocationVariable(int32_t process, const Location* location);
    StateVariable* addStateVariable(const std::string& name, int32_t min, int32_t max,
                                    int32_t initial);
    MetaVariable* addMetaVariable(const std::string& name, int32_t min, int32_t max,
                                  int32_t initial);
    // The first clock added is the reference clock of every zone.
    ClockVariable* addClock(const std::string& name);
    // The cells of an array of bounded integers as one block of state (or,
    // with meta, meta) variables with consecutive indices and integer cells,
    // the last index varying fastest, named "name[i]..[k]" by the dimensions
    // (first index and length of each, outermost first), all with the range
    // min..max. Cell k starts at initial[k], or at fill when initial is
    // empty. Returns the index of the first cell.
    int32_t addCellBlock(std::string name, std::vector<std::pair<int32_t, int32_t>> dimensions,
                         int32_t min, int32_t max, std::vector<int32_t> initial, int32_t fill,
                         bool meta = false);
    // The elements of an array of booleans as one block, packed as
    // addStateBitArray (or addMetaBitArray) packs each row of the last
    // dimension. Element k starts at initial[k].
    int32_t addBitBlock(std::string name, std::vector<std::pair<int32_t, int32_t>> dimensions,
                        std::vector<bool> initial, bool meta);
    // The elements of a constant array as one block of constants.
    int32_t addConstantBlock(std::vector<std::pair<int32_t, int32_t>> dimensions,
                             std::vector<int32_t> values);
    // The constants that name the channels of an array of channels,
    // numbered consecutively from first.
    int32_t addChannelBlock(std::vector<std::pair<int32_t, int32_t>> dimensions, int32_t first);
    // Packed boolean arrays: up to 32 elements share one cell. The elements
    // are named "name[first + i]".
    std::vector<StateBitVariable*> addStateBitArray(const std::string& name, int32_t first,
                                                    const std::vector<bool>& initial);
    std::vector<MetaBitVariable*> addMetaBitArray(const std::string& name, int32_t first,
                                                  const std::vector<bool>& initial);
    // The cost variable has no place in the system.
    int32_t declareCost() { return 0; }
    // Drops the variables from index n on; lists and cell counts stay.
    void truncateVariables(int32_t n);

    // Adds the process and a constant holding its index, by which the byte
    // code names it.
    ConstantVariable* addProcess(const ProcessRef& process);

    // The first match, or null.
    Variable* findVariable(const std::string& name) const;
    Process* findProcess(const std::string& name) const;
    // The clock indices of the clock variables among the indices.
    ClockSet getClockIndices(const VariableSet& variables) const;
    // The integer cells of the state variables among the indices.
    std::set<int32_t> getStateVariableCells(const VariableSet& variables) const;

    // Make sure the bookkeeping meta variables exist; "#depth" grows by one
    // on every transition. Each answers its variable.
    Variable* getDistVariable();
    Variable* getDepthVariable();
    // The same variables once made, for the cost functions that read them on
    // every state; null before.
    Variable* distVariable() const { return dist_; }
    Variable* depthVariable() const { return depth_; }

    // The hidden trace clock "#tau" that a search for the fastest trace adds
    // as the last clock; the protocol writers leave it out. -1 when there is
    // none.
    int32_t getTauClock() const { return tauClock_; }
    void setTauClock(int32_t clock) { tauClock_ = clock; }
    // Adds "#tau" as a new last clock and makes it the trace clock.
    ClockVariable* addTauClock();

    // Run around the edge updates of every transition; a second expression
    // runs after the ones already there.
    void addBeforeUpdate(const ExpressionRef& expression);
    void addAfterUpdate(const ExpressionRef& expression);
    const ExpressionRef& getBeforeUpdate() const { return beforeUpdate_; }
    const ExpressionRef& getAfterUpdate() const { return afterUpdate_; }

    // The model's semantics on states. A mask selects process i when mask[i]
    // is not 0; a null mask selects every process.

    // A pooled state in the initial locations with the initial values and
    // every clock 0; its trace words are left as the pool gave them. Throws
    // InitialStateUndefinedException, the state back in the pool, when the
    // invariant of a selected process fails.
    SymbolicState* createInitialState(const char* mask = nullptr);
    // Whether the invariants of the selected processes' current locations
    // hold; on a symbolic state the zone is narrowed to them. Stops at the
    // first that fails.
    bool checkInvariants(PublicState* state, const char* mask = nullptr);
    // The same over the processes whose mask byte is 1, or without a mask
    // over the processes of the group.
    bool checkSelectedInvariants(PublicState* state, int32_t group, const char* mask);
    // Words per half of the clock-rate result: one bit per clock.
    int32_t getClockRateWords() const { return (getClockCount() + 31) / 32; }
    // Fills result (2 * getClockRateWords() words, cleared first) with the
    // clocks that the current locations stop, then the clocks they give a
    // rate; true when some clock is stopped. Throws RuntimeException on a
    // rate other than 0 or 1 and on conflicting rates of one clock.
    bool evaluateClockRates(PublicState* state, uint32_t* result);
    // The before-update, the assignment of each edge in order, then the
    // after-update. Under the modest flag integer variables are read as
    // they were before the transition.
    void applyUpdates(PublicState* state, Transition transition);
    // Narrows a target zone to the valuations of the source state from which
    // the transition leads into it: the clock changes of the updates undone
    // from the last to the first, then the invariants of the selected
    // processes, the extra condition and the guards applied. The zone may
    // become empty. Without a mask a negative group selects every process.
    void stepBack(DiscreteState& source, Transition transition, dbm::fed_t& zone,
                  Expression* extra, int32_t group, const char* mask);

    // The free-state pool, used last in, first out.
    std::vector<SymbolicState*>& getFreeStates() { return freeStates_; }
    // The states made for this system that are out of its pool: those that
    // searches, simulations and lists hold now.
    std::size_t getStatesInUse() const { return statesMade_ - freeStates_.size(); }

    // Throws RuntimeError beyond 16777216 locations.
    void setNumberOfLocations(uint32_t count) { locations_.reserve(count); }
    LocationTable& getLocationTable() { return locations_; }
    const LocationTable& getLocationTable() const { return locations_; }

    // The channels, entered by the compiler.
    ChannelTable& getChannels() { return channels_; }
    const ChannelTable& getChannels() const { return channels_; }

    // The system's copy of a transition of its edges (TransitionTable::intern):
    // valid as long as the system.
    Transition internTransition(Transition t) { return transitions_.intern(t); }
    const TransitionTable& getTransitionTable() const { return transitions_; }

    // Channel priorities: entry 0 stands for every channel no declaration
    // names, entries 1..n for the channels by number.
    void resizeChannelPriorities(int32_t channels);
    // Every entry of first gets priority over every entry of second.
    void addChannelPriority(const std::vector<int32_t>& first, const std::vector<int32_t>& second);
    // Gives the channels a declaration does not name the named channels'
    // relation to the default entry.
    void addDefaultChannelPriority(const std::vector<bool>& named);
    // Closes the relation transitively; false with the message in text at
    // the first entry pair ordered both ways. Sets the total-order flag when
    // the entries form a total order of levels.
    bool checkChannelPriorities(std::string& text);
    bool hasChannelPriority(int32_t a, int32_t b) const;
    int32_t getChannelPriorityEntries() const { return priorityEntries_; }

    // Each process in index order, then the clock copies between them, then
    // each location's active clocks; a second call changes nothing.
    void analyseProcesses();
    // Carries the bounds kept by at over the clock copies of every process
    // until nothing changes: what any process compares a clock with after a
    // copy into it holds, where the copy is made, for the clock copied, and
    // from there back to where that clock was last written; no constant
    // beyond the limits (CopyGraph::limits). Nothing without clock copies.
    void closeOverClockCopies(const BoundsAt& at, const CopyLimits& limits);
    // The clock copies of the processes, as analyseProcesses found them;
    // empty without copies.
    const CopyGraph& getCopyGraph() const { return copies_; }

    // Readable texts. A mask selects process i when mask[i] is not 0; a null
    // mask selects every process.
    // "( P.L Q.M )": each selected process with its location on the state.
    void printLocations(const PublicState& state, std::ostream& os, const char* mask) const;
    // "name=value " for every state and meta variable, "#" names included.
    void printVariables(PublicState& state, std::ostream& os) const;
    // Locations, a blank, variables and a newline.
    void printState(PublicState& state, std::ostream& os, const char* mask) const;
    // One line per variable in index order.
    void printVariableDescriptions(std::ostream& os) const;
    // Clears the coverage counters of statistical runs.
    void resetCoverage();
    void printCoverage(std::ostream& os) const;
    // The whole compiled model, process by process.
    void writeText(std::ostream& os) const;

    void addProgressMeasure(const ExpressionRef& first, const ExpressionRef& second);
    const std::vector<std::pair<ExpressionRef, ExpressionRef>>& getProgressMeasures() const
    {
        return progressMeasures_;
    }
    void addGanttChart(GanttChart chart) { ganttCharts_.push_back(std::move(chart)); }
    const std::vector<GanttChart>& getGanttCharts() const { return ganttCharts_; }

    int32_t getProcessCount() const { return int32_t(processes_.size()); }
    Process* getProcess(int32_t i) const { return processes_[std::size_t(i)].get(); }
    const std::vector<ProcessRef>& getProcesses() const { return processes_; }
    int32_t getVariableCount() const { return int32_t(variables_.size()); }
    // The variable object; a cell of a block gets one of its own here, kept
    // for as long as the system, which stands for the cell from then on.
    // Where every variable is visited, variable() spares those objects.
    Variable* getVariable(int32_t i) const;
    VariableHandle variable(int32_t i) const { return VariableHandle(*this, i); }
    // The list as the byte code sees it: a cell block's object at each of
    // its cells.
    const std::vector<VariableRef>& getVariables() const { return variables_; }
    // How the byte code reaches each variable, by index: at or above 0 the
    // integer cell of a StateVariable or of a block's cell, read and written
    // in place (in the range of the variable at the index); -1 through the
    // variable's object; throughBlock through the block at the index (its
    // cell at the index); below -1 otherwise the value -2 - a, which never
    // changes (a clock's index).
    const int32_t* getVariableAccess() const { return access_.data(); }
    static constexpr int32_t throughBlock = INT32_MIN;
    const IndexList& getStateVariableList() const { return stateVariables_; }
    const IndexList& getMetaVariableList() const { return metaVariables_; }
    const IndexList& getPrintedVariableList() const { return printedVariables_; }
    // Variable index of each clock's variable, by clock index.
    const std::vector<int32_t>& getClockList() const { return clocks_; }
    int32_t getClockCount() const { return int32_t(clocks_.size()); }
    int32_t getIntegerCellCount() const { return integerCells_; }
    int32_t getMetaCellCount() const { return metaCells_; }
    // The meta cell of the variable at the index (of a block: that cell's),
    // or -1 when it has none.
    int32_t metaCellOf(int32_t index) const;
    // Meta cells are scratch that the steps write before they read, unless
    // the model's code may read a value a cell carries in from the state
    // before, or the property of the search looks at it: then states that
    // differ there lead to different runs, and a search must tell them
    // apart. The compiler keeps the model's such cells, a count from the
    // first cell on; a search asks for those its property reads on top.
    void keepMetaCells(int32_t count);
    void compareMetaCells(int32_t queryCount) { comparedMeta_ = comparedMetaCellsFor(queryCount); }
    int32_t comparedMetaCellsFor(int32_t queryCount) const { return std::max(keptMeta_, queryCount); }
    int32_t getComparedMetaCells() const { return comparedMeta_; }
    // What tells two states of the same locations apart: the integer cells
    // and the compared meta cells, which follow them in every state.
    int32_t getComparedCellCount() const { return integerCells_ + comparedMeta_; }

    // Model flags.
    bool isModest() const { return modest_; }
    void setModest(bool on) { modest_ = on; }
    bool hasPriorities() const { return hasPriorities_; }
    void setHasPriorities(bool on) { hasPriorities_ = on; }
    bool hasGlobalStateDeclarations() const { return globalStateDeclarations_; }
    void setHasGlobalStateDeclarations(bool on) { globalStateDeclarations_ = on; }
    // 0 ordinary, 1 input/output, 2 CSP, -1 both mixed.
    ZEPH::SyncKind getSyncKind() const { return syncKind_; }
    void setSyncKind(ZEPH::SyncKind kind) { syncKind_ = kind; }
    bool hasStopWatches() const { return stopWatches_; }
    void setHasStopWatches(bool on) { stopWatches_ = on; }
    // The cost of a state that an optimal trace ranks by, or null: with one,
    // a stored state covers only states of no smaller cost.
    using ValueFunction = int32_t (*)(SymbolicState*);
    ValueFunction getValueFunction() const { return valueFunction_; }
    void setValueFunction(ValueFunction function) { valueFunction_ = function; }
    bool hasGuardedUrgentEdges() const { return guardedUrgentEdges_; }
    void setHasGuardedUrgentEdges(bool on) { guardedUrgentEdges_ = on; }
    bool isSymbolic() const { return symbolic_; }
    void setSymbolic(bool on) { symbolic_ = on; }
    bool hasClockCopies() const { return clockCopies_; }
    void setClockCopies(bool on) { clockCopies_ = on; }
    bool hasGuardedBroadcastReceivers() const { return guardedBroadcastReceivers_; }
    void setHasGuardedBroadcastReceivers(bool on) { guardedBroadcastReceivers_ = on; }
    bool hasStrictInvariants() const { return strictInvariants_; }
    void setHasStrictInvariants(bool on) { strictInvariants_ = on; }
    bool hasGuardedControllableEdges() const { return guardedControllableEdges_; }
    void setHasGuardedControllableEdges(bool on) { guardedControllableEdges_ = on; }
    bool hasStoppedClocks() const { return stoppedClocks_; }
    void setStoppedClocks(bool on) { stoppedClocks_ = on; }
    bool hasTotalPriorityOrder() const { return totalOrder_; }
    bool usesMaths() const { return maths_; }
    void setUsesMaths(bool on) { maths_ = on; }

private:
    // Puts the block at every one of its cells' places; a list, when given,
    // and the printed list get its cells.
    int32_t addBlock(CellBlockVariable* block, IndexList* list);
    template <typename Bit>
    std::vector<Bit*> addBitArray(const std::string& name, int32_t first,
                                  const std::vector<bool>& initial, int32_t& cells,
                                  IndexList& list);
    bool priorityBit(int32_t a, int32_t b) const;
    void setPriorityBit(int32_t a, int32_t b, bool on);
    bool selected(int32_t process, int32_t group, const char* mask) const;
    bool invariantsHold(PublicState* state, int32_t group, const char* mask, char wanted);
    void evaluateUpdates(PublicState* state, Transition transition);

    // Memory that stepBack keeps from call to call, so that stepping back
    // allocates nothing once it has seen the largest transition.
    struct StepBackScratch
    {
        std::vector<int32_t> cells;
        std::vector<dbm::difference_t> constraints;
        std::vector<ClockReset> resets;
    };

    // Declared in reverse order of destruction: the location table, then the
    // expressions, lists and variables, the processes last.
    std::vector<ProcessRef> processes_;
    // Mutable: asking for a cell's object puts it in the block's place.
    mutable std::vector<VariableRef> variables_;
    mutable std::vector<int32_t> access_;
    IndexList stateVariables_;
    IndexList metaVariables_;
    IndexList printedVariables_;
    std::vector<int32_t> clocks_;
    int32_t tauClock_ = -1;
    Variable* depth_ = nullptr; // in variables_
    Variable* dist_ = nullptr;  // in variables_
    int32_t integerCells_ = 0;
    int32_t metaCells_ = 0;
    int32_t keptMeta_ = 0;
    int32_t comparedMeta_ = 0;
    bool modest_ = false;
    bool hasPriorities_ = false;
    bool globalStateDeclarations_ = false;
    ZEPH::SyncKind syncKind_ = ZEPH::SyncKind::handshake;
    bool stopWatches_ = false;
    ValueFunction valueFunction_ = nullptr;
    bool guardedUrgentEdges_ = false;
    bool symbolic_ = true;
    bool clockCopies_ = false;
    bool guardedBroadcastReceivers_ = false;
    bool strictInvariants_ = false;
    bool guardedControllableEdges_ = false;
    bool stoppedClocks_ = false;
    bool totalOrder_ = false;
    bool maths_ = false;
    CopyGraph copies_;
    ChannelTable channels_;
    TransitionTable transitions_;
    std::vector<bool> channelPriorities_;
    int32_t priorityEntries_ = 0;
    ExpressionRef beforeUpdate_;
    ExpressionRef afterUpdate_;
    std::vector<std::pair<ExpressionRef, ExpressionRef>> progressMeasures_;
    std::vector<GanttChart> ganttCharts_;
    LocationTable locations_;
    // The records the states are made in, each with its discrete block;
    // they go back with the system as a whole.
    base::SlabPool statePool_;
    // A vector rather than a double-ended queue: only its back is used, and
    // a queue frees and takes a block each time allocation and recycling
    // cross a block boundary.
    std::vector<SymbolicState*> freeStates_;
    // Kept by the state allocator, which alone makes and deletes states.
    friend class SymbolicState;
    std::size_t statesMade_ = 0;
    std::unique_ptr<int32_t[]> modestBuffer_;
    int32_t modestCells_ = 0;
    StepBackScratch stepBackScratch_;
};

using SystemRef = base::ObjectRef<System>;

#endif
