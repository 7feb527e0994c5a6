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
    // Every assignment to clocks an evaluation may make, inside the
    // functions it calls too, each call's bound to the places it passes.
    void collectClockEffects(const ZEPH::expr_t& expression, ClockWrites& effects, bool sure = true);
    // Every clock an evaluation may write (the targets of its clock
    // effects); the reference parameters of the function in scope it may
    // write through go to unbound when given.
    void collectClockWrites(const ZEPH::expr_t& expression, VariableSet& writes,
                            ReferenceSet* unbound = nullptr);
    // The parameters of the function in scope that the evaluation may
    // assign, or pass on by reference.
    void collectChangedParameters(const ZEPH::expr_t& expression, std::set<const Symbol*>& changed);
    // The place of the expression when it has exactly one.
    std::optional<Place> getUniqueCell(const ZEPH::expr_t& expression);
    static void addCells(const PlaceSet& places, VariableSet& cells);

    // What the body of a function does, found once per node and laid-out
    // position (the nodes of a process's functions are laid out again for
    // every instance), with the functions it calls.
    struct FunctionEffects
    {
        VariableSet reads;
        ReferenceSet readReferences;
        ClockWrites clockWrites;
        // The parameters passed by value that the body may change: the
        // others keep the values of their call's arguments throughout.
        std::set<const Symbol*> changedParameters;
    };
    // Null for a function without a body (one of a library), which sees no
    // clock and reads nothing of the model.
    const FunctionEffects* functionEffects(Symbol* function);

private:
    // By integer parameter passed by value, the values the arguments of a
    // call give it, where they are fewer than its type's.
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

    void addReadCells(const ZEPH::expr_t& expression, VariableSet& reads, ReferenceSet* through);
    void collectCarriedReads(const ZEPH::expr_t& expression, VariableSet& written,
                             VariableSet& reads);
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
