/*
 * Turns expressions, types, symbols and scopes into text. Expression text comes from one recursive
 * print, which appends to a shared buffer, takes infix operators from a table and gives the other
 * kinds their own layout in a switch. Parentheses are not stored in the tree: they are worked out
 * by comparing the precedence of a child with that of its parent. Types have a long bracketed form
 * that shows their structure and a short form close to a declaration. The two halves call each
 * other, since binders print the type of their variable and types print the expressions they hold,
 * such as range bounds.
 */
#include "model/core/expression.h"

#include <boost/format.hpp>

#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace ZEPH
{
    // Gives the binding strength that decides on parentheses; a higher number binds tighter. Only
    // the order of the numbers matters, apart from the literal 100 and 15 that print repeats for
    // array access, member access and the conditional. A new expression kind needs an entry here
    // as well as a layout in print, because print looks up the precedence first and an unlisted
    // kind throws.
    int32_t precedenceOf(node_kind_t kind)
    {
        switch (kind)
        {
        case IDENTIFIER:
        case CONSTANT:
        case DEADLOCK:
        case FUNCALL:
            return 110;
        case RATE:
        case COS:
        case SIN:
        case LOG:
        case EXP:
        case SQRT:
        case RANDOM:
        case ARRAY:
        case POST_INCREMENT:
        case PRE_INCREMENT:
        case POST_DECREMENT:
        case PRE_DECREMENT:
        case DOT:
        case DOUBLE:
            // Kinds at 100 or above are never wrapped by print, as its strictest test is "below
            // 100". That is why DOUBLE can sit here while CONSTANT has 110, with no difference in
            // the text.
            return 100;
        case NOT:
        case UNARY_MINUS:
            return 90;
        case MULT:
        case DIV:
        case MOD:
            return 80;
        case PLUS:
        case MINUS:
            return 70;
        case BIT_LSHIFT:
        case BIT_RSHIFT:
        case RESTRICTION_SET:
            return 60;
        case MIN:
        case MAX:
            return 55;
        case LT:
        case LE:
        case GE:
        case GT:
        case SIMULATION_LE:
        case SIMULATION_GE:
        case REFINEMENT_LE:
        case REFINEMENT_GE:
        case SIMULATE:
            return 50;
        case EQ:
        case NEQ:
            return 40;
        case BIT_AND:
            return 37;
        case BIT_XOR:
            return 35;
        case BIT_OR:
            return 30;
        case AND:
            return 25;
        case OR:
            return 20;
        case INLINE_IF:
            return 15;
        case FRACTION:
            return 14;
        case ASSIGN:
        case ASSIGN_PLUS:
        case ASSIGN_MINUS:
        case ASSIGN_DIV:
        case ASSIGN_MOD:
        case ASSIGN_MULT:
        case ASSIGN_AND:
        case ASSIGN_OR:
        case ASSIGN_XOR:
        case ASSIGN_LSHIFT:
        case ASSIGN_RSHIFT:
            return 10;
        case FORALL:
        case EXISTS:
        case SUM:
            // Binders rank below the logical operators because their body reaches as far right as
            // it can. As an operand of "&&" a binder is therefore wrapped (8 is below 25), while
            // its own body needs no parentheses.
            return 8;
        case TIO_COMPOSITION:
        case TIO_CONJUNCTION:
        case TIO_QUOTIENT:
        case A_UNTIL:
        case A_WEAK_UNTIL:
        case AG_AND_AF:
        case RESTRICT:
        case IMPLEMENTATION:
        case SPECIFICATION:
        case TIO_STRUCT_COMPOSITION:
            return 7;
        case EF:
        case EG:
        case AF:
        case AG:
        case AG_STAR:
        case EF_STAR:
            return 6;
        case LEADS_TO:
        case SCENARIO:
        case LMIN_LMAX:
            return 5;
        case COMMA:
            return 4;
        case PROBA_BOX_GE:
        case PROBA_DIAMOND_GE:
        case PROBA_BOX:
        case PROBA_DIAMOND:
        case PROBA_EXP:
        case CONTROL:
        case CONTROL_INIT:
        case EF_CONTROL:
        case CONTROL_TOPT_2:
        case CONTROL_TOPT_1:
        case CONTROL_TOPT_0:
        case SUP_VAR:
        case INF_VAR:
            return 3;
        case SYNC:
            return 0;
        case LIST:
        case MITL_FORMULA:
        case MITL_RELEASE:
        case MITL_UNTIL:
        case MITL_CONJ:
        case MITL_DISJ:
        case MITL_NEXT:
        case MITL_ATOM:
            // The lowest value, so any operator that compares precedences puts such a child in
            // parentheses.
            return -1;
        default:
            throw std::runtime_error("Strange expression");
        }
    }

    // Shares the table with print, so the strength a parent sees for its child is the one the
    // child uses for its own operands.
    int32_t expr_t::getPrecedence() const { return precedenceOf(getKind()); }

    // Returns the operator with its surrounding spaces, or null for a kind that is not infix,
    // which sends print on to its switch. The spaces matter: subtracting the constant -1 from x
    // gives "x - -1", where the signs would otherwise join into "--".
    static const char* infixOperator(node_kind_t kind, bool assignFlag)
    {
        switch (kind)
        {
        case PLUS: return " + ";
        case MINUS: return " - ";
        case MULT: return " * ";
        case DIV: return " / ";
        case MOD: return " % ";
        case BIT_AND: return " & ";
        case BIT_OR: return " | ";
        case BIT_XOR: return " ^ ";
        case BIT_LSHIFT: return " << ";
        case BIT_RSHIFT: return " >> ";
        case AND: return " && ";
        case OR: return " || ";
        case MIN: return " <? ";
        case MAX: return " >? ";
        case FRACTION: return " : ";
        case LT: return " < ";
        case LE: return " <= ";
        case EQ: return " == ";
        case NEQ: return " != ";
        case GE: return " >= ";
        case GT: return " > ";
        case TIO_QUOTIENT: return " \\ ";
        // The flag changes plain assignment only; compound assignments look the same in both
        // styles.
        case ASSIGN: return assignFlag ? " := " : " = ";
        case ASSIGN_PLUS: return " += ";
        case ASSIGN_MINUS: return " -= ";
        case ASSIGN_DIV: return " /= ";
        case ASSIGN_MOD: return " %= ";
        case ASSIGN_MULT: return " *= ";
        case ASSIGN_AND: return " &= ";
        case ASSIGN_OR: return " |= ";
        case ASSIGN_XOR: return " ^= ";
        case ASSIGN_LSHIFT: return " <<= ";
        case ASSIGN_RSHIFT: return " >>= ";
        default: return nullptr;
        }
    }

    static void appendInt(int32_t value, std::string& buffer)
    {
        // Twelve bytes hold the longest 32-bit value, "-2147483648", which is 11 characters, plus
        // the terminating zero.
        char text[12];
        std::snprintf(text, sizeof text, "%d", value);
        buffer += text;
    }

    static void appendDouble(double value, std::string& buffer)
    {
        // Fixed notation can need hundreds of digits for large values, so the
        // text is measured first rather than cut to a fixed buffer.
        char text[64];
        int n = std::snprintf(text, sizeof text, "%f", value);
        // snprintf returns the length the full text needs without the terminating zero, so a
        // length equal to the buffer size would already be cut. A value of 0.5 gives "0.500000"
        // and ends here.
        if (n >= 0 && static_cast<size_t>(n) < sizeof text)
        {
            buffer += text;
            return;
        }
        // The second pass needs one extra byte for the terminating zero, which the resize below
        // drops again so that it does not end up in the output. For example, 1e100 needs 108
        // characters: 101 digits, the point and six decimals.
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), "%f", value);
        big.resize(static_cast<size_t>(n));
        buffer += big;
    }

    // How an expression is printed: assignments as " := " (assign), and
    // binders with their type as a declaration names it (writtenBinders)
    // rather than as its internal structure.
    struct Style
    {
        bool assign = false;
        bool writtenBinders = false;
    };

    // Declared ahead because the child helpers below and print call each other.
    static void print(const expr_t& expr, Style style, std::string& buffer);

    // Prints child i, in parentheses when wrap is true.
    static void printChild(const expr_t& expr, uint32_t i, bool wrap, Style style, std::string& buffer)
    {
        if (wrap)
            buffer += '(';
        print(expr.getChild(i), style, buffer);
        if (wrap)
            buffer += ')';
    }

    // For places where a bracket, a keyword or the weak binding of the parent already marks where
    // the child ends, so no precedence test is needed.
    static void printPlain(const expr_t& expr, uint32_t i, Style style, std::string& buffer)
    {
        print(expr.getChild(i), style, buffer);
    }

    static int32_t childPrecedence(const expr_t& expr, uint32_t i)
    {
        return expr.getChild(i).getPrecedence();
    }

    // Writes the part of a bound that stands before its limit; the caller prints the limit itself
    // next. A constant 0 gives "#<=", any other constant gives "<=", and a non-constant expression
    // is printed in front, so a clock x gives "x<=".
    void printBound(const expr_t& boundKind, std::string& buffer)
    {
        if (boundKind.getKind() != CONSTANT)
        {
            print(boundKind, Style{}, buffer);
            buffer += "<=";
        }
        else if (boundKind.getValue() == 0)
            buffer += "#<=";
        else
            buffer += "<=";
    }

    // Appends the text of one node and, through the helpers, of its whole subtree. The style is
    // passed down by value, so a choice made at the root also holds for nested operands. Text is
    // added before children are visited, so an exception from a deeper node can leave a partial
    // result in the buffer.
    static void print(const expr_t& expr, Style style, std::string& buffer)
    {
        node_kind_t kind = expr.getKind();
        int32_t prec = precedenceOf(kind);
        // These two kinds have a precedence, so the lookup above accepts them, but they have no
        // text form and are rejected before anything is added for them.
        if (kind == SCENARIO || kind == LMIN_LMAX)
            throw std::runtime_error("Strange exception");

        if (const char* op = infixOperator(kind, style.assign))
        {
            // The left operand is wrapped only when it binds weaker, the right one also when it
            // binds equally, which keeps the grouping of the tree for left-associative operators.
            // With MINUS at 70, (a - b) - c prints as "a - b - c", while a - (b - c) keeps its
            // parentheses because 70 <= 70.
            printChild(expr, 0, childPrecedence(expr, 0) < prec, style, buffer);
            buffer += op;
            printChild(expr, 1, childPrecedence(expr, 1) <= prec, style, buffer);
            return;
        }

        // An operand of equal strength stays bare, so a double negation prints as "!!a", while !(a
        // && b) keeps its parentheses because 25 is below 90.
        auto prefix = [&](const char* text) {
            buffer += text;
            printChild(expr, 0, childPrecedence(expr, 0) < prec, style, buffer);
        };
        auto postfix = [&](const char* text) {
            printChild(expr, 0, childPrecedence(expr, 0) < prec, style, buffer);
            buffer += text;
        };
        // text c0 tail
        auto around = [&](const char* text, const char* tail) {
            buffer += text;
            printPlain(expr, 0, style, buffer);
            buffer += tail;
        };
        // text c0 middle c1 tail
        auto two = [&](const char* text, const char* middle, const char* tail) {
            buffer += text;
            printPlain(expr, 0, style, buffer);
            buffer += middle;
            printPlain(expr, 1, style, buffer);
            buffer += tail;
        };
        // Joins the children from the given index to the last. When there are none left it adds
        // nothing, which is how a call without arguments becomes "f()".
        auto sequence = [&](uint32_t from, const char* separator) {
            for (uint32_t i = from; i < expr.getSize(); ++i)
            {
                if (i > from)
                    buffer += separator;
                printPlain(expr, i, style, buffer);
            }
        };
        // Child 0 is the identifier of the bound variable and child 1 the body. The text passed in
        // must end with the opening parenthesis that is closed here after the type.
        auto binder = [&](const char* text) {
            buffer += text;
            sym_t symbol = expr.getChild(0).getSymbol();
            buffer += symbol.getName();
            if (style.writtenBinders)
            {
                // A bound name is constant; the user's declaration does not
                // say so.
                type_t type = symbol.getType();
                // Only the outermost constant layer is taken off, so a variable of type const
                // int[0,3] is written as "i : int[0,3]".
                if (type.getKind() == CONSTANT)
                    type = type.getChild(0);
                buffer += " : ";
                buffer += type.toShortString();
            }
            else
            {
                buffer += ':';
                buffer += symbol.getType().toString();
            }
            buffer += ") ";
            printPlain(expr, 1, style, buffer);
        };
        // Children are the bound kind, the limit, the formula and, only with a limit on the
        // probability, a double. With bound kind 1, limit 10 and formula p, the diamond form gives
        // "Pr[<=10](<> p) ?", or "Pr[<=10](<> p) >= 0.500000" when compared with 0.5. The path
        // text closes the square bracket and opens the round one that is closed below.
        auto probability = [&](const char* path, bool withLimit) {
            buffer += "Pr[";
            printBound(expr.getChild(0), buffer);
            printPlain(expr, 1, style, buffer);
            buffer += path;
            printPlain(expr, 2, style, buffer);
            if (withLimit)
            {
                buffer += ") >= ";
                appendDouble(expr.getChild(3).getDouble(), buffer);
            }
            else
                buffer += ") ?";
        };

        switch (kind)
        {
        case RATE:
            // Unlike the increments, a rate never wraps its operand.
            printPlain(expr, 0, style, buffer);
            buffer += '\'';
            return;
        case NOT: prefix("!"); return;
        case UNARY_MINUS:
        {
            // An operand whose text starts with a minus (a nested negation,
            // a pre-decrement or a negative constant) would fuse with the
            // sign into "--", which reads back as a pre-decrement.
            buffer += '-';
            // Taken after the sign is written, so it marks the first character of the operand. For
            // a negated -x the buffer becomes "--x", the character at this mark is a minus, and
            // the insertion turns it into "-(-x)". An operand already wrapped for its precedence
            // starts with "(" and gets no second pair.
            size_t operand = buffer.size();
            printChild(expr, 0, childPrecedence(expr, 0) < prec, style, buffer);
            if (buffer.size() > operand && buffer[operand] == '-')
            {
                buffer.insert(operand, 1, '(');
                buffer += ')';
            }
            return;
        }
        case PRE_INCREMENT: prefix("++"); return;
        case PRE_DECREMENT: prefix("--"); return;
        case POST_INCREMENT: postfix("++"); return;
        case POST_DECREMENT: postfix("--"); return;
        case COS: around("cos(", ")"); return;
        case SIN: around("sin(", ")"); return;
        case LOG: around("log(", ")"); return;
        case EXP: around("exp(", ")"); return;
        case SQRT: around("sqrt(", ")"); return;
        case RANDOM: around("random(", ")"); return;
        case FORALL: binder("forall ("); return;
        case EXISTS: binder("exists ("); return;
        case SUM: binder("sum ("); return;
        case IDENTIFIER: buffer += expr.getSymbol().getName(); return;
        case CONSTANT:
            // A boolean literal reads back as one; as a number it would read
            // back as an integer.
            if (expr.getType().is(BOOL))
                buffer += expr.getValue() != 0 ? "true" : "false";
            else
                appendInt(expr.getValue(), buffer);
            return;
        case DOUBLE: appendDouble(expr.getDouble(), buffer); return;
        case ARRAY:
            // Only the array part can need parentheses, since the index is enclosed by its
            // brackets. A chain such as a[i][j] stays bare because an array access has strength
            // 100 itself.
            printChild(expr, 0, childPrecedence(expr, 0) < 100, style, buffer);
            buffer += '[';
            printPlain(expr, 1, style, buffer);
            buffer += ']';
            return;
        case DOT:
        {
            type_t type = expr.getChild(0).getType();
            if (type.is(PROCESS) || type.is(RECORD))
            {
                printChild(expr, 0, childPrecedence(expr, 0) < 100, style, buffer);
                buffer += '.';
                // The node holds a position, not a name, so the label is looked up in the type of
                // the left operand. Changing the order of the labels in that type would change the
                // text.
                buffer += type.getRecordLabel(static_cast<uint32_t>(expr.getIndex()));
            }
            return;
        }
        case INLINE_IF:
            // All three parts are wrapped at equal strength too, so a nested conditional is always
            // parenthesised, as in "a ? b : (c ? d : e)", and the reader need not know how it
            // associates.
            printChild(expr, 0, childPrecedence(expr, 0) <= 15, style, buffer);
            buffer += " ? ";
            printChild(expr, 1, childPrecedence(expr, 1) <= 15, style, buffer);
            buffer += " : ";
            printChild(expr, 2, childPrecedence(expr, 2) <= 15, style, buffer);
            return;
        case COMMA: two("", ", ", ""); return;
        case LIST: sequence(0, ", "); return;
        case FUNCALL:
            printPlain(expr, 0, style, buffer);
            buffer += '(';
            // Child 0 is the function, so the arguments start at 1.
            sequence(1, ", ");
            buffer += ')';
            return;
        case SYNC:
            printPlain(expr, 0, style, buffer);
            // Any other synchronisation value adds no mark and leaves the expression alone.
            if (expr.getSync() == SYNC_RECEIVE)
                buffer += '?';
            else if (expr.getSync() == SYNC_SEND)
                buffer += '!';
            return;
        case DEADLOCK: buffer += "deadlock"; return;
        case TIO_COMPOSITION:
            // The composition kinds take any number of operands and write their own parentheses,
            // so the result stays one unit wherever it is placed.
            buffer += '(';
            sequence(0, " || ");
            buffer += ')';
            return;
        case TIO_CONJUNCTION:
            buffer += '(';
            sequence(0, " && ");
            buffer += ')';
            return;
        case TIO_STRUCT_COMPOSITION:
            buffer += '(';
            sequence(0, " + ");
            buffer += ')';
            return;
        // The operand stays bare because the quantifier covers everything after it, as in "E<> a
        // && b".
        case EF: around("E<> ", ""); return;
        case EG: around("E[] ", ""); return;
        case AF: around("A<> ", ""); return;
        case AG: around("A[] ", ""); return;
        case LEADS_TO: two("", " --> ", ""); return;
        case A_UNTIL: two("A[", " U ", "] "); return;
        case A_WEAK_UNTIL: two("A[", " W ", "] "); return;
        case AG_STAR: around("A[]* ", ""); return;
        case EF_STAR: around("E<>* ", ""); return;
        case AG_AND_AF: two("A[] ((", ") and A<> ", ") "); return;
        case PROBA_BOX_GE: probability("]([] ", true); return;
        case PROBA_DIAMOND_GE: probability("](<> ", true); return;
        case PROBA_BOX: probability("]([] ", false); return;
        case PROBA_DIAMOND: probability("](<> ", false); return;
        case PROBA_EXP:
            buffer += "E[";
            printBound(expr.getChild(0), buffer);
            printPlain(expr, 1, style, buffer);
            buffer += "; ";
            printPlain(expr, 2, style, buffer);
            buffer += "] (";
            // Child 4 is a flag and not text: non-zero selects "max". With bound kind 1, limit 10,
            // 5 as child 2 and x as child 3, the result is "E[<=10; 5] (max: x)".
            buffer += expr.getChild(4).getValue() != 0 ? "max: " : "min: ";
            printPlain(expr, 3, style, buffer);
            buffer += ')';
            return;
        case SIMULATE:
            // Child 0 is printed before the "x", children 1 and 2 form the bound, and all from 3
            // on are the listed expressions, giving for example "simulate[1x <=10]{x, y}".
            buffer += "simulate[";
            printPlain(expr, 0, style, buffer);
            buffer += "x ";
            printBound(expr.getChild(1), buffer);
            printPlain(expr, 2, style, buffer);
            buffer += "]{";
            sequence(3, ", ");
            buffer += '}';
            return;
        case SIMULATION_LE: two("simulation: ", " <= {", "}"); return;
        case SIMULATION_GE: two("simulation: {", "} >= ", ""); return;
        case REFINEMENT_LE: two("refinement: ", " <= ", ""); return;
        case REFINEMENT_GE: two("refinement: {", "} >= ", ""); return;
        case CONTROL: around("control: ", ""); return;
        case EF_CONTROL: around("E<> control: ", ""); return;
        case CONTROL_INIT: two("{ ", "} control: ", ""); return;
        case CONTROL_TOPT_2:
            two("control_t*(", ",", "): ");
            printPlain(expr, 2, style, buffer);
            return;
        case CONTROL_TOPT_1: two("control_t*(", "): ", ""); return;
        case CONTROL_TOPT_0: around("control_t*: ", ""); return;
        case RESTRICT:
        {
            printPlain(expr, 0, style, buffer);
            const expr_t& goal = expr.getChild(1);
            // A goal of "A[]" over the constant 1 adds nothing and is left out. The tests must
            // keep this order: the child is looked at only once the goal is known to be AG, and
            // its value only once it is known to be a constant.
            bool trivial = goal.getKind() == AG && goal.getChild(0).getKind() == CONSTANT &&
                           goal.getChild(0).getValue() == 1;
            if (!trivial)
            {
                buffer += " : ";
                printPlain(expr, 1, style, buffer);
            }
            return;
        }
        case RESTRICTION_SET: two("{", "}{", "}"); return;
        case IMPLEMENTATION: around("implementation: ", ""); return;
        case SPECIFICATION: around("specification: ", ""); return;
        case SUP_VAR: two("sup{", "}: ", ""); return;
        case INF_VAR: two("inf{", "}: ", ""); return;
        case MITL_FORMULA: around("MITL: ", ""); return;
        case MITL_RELEASE:
        case MITL_UNTIL:
            printPlain(expr, 0, style, buffer);
            buffer += "U[";
            printPlain(expr, 1, style, buffer);
            buffer += ';';
            printPlain(expr, 2, style, buffer);
            buffer += ']';
            printPlain(expr, 3, style, buffer);
            return;
        case MITL_CONJ: two("", "/\\", ""); return;
        case MITL_DISJ: two("", "\\/", ""); return;
        case MITL_NEXT: around("X(", ")"); return;
        case MITL_ATOM: printPlain(expr, 0, style, buffer); return;
        default:
            // Every kind with a precedence is handled above.
            throw std::runtime_error("Strange expression");
        }
    }

    // Appends to whatever the buffer already holds, so a caller can build a longer text without
    // temporary strings.
    void printExpression(const expr_t& expr, bool assignFlag, std::string& buffer)
    {
        print(expr, Style{assignFlag, false}, buffer);
    }

    // An empty expression gives an empty string and never reaches print, which starts by reading
    // the node's kind.
    std::string expr_t::toString(bool assignFlag) const
    {
        if (empty())
            return std::string();
        std::string buffer;
        buffer.reserve(16);
        print(*this, Style{assignFlag, false}, buffer);
        return buffer;
    }

    // Differs from toString in how binders name their type. For a constant int from 0 to 3 this
    // gives "forall (i : int[0,3]) ", where toString gives "forall (i:(const (range (int) "0"
    // "3"))) ".
    std::string expr_t::toQueryText() const
    {
        if (empty())
            return std::string();
        std::string buffer;
        buffer.reserve(16);
        print(*this, Style{false, true}, buffer);
        return buffer;
    }

    std::ostream& operator<<(std::ostream& os, const expr_t& expr)
    {
        return os << expr.toString(false);
    }

    // ------------------------------------------------------------ types

    static const char* longName(node_kind_t kind)
    {
        switch (kind)
        {
        case RATE: return "rate";
        case FRACTION: return "fraction";
        case CONSTANT: return "const";
        case ARRAY: return "array";
        case UNKNOWN: return "unknown";
        case VOID_TYPE: return "void";
        case CLOCK: return "clock";
        case INT: return "int";
        case BOOL: return "bool";
        case SCALAR: return "scalar";
        case LOCATION: return "location";
        case CHANNEL: return "channel";
        case COST: return "cost";
        case INVARIANT: return "invariant";
        case GUARD: return "guard";
        case DIFF: return "diff";
        case CONSTRAINT: return "constraint";
        case FORMULA: return "formula";
        case BRANCHPOINT: return "branchpoint";
        case TIOGRAPH: return "TIgraph";
        case INSTANCE_LINE: return "instance line";
        case MESSAGE: return "message";
        case CONDITION: return "condition";
        case UPDATE: return "update";
        case RANGE: return "range";
        case LABEL: return "label";
        case RECORD: return "struct";
        case REF: return "ref";
        case URGENT: return "urgent";
        case COMMITTED: return "committed";
        case BROADCAST: return "broadcast";
        case TYPEDEF: return "def";
        case PROCESS: return "process";
        case INSTANCE: return "instance";
        case FUNCTION: return "function";
        case LSC_INSTANCE: return "LSC instance";
        default: return nullptr;
        }
    }

    // Names for the short form, for example "chan" where the long form has "channel". Ranges,
    // arrays, labels and type definitions are absent because toShortString handles them before it
    // asks for a name.
    static const char* shortName(node_kind_t kind)
    {
        switch (kind)
        {
        case RATE: return "rate";
        case CONSTANT: return "const";
        case UNKNOWN: return "unknown";
        case VOID_TYPE: return "void";
        case CLOCK: return "clock";
        case INT: return "int";
        case BOOL: return "bool";
        case SCALAR: return "scalar";
        case CHANNEL: return "chan";
        case COST: return "cost";
        case INVARIANT: return "invariant";
        case GUARD: return "guard";
        case DIFF: return "diff";
        case CONSTRAINT: return "constraint";
        case FORMULA: return "formula";
        case RECORD: return "struct";
        case REF: return "ref";
        case URGENT: return "urgent";
        case COMMITTED: return "committed";
        case BROADCAST: return "broadcast";
        case PROCESS: return "process";
        case INSTANCE: return "instance";
        case FUNCTION: return "function";
        default: return nullptr;
        }
    }

    // The fallback keeps an unnamed kind visible as "type(N)", with N its enumeration value,
    // instead of failing. That number shifts when the enumeration is reordered.
    static std::string kindName(const char* name, node_kind_t kind)
    {
        if (name != nullptr)
            return name;
        return (boost::format("type(%1%)") % static_cast<int32_t>(kind)).str();
    }

    // Writes the structure as nested parentheses with each child after a space, preceded by its
    // label if it has one. An int range from 0 to 5 without labels gives (range (int) "0" "5").
    std::string type_t::toString() const
    {
        if (empty())
            return "unknown";
        // A type that holds an expression, such as a range bound, is shown as that expression in
        // quotes; its kind and children are not printed.
        expr_t expr = getExpression();
        if (!expr.empty())
            return "\"" + expr.toString(false) + "\"";
        std::string text = "(" + kindName(longName(getKind()), getKind());
        for (uint32_t i = 0; i < getSize(); ++i)
        {
            text += ' ';
            if (!getLabel(i).empty())
                text += getLabel(i) + ":";
            text += getChild(i).toString();
        }
        return text + ")";
    }

    std::string type_t::toShortString() const
    {
        if (empty())
            return "unknown";
        // Types that only hold an expression are silent in the short form. The range case relies
        // on this: it prints both bounds itself and then appends the short text of its lower
        // bound, which is empty here.
        if (!getExpression().empty())
            return std::string();
        switch (getKind())
        {
        case RANGE:
        {
            std::string text = getChild(0).toShortString();
            expr_t lower = getChild(1).getExpression();
            // With this lower bound the base type is printed without brackets. The emptiness test
            // comes first so that the value is read only from an existing expression.
            if (!lower.empty() && lower.getValue() == -32767)
                return text;
            expr_t upper = getChild(2).getExpression();
            return text + "[" + lower.toString() + "," + upper.toString() + "]" + getChild(1).toShortString();
        }
        case ARRAY:
        {
            // The index range of a sized array ends at size - 1; its first
            // operand is the size as written.
            expr_t upper = getArraySize().getRange().second;
            std::string size;
            // With size N the upper bound is the expression N - 1, whose child 0 is N, so the
            // brackets show "N". A bound without children has no such operand and is printed
            // whole.
            if (upper.getSize() > 0)
                size = upper.getChild(0).toString();
            else
                size = upper.toString();
            return getChild(0).toShortString() + "[" + size + "]";
        }
        case LABEL:
            return getLabel(0);
        case TYPEDEF:
            return "typedef " + getChild(0).toShortString() + " " + getLabel(0);
        default:
        {
            // Prefixes and their base type come out in declaration order, since the kind is
            // written before its children: a constant over an int gives "const int".
            std::string text = kindName(shortName(getKind()), getKind());
            for (uint32_t i = 0; i < getSize(); ++i)
            {
                text += ' ';
                if (!getLabel(i).empty())
                    text += getLabel(i) + ":";
                text += getChild(i).toShortString();
            }
            return text;
        }
        }
    }

    std::ostream& operator<<(std::ostream& os, const type_t& type)
    {
        return os << type.toString();
    }

    std::ostream& operator<<(std::ostream& os, const sym_t& symbol)
    {
        return os << symbol.getType().toString() << " " << symbol.getName();
    }

    // Lists the symbols in scope order with their long types, for example "{(int) x, (clock) y}";
    // an empty scope gives "{}".
    std::ostream& operator<<(std::ostream& os, const scope_t& scope)
    {
        os << "{";
        for (uint32_t i = 0; i < scope.getSize(); ++i)
        {
            if (i > 0)
                os << ", ";
            os << scope.getSymbol(i);
        }
        return os << "}";
    }
}
