/*
 * Turns printf-style reports into finished strings for the builder's message handlers, and gives
 * the parser callbacks a default that refuses the construct. A callback arrives as a virtual call:
 * if a derived builder overrides it, that code runs, otherwise the version here throws
 * NotSupportedException and the exception travels back through the caller. Three defaults do not
 * throw: setTokenRange stores the range, isTypeName answers false and endOfModel does nothing. The
 * token range is the only state written here, and none of the refusals touch it, so a derived
 * builder can still read the last range after one of them has thrown.
 */
#include "model/parser/builder.h"

#include <cstdarg>
#include <cstdio>

namespace ZEPH
{
    // Defined here rather than in the header. It is the one virtual function of ParserBuilder that
    // is neither pure nor inline, so compilers following the Itanium C++ ABI emit the class's
    // vtable with this definition. Moving it inline would change where that table is produced.
    ParserBuilder::~ParserBuilder() = default;

    // Formats into a local buffer and hands the result to the virtual handleError, so the concrete
    // builder decides what becomes of the message. The errorsHeld flag is not consulted here: a
    // held error is still formatted and passed on, and it is for handleError to drop it. The
    // arguments must match the format, since a mismatch is undefined behaviour.
    void ParserBuilder::reportError(const char* format, ...)
    {
        // A fixed array keeps the formatting itself free of heap allocation and sets the limit on
        // message length. It has to stay an array in this scope, because the sizeof below would
        // give the size of a pointer if it became one.
        char buffer[256];
        va_list args;
        // va_start must name the last fixed parameter, so adding another parameter before the
        // ellipsis means changing this line as well.
        va_start(args, format);
        // vsnprintf counts the terminator within the size it is given, so a message of 300
        // characters is cut to its first 255 and byte 256 holds the zero. The return value, which
        // would reveal the cut, is not used, so a shortened message arrives without any mark.
        vsnprintf(buffer, sizeof buffer, format, args);
        // Closes the argument list before the handler is called. If handleError throws, the list
        // has already been ended, which the language requires before this function is left.
        va_end(args);
        // The parameter is a std::string taken by value, so the characters are copied out of the
        // buffer here. The handler may keep its message after this stack frame is gone.
        handleError(buffer);
    }

    // Takes the same steps as reportError but ends in handleWarning. A variadic function cannot
    // pass its ellipsis on to another one, so sharing the formatting would need a helper that
    // takes a va_list. Until then a change to the buffer size or the formatting has to be made in
    // both functions.
    void ParserBuilder::reportWarning(const char* format, ...)
    {
        char buffer[256];
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        // This is the single step that makes the message a warning; severity is not written into
        // the text, so the handler has to add any label it wants.
        handleWarning(buffer);
    }

    // The initial range runs from 0 to 2147483647, the largest int32_t value. A builder that reads
    // start and end before the first setTokenRange call therefore sees a range covering all
    // non-negative positions, rather than uninitialised numbers or an empty range at 0.
    AbstractBuilder::AbstractBuilder()
        : start(0), end(2147483647)
    {
    }

    // Replaces the previous range completely; nothing is merged or stacked. After
    // setTokenRange(10, 14) and then setTokenRange(12, 13), the builder holds 12 and 13. The
    // values are kept as given, so having start no greater than end is up to the caller.
    void AbstractBuilder::setTokenRange(int32_t start, int32_t end)
    {
        // The parameters hide the fields of the same name, so this-> is needed here. Without it
        // the line would assign the parameter to itself and the stored range would stay as it was.
        this->start = start;
        this->end = end;
    }

    // Answers a question instead of reporting a construct, which is why it returns rather than
    // throws: even a builder without named types can be asked. The name is not looked at, so the
    // answer is the same for any argument. A builder that overrides declTypeDef to record types
    // needs to override this too, or its names will still be denied here.
    bool AbstractBuilder::isTypeName(const char*)
    {
        return false;
    }

    // The first of the refusals, and the pattern for those that follow. The parameters are left
    // unnamed where there are any, because nothing reads them, and the throw is the first
    // statement, so the builder is unchanged when the exception leaves. An override that calls its
    // base version will therefore not get past that call.
    void AbstractBuilder::typeDuplicate()
    {
        throw NotSupportedException("typeDuplicate is not supported");
    }

    void AbstractBuilder::typePop()
    {
        throw NotSupportedException("typePop is not supported");
    }

    void AbstractBuilder::typeBool(int32_t)
    {
        throw NotSupportedException("typeBool is not supported");
    }

    void AbstractBuilder::typeInt(int32_t)
    {
        throw NotSupportedException("typeInt is not supported");
    }

    void AbstractBuilder::typeBoundedInt(int32_t)
    {
        throw NotSupportedException("typeBoundedInt is not supported");
    }

    void AbstractBuilder::typeChannel(int32_t)
    {
        throw NotSupportedException("typeChannel is not supported");
    }

    void AbstractBuilder::typeClock()
    {
        throw NotSupportedException("typeClock is not supported");
    }

    void AbstractBuilder::typeVoid()
    {
        throw NotSupportedException("typeVoid is not supported");
    }

    void AbstractBuilder::typeArrayOfSize(uint32_t)
    {
        throw NotSupportedException("typeArrayOfSize is not supported");
    }

    void AbstractBuilder::typeArrayOfType(uint32_t)
    {
        throw NotSupportedException("typeArrayOfType is not supported");
    }

    void AbstractBuilder::typeScalar(int32_t)
    {
        throw NotSupportedException("typeScalar is not supported");
    }

    void AbstractBuilder::typeName(int32_t, const char*)
    {
        throw NotSupportedException("typeName is not supported");
    }

    void AbstractBuilder::typeStruct(int32_t, uint32_t)
    {
        throw NotSupportedException("typeStruct is not supported");
    }

    void AbstractBuilder::structField(const char*)
    {
        throw NotSupportedException("structField is not supported");
    }

    // Refusing the definition fits the default isTypeName: with both left alone, a type name
    // cannot have been accepted and then be denied afterwards.
    void AbstractBuilder::declTypeDef(const char*)
    {
        throw NotSupportedException("declTypeDef is not supported");
    }

    void AbstractBuilder::declVar(const char*, bool)
    {
        throw NotSupportedException("declVar is not supported");
    }

    void AbstractBuilder::declInitialieserList(uint32_t)
    {
        throw NotSupportedException("declInitialieserList is not supported");
    }

    void AbstractBuilder::declFieldInit(const char*)
    {
        throw NotSupportedException("declFieldInit is not supported");
    }

    void AbstractBuilder::declProgress(bool)
    {
        throw NotSupportedException("declProgress is not supported");
    }

    void AbstractBuilder::ganttDeclStart(const char*)
    {
        throw NotSupportedException("ganttDeclStart is not supported");
    }

    void AbstractBuilder::ganttDeclSelect(const char*)
    {
        throw NotSupportedException("ganttDeclSelect is not supported");
    }

    void AbstractBuilder::ganttDeclEnd()
    {
        throw NotSupportedException("ganttDeclEnd is not supported");
    }

    void AbstractBuilder::ganttStart()
    {
        throw NotSupportedException("ganttStart is not supported");
    }

    void AbstractBuilder::ganttEntrySelect(const char*)
    {
        throw NotSupportedException("ganttEntrySelect is not supported");
    }

    void AbstractBuilder::ganttEntryEnd()
    {
        throw NotSupportedException("ganttEntryEnd is not supported");
    }

    void AbstractBuilder::declParameter(const char*, bool)
    {
        throw NotSupportedException("declParameter is not supported");
    }

    // This and declFuncEnd are refused independently. A builder that overrides only the beginning
    // will take the function's name and then throw at its end, with whatever it had set up still
    // in place, so the two are best overridden together.
    void AbstractBuilder::declFuncBegin(const char*)
    {
        throw NotSupportedException("declFuncBegin is not supported");
    }

    void AbstractBuilder::declFuncEnd()
    {
        throw NotSupportedException("declFuncEnd is not supported");
    }

    // The two strings come by value, so they have been constructed before the body runs. They are
    // destroyed as the exception unwinds, and the caller has nothing to release.
    void AbstractBuilder::procBegin(const char*, bool, std::string, std::string)
    {
        throw NotSupportedException("procBegin is not supported");
    }

    void AbstractBuilder::procEnd()
    {
        throw NotSupportedException("procEnd is not supported");
    }

    void AbstractBuilder::procState(const char*, bool, bool)
    {
        throw NotSupportedException("procState is not supported");
    }

    void AbstractBuilder::procStateCommit(const char*)
    {
        throw NotSupportedException("procStateCommit is not supported");
    }

    void AbstractBuilder::procStateUrgent(const char*)
    {
        throw NotSupportedException("procStateUrgent is not supported");
    }

    void AbstractBuilder::procStateInit(const char*)
    {
        throw NotSupportedException("procStateInit is not supported");
    }

    void AbstractBuilder::procEdgeBegin(const char*, const char*, bool, const char*)
    {
        throw NotSupportedException("procEdgeBegin is not supported");
    }

    void AbstractBuilder::procEdgeEnd(const char*, const char*)
    {
        throw NotSupportedException("procEdgeEnd is not supported");
    }

    void AbstractBuilder::procSelect(const char*)
    {
        throw NotSupportedException("procSelect is not supported");
    }

    void AbstractBuilder::procGuard()
    {
        throw NotSupportedException("procGuard is not supported");
    }

    void AbstractBuilder::procSync(int32_t)
    {
        throw NotSupportedException("procSync is not supported");
    }

    void AbstractBuilder::procUpdate()
    {
        throw NotSupportedException("procUpdate is not supported");
    }

    void AbstractBuilder::procProb()
    {
        throw NotSupportedException("procProb is not supported");
    }

    void AbstractBuilder::procBranchpoint(const char*)
    {
        throw NotSupportedException("procBranchpoint is not supported");
    }

    void AbstractBuilder::procInstanceLine()
    {
        throw NotSupportedException("procInstanceLine is not supported");
    }

    void AbstractBuilder::instanceName(const char*, bool)
    {
        throw NotSupportedException("instanceName is not supported");
    }

    void AbstractBuilder::instanceNameBegin(const char*)
    {
        throw NotSupportedException("instanceNameBegin is not supported");
    }

    void AbstractBuilder::instancNameEnd(const char*, uint32_t)
    {
        throw NotSupportedException("instancNameEnd is not supported");
    }

    // Both procMessage overloads throw the same text, so the message alone does not tell which was
    // reached; the procCondition and procLscUpdate pairs share their texts in the same way. When
    // debugging a refusal in one of these, look at the call stack.
    void AbstractBuilder::procMessage(const char*, const char*, int32_t, int32_t)
    {
        throw NotSupportedException("procMessage is not supported");
    }

    void AbstractBuilder::procMessage(int32_t)
    {
        throw NotSupportedException("procMessage is not supported");
    }

    // The anchors come by reference and are not read, so an empty list is refused just like a
    // filled one.
    void AbstractBuilder::procCondition(const std::vector<std::string>&, int32_t, int32_t, int32_t)
    {
        throw NotSupportedException("procCondition is not supported");
    }

    void AbstractBuilder::procCondition()
    {
        throw NotSupportedException("procCondition is not supported");
    }

    void AbstractBuilder::procLscUpdate(const char*, int32_t, int32_t)
    {
        throw NotSupportedException("procLscUpdate is not supported");
    }

    void AbstractBuilder::procLscUpdate()
    {
        throw NotSupportedException("procLscUpdate is not supported");
    }

    // Despite its question-like name this receives the flag and returns nothing. It throws for
    // false as well as for true, so a builder that reads charts must override it even if it
    // handles no prechart.
    void AbstractBuilder::hasPrechart(bool)
    {
        throw NotSupportedException("hasPrechart is not supported");
    }

    void AbstractBuilder::blockBegin()
    {
        throw NotSupportedException("procBegin is not supported");
    }

    void AbstractBuilder::blockEnd()
    {
        throw NotSupportedException("procEnd is not supported");
    }

    void AbstractBuilder::emptyStatement()
    {
        throw NotSupportedException("emptyStatement is not supported");
    }

    // The loop and branch callbacks are refused one by one, with no shared switch for statements.
    // To accept a for loop, a builder needs its own forBegin and forEnd, and also the callbacks
    // for whatever the loop contains.
    void AbstractBuilder::forBegin()
    {
        throw NotSupportedException("forBegin is not supported");
    }

    void AbstractBuilder::forEnd()
    {
        throw NotSupportedException("forEnd is not supported");
    }

    void AbstractBuilder::iterationBegin(const char*)
    {
        throw NotSupportedException("iterationBegin is not supported");
    }

    void AbstractBuilder::iterationEnd(const char*)
    {
        throw NotSupportedException("iterationEnd is not supported");
    }

    void AbstractBuilder::whileBegin()
    {
        throw NotSupportedException("whileBegin is not supported");
    }

    void AbstractBuilder::whileEnd()
    {
        throw NotSupportedException("whileEnd is not supported");
    }

    void AbstractBuilder::doWhileBegin()
    {
        throw NotSupportedException("doWhileBegin is not supported");
    }

    void AbstractBuilder::doWhileEnd()
    {
        throw NotSupportedException("doWhileEnd is not supported");
    }

    void AbstractBuilder::ifBegin()
    {
        throw NotSupportedException("ifBegin is not supported");
    }

    void AbstractBuilder::ifElse()
    {
        throw NotSupportedException("ifElse is not supported");
    }

    // The flag is ignored, so an if without an else is refused here too. Leaving ifElse at its
    // default while overriding ifBegin and ifEnd is a way to accept only the plain form, because
    // ifElse then throws.
    void AbstractBuilder::ifEnd(bool)
    {
        throw NotSupportedException("ifEnd is not supported");
    }

    void AbstractBuilder::breakStatement()
    {
        throw NotSupportedException("breakStatement is not supported");
    }

    void AbstractBuilder::continueStatement()
    {
        throw NotSupportedException("continueStatement is not supported");
    }

    void AbstractBuilder::switchStatement()
    {
        throw NotSupportedException("switchStatement is not supported");
    }

    void AbstractBuilder::switchEnd()
    {
        throw NotSupportedException("switchEnd is not supported");
    }

    void AbstractBuilder::caseBegin()
    {
        throw NotSupportedException("caseBegin is not supported");
    }

    void AbstractBuilder::caseEnd()
    {
        throw NotSupportedException("caseEnd is not supported");
    }

    void AbstractBuilder::defaultBegin()
    {
        throw NotSupportedException("defaultBegin is not supported");
    }

    void AbstractBuilder::defaultEnd()
    {
        throw NotSupportedException("defaultEnd is not supported");
    }

    void AbstractBuilder::exprStatement()
    {
        throw NotSupportedException("exprStatement is not supported");
    }

    void AbstractBuilder::returnStatement(bool)
    {
        throw NotSupportedException("returnStatement is not supported");
    }

    void AbstractBuilder::assertStatement()
    {
        throw NotSupportedException("assertStatement is not supported");
    }

    // Even the simplest constants are refused. A builder that wants operators has to override the
    // leaves such as exprFalse, exprTrue, exprNar and exprId as well, since overriding exprBinary
    // alone leaves its operands to throw.
    void AbstractBuilder::exprFalse()
    {
        throw NotSupportedException("exprFalse is not supported");
    }

    void AbstractBuilder::exprTrue()
    {
        throw NotSupportedException("exprTrue is not supported");
    }

    void AbstractBuilder::exprDouble(double)
    {
        throw NotSupportedException("exprDouble is not supported");
    }

    void AbstractBuilder::exprId(const char*)
    {
        throw NotSupportedException("exprId is not supported");
    }

    void AbstractBuilder::exprNar(int32_t)
    {
        throw NotSupportedException("exprNar is not supported");
    }

    void AbstractBuilder::exprCallBegin()
    {
        throw NotSupportedException("exprCallBegin is not supported");
    }

    void AbstractBuilder::exprCallEnd(uint32_t)
    {
        throw NotSupportedException("exprCallEnd is not supported");
    }

    void AbstractBuilder::exprArray()
    {
        throw NotSupportedException("exprArray is not supported");
    }

    void AbstractBuilder::exprPostIncrement()
    {
        throw NotSupportedException("exprPostIncrement is not supported");
    }

    void AbstractBuilder::exprPreIncrement()
    {
        throw NotSupportedException("exprPreIncrement is not supported");
    }

    void AbstractBuilder::exprPostDecrement()
    {
        throw NotSupportedException("exprPostDecrement is not supported");
    }

    void AbstractBuilder::exprPreDecrement()
    {
        throw NotSupportedException("exprPreDecrement is not supported");
    }

    void AbstractBuilder::exprAssignment(node_kind_t)
    {
        throw NotSupportedException("exprAssignment is not supported");
    }

    // The operator kind is not examined, so support cannot be switched on here for single
    // operators. An override receives every kind and must itself refuse those it does not handle.
    void AbstractBuilder::exprUnary(node_kind_t)
    {
        throw NotSupportedException("exprUnary is not supported");
    }

    void AbstractBuilder::exprBinary(node_kind_t)
    {
        throw NotSupportedException("exprBinary is not supported");
    }

    void AbstractBuilder::exprNary(node_kind_t, uint32_t)
    {
        throw NotSupportedException("exprNary is not supported");
    }

    void AbstractBuilder::exprScenario(const char*)
    {
        throw NotSupportedException("exprScenario is not supported");
    }

    void AbstractBuilder::exprTernary(node_kind_t, bool)
    {
        throw NotSupportedException("exprTernary is not supported");
    }

    void AbstractBuilder::exprInlineIf()
    {
        throw NotSupportedException("exprInlineIf is not supported");
    }

    void AbstractBuilder::exprComma()
    {
        throw NotSupportedException("exprComma is not supported");
    }

    void AbstractBuilder::exprDot(const char*)
    {
        throw NotSupportedException("exprDot is not supported");
    }

    void AbstractBuilder::exprDeadlock()
    {
        throw NotSupportedException("exprDeadlock is not supported");
    }

    void AbstractBuilder::exprForAllBegin(const char*)
    {
        throw NotSupportedException("exprForAllBegin is not supported");
    }

    void AbstractBuilder::exprForAllEnd(const char*)
    {
        throw NotSupportedException("exprForAllEnd is not supported");
    }

    void AbstractBuilder::exprExistsBegin(const char*)
    {
        throw NotSupportedException("exprExistsBegin is not supported");
    }

    void AbstractBuilder::exprExistsEnd(const char*)
    {
        throw NotSupportedException("exprExistsEnd is not supported");
    }

    void AbstractBuilder::exprSumBegin(const char*)
    {
        throw NotSupportedException("exprSumBegin is not supported");
    }

    void AbstractBuilder::exprSumEnd(const char*)
    {
        throw NotSupportedException("exprSumEnd is not supported");
    }

    void AbstractBuilder::exprSync(int32_t)
    {
        throw NotSupportedException("exprSync");
    }

    void AbstractBuilder::declIO(const char*, uint32_t, uint32_t)
    {
        throw NotSupportedException("declIO");
    }

    void AbstractBuilder::exprProbaQualitative(int32_t, node_kind_t, node_kind_t, double)
    {
        throw NotSupportedException("exprProbaQualitative is not supported");
    }

    void AbstractBuilder::exprProbaCompare(int32_t, node_kind_t, int32_t, node_kind_t)
    {
        throw NotSupportedException("exprProbaCompare is not supported");
    }

    void AbstractBuilder::exprProbaExpected(int32_t, const char*)
    {
        throw NotSupportedException("exprProbaExpected is not supported");
    }

    void AbstractBuilder::exprBuiltinFunction1(node_kind_t)
    {
        throw NotSupportedException("exprBuiltinFunction1 is not supported");
    }

    // The form without bounds and the one with two bounds are separate virtual functions.
    // Overriding one leaves the other refusing, again with identical text.
    void AbstractBuilder::exprMitlUntil()
    {
        throw NotSupportedException("exprMitlUntil is not supported");
    }

    void AbstractBuilder::exprMitlUntil(int32_t, int32_t)
    {
        throw NotSupportedException("exprMitlUntil is not supported");
    }

    void AbstractBuilder::exprMitlRelease(int32_t, int32_t)
    {
        throw NotSupportedException("exprMitlRelease is not supported");
    }

    void AbstractBuilder::exprMitlDisj()
    {
        throw NotSupportedException("exprMitlDisj is not supported");
    }

    void AbstractBuilder::exprMitlConj()
    {
        throw NotSupportedException("exprMitlConj is not supported");
    }

    void AbstractBuilder::exprMitlNext()
    {
        throw NotSupportedException("exprMitlNext is not supported");
    }

    void AbstractBuilder::exprMitlAtom()
    {
        throw NotSupportedException("exprMitlAtom is not supported");
    }

    void AbstractBuilder::instantiationBegin(const char*, uint32_t, const char*)
    {
        throw NotSupportedException("instantiationBegin is not supported");
    }

    void AbstractBuilder::instantiationEnd(const char*, uint32_t, const char*, uint32_t)
    {
        throw NotSupportedException("instantiationEnd is not supported");
    }

    void AbstractBuilder::process(const char*)
    {
        throw NotSupportedException("process is not supported");
    }

    // Left empty on purpose of its contract: the end of the model is a notification, not a
    // construct to be refused. A builder with nothing to finish can ignore it, and an override
    // need not call this version.
    void AbstractBuilder::endOfModel() {}

    void AbstractBuilder::property()
    {
        throw NotSupportedException("property");
    }

    void AbstractBuilder::scenario(const char*)
    {
        throw NotSupportedException("scenario is not supported");
    }

    // The throw ends the only path through the function, so no return statement is needed although
    // the result is an int. The caller gets an exception here, not an error code, and the text is
    // not read.
    int AbstractBuilder::parse(const char*)
    {
        throw NotSupportedException("parse is not supported");
    }

    void AbstractBuilder::beforeUpdate()
    {
        throw NotSupportedException("beforeUpdate");
    }

    // Refused separately from beforeUpdate. A builder that does work in the first and undoes it in
    // the second needs both overrides, since this default would throw before anything is undone.
    void AbstractBuilder::afterUpdate()
    {
        throw NotSupportedException("afterUpdate");
    }

    void AbstractBuilder::beginChanPriority()
    {
        throw NotSupportedException("beginChanPriority");
    }

    void AbstractBuilder::addChanPriority(char)
    {
        throw NotSupportedException("addChanPriority");
    }

    void AbstractBuilder::defaultChanPriority()
    {
        throw NotSupportedException("defaultChanPriority");
    }

    void AbstractBuilder::incProcPriority()
    {
        throw NotSupportedException("incProcPriority");
    }

    void AbstractBuilder::procPriority(const char*)
    {
        throw NotSupportedException("procPriority");
    }

    // This two-argument function is an overload, not an implementation of the interface's
    // three-argument one. A call made through ParserBuilder cannot reach it, and overriding it
    // does not make a builder concrete: the form with untilForm still has to be supplied.
    void AbstractBuilder::exprProbaQuantitative(int32_t, node_kind_t)
    {
        throw NotSupportedException("exprProbaQuantitative is not supported");
    }

    // Likewise separate from the five-argument exprSimulate of the interface, which also takes
    // hasStop and stopCount. That one stays pure virtual, so a builder without simulation support
    // must write its own refusal for it.
    void AbstractBuilder::exprSimulate(int32_t, int32_t, uint32_t)
    {
        throw NotSupportedException("exprSimulate is not supported");
    }
}
