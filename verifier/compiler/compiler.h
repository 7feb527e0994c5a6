#ifndef KORVEN_VERIFIER_COMPILER_COMPILER_H
#define KORVEN_VERIFIER_COMPILER_COMPILER_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "model/core/expression.h"
#include "model/core/statement.h"
#include "model/core/symbol.h"
#include "model/core/system.h"
#include "model/core/type.h"
#include "verifier/compiler/compile_dump.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/cell_budget.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/symbol.h"
#include "verifier/filters/scalarset/scalarset_info.h"
#include "verifier/system/copy_offsets.h"
#include "verifier/system/expression.h"
#include "verifier/system/mitl.h"
#include "verifier/system/system.h"

class Variable;

// Turns one checked model into the verifier's System and the byte code of
// everything in it, and keeps the layout table so that properties can be
// compiled against the same cells later.
//
// There is no constant folder: a value needed while compiling (a bound, a
// size, a channel number) is obtained by compiling the expression, running
// it at once without a state and cutting the code off again.
// What whoever starts the compiler asks of it beyond the model.
struct CompilerSwitches
{
    // The code as emitted, without the peephole optimiser.
    bool optimiserDisabled = false;
    // Channel priorities order every pair of channels.
    bool fullPriorityOrder = false;
    // The layout table, the variables and the code of the compilation go to
    // standard error when it ends.
    bool debugPrint = false;
    // Unless the debugging print is asked for too: the listing of the
    // compilation goes to standard output when it ends, and compile raises
    // compile_dump::ListingWritten.
    bool listing = false;
    // The sequence the program's random generator takes its seed from;
    // without one the compiler starts a sequence of its own.
    base::SeedSequence* seeds = nullptr;
    // The bytes the engine may take for its work (its memory budget); 0:
    // what the host allows. A model whose cells would take more is refused.
    uint64_t memoryBudget = 0;
    // Ends a run of the model's code that loops while it is requested, the
    // runs at compile time included; null: nothing ends one. It must
    // outlive the compilation's program.
    const StopToken* stop = nullptr;
};

class Compiler : public base::Object, public CompilerServices,
                 public ZEPH::StatementVisitor
{
public:
    // The model must outlive the compiler.
    explicit Compiler(ZEPH::TimedAutomataSystem* model, const CompilerSwitches& switches = {});
    ~Compiler() override;
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    // The first steps of a compilation: a new System, its Program and the
    // range analysis, and a layout root declared from the model's global
    // scope, which becomes the current scope. Returns the System.
    SystemRef createSystem();
    // Compiles the whole model, once per compiler. A value that cannot be
    // computed at compile time leaves as a CompileError at the same place;
    // after any failure the System is half built and is dropped with the
    // compiler. Writes the dumps the environment asks for at the end.
    SystemRef compile();
    // Whether some edge update, or a function it calls, may give a clock a
    // value other than 0 or a plain copy of a clock, judged in the scope of
    // each process as it is laid out (so a parameter counts with its value,
    // or its declared range where it has none). Called after compile; false
    // means every clock assignment of the model sets 0 or copies a clock.
    bool hasNonZeroClockReset() const { return nonZeroClockReset_; }
    const SymbolRef& getRoot() const { return root_; }

    const SystemRef& getSystem() const { return system_; }
    const ProgramRef& getProgram() const { return program_; }
    // The program's random draws start again from the next seed of the
    // compiler's sequence, the one a new compilation would draw.
    void restartRandom() { program_->restartRandom(switches_.seeds ? *switches_.seeds : ownSeeds_); }
    // For as long as it lives, what the code compiled finds out about
    // itself goes to the traits given instead of the System's flags: a
    // query's expressions belong to the query, and the System keeps the
    // flags its model's code gave it for every command that reads them.
    class QueryScope
    {
    public:
        QueryScope(Compiler& compiler, CodeTraits& traits)
            : compiler_(compiler), outer_(compiler.queryTraits_)
        {
            compiler.queryTraits_ = &traits;
        }
        ~QueryScope() { compiler_.queryTraits_ = outer_; }
        QueryScope(const QueryScope&) = delete;
        QueryScope& operator=(const QueryScope&) = delete;

    private:
        Compiler& compiler_;
        CodeTraits* outer_;
    };
    // What the listing collected so far; null unless it was asked for.
    const compile_dump::Listing* getListing() const { return listing_.get(); }
    ZEPH::TimedAutomataSystem& getModel() const { return *model_; }
    ExpressionAnalyser& getAnalyser() const { return *analyser_; }
    Variable* getVariable(int32_t index) override;
    std::pair<Variable*, int32_t> getVariableWithIndex(int32_t index);
    bool getConstantValue(int32_t index, int32_t& value) override;
    Symbol* getCurrentScope() const { return scope_; }
    // The analyser resolves names in the same scope.
    void setCurrentScope(Symbol* scope);

    // A shared Constant made through the byte code of push value, halt.
    ExpressionRef makeConstantExpression(int32_t value);
    // The value of each variable of the set, read without a state.
    void collectVariableValues(const VariableSet& indices, std::set<int32_t>& values);

    // Appends the code of the checked expression to the program. When the
    // expression denotes storage, the code leaves the address of its first
    // cell and its layout node is returned; otherwise the code leaves the
    // value (one integer, the integers of a list, or a double on the double
    // stack) and null is returned.
    Symbol* compileExpression(const ZEPH::expr_t& expression);
    // The value even of storage: the cells are loaded after their address.
    void compileValue(const ZEPH::expr_t& expression);
    // The layout node of storage; Bug for a value.
    Symbol* compileReference(const ZEPH::expr_t& expression);
    // The operands of cexpr for clock i minus clock j against the bound, an
    // empty operand counting as 0, and the cexpr itself.
    void compileClockBound(const ZEPH::expr_t& i, const ZEPH::expr_t& j, bool negate,
                           const ZEPH::expr_t& bound, int32_t strict);

    // ---- Declarations, function bodies and calls.
    //
    // Functions have no data frames: the parameters, locals and the
    // result-address cell of a function are static variables of the System,
    // made once, so a function entered again while it is active shares them
    // with the active call. The parser refuses direct recursion and names
    // are declared before use, so no model can make such a call.

    // One initial value of the declaration being laid out, with the source
    // range of the initialiser it came from.
    struct InitialValue
    {
        int32_t value;
        int32_t start;
        int32_t end;
    };

    // Makes the cells of a parameter, local or call result as static
    // variables after the System's last, named by the prefix and the node's
    // name with "[i]" and ".field" for elements and fields; sets the node's
    // absolute offset and size.
    void compileDeclaration(const std::string& prefix, Symbol* node);
    // Counts what the node's cells will take of memory in; std::bad_alloc,
    // before any cell is made, when the model's cells so far and these
    // could not be held. With blocks, arrays of scalars and channels are
    // taken to be laid out as blocks of cells, as the layout of the System
    // does, and the cells to be noted by the symmetry record; otherwise every
    // cell has an object. The node's array bounds are
    // evaluated from its type.
    void reserveCells(const Symbol* node, bool blocks);
    // What the cells counted in so far take.
    const CellBudget& getCellBudget() const { return cellBudget_; }
    // Sizes, bounds and relative offsets of the node tree from its types,
    // without making cells. A process set gets the bounds of its free
    // parameters, one level of the node chain each.
    void computeSize(Symbol* node);
    // What a declaration without initialiser starts with: 0, or the lower
    // bound of a range that leaves 0 out; lists of those for arrays and
    // records (the node's bounds must be set already).
    ZEPH::expr_t defaultInitialiser(Symbol* node);
    // Fills the initial values from the node's initialiser and puts the
    // cursor on the first. A reference bound to a computed value gets
    // constants holding it, and one value: the index of the first of them.
    // A declaration without initialiser stores nothing: each of its cells
    // starts with the default of its own type, which its layout knows.
    void computeInitialValues(Symbol* node);
    const std::vector<InitialValue>& getInitialValues() const { return initialValues_; }
    // The value under the cursor, and the cursor moves on; `byDefault` for
    // a declaration without initialiser.
    InitialValue nextInitialValue(int32_t byDefault = 0);
    // Lays out the function's frame from the node's absolute offset (which
    // the caller sets to the number of variables of the System): its entry
    // constant, the result-address cell and the cells of its parameters,
    // locals and iteration variables; then appends the code of its body.
    void compileFunction(Symbol* function);

    // The value of an expression computable at compile time; the program
    // and the variable list are left as they were. An expression that reads
    // the state fails with CannotEvaluateExpression at its position.
    int32_t evaluateConstant(const ZEPH::expr_t& expression) override;
    // Puts every value the expression leaves, first pushed first, in front
    // of the values. With asReference, storage is not loaded: true then, and
    // the values hold its address, whose cells (a call's result among them)
    // are kept.
    bool evaluateValues(const ZEPH::expr_t& expression, std::vector<int32_t>& values,
                        bool asReference);
    // The channel numbers one entry of a channel-priority declaration names,
    // appended to the list and marked in the bit set; an empty entry is the
    // default entry, number 0.
    void collectChannels(const ZEPH::expr_t& entry, std::vector<int32_t>& channels,
                         std::vector<uint32_t>& set);
    // Gives the processes the IO declarations name their input, output and
    // CSP channels.
    void compileIODeclarations(const std::list<ZEPH::iorec_t>& declarations);

    // Appends one copy of the edge per combination of its select values.
    void expandSelect(const ZEPH::edgerec_t& edge, std::vector<ZEPH::edgerec_t>& edges);
    ZEPH::expr_t substituteSymbol(const ZEPH::expr_t& expression, const ZEPH::sym_t& symbol,
                                  int32_t value) override;

    // ---- The System's layout: variables, processes, locations, edges and
    // priorities.

    // Which state each scalarset value owns, filled while the model is laid
    // out; the symmetry reduction reads it.
    const ScalarsetInfo& getScalarsetInfo() const { return scalarsets_; }
    ScalarsetInfo& getScalarsetInfo() { return scalarsets_; }
    bool hasScalarsets() const { return !scalarsets_.isEmpty(); }

    // Lays out the cells of one declaration after the System's last
    // variable, named prefix + the node's name, with its initial values
    // taken from the initial-value list; locations and functions are
    // compiled on the way. The owner is the process of a local declaration,
    // or null for a global one. True when a global declaration made a clock
    // other than the reference clock, a state or meta variable or a packed
    // boolean array.
    bool layoutVariables(Process* owner, const std::string& prefix, Symbol* node);
    // Lays out an array of scalars (integers, scalars, booleans, constant
    // or meta) or channels, at any depth of arrays, as one cell block of the
    // System, with the cells, names and initial values that laying it out
    // element by element would give, and leaves the nodes as that would;
    // result is then what that would have contributed. False, with nothing
    // laid out, for any other node.
    bool layoutCellBlock(const std::string& name, Symbol* node, bool& result);
    // Notes the cells of the block just laid out from first, of the element
    // type and the dimensions and index types given outermost first, with
    // the scalarset record as laying the array out element by element
    // would, by their places: the record makes no object for a cell.
    void recordBlockCells(const std::vector<ZEPH::type_t>& indexTypes,
                          const std::vector<std::pair<int32_t, int32_t>>& dimensions,
                          const ZEPH::type_t& type, int32_t first, bool meta);
    // For a block whose cells the record does not keep (constants and
    // channels): the scalarsets that index it, met as laying it out element
    // by element meets them, so that they are the record's all the same.
    void meetIndexScalarsets(const std::vector<ZEPH::type_t>& indexTypes,
                             const std::vector<std::pair<int32_t, int32_t>>& dimensions);
    // One process per combination of values of the declaration's free
    // parameters, the last varying fastest, each named by the declaration's
    // name and the values in parentheses. The node is the level of the next
    // free parameter after the bound arguments.
    void compileProcess(const std::string& name, Symbol* node,
                        std::vector<int32_t> arguments = {});
    // A location of the process registered last, with its invariant and
    // rates.
    void compileLocation(Symbol* node);
    // An edge of the process from a template edge whose selects are
    // expanded; labels the model leaves out are neutral (true, no update,
    // weight 1, no synchronisation).
    EdgeRef compileEdge(Process& process, const ZEPH::edgerec_t& edge);
    // The edge into a branchpoint merged with one edge out of it; the
    // edges of one move share its branch `group`.
    // What the update does to clocks, and whether the model copies clocks
    // and sets them to values other than 0.
    void setClockEffects(Edge& edge, const ZEPH::expr_t& update);
    EdgeRef compileBranchEdge(Process& process, const ZEPH::edgerec_t& in,
                              const ZEPH::edgerec_t& out, int32_t group);
    // The conjuncts of the guard that are clock conditions; empty when
    // there is none.
    ZEPH::expr_t extractClockGuard(const ZEPH::expr_t& guard);

    // Sets the System's flag has priorities and its channel-priority
    // relation from the model's channel-priority declarations. With
    // forceFullOrder (the environment switch
    // KORVEN_FORCE_FULL_PRIORITY_ORDER when not given) the model must give
    // them in one declaration, with one total order.
    void compilePriorities();
    void compilePriorities(bool forceFullOrder);

private:
    // The code compiled is arithmetic over real values, which no zone
    // follows; it calls a real function.
    void markNotSymbolic();
    void markMaths();
    // The code may read these entries' values as a state holds them.
    void markCarriedReads(const VariableSet& reads);
    void emit(const ZEPH::expr_t& at, Opcode opcode, int32_t a = 0, int32_t b = 0);
    // Runs the code from the entry with no state behind it.
    int32_t runWithoutState(const ZEPH::expr_t& expression, int32_t entry);
    int32_t cellEnumeration(int32_t channel, const ZEPH::type_t& type,
                            std::vector<int32_t>& channels, std::vector<uint32_t>& set);

    Symbol* compileIdentifier(const ZEPH::expr_t& e);
    Symbol* compileSubscript(const ZEPH::expr_t& e);
    Symbol* compileField(const ZEPH::expr_t& e);
    void compileList(const ZEPH::expr_t& e);
    Symbol* compileInlineIf(const ZEPH::expr_t& e);
    void compileLogical(const ZEPH::expr_t& e);
    std::pair<int32_t, int32_t> binderRange(const ZEPH::expr_t& e);
    void compileQuantifier(const ZEPH::expr_t& e);
    void compileSum(const ZEPH::expr_t& e);
    void compileBuiltIn(const ZEPH::expr_t& e);
    void compileClockConstraint(const ZEPH::expr_t& e);
    void compileArithmetic(const ZEPH::expr_t& e, Opcode integral, Opcode floating);
    // Leaves the value of any expression that has one in a concrete state
    // (an integer, a clock, arithmetic over them) on the double stack.
    void compileRealValue(const ZEPH::expr_t& x);
    void compileRealChoice(const ZEPH::expr_t& e);
    void compileEquality(const ZEPH::expr_t& e);
    Symbol* compileAssignment(const ZEPH::expr_t& e);
    Symbol* compileCompoundAssignment(const ZEPH::expr_t& e, Opcode opcode);
    Symbol* compileIncrement(const ZEPH::expr_t& e, int32_t step, bool prefix);
    // The code of a child as a value, storage loaded at the child's place.
    void compileLoaded(const ZEPH::expr_t& e);

    // Calls, statements and the frames of blocks.
    Symbol* compileCall(const ZEPH::expr_t& e);
    int32_t visitEmptyStatement(ZEPH::EmptyStatement& statement) override;
    int32_t visitExprStatement(ZEPH::ExprStatement& statement) override;
    int32_t visitAssertStatement(ZEPH::AssertStatement& statement) override;
    int32_t visitForStatement(ZEPH::ForStatement& statement) override;
    int32_t visitIterationStatement(ZEPH::IterationStatement& statement) override;
    int32_t visitWhileStatement(ZEPH::WhileStatement& statement) override;
    int32_t visitDoWhileStatement(ZEPH::DoWhileStatement& statement) override;
    int32_t visitBlockStatement(ZEPH::BlockStatement& statement) override;
    int32_t visitSwitchStatement(ZEPH::SwitchStatement& statement) override;
    int32_t visitCaseStatement(ZEPH::CaseStatement& statement) override;
    int32_t visitDefaultStatement(ZEPH::DefaultStatement& statement) override;
    int32_t visitIfStatement(ZEPH::IfStatement& statement) override;
    int32_t visitBreakStatement(ZEPH::BreakStatement& statement) override;
    int32_t visitContinueStatement(ZEPH::ContinueStatement& statement) override;
    int32_t visitReturnStatement(ZEPH::ReturnStatement& statement) override;
    // The condition's value; the address of the jmpz that leaves on 0.
    int32_t compileCondition(const ZEPH::expr_t& condition);
    bool isEmptyRange(const ZEPH::type_t& type);

    ZEPH::TimedAutomataSystem* model_;
    CompilerSwitches switches_;
    base::SeedSequence ownSeeds_;
    // The texts of the listing, collected only when it is asked for.
    std::unique_ptr<compile_dump::Listing> listing_;
    SystemRef system_;
    // Where a query scope sends what the code finds about itself; null
    // outside one.
    CodeTraits* queryTraits_ = nullptr;
    ProgramRef program_;
    ExpressionAnalyserRef analyser_;
    Symbol* scope_ = nullptr;
    SymbolRef root_;
    std::vector<InitialValue> initialValues_;
    std::size_t initialValueCursor_ = 0;
    bool defaultInitialValues_ = false;
    CellBudget cellBudget_;
    // The scalar sets whose symmetry record is counted in the cell budget,
    // and whether the collection of what is laid out for their values is.
    struct CountedScalarset
    {
        ZEPH::type_t type;
        bool laidOut = false;
    };
    std::vector<CountedScalarset> countedScalarsets_;
    struct Footprint
    {
        uint64_t bytes = 0;
        uint64_t clocks = 0;
        // Bytes counted once, however many times what encloses the node is
        // laid out: the symmetry records of the scalar sets it uses.
        uint64_t once = 0;
    };
    // The bytes of the symmetry record of the scalar type's scalar set, and
    // when laidOut (an array or process set is laid out for its values) of
    // the collection of what is laid out, as far as they are not counted
    // yet (they are then).
    uint64_t scalarsetRecordBytes(const ZEPH::type_t& type, bool laidOut);
    // What the node's cells take at the least; inBlock when the node is an
    // element of an array laid out as a block.
    // levels counts the levels indexed by scalar sets that enclose the node.
    Footprint footprint(const Symbol* node, bool inBlock, bool blocks, int32_t levels);
    // The first and last index of an array type; a negative size is an
    // error of the model at the type.
    std::pair<int32_t, int32_t> arrayBounds(const ZEPH::type_t& array);
    void compileStaticCells(const std::string& prefix, Symbol* node);
    // The layout of the System.
    // The bounds of an integer type, the whole int range without a range;
    // an empty range is an error of the model at the type.
    std::pair<int32_t, int32_t> integerRange(const ZEPH::type_t& type);
    // The value an integer of the range starts at without an initialiser:
    // 0, or its lower bound when the range lies entirely above or below 0.
    static int32_t defaultIntegerValue(int32_t lower, int32_t upper)
    {
        return lower > 0 || upper < 0 ? lower : 0;
    }
    // A parameter's value is the argument of its process, which a message
    // about it names.
    bool layoutInteger(const std::string& name, const ZEPH::type_t& type, bool parameter);
    bool layoutBoolean(const std::string& name, const ZEPH::type_t& type);
    void layoutBitArray(const std::string& name, Symbol* node);
    void compileInstance(const std::string& name, Symbol* node,
                         const std::vector<int32_t>& arguments);
    ScalarsetInfo scalarsets_{*this};

    // ------------------------------------------- predicates and properties
    // Guards, invariants, updates and properties become expression trees:
    // integer and boolean parts one program expression each, clock parts
    // normalised difference constraints. Every call appends new code.
public:
    // The value of the expression, with asDouble left as a double.
    ExpressionRef buildProgramExpression(const ZEPH::expr_t& expression, bool asDouble = false);
    // The expression compiled for its effect.
    ExpressionRef buildUpdateExpression(const ZEPH::expr_t& expression);
    // The condition as a tree whose evaluation on a state is its truth, a
    // zone narrowed to where it holds. The deadlock expression stands for
    // "deadlock"; without one, or for a construct that is no condition,
    // CompileError at the offending node.
    ExpressionRef buildPredicate(const ZEPH::expr_t& expression, const ExpressionRef& deadlock);
    // A comparison that involves clocks as difference constraints; a clock
    // rate (x' == v) becomes a rate of the current location and holds.
    ExpressionRef normaliseConstraint(const ZEPH::expr_t& comparison);
    // The bounds of the clock the expression designates, for sup and inf.
    ExpressionRef buildClockSupExpr(const ZEPH::expr_t& expression);
    ExpressionRef buildClockInfExpr(const ZEPH::expr_t& expression);
    void compileProgressMeasures(const std::list<ZEPH::progressrec_t>& records);
    // The formula under "MITL: ", its atoms translated as predicates.
    MitlExprRef buildMitlFormula(const ZEPH::expr_t& formula);
    // Every chart per parameter value, every pair per select value.
    void compileGanttCharts(const std::list<ZEPH::ganttrec_t>& charts);
    // Refuses, at the expression, a constant with values of this range in a
    // clock constraint or a clock assignment: beyond +-1073741822, or so
    // large that the zone closure's sums over the clocks could wrap.
    void checkClockConstant(const ZEPH::interval_t& range, const ZEPH::expr_t& at);

    // The location whose invariant is being compiled; null otherwise.
    void setCurrentLocation(Location* location) { currentLocation_ = location; }
    Location* getCurrentLocation() const { return currentLocation_; }

private:
    ExpressionRef unrollBinder(const ZEPH::expr_t& binder, const ExpressionRef& deadlock);
    ExpressionRef compileClockRate(const ZEPH::expr_t& comparison);
    // checkClockConstant for the value assigned to a clock.
    void checkClockValue(const ZEPH::expr_t& value, const ZEPH::expr_t& at);
    void compileClockOffset(const ZEPH::expr_t& e, const ClockOffset& parts);
    // The handle of the code from the entry, with the reads and writes of
    // the expression and, when it is a value, the cells it designates.
    ExpressionRef finishProgramExpression(const ZEPH::expr_t& expression, int32_t entry,
                                          bool readsDesignated);

    Location* currentLocation_ = nullptr;
    bool nonZeroClockReset_ = false;
};

using CompilerRef = base::ObjectRef<Compiler>;

// A clock difference constraint: first clock - second clock compared with
// the bound. An empty clock is the reference clock, an empty bound 0.
struct ConstraintTriple
{
    ZEPH::expr_t first;
    ZEPH::expr_t second;
    ZEPH::expr_t bound;
};

// Adds one side of a comparison to the triple: positive for the left side.
// Integer terms move to the bound with the opposite sign; clocks under +
// and - take the first or second place by their sign.
void splitClockConstraint(ConstraintTriple& triple, const ZEPH::expr_t& term, bool positive);
// A bound is kept on clocks only: a choice between a clock and a value
// computed from clocks names no clock to bound, and the constraint is
// refused as it stands.
void requireBoundClocks(const ConstraintTriple& triple, const ZEPH::expr_t& constraint);

// A copy of the expression in which every identifier of the symbol is the
// integer constant, placed where the identifier was. Nodes with children
// are always new; other leaves are shared; the argument is unchanged.
ZEPH::expr_t substituteSymbol(const ZEPH::expr_t& expression, const ZEPH::sym_t& symbol,
                              int32_t value);

// Any other value over clocks (arithmetic, a difference, a choice between
// a clock and a computed value), or a floating-point value the type checker
// made: its code leaves a double.
bool isClockArithmetic(const ZEPH::expr_t& expression);
// A floating-point number written in the text; a conditional between two
// has the same type but no number of its own.
bool isFloatingLiteral(const ZEPH::expr_t& expression);
// Whether the expression, or the body of a function it calls (through
// nested calls too), holds an assignment that may give a clock a value
// other than 0 or a plain copy of a clock, judged by the value ranges in
// the analyser's scope (the function's own in a body).
bool containsNonZeroClockReset(ExpressionAnalyser& analyser, const ZEPH::expr_t& expression);
// The same in the compiler's current scope.
bool containsNonZeroClockReset(Compiler& compiler, const ZEPH::expr_t& expression);

#endif
