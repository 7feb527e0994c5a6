/*
 * Stands in for a real builder by logging calls instead of building anything. Nearly every
 * override follows the same path: log() empties the shared buffer, the override streams its name
 * and arguments into it, and done() appends the text to calls and the current start and end to
 * callRanges. Errors, warnings and positions go to lists of their own and do not show up in calls.
 * A test can steer the answers through two sets of names, typeNames and unknown, which have to be
 * filled before the calls they should affect.
 */
#pragma once

// A builder that records every call it receives as one line of text, so
// that tests can compare the order and the arguments of the calls. Node
// kinds are written by name ("exprUnary(AG)").

#include "model/parser/builder.h"
#include "tests/model/node_kind_name.h"

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A new override should call log() once, stream one complete line and then call done(). Leaving
// out done() loses the line, because the next log() clears the buffer.
class RecordingBuilder : public ZEPH::AbstractBuilder
{
public:
    // Runs in step with callRanges: entry i of both lists belongs to the same call, since done()
    // extends them together.
    std::vector<std::string> calls;
    // Holds errors and warnings in order of arrival; warnings start with "warning ". Entry i
    // belongs to entry i of errorRanges.
    std::vector<std::string> errors;
    // The start and end that were current when the error or warning arrived.
    std::vector<std::pair<int32_t, int32_t>> errorRanges;
    // The start and end that were current when done() ran for the call with the same index.
    std::vector<std::pair<int32_t, int32_t>> callRanges;
    // One entry per addPosition() call, written as position:offset:line:path.
    std::vector<std::string> positions;
    // Names that isTypeName() accepts. While it is empty, no name counts as a type.
    std::set<std::string> typeNames;
    // Names for which exprId raises a type exception.
    std::set<std::string> unknown;

    // Gives tests read access to the current range, the same two values that are copied into
    // callRanges and errorRanges.
    int32_t rangeStart() const { return start; }
    int32_t rangeEnd() const { return end; }

    void addPosition(uint32_t position, uint32_t offset, uint32_t line, std::string path) override
    {
        std::ostringstream out;
        out << position << ":" << offset << ":" << line << ":" << path;
        positions.push_back(out.str());
    }

    void handleError(std::string message) override
    {
        // While errors are held the message is dropped, not stored for later, and errorRanges does
        // not grow either, which keeps the two lists in step.
        if (errorsHeld())
            return;
        errors.push_back(message);
        errorRanges.emplace_back(start, end);
    }

    // Shares the lists with handleError(), so the prefix is what tells the two apart. There is no
    // errorsHeld() test here: a warning is recorded even while errors are held.
    void handleWarning(std::string message) override
    {
        errors.push_back("warning " + message);
        errorRanges.emplace_back(start, end);
    }

    // A query that is answered from typeNames and not logged, so the number of lookups does not
    // influence the recorded calls.
    bool isTypeName(const char* name) override
    {
        return typeNames.count(name) != 0;
    }

    // The one override that can throw. With y in unknown, calls first receives "exprId(y)", and
    // then the exception carries "$Unknown_identifier: y".
    void exprId(const char* name) override
    {
        log() << "exprId(" << quote(name) << ")";
        // Has to come before the throw, or the failing call would be missing from the log.
        done();
        if (unknown.count(name))
            throw ZEPH::TypeException("$Unknown_identifier: " + std::string(name));
    }

    // A call without arguments is logged as its name with empty parentheses, here
    // "typeDuplicate()".
    void typeDuplicate() override
    {
        log() << "typeDuplicate(" << ")";
        done();
    }

    void typePop() override
    {
        log() << "typePop(" << ")";
        done();
    }

    // The prefix is written as the plain number received, without being interpreted.
    void typeBool(int32_t prefix) override
    {
        log() << "typeBool(" << prefix << ")";
        done();
    }

    void typeInt(int32_t prefix) override
    {
        log() << "typeInt(" << prefix << ")";
        done();
    }

    void typeBoundedInt(int32_t prefix) override
    {
        log() << "typeBoundedInt(" << prefix << ")";
        done();
    }

    void typeChannel(int32_t prefix) override
    {
        log() << "typeChannel(" << prefix << ")";
        done();
    }

    void typeClock() override
    {
        log() << "typeClock(" << ")";
        done();
    }

    void typeVoid() override
    {
        log() << "typeVoid(" << ")";
        done();
    }

    // Logged under a different name from typeArrayOfType(), so a test can tell which kind of array
    // dimension was announced even when n is the same.
    void typeArrayOfSize(uint32_t n) override
    {
        log() << "typeArrayOfSize(" << n << ")";
        done();
    }

    void typeArrayOfType(uint32_t n) override
    {
        log() << "typeArrayOfType(" << n << ")";
        done();
    }

    void typeScalar(int32_t prefix) override
    {
        log() << "typeScalar(" << prefix << ")";
        done();
    }

    // Arguments are separated by a comma and a space, so prefix 0 and name T give "typeName(0,
    // T)". Expected strings must match this spacing exactly.
    void typeName(int32_t prefix, const char* name) override
    {
        log() << "typeName(" << prefix << ", " << quote(name) << ")";
        done();
    }

    // The line holds just the number of fields; a field's name is logged by structField() as a
    // line of its own.
    void typeStruct(int32_t prefix, uint32_t fields) override
    {
        log() << "typeStruct(" << prefix << ", " << fields << ")";
        done();
    }

    void structField(const char* name) override
    {
        log() << "structField(" << quote(name) << ")";
        done();
    }

    void declTypeDef(const char* name) override
    {
        log() << "declTypeDef(" << quote(name) << ")";
        done();
    }

    // Flags are spelled out as true or false, since a stream prints a bool as 1 or 0 by default.
    // The parentheses around the conditional are needed because << binds more tightly than ?:. An
    // initialised x gives "declVar(x, true)".
    void declVar(const char* name, bool hasInit) override
    {
        log() << "declVar(" << quote(name) << ", " << (hasInit ? "true" : "false") << ")";
        done();
    }

    // The spelling has to match the base class for override to compile, and the logged text
    // repeats it, so expected strings must use it too.
    void declInitialieserList(uint32_t num) override
    {
        log() << "declInitialieserList(" << num << ")";
        done();
    }

    void declFieldInit(const char* name) override
    {
        log() << "declFieldInit(" << quote(name) << ")";
        done();
    }

    void declProgress(bool hasGuard) override
    {
        log() << "declProgress(" << (hasGuard ? "true" : "false") << ")";
        done();
    }

    // The Gantt calls are logged flat, one line per start, selection or end; nothing here checks
    // that a start is followed by its end.
    void ganttDeclStart(const char* name) override
    {
        log() << "ganttDeclStart(" << quote(name) << ")";
        done();
    }

    void ganttDeclSelect(const char* name) override
    {
        log() << "ganttDeclSelect(" << quote(name) << ")";
        done();
    }

    void ganttDeclEnd() override
    {
        log() << "ganttDeclEnd(" << ")";
        done();
    }

    void ganttStart() override
    {
        log() << "ganttStart(" << ")";
        done();
    }

    void ganttEntrySelect(const char* name) override
    {
        log() << "ganttEntrySelect(" << quote(name) << ")";
        done();
    }

    void ganttEntryEnd() override
    {
        log() << "ganttEntryEnd(" << ")";
        done();
    }

    // The flag says whether the parameter was announced as a reference: "declParameter(p, true)".
    void declParameter(const char* name, bool ref) override
    {
        log() << "declParameter(" << quote(name) << ", " << (ref ? "true" : "false") << ")";
        done();
    }

    void declFuncBegin(const char* name) override
    {
        log() << "declFuncBegin(" << quote(name) << ")";
        done();
    }

    void declFuncEnd() override
    {
        log() << "declFuncEnd(" << ")";
        done();
    }

    // Empty strings leave nothing between the separators: name P, isTA true and an empty type and
    // mode give "procBegin(P, true, , )".
    void procBegin(const char* name, bool isTA, std::string type, std::string mode) override
    {
        log() << "procBegin(" << quote(name) << ", " << (isTA ? "true" : "false") << ", " << quote(type) << ", " << quote(mode) << ")";
        done();
    }

    void procEnd() override
    {
        log() << "procEnd(" << ")";
        done();
    }

    // The first flag is the invariant and the second the rate, so a state S with an invariant
    // alone reads "procState(S, true, false)".
    void procState(const char* name, bool hasInvariant, bool hasExpRate) override
    {
        log() << "procState(" << quote(name) << ", " << (hasInvariant ? "true" : "false") << ", " << (hasExpRate ? "true" : "false") << ")";
        done();
    }

    void procStateCommit(const char* name) override
    {
        log() << "procStateCommit(" << quote(name) << ")";
        done();
    }

    void procStateUrgent(const char* name) override
    {
        log() << "procStateUrgent(" << quote(name) << ")";
        done();
    }

    void procStateInit(const char* name) override
    {
        log() << "procStateInit(" << quote(name) << ")";
        done();
    }

    // An empty action name leaves the last argument blank, as in "procEdgeBegin(A, B, true, )".
    void procEdgeBegin(const char* from, const char* to, bool control, const char* actname) override
    {
        log() << "procEdgeBegin(" << quote(from) << ", " << quote(to) << ", " << (control ? "true" : "false") << ", " << quote(actname) << ")";
        done();
    }

    void procEdgeEnd(const char* from, const char* to) override
    {
        log() << "procEdgeEnd(" << quote(from) << ", " << quote(to) << ")";
        done();
    }

    void procSelect(const char* id) override
    {
        log() << "procSelect(" << quote(id) << ")";
        done();
    }

    void procGuard() override
    {
        log() << "procGuard(" << ")";
        done();
    }

    // The kind is a plain int32_t here, not a node kind, so it is logged as a number and not
    // passed through kindName().
    void procSync(int32_t kind) override
    {
        log() << "procSync(" << kind << ")";
        done();
    }

    void procUpdate() override
    {
        log() << "procUpdate(" << ")";
        done();
    }

    void procProb() override
    {
        log() << "procProb(" << ")";
        done();
    }

    void procBranchpoint(const char* name) override
    {
        log() << "procBranchpoint(" << quote(name) << ")";
        done();
    }

    void procInstanceLine() override
    {
        log() << "procInstanceLine(" << ")";
        done();
    }

    void instanceName(const char* name, bool templ) override
    {
        log() << "instanceName(" << quote(name) << ", " << (templ ? "true" : "false") << ")";
        done();
    }

    void instanceNameBegin(const char* name) override
    {
        log() << "instanceNameBegin(" << quote(name) << ")";
        done();
    }

    // As with declInitialieserList(), the unusual spelling is part of both the override and the
    // logged text.
    void instancNameEnd(const char* name, uint32_t arguments) override
    {
        log() << "instancNameEnd(" << quote(name) << ", " << arguments << ")";
        done();
    }

    // Both procMessage() overloads log the same name; the argument list is what separates them,
    // four values here and a single kind in the other.
    void procMessage(const char* from, const char* to, int32_t loc, int32_t pch) override
    {
        log() << "procMessage(" << quote(from) << ", " << quote(to) << ", " << loc << ", " << pch << ")";
        done();
    }

    void procMessage(int32_t kind) override
    {
        log() << "procMessage(" << kind << ")";
        done();
    }

    // The anchors are joined with spaces, so the whole list takes up one argument: anchors A and B
    // with 1, 0, 1 give "procCondition(A B, 1, 0, 1)".
    void procCondition(const std::vector<std::string>& anchors, int32_t loc, int32_t pch, int32_t hot) override
    {
        log() << "procCondition(" << join(anchors) << ", " << loc << ", " << pch << ", " << hot << ")";
        done();
    }

    // Told apart from the overload with anchors by its empty parentheses.
    void procCondition() override
    {
        log() << "procCondition(" << ")";
        done();
    }

    // Logs the anchor and its two numbers, while the overload below logs no arguments.
    void procLscUpdate(const char* anchor, int32_t loc, int32_t pch) override
    {
        log() << "procLscUpdate(" << quote(anchor) << ", " << loc << ", " << pch << ")";
        done();
    }

    void procLscUpdate() override
    {
        log() << "procLscUpdate(" << ")";
        done();
    }

    void hasPrechart(bool pch) override
    {
        log() << "hasPrechart(" << (pch ? "true" : "false") << ")";
        done();
    }

    // No nesting depth is kept for blocks, loops or branches. An unbalanced sequence is recorded
    // as it comes, and a test finds it by comparing the lines.
    void blockBegin() override
    {
        log() << "blockBegin(" << ")";
        done();
    }

    void blockEnd() override
    {
        log() << "blockEnd(" << ")";
        done();
    }

    void emptyStatement() override
    {
        log() << "emptyStatement(" << ")";
        done();
    }

    void forBegin() override
    {
        log() << "forBegin(" << ")";
        done();
    }

    void forEnd() override
    {
        log() << "forEnd(" << ")";
        done();
    }

    // The name appears at both ends of the iteration, so nested iterations can be matched up in
    // the log.
    void iterationBegin(const char* name) override
    {
        log() << "iterationBegin(" << quote(name) << ")";
        done();
    }

    void iterationEnd(const char* name) override
    {
        log() << "iterationEnd(" << quote(name) << ")";
        done();
    }

    void whileBegin() override
    {
        log() << "whileBegin(" << ")";
        done();
    }

    void whileEnd() override
    {
        log() << "whileEnd(" << ")";
        done();
    }

    void doWhileBegin() override
    {
        log() << "doWhileBegin(" << ")";
        done();
    }

    void doWhileEnd() override
    {
        log() << "doWhileEnd(" << ")";
        done();
    }

    void ifBegin() override
    {
        log() << "ifBegin(" << ")";
        done();
    }

    void ifElse() override
    {
        log() << "ifElse(" << ")";
        done();
    }

    // Whether there was an else branch is known from this flag as well as from an ifElse() line,
    // and a test can check that the two agree.
    void ifEnd(bool hasElse) override
    {
        log() << "ifEnd(" << (hasElse ? "true" : "false") << ")";
        done();
    }

    void breakStatement() override
    {
        log() << "breakStatement(" << ")";
        done();
    }

    void continueStatement() override
    {
        log() << "continueStatement(" << ")";
        done();
    }

    void switchStatement() override
    {
        log() << "switchStatement(" << ")";
        done();
    }

    void switchEnd() override
    {
        log() << "switchEnd(" << ")";
        done();
    }

    void caseBegin() override
    {
        log() << "caseBegin(" << ")";
        done();
    }

    void caseEnd() override
    {
        log() << "caseEnd(" << ")";
        done();
    }

    void defaultBegin() override
    {
        log() << "defaultBegin(" << ")";
        done();
    }

    void defaultEnd() override
    {
        log() << "defaultEnd(" << ")";
        done();
    }

    void exprStatement() override
    {
        log() << "exprStatement(" << ")";
        done();
    }

    // A return without a value is logged as "returnStatement(false)"; the value itself is not part
    // of this line.
    void returnStatement(bool hasValue) override
    {
        log() << "returnStatement(" << (hasValue ? "true" : "false") << ")";
        done();
    }

    void assertStatement() override
    {
        log() << "assertStatement(" << ")";
        done();
    }

    void exprFalse() override
    {
        log() << "exprFalse(" << ")";
        done();
    }

    void exprTrue() override
    {
        log() << "exprTrue(" << ")";
        done();
    }

    // Uses the stream's default format of six significant digits: 0.5 gives "exprDouble(0.5)", 1.0
    // gives "exprDouble(1)" and 0.1234567 is rounded to 0.123457. Values that differ beyond that
    // look the same in the log.
    void exprDouble(double value) override
    {
        log() << "exprDouble(" << value << ")";
        done();
    }

    void exprNar(int32_t value) override
    {
        log() << "exprNar(" << value << ")";
        done();
    }

    void exprCallBegin() override
    {
        log() << "exprCallBegin(" << ")";
        done();
    }

    // Logs the count as received; it is not compared with the expressions recorded since
    // exprCallBegin().
    void exprCallEnd(uint32_t n) override
    {
        log() << "exprCallEnd(" << n << ")";
        done();
    }

    void exprArray() override
    {
        log() << "exprArray(" << ")";
        done();
    }

    void exprPostIncrement() override
    {
        log() << "exprPostIncrement(" << ")";
        done();
    }

    void exprPreIncrement() override
    {
        log() << "exprPreIncrement(" << ")";
        done();
    }

    void exprPostDecrement() override
    {
        log() << "exprPostDecrement(" << ")";
        done();
    }

    void exprPreDecrement() override
    {
        log() << "exprPreDecrement(" << ")";
        done();
    }

    // Goes through kindName() because a node kind streamed directly would come out as a number,
    // which changes when the enumeration does.
    void exprAssignment(ZEPH::node_kind_t kind) override
    {
        log() << "exprAssignment(" << korven_test::kindName(kind) << ")";
        done();
    }

    void exprUnary(ZEPH::node_kind_t kind) override
    {
        log() << "exprUnary(" << korven_test::kindName(kind) << ")";
        done();
    }

    void exprBinary(ZEPH::node_kind_t kind) override
    {
        log() << "exprBinary(" << korven_test::kindName(kind) << ")";
        done();
    }

    // The kind comes first and the operand count second; the operands have lines of their own from
    // earlier calls.
    void exprNary(ZEPH::node_kind_t kind, uint32_t num) override
    {
        log() << "exprNary(" << korven_test::kindName(kind) << ", " << num << ")";
        done();
    }

    void exprScenario(const char* name) override
    {
        log() << "exprScenario(" << quote(name) << ")";
        done();
    }

    void exprTernary(ZEPH::node_kind_t kind, bool firstMissing) override
    {
        log() << "exprTernary(" << korven_test::kindName(kind) << ", " << (firstMissing ? "true" : "false") << ")";
        done();
    }

    void exprInlineIf() override
    {
        log() << "exprInlineIf(" << ")";
        done();
    }

    void exprComma() override
    {
        log() << "exprComma(" << ")";
        done();
    }

    void exprDot(const char* name) override
    {
        log() << "exprDot(" << quote(name) << ")";
        done();
    }

    void exprDeadlock() override
    {
        log() << "exprDeadlock(" << ")";
        done();
    }

    // Declares no symbol and opens no scope. A bound name that is also in unknown therefore still
    // makes exprId() throw inside the body.
    void exprForAllBegin(const char* name) override
    {
        log() << "exprForAllBegin(" << quote(name) << ")";
        done();
    }

    // Repeats the name given at the beginning, so in nested quantifiers the log shows which one is
    // being closed.
    void exprForAllEnd(const char* name) override
    {
        log() << "exprForAllEnd(" << quote(name) << ")";
        done();
    }

    void exprExistsBegin(const char* name) override
    {
        log() << "exprExistsBegin(" << quote(name) << ")";
        done();
    }

    void exprExistsEnd(const char* name) override
    {
        log() << "exprExistsEnd(" << quote(name) << ")";
        done();
    }

    void exprSumBegin(const char* name) override
    {
        log() << "exprSumBegin(" << quote(name) << ")";
        done();
    }

    void exprSumEnd(const char* name) override
    {
        log() << "exprSumEnd(" << quote(name) << ")";
        done();
    }

    void exprSync(int32_t kind) override
    {
        log() << "exprSync(" << kind << ")";
        done();
    }

    void declIO(const char* name, uint32_t params, uint32_t syncs) override
    {
        log() << "declIO(" << quote(name) << ", " << params << ", " << syncs << ")";
        done();
    }

    // The comparison and the probability are logged just as they arrive: an upper bound of 0.25
    // stays 0.25, with no conversion to a lower bound. The probability follows the same six-digit
    // format as exprDouble().
    void exprProbaQualitative(int32_t boundKind, ZEPH::node_kind_t pathKind, ZEPH::node_kind_t cmpKind, double probability) override
    {
        log() << "exprProbaQualitative(" << boundKind << ", " << korven_test::kindName(pathKind) << ", " << korven_test::kindName(cmpKind) << ", " << probability << ")";
        done();
    }

    void exprProbaQuantitative(int32_t boundKind, ZEPH::node_kind_t pathKind, bool untilForm) override
    {
        log() << "exprProbaQuantitative(" << boundKind << ", " << korven_test::kindName(pathKind) << ", " << (untilForm ? "true" : "false") << ")";
        done();
    }

    // Each bound kind is followed by its own path kind, first query first.
    void exprProbaCompare(int32_t boundKind1, ZEPH::node_kind_t pathKind1, int32_t boundKind2, ZEPH::node_kind_t pathKind2) override
    {
        log() << "exprProbaCompare(" << boundKind1 << ", " << korven_test::kindName(pathKind1) << ", " << boundKind2 << ", " << korven_test::kindName(pathKind2) << ")";
        done();
    }

    // The aggregate is not checked, so an unknown word such as avg is recorded like any other and
    // raises no exception.
    void exprProbaExpected(int32_t boundKind, const char* aggregate) override
    {
        log() << "exprProbaExpected(" << boundKind << ", " << quote(aggregate) << ")";
        done();
    }

    void exprBuiltinFunction1(ZEPH::node_kind_t kind) override
    {
        log() << "exprBuiltinFunction1(" << korven_test::kindName(kind) << ")";
        done();
    }

    // Shares its logged name with the bounded overload: this one gives "exprMitlUntil()", the
    // other, for example, "exprMitlUntil(2, 5)".
    void exprMitlUntil() override
    {
        log() << "exprMitlUntil(" << ")";
        done();
    }

    void exprMitlUntil(int32_t lower, int32_t upper) override
    {
        log() << "exprMitlUntil(" << lower << ", " << upper << ")";
        done();
    }

    void exprMitlRelease(int32_t lower, int32_t upper) override
    {
        log() << "exprMitlRelease(" << lower << ", " << upper << ")";
        done();
    }

    void exprMitlDisj() override
    {
        log() << "exprMitlDisj(" << ")";
        done();
    }

    void exprMitlConj() override
    {
        log() << "exprMitlConj(" << ")";
        done();
    }

    void exprMitlNext() override
    {
        log() << "exprMitlNext(" << ")";
        done();
    }

    void exprMitlAtom() override
    {
        log() << "exprMitlAtom(" << ")";
        done();
    }

    // The stop count is logged even when there is no stop condition, so such a call with count 0
    // ends in "false, 0)".
    void exprSimulate(int32_t runs, int32_t boundKind, uint32_t expressions, bool hasStop, int32_t stopCount) override
    {
        log() << "exprSimulate(" << runs << ", " << boundKind << ", " << expressions << ", " << (hasStop ? "true" : "false") << ", " << stopCount << ")";
        done();
    }

    // The order is instance name, parameter count, template name; instantiationEnd() adds the
    // argument count after these.
    void instantiationBegin(const char* name, uint32_t params, const char* templ) override
    {
        log() << "instantiationBegin(" << quote(name) << ", " << params << ", " << quote(templ) << ")";
        done();
    }

    void instantiationEnd(const char* name, uint32_t params, const char* templ, uint32_t arguments) override
    {
        log() << "instantiationEnd(" << quote(name) << ", " << params << ", " << quote(templ) << ", " << arguments << ")";
        done();
    }

    void process(const char* name) override
    {
        log() << "process(" << quote(name) << ")";
        done();
    }

    void endOfModel() override
    {
        log() << "endOfModel(" << ")";
        done();
    }

    void property() override
    {
        log() << "property(" << ")";
        done();
    }

    void scenario(const char* name) override
    {
        log() << "scenario(" << quote(name) << ")";
        done();
    }

    // Records the text but parses nothing, and returns 0 whatever the text holds.
    int parse(const char* text) override
    {
        log() << "parse(" << quote(text) << ")";
        done();
        return 0;
    }

    void beforeUpdate() override
    {
        log() << "beforeUpdate(" << ")";
        done();
    }

    void afterUpdate() override
    {
        log() << "afterUpdate(" << ")";
        done();
    }

    void beginChanPriority() override
    {
        log() << "beginChanPriority(" << ")";
        done();
    }

    // The cast prints the character's code instead of the character, so a comma is logged as 44
    // and a zero character stays readable as 0.
    void addChanPriority(char separator) override
    {
        log() << "addChanPriority(" << static_cast<int>(separator) << ")";
        done();
    }

    void defaultChanPriority() override
    {
        log() << "defaultChanPriority(" << ")";
        done();
    }

    void incProcPriority() override
    {
        log() << "incProcPriority(" << ")";
        done();
    }

    void procPriority(const char* name) override
    {
        log() << "procPriority(" << quote(name) << ")";
        done();
    }

    // Ends every call with a newline, the last one included, and gives an empty string when
    // nothing was recorded. Errors and positions are not part of it.
    std::string text() const
    {
        std::string all;
        for (const auto& call : calls)
            all += call + "\n";
        return all;
    }

private:
    // The one buffer shared by all logged calls. It holds a single line at a time, from log()
    // until done() has copied it.
    std::ostringstream current;

    std::ostringstream& log()
    {
        // Without this the text of the previous call would still be in front of the new one. It
        // replaces the contents only; formatting settings of the stream would persist.
        current.str("");
        return current;
    }

    // Must come after the arguments have been streamed, because it copies the buffer as it stands.
    // It does not clear the buffer, so a second done() without a log() in between would record the
    // same line again.
    void done()
    {
        calls.push_back(current.str());
        callRanges.emplace_back(start, end);
    }

    // Returns the text unchanged and adds no quotation marks, so expected strings read
    // "exprId(x)". A C string is converted to std::string on the way in, which means that a null
    // pointer must not be passed.
    static std::string quote(const std::string& text)
    {
        return text;
    }

    // Puts a space before an item once the result has some text, so {A, B} becomes "A B" with no
    // space at either end, and an empty list becomes an empty string.
    static std::string join(const std::vector<std::string>& items)
    {
        std::string all;
        for (const auto& item : items)
            all += (all.empty() ? "" : " ") + item;
        return all;
    }
};
