/*
 * Splits a builder into two layers: ParserBuilder declares the callbacks and keeps a little
 * reading state, and AbstractBuilder gives nearly all of those callbacks a default, so that a
 * concrete builder overrides the constructs it accepts. The calls carry names, counts, flags and
 * kinds instead of finished objects and mostly return nothing, so partial results have to live in
 * the builder between calls and the order of calls matters. Messages go from reportError or
 * reportWarning to the virtual handlers. The text end and the two flags are private to
 * ParserBuilder and reached through its members, while the token range is open to classes derived
 * from AbstractBuilder.
 */
#pragma once

// The interface through which the parser and the XML reader report every
// construct they recognise, in source order, and the default builder that
// refuses whatever a concrete builder does not handle.

#include "model/core/exceptions.h"
#include "model/core/node_kind.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace ZEPH
{
    // Callers can work through a reference to this class without knowing which builder is behind
    // it. A new pure virtual function added here makes existing builders abstract until they, or
    // AbstractBuilder, implement it; the usual step is to add a throwing default there at the same
    // time.
    class ParserBuilder
    {
    public:
        // Names of the live sequence charts of the document being read.
        std::list<std::string> chartNames;

        // Virtual so that deleting a builder through a ParserBuilder pointer runs the derived
        // destructor too.
        virtual ~ParserBuilder();

        // AbstractBuilder gives no default for this, so a concrete builder has to define it. The
        // path comes by value and can be moved into whatever the builder stores.
        virtual void addPosition(uint32_t position, uint32_t offset, uint32_t line,
                                 std::string path) = 0;
        // The range is passed separately because the callbacks below have no position parameters.
        // A builder that wants to attach a place to what it builds has to remember the latest
        // range itself, as AbstractBuilder does.
        virtual void setTokenRange(int32_t start, int32_t end) = 0;
        // Where the text already read into what this builder builds ends:
        // a new text part is numbered from there.
        virtual uint32_t textEnd() const { return textEnd_; }
        // A text part read for this builder ends at the given position.
        virtual void textEnded(uint32_t end)
        {
            // Moves the end forward and not back, so parts may finish in any order. With textEnd_
            // at 120, a part ending at 80 leaves 120 in place and one ending at 150 raises it to
            // 150. Plain assignment would let a later part be numbered over positions already in
            // use.
            if (end > textEnd_)
                textEnd_ = end;
        }
        // Whether a text part is being parsed into this builder, rather than
        // the XML reader calling it between two parts.
        bool readingText() const { return readingText_; }
        // Stores the flag without nesting: setting true twice and false once leaves it false. Code
        // that sets it around a part has to clear it on every way out, exceptions included,
        // because nothing here resets it.
        void setReadingText(bool reading) { readingText_ = reading; }
        // Records an error, unless errors are held.
        virtual void handleError(std::string message) = 0;
        // Once a declaration has lost names to a syntax error, what later
        // texts would report follows from that error: the errors after it
        // are held back, so that it is the one reported.
        void holdLaterErrors() { errorsHeld_ = true; }
        // For implementations of handleError to ask, since reportError does not check it. There is
        // no function that lifts the hold, so once set it lasts as long as the builder.
        bool errorsHeld() const { return errorsHeld_; }
        // Where reportWarning delivers its text. The hold is described for errors alone, so a
        // builder that wants warnings silenced as well has to check errorsHeld here itself.
        virtual void handleWarning(std::string message) = 0;
        // One of the few calls that gives something back to the caller. The answer can change
        // while a text is being read, as declTypeDef introduces names, so a builder that records
        // types should have them registered by the time declTypeDef returns.
        virtual bool isTypeName(const char* name) = 0;

        // The type calls return no handle to a type. Since this one and typePop have no arguments,
        // they can only act on a type the builder already holds, which means it has to keep the
        // types it was given in the calls before.
        virtual void typeDuplicate() = 0;
        virtual void typePop() = 0;
        virtual void typeBool(int32_t prefix) = 0;
        virtual void typeInt(int32_t prefix) = 0;
        virtual void typeBoundedInt(int32_t prefix) = 0;
        virtual void typeChannel(int32_t prefix) = 0;
        virtual void typeClock() = 0;
        virtual void typeVoid() = 0;
        virtual void typeArrayOfSize(uint32_t n) = 0;
        virtual void typeArrayOfType(uint32_t n) = 0;
        virtual void typeScalar(int32_t prefix) = 0;
        virtual void typeName(int32_t prefix, const char* name) = 0;
        // Passes the number of fields and not the fields themselves. The count tells the builder
        // how many of the entries it has collected belong to this struct, which matters when one
        // struct is nested in another.
        virtual void typeStruct(int32_t prefix, uint32_t fields) = 0;
        virtual void structField(const char* name) = 0;
        virtual void declTypeDef(const char* name) = 0;
        // hasInit says whether there is an initialiser, but the value is not part of the call. A
        // builder that ignores the flag risks leaving an expression behind, or taking one that
        // belongs to something else.
        virtual void declVar(const char* name, bool hasInit) = 0;
        virtual void declInitialieserList(uint32_t num) = 0;
        virtual void declFieldInit(const char* name) = 0;
        virtual void declProgress(bool hasGuard) = 0;
        virtual void ganttDeclStart(const char* name) = 0;
        virtual void ganttDeclSelect(const char* name) = 0;
        virtual void ganttDeclEnd() = 0;
        virtual void ganttStart() = 0;
        virtual void ganttEntrySelect(const char* name) = 0;
        virtual void ganttEntryEnd() = 0;
        virtual void declParameter(const char* name, bool ref) = 0;
        virtual void declFuncBegin(const char* name) = 0;
        virtual void declFuncEnd() = 0;
        // The strings are taken by value, unlike the const char* names used elsewhere, so an
        // implementation owns its copies. For the pointers, this interface states no lifetime; a
        // builder that needs a name later should copy it.
        virtual void procBegin(const char* name, bool isTA, std::string type, std::string mode) = 0;
        virtual void procEnd() = 0;
        virtual void procState(const char* name, bool hasInvariant, bool hasExpRate) = 0;
        virtual void procStateCommit(const char* name) = 0;
        virtual void procStateUrgent(const char* name) = 0;
        virtual void procStateInit(const char* name) = 0;
        virtual void procEdgeBegin(const char* from, const char* to, bool control,
                                   const char* actname) = 0;
        // Repeats the two end points given to procEdgeBegin. The guard, select, sync and update
        // calls carry no edge, so the builder has to remember which one is open.
        virtual void procEdgeEnd(const char* from, const char* to) = 0;
        virtual void procSelect(const char* id) = 0;
        virtual void procGuard() = 0;
        virtual void procSync(int32_t kind) = 0;
        virtual void procUpdate() = 0;
        virtual void procProb() = 0;
        virtual void procBranchpoint(const char* name) = 0;
        virtual void procInstanceLine() = 0;
        virtual void instanceName(const char* name, bool templ) = 0;
        virtual void instanceNameBegin(const char* name) = 0;
        virtual void instancNameEnd(const char* name, uint32_t arguments) = 0;
        virtual void procMessage(const char* from, const char* to, int32_t loc, int32_t pch) = 0;
        // An overload that takes just a kind, with none of the end points of the form above. A
        // derived class that declares one of the two hides the other from calls made on its own
        // type, while calls through ParserBuilder still see both.
        virtual void procMessage(int32_t kind) = 0;
        virtual void procCondition(const std::vector<std::string>& anchors, int32_t loc,
                                   int32_t pch, int32_t hot) = 0;
        virtual void procCondition() = 0;
        virtual void procLscUpdate(const char* anchor, int32_t loc, int32_t pch) = 0;
        virtual void procLscUpdate() = 0;
        virtual void hasPrechart(bool pch) = 0;
        virtual void blockBegin() = 0;
        virtual void blockEnd() = 0;
        virtual void emptyStatement() = 0;
        virtual void forBegin() = 0;
        virtual void forEnd() = 0;
        virtual void iterationBegin(const char* name) = 0;
        virtual void iterationEnd(const char* name) = 0;
        virtual void whileBegin() = 0;
        virtual void whileEnd() = 0;
        virtual void doWhileBegin() = 0;
        virtual void doWhileEnd() = 0;
        virtual void ifBegin() = 0;
        virtual void ifElse() = 0;
        // hasElse lets the builder know at the end whether two branches or one have to be
        // combined, without its having to record that ifElse was called.
        virtual void ifEnd(bool hasElse) = 0;
        virtual void breakStatement() = 0;
        virtual void continueStatement() = 0;
        virtual void switchStatement() = 0;
        virtual void switchEnd() = 0;
        virtual void caseBegin() = 0;
        virtual void caseEnd() = 0;
        virtual void defaultBegin() = 0;
        virtual void defaultEnd() = 0;
        virtual void exprStatement() = 0;
        virtual void returnStatement(bool hasValue) = 0;
        virtual void assertStatement() = 0;
        virtual void exprFalse() = 0;
        virtual void exprTrue() = 0;
        virtual void exprDouble(double value) = 0;
        virtual void exprId(const char* name) = 0;
        virtual void exprNar(int32_t value) = 0;
        virtual void exprCallBegin() = 0;
        // n is the argument count, needed because the arguments are not passed. For a call
        // reported with n equal to 2, the builder has to find two arguments among the expressions
        // it kept; with 0 there are none to take.
        virtual void exprCallEnd(uint32_t n) = 0;
        virtual void exprArray() = 0;
        virtual void exprPostIncrement() = 0;
        virtual void exprPreIncrement() = 0;
        virtual void exprPostDecrement() = 0;
        virtual void exprPreDecrement() = 0;
        virtual void exprAssignment(node_kind_t kind) = 0;
        virtual void exprUnary(node_kind_t kind) = 0;
        // Only the operator comes in; both operands must already be with the builder. The number
        // is fixed by the callback, one for exprUnary and two here, whereas exprNary has to be
        // told it through num.
        virtual void exprBinary(node_kind_t kind) = 0;
        virtual void exprNary(node_kind_t kind, uint32_t num) = 0;
        virtual void exprScenario(const char* name) = 0;
        // firstMissing marks a form in which the first operand was left out. The builder then has
        // one operand fewer to collect and must supply a substitute or handle the gap.
        virtual void exprTernary(node_kind_t kind, bool firstMissing) = 0;
        virtual void exprInlineIf() = 0;
        virtual void exprComma() = 0;
        virtual void exprDot(const char* name) = 0;
        virtual void exprDeadlock() = 0;
        // The name is given again in exprForAllEnd. The body is reported between the two calls, so
        // a builder that resolves names should make this one known here and withdraw it at the
        // end; the same holds for the exists and sum pairs.
        virtual void exprForAllBegin(const char* name) = 0;
        virtual void exprForAllEnd(const char* name) = 0;
        virtual void exprExistsBegin(const char* name) = 0;
        virtual void exprExistsEnd(const char* name) = 0;
        virtual void exprSumBegin(const char* name) = 0;
        virtual void exprSumEnd(const char* name) = 0;
        virtual void exprSync(int32_t kind) = 0;
        virtual void declIO(const char* name, uint32_t params, uint32_t syncs) = 0;
        virtual void exprProbaQualitative(int32_t boundKind, node_kind_t pathKind,
                                          node_kind_t cmpKind, double probability) = 0;
        // The three-argument form, which AbstractBuilder does not implement. Its own function of
        // this name lacks untilForm and is a different overload, so concrete builders have to
        // define this one.
        virtual void exprProbaQuantitative(int32_t boundKind, node_kind_t pathKind,
                                           bool untilForm) = 0;
        virtual void exprProbaCompare(int32_t boundKind1, node_kind_t pathKind1,
                                      int32_t boundKind2, node_kind_t pathKind2) = 0;
        virtual void exprProbaExpected(int32_t boundKind, const char* aggregate) = 0;
        virtual void exprBuiltinFunction1(node_kind_t kind) = 0;
        virtual void exprMitlUntil() = 0;
        virtual void exprMitlUntil(int32_t lower, int32_t upper) = 0;
        virtual void exprMitlRelease(int32_t lower, int32_t upper) = 0;
        virtual void exprMitlDisj() = 0;
        virtual void exprMitlConj() = 0;
        virtual void exprMitlNext() = 0;
        virtual void exprMitlAtom() = 0;
        // hasStop is separate from stopCount, so no count has to be reserved to mean that there is
        // no stop; look at stopCount only when the flag is set. This is the other callback for a
        // construct that AbstractBuilder leaves pure.
        virtual void exprSimulate(int32_t runs, int32_t boundKind, uint32_t expressions,
                                  bool hasStop, int32_t stopCount) = 0;
        virtual void instantiationBegin(const char* name, uint32_t params,
                                        const char* templ) = 0;
        virtual void instantiationEnd(const char* name, uint32_t params, const char* templ,
                                      uint32_t arguments) = 0;
        virtual void process(const char* name) = 0;
        virtual void endOfModel() = 0;
        virtual void property() = 0;
        virtual void scenario(const char* name) = 0;
        virtual int parse(const char* text) = 0;
        virtual void beforeUpdate() = 0;
        virtual void afterUpdate() = 0;
        virtual void beginChanPriority() = 0;
        virtual void addChanPriority(char separator) = 0;
        virtual void defaultChanPriority() = 0;
        virtual void incProcPriority() = 0;
        virtual void procPriority(const char* name) = 0;

        // Formats a printf-style message (at most 255 characters are kept)
        // and records it through handleError or handleWarning. Texts that
        // are not the caller's own format go in as the argument of "%s".
        void reportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
        // The attribute lets GCC and Clang check arguments against the format at compile time. The
        // indices are 2 and 3, not 1 and 2, because a member function's hidden this counts as the
        // first argument; they would have to change if a parameter were added before format.
        void reportWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    private:
        // Highest end passed to textEnded so far, with 0 meaning that no text has been read. It is
        // private, so derived builders go through textEnd and textEnded and cannot lower it by
        // accident.
        uint32_t textEnd_ = 0;
        // False until a reader sets it, so a builder called without any text part counts as not
        // reading.
        bool readingText_ = false;
        // Goes from false to true once and has no way back within this class.
        bool errorsHeld_ = false;
    };

    // Still abstract itself. addPosition, handleError, handleWarning, the three-argument
    // exprProbaQuantitative and the five-argument exprSimulate have no definition here, so a
    // concrete builder must provide those five and can then add overrides for the constructs it
    // supports. Anything it leaves out is reported by an exception at run time and not by the
    // compiler.
    class AbstractBuilder : public ParserBuilder
    {
    protected:
        // The range of the token or grammar rule being reported.
        int32_t start;
        // Protected, so derived builders read the range directly when they need the place of the
        // current construct. The next setTokenRange overwrites it; copy the values if they are
        // needed later.
        int32_t end;

    public:
        // Runs only as part of constructing a derived builder, and sets the range before any
        // derived member is initialised.
        AbstractBuilder();

        // An override that does more with the range should still call this version, otherwise
        // start and end keep their old values for code that reads them.
        void setTokenRange(int32_t start, int32_t end) override;
        bool isTypeName(const char* name) override;

        // The override keyword on these declarations ties them to the interface. If a parameter is
        // added to a callback in ParserBuilder, the matching line here stops compiling instead of
        // quietly becoming an unrelated overload.
        void typeDuplicate() override;
        void typePop() override;
        void typeBool(int32_t prefix) override;
        void typeInt(int32_t prefix) override;
        void typeBoundedInt(int32_t prefix) override;
        void typeChannel(int32_t prefix) override;
        void typeClock() override;
        void typeVoid() override;
        void typeArrayOfSize(uint32_t n) override;
        void typeArrayOfType(uint32_t n) override;
        void typeScalar(int32_t prefix) override;
        void typeName(int32_t prefix, const char* name) override;
        void typeStruct(int32_t prefix, uint32_t fields) override;
        void structField(const char* name) override;
        void declTypeDef(const char* name) override;
        void declVar(const char* name, bool hasInit) override;
        void declInitialieserList(uint32_t num) override;
        void declFieldInit(const char* name) override;
        void declProgress(bool hasGuard) override;
        void ganttDeclStart(const char* name) override;
        void ganttDeclSelect(const char* name) override;
        void ganttDeclEnd() override;
        void ganttStart() override;
        void ganttEntrySelect(const char* name) override;
        void ganttEntryEnd() override;
        void declParameter(const char* name, bool ref) override;
        void declFuncBegin(const char* name) override;
        void declFuncEnd() override;
        void procBegin(const char* name, bool isTA, std::string type, std::string mode) override;
        void procEnd() override;
        void procState(const char* name, bool hasInvariant, bool hasExpRate) override;
        void procStateCommit(const char* name) override;
        void procStateUrgent(const char* name) override;
        void procStateInit(const char* name) override;
        void procEdgeBegin(const char* from, const char* to, bool control,
                           const char* actname) override;
        void procEdgeEnd(const char* from, const char* to) override;
        void procSelect(const char* id) override;
        void procGuard() override;
        void procSync(int32_t kind) override;
        void procUpdate() override;
        void procProb() override;
        void procBranchpoint(const char* name) override;
        void procInstanceLine() override;
        void instanceName(const char* name, bool templ) override;
        void instanceNameBegin(const char* name) override;
        void instancNameEnd(const char* name, uint32_t arguments) override;
        void procMessage(const char* from, const char* to, int32_t loc, int32_t pch) override;
        void procMessage(int32_t kind) override;
        void procCondition(const std::vector<std::string>& anchors, int32_t loc, int32_t pch,
                           int32_t hot) override;
        void procCondition() override;
        void procLscUpdate(const char* anchor, int32_t loc, int32_t pch) override;
        void procLscUpdate() override;
        void hasPrechart(bool pch) override;
        void blockBegin() override;
        void blockEnd() override;
        void emptyStatement() override;
        void forBegin() override;
        void forEnd() override;
        void iterationBegin(const char* name) override;
        void iterationEnd(const char* name) override;
        void whileBegin() override;
        void whileEnd() override;
        void doWhileBegin() override;
        void doWhileEnd() override;
        void ifBegin() override;
        void ifElse() override;
        void ifEnd(bool hasElse) override;
        void breakStatement() override;
        void continueStatement() override;
        void switchStatement() override;
        void switchEnd() override;
        void caseBegin() override;
        void caseEnd() override;
        void defaultBegin() override;
        void defaultEnd() override;
        void exprStatement() override;
        void returnStatement(bool hasValue) override;
        void assertStatement() override;
        void exprFalse() override;
        void exprTrue() override;
        void exprDouble(double value) override;
        void exprId(const char* name) override;
        void exprNar(int32_t value) override;
        void exprCallBegin() override;
        void exprCallEnd(uint32_t n) override;
        void exprArray() override;
        void exprPostIncrement() override;
        void exprPreIncrement() override;
        void exprPostDecrement() override;
        void exprPreDecrement() override;
        void exprAssignment(node_kind_t kind) override;
        void exprUnary(node_kind_t kind) override;
        void exprBinary(node_kind_t kind) override;
        void exprNary(node_kind_t kind, uint32_t num) override;
        void exprScenario(const char* name) override;
        void exprTernary(node_kind_t kind, bool firstMissing) override;
        void exprInlineIf() override;
        void exprComma() override;
        void exprDot(const char* name) override;
        void exprDeadlock() override;
        void exprForAllBegin(const char* name) override;
        void exprForAllEnd(const char* name) override;
        void exprExistsBegin(const char* name) override;
        void exprExistsEnd(const char* name) override;
        void exprSumBegin(const char* name) override;
        void exprSumEnd(const char* name) override;
        void exprSync(int32_t kind) override;
        void declIO(const char* name, uint32_t params, uint32_t syncs) override;
        void exprProbaQualitative(int32_t boundKind, node_kind_t pathKind, node_kind_t cmpKind,
                                  double probability) override;
        void exprProbaCompare(int32_t boundKind1, node_kind_t pathKind1, int32_t boundKind2,
                              node_kind_t pathKind2) override;
        void exprProbaExpected(int32_t boundKind, const char* aggregate) override;
        void exprBuiltinFunction1(node_kind_t kind) override;
        void exprMitlUntil() override;
        void exprMitlUntil(int32_t lower, int32_t upper) override;
        void exprMitlRelease(int32_t lower, int32_t upper) override;
        void exprMitlDisj() override;
        void exprMitlConj() override;
        void exprMitlNext() override;
        void exprMitlAtom() override;
        void instantiationBegin(const char* name, uint32_t params, const char* templ) override;
        void instantiationEnd(const char* name, uint32_t params, const char* templ,
                              uint32_t arguments) override;
        void process(const char* name) override;
        // Does not throw, unlike the construct callbacks around it, so a builder need not override
        // it merely to get through the end of a model.
        void endOfModel() override;
        void property() override;
        void scenario(const char* name) override;
        int parse(const char* text) override;
        void beforeUpdate() override;
        void afterUpdate() override;
        void beginChanPriority() override;
        void addChanPriority(char separator) override;
        void defaultChanPriority() override;
        void incProcPriority() override;
        void procPriority(const char* name) override;

        // Older forms kept for builders written against them; the parser
        // never calls these.
        virtual void exprProbaQuantitative(int32_t boundKind, node_kind_t pathKind);
        // Not marked override because the interface has no function with these parameters.
        // Declaring the name here would hide the inherited five-argument form from calls made on
        // an AbstractBuilder, and the using declarations below bring that form and the
        // three-argument exprProbaQuantitative back into view. They affect name lookup only and
        // implement nothing.
        virtual void exprSimulate(int32_t runs, int32_t boundKind, uint32_t expressions);
        using ParserBuilder::exprProbaQuantitative;
        using ParserBuilder::exprSimulate;
    };
}
