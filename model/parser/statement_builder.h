#pragma once

// The expression builder that also builds declarations, user functions and
// their statements. Where variables and functions are stored is left to
// the derived builder.

#include "model/core/statement.h"
#include "model/parser/expression_builder.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ZEPH
{
    class StatementBuilder : public ExpressionBuilder
    {
    public:
        explicit StatementBuilder(TimedAutomataSystem* system);
        ~StatementBuilder() override;

        void typeArrayOfSize(uint32_t n) override;
        void typeArrayOfType(uint32_t n) override;
        void typeStruct(int32_t prefix, uint32_t fields) override;
        void structField(const char* name) override;
        void declTypeDef(const char* name) override;
        void declVar(const char* name, bool hasInit) override;
        void declInitialieserList(uint32_t num) override;
        void declFieldInit(const char* name) override;
        void declParameter(const char* name, bool ref) override;
        void declFuncBegin(const char* name) override;
        void declFuncEnd() override;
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
        void exprStatement() override;
        void returnStatement(bool hasValue) override;
        void assertStatement() override;
        void exprCallBegin() override;

        // Declares a variable where the builder keeps its declarations.
        virtual varrec_t* addVariable(type_t type, const std::string& name, expr_t init) = 0;
        // Declares a function and makes it the current one; false when the
        // name is already defined there.
        virtual bool addFunction(type_t type, const std::string& name) = 0;

    protected:
        // An open block, where its opening brace ends, and what it found
        // when it opened: the depth of the frame stack and the number of
        // open iterations. Closing it leaves exactly that, also when error
        // recovery left blocks or iterations open inside it.
        struct OpenBlock
        {
            BlockStatement* block;
            // The block until it is closed into its parent; empty for a
            // function body, which its function record owns.
            std::unique_ptr<BlockStatement> owned;
            size_t frameDepth;
            int32_t opened;
            size_t iterations;
        };

        // An open iteration: the frame depth before its frame was pushed,
        // where its header ends, the number of open blocks then, and its
        // statement with the empty body that waits for the real one.
        struct OpenIteration
        {
            size_t frameDepth;
            int32_t opened;
            size_t blocks;
            IterationStatement* statement;
            Statement* placeholder;
        };

        scope_t parameterFrame;
        funrec_t* currentFunction;
        std::vector<OpenBlock> blockStack;
        std::vector<type_t> structFieldTypes;
        std::vector<std::string> structFieldNames;
        // Frames below the body of the function being read.
        size_t functionFrameDepth;
        // The open iterations, innermost last.
        std::vector<OpenIteration> openIterations;

        // The message that refuses a second definition of a name.
        static std::string duplicateDefinition(const std::string& name);
        // Pops frames until the stack is `depth` deep.
        void restoreFrames(size_t depth);
        void discardOpenBlocks();
        void pushNestedFrame();
        BlockStatement& currentBlock();
        std::unique_ptr<Statement> takeLast();
        void append(std::unique_ptr<Statement> statement);
        expr_t takeFragment();
        type_t takeType();
        void collectTypeDependencies(std::set<sym_t>& dependencies, const type_t& type);
    };
}
