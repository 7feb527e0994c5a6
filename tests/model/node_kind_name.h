/*
 * Maps a node kind to the spelling of its enumerator through one switch that returns string
 * literals. The function keeps no state and reports no errors: a value that no case matches leaves
 * the switch and comes back as decimal digits, so a caller gets a printable text either way.
 */
#pragma once

// The names of node kinds, for expected texts in tests: "exprUnary(AG)"
// says what a failing case expected where "exprUnary(53)" has to be looked
// up. The switch lists every kind, so the compiler points at a new one.

#include "model/core/node_kind.h"

#include <string>

namespace korven_test
{
    // The definition sits in a header, so it has to be inline; otherwise two test files that
    // include it would clash at link time. The result is a string of its own, which the caller may
    // keep or join to other text. The using directive stays inside the body so that short names
    // such as INT, MIN or NOT do not spill into korven_test for whoever includes the header.
    inline std::string kindName(ZEPH::node_kind_t kind)
    {
        using namespace ZEPH;
        // There is no default label on purpose of the check described at the top: GCC and Clang
        // warn about an enumerator without a case under -Wswitch, and a default would silence that
        // warning. Two names for the same value cannot both be listed, because duplicate case
        // values do not compile.
        switch (kind) {
            // The text repeats its label letter for letter. The compiler checks the label but not
            // the string, so after renaming a kind the literal has to be changed by hand, or the
            // old name goes on appearing in test output.
            case PLUS: return "PLUS";
            case MINUS: return "MINUS";
            case MULT: return "MULT";
            case DIV: return "DIV";
            case MOD: return "MOD";
            case BIT_AND: return "BIT_AND";
            case BIT_OR: return "BIT_OR";
            case BIT_XOR: return "BIT_XOR";
            case BIT_LSHIFT: return "BIT_LSHIFT";
            case BIT_RSHIFT: return "BIT_RSHIFT";
            case AND: return "AND";
            case OR: return "OR";
            case MIN: return "MIN";
            case MAX: return "MAX";
            case RATE: return "RATE";
            case FRACTION: return "FRACTION";
            case LT: return "LT";
            case LE: return "LE";
            case EQ: return "EQ";
            case NEQ: return "NEQ";
            case GE: return "GE";
            case GT: return "GT";
            // Prefixes belong to the text. LE, SIMULATION_LE and REFINEMENT_LE are three kinds and
            // give three different strings, so a message never shortens one to another.
            case SIMULATION_LE: return "SIMULATION_LE";
            case SIMULATION_GE: return "SIMULATION_GE";
            case REFINEMENT_LE: return "REFINEMENT_LE";
            case REFINEMENT_GE: return "REFINEMENT_GE";
            case TIO_COMPOSITION: return "TIO_COMPOSITION";
            case TIO_CONJUNCTION: return "TIO_CONJUNCTION";
            case TIO_QUOTIENT: return "TIO_QUOTIENT";
            case NOT: return "NOT";
            case FORALL: return "FORALL";
            case EXISTS: return "EXISTS";
            case SUM: return "SUM";
            case COS: return "COS";
            case SIN: return "SIN";
            case LOG: return "LOG";
            case EXP: return "EXP";
            case SQRT: return "SQRT";
            case RANDOM: return "RANDOM";
            case ASSIGN: return "ASSIGN";
            // The same holds for the assignments: kindName(ASSIGN_PLUS) gives "ASSIGN_PLUS", while
            // kindName(PLUS) gives "PLUS".
            case ASSIGN_PLUS: return "ASSIGN_PLUS";
            case ASSIGN_MINUS: return "ASSIGN_MINUS";
            case ASSIGN_DIV: return "ASSIGN_DIV";
            case ASSIGN_MOD: return "ASSIGN_MOD";
            case ASSIGN_MULT: return "ASSIGN_MULT";
            case ASSIGN_AND: return "ASSIGN_AND";
            case ASSIGN_OR: return "ASSIGN_OR";
            case ASSIGN_XOR: return "ASSIGN_XOR";
            case ASSIGN_LSHIFT: return "ASSIGN_LSHIFT";
            case ASSIGN_RSHIFT: return "ASSIGN_RSHIFT";
            case EF: return "EF";
            case EG: return "EG";
            case AF: return "AF";
            case AG: return "AG";
            case LEADS_TO: return "LEADS_TO";
            case A_UNTIL: return "A_UNTIL";
            case A_WEAK_UNTIL: return "A_WEAK_UNTIL";
            case AG_STAR: return "AG_STAR";
            case EF_STAR: return "EF_STAR";
            case AG_AND_AF: return "AG_AND_AF";
            case PMAX: return "PMAX";
            // Some names are the beginning of others, as PROBA_BOX is of PROBA_BOX_GE. Compare the
            // whole string when a test looks for a kind, since a search for a part of it would
            // match both.
            case PROBA_BOX_GE: return "PROBA_BOX_GE";
            case PROBA_DIAMOND_GE: return "PROBA_DIAMOND_GE";
            case PROBA_BOX: return "PROBA_BOX";
            case PROBA_DIAMOND: return "PROBA_DIAMOND";
            case PROBA_CMP: return "PROBA_CMP";
            case PROBA_EXP: return "PROBA_EXP";
            case SIMULATE: return "SIMULATE";
            case SIMULATE_REACH: return "SIMULATE_REACH";
            case PATH_BOX: return "PATH_BOX";
            case PATH_DIAMOND: return "PATH_DIAMOND";
            case CONTROL: return "CONTROL";
            case CONTROL_INIT: return "CONTROL_INIT";
            case EF_CONTROL: return "EF_CONTROL";
            // The order of the cases has no effect on the result, since the switch selects by
            // value. The digit at the end is part of the name and not a number worked out here.
            case CONTROL_TOPT_2: return "CONTROL_TOPT_2";
            case CONTROL_TOPT_1: return "CONTROL_TOPT_1";
            case CONTROL_TOPT_0: return "CONTROL_TOPT_0";
            case RESTRICT: return "RESTRICT";
            case RESTRICTION_SET: return "RESTRICTION_SET";
            case IMPLEMENTATION: return "IMPLEMENTATION";
            case SPECIFICATION: return "SPECIFICATION";
            case TIO_STRUCT_COMPOSITION: return "TIO_STRUCT_COMPOSITION";
            case SUP_VAR: return "SUP_VAR";
            case INF_VAR: return "INF_VAR";
            case SCENARIO: return "SCENARIO";
            case LMIN_LMAX: return "LMIN_LMAX";
            case IDENTIFIER: return "IDENTIFIER";
            case CONSTANT: return "CONSTANT";
            case ARRAY: return "ARRAY";
            case POST_INCREMENT: return "POST_INCREMENT";
            case PRE_INCREMENT: return "PRE_INCREMENT";
            case POST_DECREMENT: return "POST_DECREMENT";
            case PRE_DECREMENT: return "PRE_DECREMENT";
            case UNARY_MINUS: return "UNARY_MINUS";
            case LIST: return "LIST";
            case DOT: return "DOT";
            case INLINE_IF: return "INLINE_IF";
            case COMMA: return "COMMA";
            case SYNC: return "SYNC";
            case DEADLOCK: return "DEADLOCK";
            case FUNCALL: return "FUNCALL";
            case DOUBLE: return "DOUBLE";
            case UNKNOWN: return "UNKNOWN";
            case VOID_TYPE: return "VOID_TYPE";
            case CLOCK: return "CLOCK";
            // Kinds of types share the enumeration with operators such as PLUS. INT, BOOL and
            // CHANNEL, which the visitor tests pass to type_t::createPrimitive, can therefore be
            // named by the same function as an expression's kind.
            case INT: return "INT";
            case BOOL: return "BOOL";
            case SCALAR: return "SCALAR";
            case LOCATION: return "LOCATION";
            case CHANNEL: return "CHANNEL";
            case COST: return "COST";
            case INVARIANT: return "INVARIANT";
            case INVARIANT_WITH_RATE: return "INVARIANT_WITH_RATE";
            case GUARD: return "GUARD";
            case DIFF: return "DIFF";
            case CONSTRAINT: return "CONSTRAINT";
            case DOUBLE_VALUE: return "DOUBLE_VALUE";
            case FORMULA: return "FORMULA";
            case BRANCHPOINT: return "BRANCHPOINT";
            case PROBABILITY: return "PROBABILITY";
            case TIOGRAPH: return "TIOGRAPH";
            case INSTANCE_LINE: return "INSTANCE_LINE";
            case MESSAGE: return "MESSAGE";
            case CONDITION: return "CONDITION";
            case UPDATE: return "UPDATE";
            case RANGE: return "RANGE";
            case LABEL: return "LABEL";
            case RECORD: return "RECORD";
            case REF: return "REF";
            case URGENT: return "URGENT";
            case COMMITTED: return "COMMITTED";
            case BROADCAST: return "BROADCAST";
            case TYPEDEF: return "TYPEDEF";
            case PROCESS: return "PROCESS";
            case PROCESS_SET: return "PROCESS_SET";
            case INSTANCE: return "INSTANCE";
            case META: return "META";
            case FUNCTION: return "FUNCTION";
            case LSC_INSTANCE: return "LSC_INSTANCE";
            case MITL_FORMULA: return "MITL_FORMULA";
            case MITL_RELEASE: return "MITL_RELEASE";
            case MITL_UNTIL: return "MITL_UNTIL";
            case MITL_CONJ: return "MITL_CONJ";
            case MITL_DISJ: return "MITL_DISJ";
            case MITL_NEXT: return "MITL_NEXT";
            // Every case returns, so no case falls into the next, and the line after the switch
            // runs only when no label matched. That line must stay: without it such a value would
            // run off the end of a function that has to return a string, which is undefined
            // behaviour. The cast to int32_t makes a negative value print with its sign.
            case MITL_ATOM: return "MITL_ATOM";
        }
        // A value outside the enumeration shows as its number.
        return std::to_string(int32_t(kind));
    }
}
