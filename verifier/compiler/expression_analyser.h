#ifndef KORVEN_VERIFIER_COMPILER_EXPRESSION_ANALYSER_H
#define KORVEN_VERIFIER_COMPILER_EXPRESSION_ANALYSER_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/object.h"
#include "model/core/expression.h"
#include "model/core/interval.h"
#include "model/core/statement.h"
#include "model/core/type.h"
#include "verifier/compiler/symbol.h"
#include "verifier/system/compiler_services.h"
#include "verifier/system/copy_offsets.h"
#include "verifier/system/expression.h"

class Variable;

// No range can be given for an expression or a type.
class UndefinedRangeException : public std::logic_error
{
public:
    explicit UndefinedRangeException(const std::string& message) : std::logic_error(message) {}
};


// A storage place: a layout node and the index, in the system's variable
// list, of its first entry; it covers the node's size entries from there.
using Place = std::pair<Symbol*, int32_t>;
using PlaceSet = std::set<Place>;
// Reference parameters of functions: what they denote, each call decides.
using ReferenceSet = std::set<const Symbol*>;

// A clock plus or minus an integer (y + c, c + y, y - c): the one clock
// arithmetic a zone can assign.
struct ClockOffset
{
    ZEPH::expr_t clock;
    ZEPH::expr_t offset;
    bool subtracted = false;
};

bool isDoubleType(const ZEPH::type_t& type);
bool isClockType(const ZEPH::type_t& type);
// A clock named directly, by subscript or by field, or chosen among such
// (by a conditional whose branches both are one, the end of a comma): its
// code leaves the clock's cell.
bool isClockReference(const ZEPH::expr_t& expression);
// Fills the parts when the value is a clock plus or minus an integer.
bool splitClockOffset(const ZEPH::expr_t& value, ClockOffset& parts);

// One assignment to clocks that an update makes, on its edge or inside a
// function it calls: one of the target cells takes the value of one of the
// source cells plus an offset of the range (a copy), or, without sources, a
// value of no clock. Inside a function body an end may also be a reference
// parameter, which each call binds to the places of its argument.
struct ClockWrite
{
    VariableSet targets;
    ReferenceSet targetReferences;
    VariableSet sources;
    ReferenceSet sourceReferences;
    CopyOffsets offsets;
    // Made whichever way the evaluation goes.
    bool sure = true;
    // The clock may take a value other than 0 or a plain copy of a clock.
    bool nonZero = false;

    bool isCopy() const { return !sources.empty() || !sourceReferences.empty(); }
};
using ClockWrites = std::vector<ClockWrite>;

// What an evaluation does to the cells it reaches, taken in the order it
// makes its reads and writes: the cells it may read before it has surely
// written them (the values it takes from the state it starts in) and the
// cells it surely writes, each of them one known cell. Inside a function
// body a reference parameter stands for what each call binds it to.
struct CellAccesses
{
    VariableSet carried;
    ReferenceSet carriedReferences;
    VariableSet written;
    ReferenceSet writtenReferences;

    void read(const VariableSet& cells, const ReferenceSet& references);
    void write(const VariableSet& cells, const ReferenceSet& references);
    // This, then the next.
    void then(const CellAccesses& next);
    // One of two alternatives made from the same start.
    static CellAccesses either(const CellAccesses& one, const CellAccesses& other);
};

// Answers, for the expressions of a checked model, the layout node a name
// denotes, the places an expression can denote, the values it can take and
// the variable-list entries it may read and write. Names resolve from the
// current scope, which the compiler moves as it enters processes and
// functions.
class ExpressionAnalyser : public base::Object
{
public:
    explicit ExpressionAnalyser(CompilerServices& compiler);

    void setScope(Symbol* scope) { scope_ = scope; }
    Symbol* getScope() const { return scope_; }

    // The node the expression names, or null.
    Symbol* resolveSymbol(const ZEPH::expr_t& expression);
    // Every place the expression can denote as an assignable target.
    void collectPossibleIndex(const ZEPH::expr_t& expression, PlaceSet& places);
    // The same, where a reference parameter of the function in scope,
    // which no call binds yet, goes to unbound instead of denoting nothing.
    void collectPossibleIndex(const ZEPH::expr_t& expression, PlaceSet& places,
                              ReferenceSet* unbound);

    // The range a type declares.
    ZEPH::interval_t getRange(const ZEPH::type_t& type);
    // The range of the variable or parameter the expression names.
    ZEPH::interval_t getDeclaredRange(const ZEPH::expr_t& expression);
    // The values the expression can take.
    ZEPH::interval_t getRange(const ZEPH::expr_t& expression);
    ZEPH::interval_t rangeOfBinary(const ZEPH::expr_t& left, ZEPH::node_kind_t op,
                                   const ZEPH::expr_t& right);
    // The values the offset of a clock copy may take; one without a known
    // range is a truth value.
    ZEPH::interval_t offsetRange(const ZEPH::expr_t& offset);

    // Every entry an evaluation may read, inside called functions too. A
    // reference argument is read where its function reads through the
    // parameter. The reference parameters of the function in scope the
    // evaluation reads through go to through when given.
    void collectReads(const ZEPH::expr_t& expression, VariableSet& reads,
                      ReferenceSet* through = nullptr);
    // The entries every evaluation writes whichever branch it takes; writes
    // inside called functions are left out.
    void collectWrites(const ZEPH::expr_t& expression, VariableSet& writes);
    // The entries an evaluation may read before it has written them itself:
    // the values it takes from the state it starts in.
    void collectCarriedReads(const ZEPH::expr_t& expression, VariableSet& reads);
    // Adds what the evaluation reads and writes, in its order, to what came
    // before; writes are sure ones only where sure is.
    void collectAccesses(const ZEPH::expr_t& expression, CellAccesses& accesses, bool sure = true);
    // Every assignment to clocks an evaluation may make, inside the
    // functions it calls too, each call's bound to the places it passes.
    void collectClockEffects(const ZEPH::expr_t& expression, ClockWrites& effects, bool sure = true);
    // Every clock an evaluation may write (the targets of its clock
    // effects); the reference parameters of the function in scope it may
    // write through go to unbound when given.
    void collectClockWrites(const ZEPH::expr_t& expression, VariableSet& writes,
                            ReferenceSet* unbound = nullptr);
    // The place of the expression when it has exactly one.
    std::optional<Place> getUniqueCell(const ZEPH::expr_t& expression);
    static void addCells(const PlaceSet& places, VariableSet& cells);

    // What the body of a function does, with the functions it calls, found
    // by one walk of the body in the order it runs, once per node and
    // laid-out position (the nodes of a process's functions are laid out
    // again for every instance) and values its call gives its integer
    // parameters.
    struct FunctionEffects
    {
        // Every entry it may read.
        VariableSet reads;
        ReferenceSet readReferences;
        // What it reads before it writes and what it surely writes.
        CellAccesses accesses;
        // Its assignments to clocks, in order.
        ClockWrites clockWrites;
    };
    // Null for a function without a body (one of a library), which sees no
    // clock and reads nothing of the model.
    const FunctionEffects* functionEffects(Symbol* function);

private:
    friend class FunctionBodyWalk;

    // By integer parameter passed by value, or local variable of a body
    // being walked, the values it may hold (a call's arguments give the
    // parameters theirs), where they are fewer than its type's.
    using ValueRanges = std::map<const Symbol*, ZEPH::interval_t>;
    struct FunctionTable
    {
        using Key = std::tuple<Symbol*, int32_t, std::vector<std::tuple<const Symbol*, int32_t, int32_t>>>;
        std::map<Key, FunctionEffects> done;
        std::set<Key> running;
    };

    ExpressionAnalyser(CompilerServices& compiler, std::shared_ptr<FunctionTable> functions,
                       ValueRanges values = {});

    // The body's effects with its integer parameters held to values.
    const FunctionEffects* functionEffects(Symbol* function, const ValueRanges& values);
    // What the call's arguments give the callee's integer parameters.
    ValueRanges argumentRanges(Symbol* callee, const ZEPH::expr_t& call);
    // What the body of the called function does for this call; null for a
    // function without a body.
    const FunctionEffects* callEffects(Symbol* callee, const ZEPH::expr_t& call);
    // The places a reference parameter of the callee stands for in the call:
    // its argument's, or itself when the call does not bind it.
    void bindReference(Symbol* callee, const ZEPH::expr_t& call, const Symbol* reference,
                       VariableSet& cells, ReferenceSet& left);
    void readValue(const ZEPH::expr_t& expression, CellAccesses& accesses, bool sure);
    void readPlaces(const ZEPH::expr_t& expression, CellAccesses& accesses);
    // A sure write of the target when it is one known cell.
    void writeTarget(const ZEPH::expr_t& target, CellAccesses& accesses, bool sure);
    // The names the evaluation may assign, or pass on by reference.
    void collectAssignedNames(const ZEPH::expr_t& expression, std::set<const Symbol*>& changed);

    void addReadCells(const ZEPH::expr_t& expression, VariableSet& reads, ReferenceSet* through);
    void placesOfBinding(Symbol* reference, PlaceSet& places, ReferenceSet* unbound);
    // The places an argument stands for, its reference parameters of the
    // function in scope left in references.
    void placesOf(const ZEPH::expr_t& argument, VariableSet& cells, ReferenceSet& references);
    ZEPH::interval_t truthRange(const ZEPH::expr_t& condition);
    // The range of a constant whose cells hold no value at compile time.
    ZEPH::interval_t rangeOfUnplacedConstant(Symbol* node);
    bool nonZeroValue(const ZEPH::expr_t& value);

    Symbol* scope_ = nullptr;
    CompilerServices* compiler_;
    std::shared_ptr<FunctionTable> functions_;
    ValueRanges values_;
};

using ExpressionAnalyserRef = base::ObjectRef<ExpressionAnalyser>;

#endif
