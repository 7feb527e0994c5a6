#pragma once

// The builder that turns the parser's postfix stream of calls into
// expressions and types on two stacks, resolving names through a stack of
// frames and recording diagnostics and positions in a system.

#include "model/core/expression.h"
#include "model/core/symbol.h"
#include "model/core/system.h"
#include "model/core/type.h"
#include "model/parser/builder.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ZEPH
{
    // The variable record a symbol carries, or null for symbols of other kinds.
    varrec_t* variableRecordOf(const sym_t& symbol);

    // Adds the symbols the expression reads and, through the initialisers of
    // variables among them, every symbol those read in turn.
    void collectDependencies(std::set<sym_t>& dependencies, const expr_t& expr);

    class ExpressionBuilder : public AbstractBuilder
    {
    public:
        // The partly built expressions; the top is the last element. Access
        // beyond the bottom is an internal error, never a read past the stack.
        class FragmentStack
        {
        public:
            // Trees deeper than this would overflow the C++ stack in the
            // recursive walks over expressions (release, printing, typing):
            // push reports them to the owner and keeps a constant instead.
            static constexpr uint32_t maxDepth = 2000;

            explicit FragmentStack(ParserBuilder& owner) : owner(owner) {}

            // The entry `depth` places below the top (0 is the top).
            expr_t& operator[](uint32_t depth);
            void push(const expr_t& e);
            void pop();
            void pop(uint32_t n);
            uint32_t size() const { return static_cast<uint32_t>(data.size()); }
            bool empty() const { return data.empty(); }

        private:
            ParserBuilder& owner;
            std::vector<expr_t> data;
            // Nesting depth of each entry, and of the entries removed since
            // the last push, which are the operands of the next one.
            std::vector<uint32_t> depths;
            std::vector<std::pair<expr_t, uint32_t>> removed;
            bool tooDeepReported = false;

            uint32_t depthOf(const expr_t& e) const;
        };

        explicit ExpressionBuilder(TimedAutomataSystem* system);
        ~ExpressionBuilder() override;

        ExpressionBuilder(const ExpressionBuilder&) = delete;
        ExpressionBuilder& operator=(const ExpressionBuilder&) = delete;

        void addPosition(uint32_t position, uint32_t offset, uint32_t line,
                         std::string path) override;
        uint32_t textEnd() const override;
        void textEnded(uint32_t end) override;
        void handleError(std::string message) override;
        void handleWarning(std::string message) override;
        bool isTypeName(const char* name) override;
        void typeDuplicate() override;
        void typePop() override;
        void typeBool(int32_t prefix) override;
        void typeInt(int32_t prefix) override;
        void typeBoundedInt(int32_t prefix) override;
        void typeChannel(int32_t prefix) override;
        void typeClock() override;
        void typeVoid() override;
        void typeScalar(int32_t prefix) override;
        void typeName(int32_t prefix, const char* name) override;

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
        void exprBuiltinFunction1(node_kind_t kind) override;

        void exprForAllBegin(const char* name) override;
        void exprForAllEnd(const char* name) override;
        void exprExistsBegin(const char* name) override;
        void exprExistsEnd(const char* name) override;
        void exprSumBegin(const char* name) override;
        void exprSumEnd(const char* name) override;
        void exprProbaQualitative(int32_t boundKind, node_kind_t pathKind, node_kind_t cmpKind,
                                  double probability) override;
        void exprProbaQuantitative(int32_t boundKind, node_kind_t pathKind,
                                   bool untilForm) override;
        void exprProbaCompare(int32_t boundKind1, node_kind_t pathKind1, int32_t boundKind2,
                              node_kind_t pathKind2) override;
        void exprProbaExpected(int32_t boundKind, const char* aggregate) override;
        void exprSimulate(int32_t runs, int32_t boundKind, uint32_t expressions, bool hasStop,
                          int32_t stopCount) override;
        void exprMitlUntil() override;
        void exprMitlUntil(int32_t lower, int32_t upper) override;
        void exprMitlRelease(int32_t lower, int32_t upper) override;
        void exprMitlDisj() override;
        void exprMitlConj() override;
        void exprMitlNext() override;
        void exprMitlAtom() override;
        using AbstractBuilder::exprProbaQuantitative;
        using AbstractBuilder::exprSimulate;

        virtual bool buildsProperties();
        // What to add to the message of a name that resolves to nothing.
        std::string unknownNameHint(const char* name);
        // The message for a call of a template or other instantiation, as
        // if it were a function.
        std::string templateCalledMessage(const expr_t& callee);
        // Selects the "lmin" and "lmax" fields of the record the system
        // names for them; the fragment stack is left alone.
        virtual expr_t exprLminLmax();

        FragmentStack& getFragments() { return fragments; }
        bool resolve(const std::string& name, sym_t& symbol);
        void pushFrame(const scope_t& frame);
        void popFrame();
        expr_t makeConstant(int32_t value) const;
        expr_t makeDouble(double value) const;
        // Wraps the type in the prefix nodes of a prefix code.
        type_t applyPrefix(int32_t prefix, type_t type) const;

        // Types nested deeper than this (type_t::getDepth, which counts the
        // expressions of their bounds) would overflow the C++ stack in the
        // recursive walks over types (printing, checking, compiling).
        static constexpr uint32_t maxTypeDepth = 2000;
        // The type, or, when it is nested deeper than maxTypeDepth, a plain
        // int in its place after "$Type_is_nested_too_deeply" (reported
        // once per builder).
        type_t limitDepth(type_t type);

    protected:
        FragmentStack fragments;
        std::vector<type_t> typeStack;
        std::deque<scope_t> frames;
        TimedAutomataSystem* system;
        automaton_t* currentTemplate;
        int32_t scalarsetCount;
        // Depth of the frame stack when each open binder began; its end
        // goes back there, with any frame left open inside it.
        std::vector<size_t> binderFrames;
        bool typeTooDeepReported = false;

        // The type `depth` places below the top of the type stack; an
        // internal error when the stack is not that deep.
        type_t& typeAt(uint32_t depth);
        // Removes and returns the n topmost fragments, first operand first.
        std::vector<expr_t> take(uint32_t n);
        // Closes a binder: the body on top becomes kind(bound name, body).
        void binderEnd(node_kind_t kind);
        // Removes the bound part of a query (one fragment, two for a bound
        // on an expression) and returns its two children.
        std::pair<expr_t, expr_t> takeBound(int32_t boundKind);
    };

    // Raised when a builder's stacks hold fewer entries than an operation
    // takes; the grammar never lets that happen.
    void stackUnderflow();
}
