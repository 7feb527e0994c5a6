#include "model/typecheck/typechecker.h"

#include <string>

namespace ZEPH
{
    namespace
    {
        type_t primitive(node_kind_t kind)
        {
            return type_t::createPrimitive(kind);
        }

        // What a state condition of a query may be.
        bool condition(const expr_t& e)
        {
            return hasIntegralType(e) || hasConstraintType(e);
        }

        // A clock plus an integer has a clock's type but names no clock: no
        // run can be held to its value, and no zone bounds it.
        bool namedClock(const expr_t& e)
        {
            const node_kind_t kind = e.getKind();
            return hasClockType(e) && (kind == IDENTIFIER || kind == ARRAY || kind == DOT);
        }

        // What a query may be bounded by: the kind of bound as a literal,
        // or the clock that bounds it, named.
        bool quantity(const expr_t& e)
        {
            return isIntegerLiteral(e) || namedClock(e);
        }

        // A clock whose bound a zone tells: one named, or a choice between
        // such clocks, which is one of them in every state.
        bool singleClock(const expr_t& e)
        {
            if (e.getKind() == INLINE_IF)
                return singleClock(e.getChild(1)) && singleClock(e.getChild(2));
            return namedClock(e);
        }

        bool isTioGraph(const expr_t& e)
        {
            return !e.empty() && e.getType().is(TIOGRAPH);
        }

        bool processExpression(const expr_t& e)
        {
            return isTioGraph(e) || isProcessIdentifier(e);
        }

        // Compositions and refinements take any name, not only processes.
        bool weakProcessExpression(const expr_t& e)
        {
            return isTioGraph(e) || (!e.empty() && e.getKind() == IDENTIFIER);
        }

        // What a statistical query may observe along a run: anything with
        // a value in a concrete state, integers and clocks alike, and the
        // numbers computed from them.
        bool observable(const expr_t& e)
        {
            return hasNumberType(e) || hasClockType(e) || hasDiffType(e);
        }

        // A value whose extreme along a run lies where a step starts, where
        // a delay ends or at the bound: one that moves in one direction
        // along a delay, as sums and multiples of clocks and integers do. A
        // product of clocks or a function of one can peak inside a delay,
        // where no run looks.
        bool linearOverClocks(const expr_t& e)
        {
            if (hasIntegralType(e))
                return true;
            // A number that stays as it is along a delay.
            auto constant = [](const expr_t& x) {
                const expr_t& number = x.getKind() == UNARY_MINUS ? x.getChild(0) : x;
                return hasIntegralType(number) || number.getKind() == DOUBLE;
            };
            switch (e.getKind())
            {
            case IDENTIFIER:
            case ARRAY:
            case DOT:
                return hasClockType(e);
            case DOUBLE:
                return true;
            case PLUS:
            case MINUS:
                return linearOverClocks(e.getChild(0)) && linearOverClocks(e.getChild(1));
            case MULT:
                return (constant(e.getChild(0)) && linearOverClocks(e.getChild(1))) ||
                       (linearOverClocks(e.getChild(0)) && constant(e.getChild(1)));
            case DIV:
                return linearOverClocks(e.getChild(0)) && constant(e.getChild(1));
            case UNARY_MINUS:
                return linearOverClocks(e.getChild(0));
            case INLINE_IF:
                return linearOverClocks(e.getChild(1)) && linearOverClocks(e.getChild(2));
            case COMMA:
                return linearOverClocks(e.getChild(1));
            default:
                return false;
            }
        }

        bool channelList(const expr_t& e)
        {
            if (e.empty() || e.getKind() != LIST)
                return false;
            for (uint32_t i = 0; i < e.getSize(); ++i)
            {
                const expr_t& element = e.getChild(i);
                if (element.empty() || element.getKind() != IDENTIFIER || !element.getType().is(CHANNEL))
                    return false;
            }
            return true;
        }

        // The tests of one query, run in order. A test that goes on reports and
        // lets the later tests run, so that a user sees every fault of the query
        // at once; the query fails after its last test all the same.
        class QueryTests
        {
        public:
            QueryTests(TypeChecker& checker, const expr_t& query) : checker(checker), query(query) {}

            // Reports at the child when the test fails; false when typing stops.
            bool require(uint32_t child, bool passed, const char* message, bool stops)
            {
                return require(query.getChild(child), passed, message, stops);
            }

            bool require(const expr_t& at, bool passed, const char* message, bool stops)
            {
                if (passed)
                    return true;
                checker.reportError(at, message);
                failed = true;
                return !stops;
            }

            bool quantity(uint32_t child)
            {
                return require(child, ZEPH::quantity(query.getChild(child)), "$Clock_expected", false);
            }

            bool computable(uint32_t child)
            {
                return require(child, checker.isCompileTimeComputable(query.getChild(child)),
                               "$Must_be_computable_at_compile_time", false);
            }

            // A bound or a number of runs: computable, and a whole number,
            // for it is evaluated as one when the query is compiled. A value
            // that is not computable is not judged a second time. The reply
            // carries the message alone, so it names the number at fault.
            bool count(uint32_t child, const char* what)
            {
                const expr_t& value = query.getChild(child);
                if (!checker.isCompileTimeComputable(value))
                    return require(child, false, "$Must_be_computable_at_compile_time", false);
                const std::string message = std::string("$Integer_expected: ") + what +
                                            " must be a whole number, not " + messageText(value);
                return require(child, hasIntegralType(value), message.c_str(), false);
            }

            // The bound of the runs whose kind child names: the literal 0
            // bounds steps, 1 time, and a clock bounds by that clock.
            bool bound(uint32_t kind, uint32_t child)
            {
                const expr_t& k = query.getChild(kind);
                const char* what = !isIntegerLiteral(k) ? "the clock bound of the runs"
                                   : k.getValue() == 0  ? "the step bound of the runs"
                                                        : "the time bound of the runs";
                return count(child, what);
            }

            bool condition(uint32_t child, bool stops)
            {
                return require(child, ZEPH::condition(query.getChild(child)), "$Boolean_expected", stops);
            }

            bool sideEffectFree(const expr_t& e)
            {
                return require(e, !e.hasSideEffect(), "$Property_must_be_side-effect_free", true);
            }

            // True when no test failed.
            bool passed() const { return !failed; }

        private:
            TypeChecker& checker;
            const expr_t& query;
            bool failed = false;
        };
    }  // namespace

    bool TypeChecker::typeQuery(const expr_t& e)
    {
        node_kind_t kind = e.getKind();
        // The probability and expectation queries have their size by kind;
        // the simulations count their children.
        uint32_t size = e.getSize();
        QueryTests tests(*this, e);
        type_t result;
        switch (kind)
        {
        case EF:
        case EG:
        case AF:
        case AG:
        case AG_STAR:
        case EF_STAR:
        case PMAX:
        case CONTROL:
        case EF_CONTROL:
        case CONTROL_TOPT_2:
        case CONTROL_TOPT_1:
        case CONTROL_TOPT_0:
            if (hasFormulaType(e.getChild(0)))
                result = primitive(FORMULA);
            break;
        case LEADS_TO:
        case A_UNTIL:
        case A_WEAK_UNTIL:
        case AG_AND_AF:
        case LMIN_LMAX:
            if (hasFormulaType(e.getChild(0)) && hasFormulaType(e.getChild(1)))
                result = primitive(FORMULA);
            break;
        case MITL_RELEASE:
        case MITL_UNTIL:
            // A window that ends before it starts holds no time at all.
            if (!tests.require(e, e.getChild(1).getValue() <= e.getChild(2).getValue(),
                               "$Empty_time_interval", true))
                return false;
            result = primitive(FORMULA);
            break;
        case SCENARIO:
        case MITL_FORMULA:
        case MITL_CONJ:
        case MITL_DISJ:
        case MITL_NEXT:
        case MITL_ATOM:
            result = primitive(FORMULA);
            break;
        case CONTROL_INIT:
        {
            const expr_t& initial = e.getChild(0);
            bool formulas = hasFormulaType(e.getChild(1));
            for (uint32_t i = 0; formulas && !initial.empty() && i < initial.getSize(); ++i)
                formulas = hasFormulaType(initial.getChild(i));
            if (formulas)
                result = primitive(FORMULA);
            break;
        }
        case SUP_VAR:
        case INF_VAR:
        {
            if (!tests.condition(0, true))
                return false;
            const expr_t& values = e.getChild(1);
            if (values.empty() || values.getKind() != LIST)
                break;
            for (uint32_t i = 0; i < values.getSize(); ++i)
            {
                const expr_t& value = values.getChild(i);
                if (hasIntegralType(value))
                {
                    if (!tests.require(value, !value.hasSideEffect(), "$Expression_must_be_side-effect_free",
                                       true))
                        return false;
                }
                else if (!singleClock(value))
                {
                    reportError(value, "$Type_error: sup and inf take integer expressions and single "
                                       "clocks, not " + messageText(value));
                    return false;
                }
            }
            result = primitive(FORMULA);
            break;
        }
        case PROBA_BOX_GE:
        case PROBA_DIAMOND_GE:
            if (!tests.quantity(0) || !tests.bound(0, 1) || !tests.condition(2, true))
                return false;
            result = primitive(FORMULA);
            break;
        case PROBA_BOX:
        case PROBA_DIAMOND:
            if (!tests.quantity(0) || (kind == PROBA_DIAMOND && !tests.condition(1, false)) ||
                !tests.bound(0, 2) || !tests.condition(3, true))
                return false;
            result = primitive(FORMULA);
            break;
        case PROBA_CMP:
            if (!tests.quantity(0) || !tests.quantity(4) || !tests.bound(0, 1) ||
                !tests.condition(3, false) || !tests.bound(4, 5) || !tests.condition(7, true))
                return false;
            result = primitive(FORMULA);
            break;
        case PROBA_EXP:
            if (!tests.quantity(0) || !tests.bound(0, 1) ||
                !tests.count(2, "the number of runs") ||
                !tests.require(3, observable(e.getChild(3)) && linearOverClocks(e.getChild(3)),
                               "$Integer_expected", true))
                return false;
            result = primitive(FORMULA);
            break;
        case SIMULATE:
        case SIMULATE_REACH:
        {
            // Runs, bound kind, bound and at least one value; the stop
            // condition and count follow them.
            bool reach = kind == SIMULATE_REACH;
            if (size < (reach ? 6u : 4u))
                break;
            if (!tests.require(0, isIntegerLiteral(e.getChild(0)), "$Integer_expected", true) ||
                !tests.require(1, quantity(e.getChild(1)), "$Clock_expected", true) || !tests.bound(1, 2) ||
                !tests.passed())
                return false;
            uint32_t values = size;
            if (reach)
            {
                const expr_t& stop = e.getChild(size - 2);
                if (!tests.require(size - 1, isIntegerLiteral(e.getChild(size - 1)), "$Integer_expected",
                                   true) ||
                    !tests.condition(size - 2, false) || !tests.sideEffectFree(stop) || !tests.passed())
                    return false;
                values = size - 2;
            }
            for (uint32_t i = 3; i < values; ++i)
            {
                const expr_t& value = e.getChild(i);
                if (!tests.require(value, observable(value), "$Integer_or_clock_expected", true) ||
                    !tests.sideEffectFree(value))
                    return false;
            }
            result = primitive(FORMULA);
            break;
        }
        case TIO_COMPOSITION:
        case TIO_CONJUNCTION:
        case TIO_STRUCT_COMPOSITION:
            for (uint32_t i = 0; i < size; ++i)
                tests.require(i, weakProcessExpression(e.getChild(i)), "$Process_expression_expected", false);
            result = primitive(TIOGRAPH);
            break;
        case TIO_QUOTIENT:
            if (!tests.require(0, processExpression(e.getChild(0)), "$Process_expression_expected", false) ||
                !tests.require(1, processExpression(e.getChild(1)), "$Process_expression_expected", true))
                return false;
            result = primitive(TIOGRAPH);
            break;
        case RESTRICT:
            if (!tests.require(0, processExpression(e.getChild(0)), "$Process_expression_expected", false) ||
                !tests.require(1, hasFormulaType(e.getChild(1)), "$Property_must_be_a_valid_formula", true))
                return false;
            result = primitive(TIOGRAPH);
            break;
        case REFINEMENT_LE:
        case REFINEMENT_GE:
            if (!tests.require(0, weakProcessExpression(e.getChild(0)), "$Process_expression_expected",
                               false) ||
                !tests.require(1, weakProcessExpression(e.getChild(1)), "$Process_expression_expected", true))
                return false;
            result = primitive(FORMULA);
            break;
        case IMPLEMENTATION:
        case SPECIFICATION:
            if (!tests.require(0, processExpression(e.getChild(0)), "$Process_expression_expected", true))
                return false;
            result = primitive(FORMULA);
            break;
        case RESTRICTION_SET:
            if (!tests.require(0, isProcessList(e.getChild(0)), "$Composition_of_processes_expected",
                               false) ||
                !tests.require(1, channelList(e.getChild(1)), "$List_of_channels_expected", true))
                return false;
            result = primitive(FORMULA);
            break;
        case SIMULATION_LE:
        case SIMULATION_GE:
        {
            uint32_t first = kind == SIMULATION_LE ? 0 : 1;
            const expr_t& restricted = e.getChild(first);
            if (!tests.require(first, !restricted.empty() && restricted.getKind() == RESTRICTION_SET,
                               "$Composition_of_processes_expected", false) ||
                !tests.require(1 - first, isProcessList(e.getChild(1 - first)),
                               "$Composition_of_processes_expected", true))
                return false;
            result = primitive(FORMULA);
            break;
        }
        default:
            return true;
        }
        if (!tests.passed())
            return false;
        return finishTyping(e, result);
    }

    namespace
    {
        // Queries whose operands are not state conditions by design: they
        // are judged by their own typing rules, not by the nesting test.
        bool takesAnyOperands(node_kind_t kind)
        {
            switch (kind)
            {
            case SIMULATION_LE:
            case SIMULATION_GE:
            case REFINEMENT_LE:
            case REFINEMENT_GE:
            case CONTROL:
            case CONTROL_INIT:
            case EF_CONTROL:
            case CONTROL_TOPT_2:
            case CONTROL_TOPT_1:
            case CONTROL_TOPT_0:
            case RESTRICT:
            case IMPLEMENTATION:
            case SPECIFICATION:
            case SUP_VAR:
            case INF_VAR:
            case SCENARIO:
            case PROBA_BOX_GE:
            case PROBA_DIAMOND_GE:
            case PROBA_BOX:
            case PROBA_DIAMOND:
            case PROBA_CMP:
            case PROBA_EXP:
            case SIMULATE:
            case SIMULATE_REACH:
            case MITL_FORMULA:
                return true;
            default:
                return false;
            }
        }
    }  // namespace

    void TypeChecker::checkProperty(expr_t property)
    {
        if (property.empty())
            return;
        struct Typing
        {
            bool& flag;
            explicit Typing(bool& flag) : flag(flag) { flag = true; }
            ~Typing() { flag = false; }
        };
        {
            Typing typing(typingProperty);
            if (!checkExpression(property))
                return;
        }
        if (property.hasSideEffect())
            reportError(property, "$Property_must_be_side-effect_free");
        type_t type = property.getType();
        node_kind_t kind = property.getKind();
        // A timed I/O system with its objective denotes no formula and is
        // checked as it stands.
        if (!(kind == RESTRICT && type.is(TIOGRAPH)) && !type.isFormula())
            reportError(property, "$Property_must_be_a_valid_formula");
        if (!takesAnyOperands(kind))
        {
            for (uint32_t i = 0; i < property.getSize(); ++i)
            {
                const expr_t& child = property.getChild(i);
                if (!child.empty() && !child.getType().isConstraint())
                    reportError(child, "$Nesting_of_path_quantifiers_is_not_allowed");
            }
        }
        // The initial states of a controller are zones the synthesis can
        // represent: weak lower and strict upper clock bounds only.
        if (kind == CONTROL_INIT)
            checkClockBoundForms(property);
    }
}  // namespace ZEPH
