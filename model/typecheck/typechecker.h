#pragma once

// The type checker of a built model: it types every expression in place,
// checks each declaration, statement and model element against the place it
// stands in, and records each finding in the checked system's error or
// warning list. It never throws for a fault of the model and never stops
// early; the compiler reads the types and facts it leaves in the system.
//
// The implementation is split by rule family:
//   typechecker.cpp   the object, the compile-time computable set and the walk
//   predicates.cpp    type and expression tests, type equivalence
//   expressions.cpp   the typing frame and the operator and comparison rules
//   declarations.cpp  declared types, variables, iterations, process parameters
//   initialisers.cpp  places, arguments, initialisers, conditions, no-effect
//   assignments.cpp   assignments, increments, subscripts, calls, inline if,
//                     comma and binders
//   statements.cpp    functions and statements
//   automata.cpp      invariants, locations, edges, instances, chart elements,
//                     progress measures, gantt charts, IO declarations,
//                     channel priorities
//   properties.cpp    property and query typing, the property checks

#include "model/core/statement.h"
#include "model/core/system.h"
#include "model/core/system_visitor.h"

#include <cstdint>
#include <set>
#include <string>

namespace ZEPH
{
    // Tests of one typed expression's type (an empty expression has the
    // unknown type and passes none of them).
    bool hasVoidType(const expr_t& e);
    bool hasDoubleType(const expr_t& e);  // DOUBLE or DOUBLE_VALUE
    bool hasIntegralType(const expr_t& e);
    bool hasIntegerType(const expr_t& e);  // INT only: a BOOL fails
    bool hasClockType(const expr_t& e);
    bool hasDiffType(const expr_t& e);
    bool hasInvariantType(const expr_t& e);
    bool hasInvariantWithRateType(const expr_t& e);
    bool hasGuardType(const expr_t& e);
    bool hasConstraintType(const expr_t& e);
    bool hasFormulaType(const expr_t& e);
    bool hasDoubleOrClockType(const expr_t& e);
    bool hasNumberType(const expr_t& e);

    // The text of an expression as a message quotes it, so that a reply
    // that carries the message alone still says where the fault is; empty
    // for the kinds that have no text.
    std::string messageText(const expr_t& e);

    // Tests of the shape of a typed expression.
    bool isProcessIdentifier(const expr_t& e);
    bool isProcessList(const expr_t& e);
    bool isIntegerLiteral(const expr_t& e);
    // A strict lower bound on a clock anywhere in e (2 < x, x > 2).
    bool containsStrictClockLowerBound(const expr_t& e);

    // One location invariant taken apart: the rates of cost variables are
    // set apart, the rest is rebuilt as the constant 1 followed by each kept
    // conjunct, and what the compiler must know of the kept part is marked.
    struct invariant_split_t
    {
        expr_t costRate;   // the rate of the last cost-rate conjunct, if any
        expr_t invariant;  // the conjuncts kept; the caller starts it
        bool hasStrictBound = false;  // a strict upper bound on a clock
        bool hasClockRate = false;    // a rate fixed for an ordinary clock
        int32_t costRateCount = 0;
    };

    // Adds one typed invariant (or a conjunct of one) to the split. Nested
    // conjuncts, those inside a quantifier or disjunction with rates, are
    // only marked: their enclosing conjunct is kept whole.
    void splitInvariant(invariant_split_t& split, const expr_t& conjunct, bool nested);

    // Tests of the shape of a type.
    bool isAssignableType(const type_t& t);
    bool isValidReturnType(const type_t& t);
    // Structural identity of two scalar-set or range types.
    bool isSameScalarType(const type_t& a, const type_t& b);

    // The symbols whose values are known before the system runs: constant
    // variables and constant value parameters of instances.
    class CompileTimeComputableValues : public SystemVisitor
    {
    public:
        void visitVariable(varrec_t& variable) override;
        void visitInstance(instantiation_t& instance) override;
        bool contains(const sym_t& symbol) const { return symbols.count(symbol) != 0; }

    private:
        std::set<sym_t> symbols;
    };

    class TypeChecker : public SystemVisitor, public AbstractStatementVisitor
    {
    public:
        // Collects the compile-time computable symbols of the whole system
        // and types its before-update and after-update expressions.
        TypeChecker(TimedAutomataSystem* system, bool refinement = false);
        ~TypeChecker() override;

        TypeChecker(const TypeChecker&) = delete;
        TypeChecker& operator=(const TypeChecker&) = delete;

        // ---- the system walk (typechecker.cpp, declarations.cpp)
        void visitVariable(varrec_t& variable) override;
        void visitProcess(instantiation_t& process) override;
        void visitInstanceLine(lifeline_t& line) override;

        // ---- model elements (automata.cpp)
        void visitSystemAfter(TimedAutomataSystem* system) override;
        void visitLocation(locrec_t& location) override;
        void visitEdge(edgerec_t& edge) override;
        void visitInstance(instantiation_t& instance) override;
        void visitIODecl(iorec_t& io) override;
        void visitProgressMeasure(progressrec_t& progress) override;
        void visitGanttChart(ganttrec_t& chart) override;
        void visitMessage(lscmsg_t& message) override;
        void visitCondition(lsccond_t& condition) override;
        void visitUpdate(lscupdate_t& update) override;

        // ---- functions and statements (statements.cpp, declarations.cpp)
        void visitFunction(funrec_t& function) override;
        int32_t visitEmptyStatement(EmptyStatement& statement) override;
        int32_t visitExprStatement(ExprStatement& statement) override;
        int32_t visitAssertStatement(AssertStatement& statement) override;
        int32_t visitForStatement(ForStatement& statement) override;
        int32_t visitIterationStatement(IterationStatement& statement) override;
        int32_t visitWhileStatement(WhileStatement& statement) override;
        int32_t visitDoWhileStatement(DoWhileStatement& statement) override;
        int32_t visitBlockStatement(BlockStatement& statement) override;
        int32_t visitIfStatement(IfStatement& statement) override;
        int32_t visitReturnStatement(ReturnStatement& statement) override;
        // The check of an expression that stands as an update: true when it
        // is well typed and of a storable or void type. An empty expression
        // passes.
        bool checkAssignmentExpression(expr_t expr);

        // ---- one property (properties.cpp)
        virtual void checkProperty(expr_t property);
        // Reports every clock bound of a typed expression that is not a
        // weak lower or a strict upper bound, and every clock difference
        // (automata.cpp).
        void checkClockBoundForms(const expr_t& e);

        // ---- expression typing (expressions.cpp)
        // Types the expression and all its sub-expressions in place; true
        // when every node was well typed. An empty expression passes.
        bool checkExpression(expr_t expr);

        // ---- type relations (predicates.cpp); they use no state
        bool isEquivalentType(const type_t& a, const type_t& b) const;
        bool isInlineIfCompatible(const type_t& a, const type_t& b) const;
        bool isEqualityCompatible(const type_t& a, const type_t& b) const;
        bool isAssignmentCompatible(const type_t& target, const type_t& value) const;

        // ---- declarations (declarations.cpp)
        bool isCompileTimeComputable(const expr_t& e) const;
        // Reports what is wrong with a declared type; initialisable marks a
        // type under const or meta or a record field, which an initialiser
        // must be able to give a value.
        void checkDeclaredType(const type_t& type, bool initialisable);

        // ---- places, arguments, initialisers, conditions (initialisers.cpp)
        bool isModifiableLValue(const expr_t& e) const;
        bool isFixedReference(const expr_t& e) const;
        bool isParameterCompatible(const type_t& parameter, const expr_t& argument) const;
        bool checkParameterCompatible(const type_t& parameter, const expr_t& argument);
        // The initialiser to store: init itself when it fits, otherwise a
        // list rebuilt in element or field order.
        expr_t checkInitialiser(const type_t& type, const expr_t& init);
        bool expectBoolean(const expr_t& e);
        void warnIfNoEffect(const expr_t& e);

        // ---- diagnostics at an expression's or a type's position
        void reportError(const expr_t& e, const std::string& message);
        void reportError(const type_t& t, const std::string& message);
        void reportWarning(const expr_t& e, const std::string& message);

    private:
        // The rule of one node whose children are all well typed.
        bool typeNode(const expr_t& e);
        // Operators and comparisons, the clock rate, fractions and the
        // numeric built-in functions (expressions.cpp).
        bool typeOperator(const expr_t& e);
        // Assignments, increments, subscripts, calls, inline if, comma and
        // binders (assignments.cpp).
        bool typeAssignmentCallOrBinder(const expr_t& e);
        // Path quantifiers, queries, timed I/O and MITL (properties.cpp).
        bool typeQuery(const expr_t& e);
        // Gives the node its result type, or reports "$Type_error" when the
        // rule found none.
        bool finishTyping(const expr_t& e, const type_t& type);
        // Model elements (automata.cpp): a channel named outside an edge,
        // and the sync mode after a synchronisation of the given kinds
        // (errors reported at the position given).
        void checkChannelReference(const expr_t& channel);
        void advanceSyncMode(bool inputOutput, bool csp, const position_t& at);

        TimedAutomataSystem* system;
        CompileTimeComputableValues compileTimeComputableValues;
        funrec_t* function;  // the function whose body is being checked
        bool refinement;
        SyncKind syncMode;
        // Set while a property is typed: a query may read values over
        // clocks that no guard or update could use.
        bool typingProperty = false;
    };
}
