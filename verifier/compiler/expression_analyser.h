#ifndef KORVEN_VERIFIER_COMPILER_EXPRESSION_ANALYSER_H
#define KORVEN_VERIFIER_COMPILER_EXPRESSION_ANALYSER_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/object.h"
#include "model/core/expression.h"
#include "model/core/interval.h"
#include "model/core/statement.h"
#include "model/core/type.h"
#include "verifier/compiler/symbol.h"
#include "verifier/system/compiler_services.h"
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

// What is known of function bodies, each with the functions it calls, by
// node and laid-out position (the nodes of a process's functions are laid
// out again for every instance).
template <typename Found>
struct FunctionFindings
{
    std::map<std::pair<Symbol*, int32_t>, Found> done;
    std::set<std::pair<Symbol*, int32_t>> running;
    bool recursion = false;
};

class ExpressionAnalyser;
// A question put to each expression of a function body, with an analyser
// in the function's scope.
using BodyTest = std::function<bool(ExpressionAnalyser&, const ZEPH::expr_t&)>;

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

    // Every entry an evaluation may read, inside called functions too.
    void collectReads(const ZEPH::expr_t& expression, VariableSet& reads);
    // The entries every evaluation writes whichever branch it takes; writes
    // inside called functions are left out.
    void collectWrites(const ZEPH::expr_t& expression, VariableSet& writes);
    // The entries an evaluation may read before it has written them itself:
    // the values it takes from the state it starts in.
    void collectCarriedReads(const ZEPH::expr_t& expression, VariableSet& reads);
    // Every clock an evaluation may write: each clock an assignment can
    // denote, those called functions may write, and the clocks a call
    // passes to a reference parameter its function may write through. The
    // reference parameters of the function in scope it may write through
    // go to unbound when given.
    void collectClockWrites(const ZEPH::expr_t& expression, VariableSet& writes,
                            ReferenceSet* unbound = nullptr);
    // The place of the expression when it has exactly one.
    std::optional<Place> getUniqueCell(const ZEPH::expr_t& expression);
    static void addCells(const PlaceSet& places, VariableSet& cells);
    // What the body of the function the node stands for reads.
    void collectFunctionReads(Symbol* function, VariableSet& reads);
    // The clocks the body of the function the node stands for may write.
    void collectFunctionClockWrites(Symbol* function, VariableSet& writes);
    // The reference parameters of the function through which its body, or
    // a function it calls, may write a clock; none when that cannot be told
    // (no body), so that a call counts as writing every clock it passes.
    std::optional<ReferenceSet> referencesWritten(Symbol* function);
    // Whether the test holds of an expression of the body of the function
    // the node stands for; a test that looks into the functions an
    // expression calls asks this again with the same findings, which keep
    // each body's answer for the one question they are used for.
    bool anyInFunction(Symbol* function, FunctionFindings<bool>& known, const BodyTest& test);

private:
    using FunctionSets = FunctionFindings<VariableSet>;
    struct FunctionReads
    {
        FunctionSets reads;
        FunctionSets clockWrites;
        std::map<std::pair<Symbol*, int32_t>, ReferenceSet> referencesWritten;
        std::set<std::pair<Symbol*, int32_t>> referencesRunning;
    };

    ExpressionAnalyser(CompilerServices& compiler, std::shared_ptr<FunctionReads> functions);

    // Walks the body of the function once per node and position: walk(an
    // analyser in the function's scope, the finding to fill).
    template <typename Found, typename Walk>
    void collectFunction(Symbol* function, FunctionFindings<Found>& known, Found& found, Walk walk);

    void addReadCells(const ZEPH::expr_t& expression, VariableSet& reads);
    void collectCarriedReads(const ZEPH::expr_t& expression, VariableSet& written,
                             VariableSet& reads);
    void placesOfBinding(Symbol* reference, PlaceSet& places, ReferenceSet* unbound);
    ZEPH::interval_t truthRange(const ZEPH::expr_t& condition);
    // The range of a constant whose cells hold no value at compile time.
    ZEPH::interval_t rangeOfUnplacedConstant(Symbol* node);

    Symbol* scope_ = nullptr;
    CompilerServices* compiler_;
    std::shared_ptr<FunctionReads> functions_;
};

using ExpressionAnalyserRef = base::ObjectRef<ExpressionAnalyser>;

// Hands every expression of a function body to the analyser's collection
// of the clocks it may write, and of the reference parameters it may write
// through when unbound is given.
class FunctionAnalyserClockWrite : public ZEPH::ExpressionVisitor
{
public:
    FunctionAnalyserClockWrite(ExpressionAnalyser& analyser, VariableSet& writes,
                               ReferenceSet* unbound = nullptr)
        : analyser_(&analyser), writes_(&writes), unbound_(unbound)
    {
    }

    void visitExpression(ZEPH::expr_t expression) override
    {
        analyser_->collectClockWrites(expression, *writes_, unbound_);
    }

private:
    ExpressionAnalyser* analyser_;
    VariableSet* writes_;
    ReferenceSet* unbound_;
};

// Hands every expression of a function body to the analyser's read
// collection, the entries of a bare name included.
class FunctionAnalyserRead : public ZEPH::ExpressionVisitor
{
public:
    FunctionAnalyserRead(ExpressionAnalyser& analyser, VariableSet& reads)
        : analyser_(&analyser), reads_(&reads)
    {
    }

    void visitExpression(ZEPH::expr_t expression) override;

private:
    ExpressionAnalyser* analyser_;
    VariableSet* reads_;
};

#endif
