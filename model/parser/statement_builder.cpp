/*
 * Turns the parser's calls for declarations and statements into types, variables, functions and
 * statement trees. Operands arrive on the inherited fragment and type stacks, and finished
 * statements go into the innermost open block, from which an enclosing construct takes them back
 * as its body. Parameters gather in parameterFrame until declFuncBegin opens the function's frame
 * and body; declFuncEnd closes both. Blocks and iterations note the frame depth and source
 * position at which they opened, so that their ends can find their own entry and drop whatever a
 * syntax error left open inside it.
 */
#include "model/parser/statement_builder.h"

#include <boost/format.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ZEPH
{
    namespace
    {
        // Searches records field by field and other types through their first child only, so one
        // constant field deep inside nested records is enough for true.
        bool hasConstantPart(const type_t& type)
        {
            if (type.getKind() == CONSTANT)
                return true;
            if (type.getKind() == RECORD)
            {
                for (uint32_t i = 0; i < type.getSize(); ++i)
                    if (hasConstantPart(type.getChild(i)))
                        return true;
                return false;
            }
            return type.getSize() > 0 && hasConstantPart(type.getChild(0));
        }

        // An array qualifies through its element type unless its size is a scalar set, and a
        // record needs every field to qualify; a record without fields passes. What remains after
        // strip must be integral.
        bool isInitialisable(const type_t& type)
        {
            type_t stripped = type.strip();
            switch (stripped.getKind())
            {
            case ARRAY:
                return !stripped.getArraySize().is(SCALAR) && isInitialisable(stripped.getSub());
            case RECORD:
                for (uint32_t i = 0; i < stripped.getSize(); ++i)
                    if (!isInitialisable(stripped.getChild(i)))
                        return false;
                return true;
            default:
                return stripped.isIntegral();
            }
        }
    }

    StatementBuilder::StatementBuilder(TimedAutomataSystem* system)
        : ExpressionBuilder(system),
          parameterFrame(scope_t::create()),
          currentFunction(nullptr),
          functionFrameDepth(0)
    {
    }

    StatementBuilder::~StatementBuilder()
    {
        discardOpenBlocks();
    }

    void StatementBuilder::discardOpenBlocks()
    {
        // The first open block is a function body, which its function
        // record owns; blocks opened inside it are owned by nobody yet.
        while (blockStack.size() > 1)
            blockStack.pop_back();
    }

    std::string StatementBuilder::duplicateDefinition(const std::string& name)
    {
        return (boost::format("$Duplicate_definition_of %1%") % name).str();
    }

    void StatementBuilder::restoreFrames(size_t depth)
    {
        // The bottom frame stays even for a depth of 0, so later declarations still have a frame
        // to go into.
        while (frames.size() > depth && frames.size() > 1)
            popFrame();
    }

    void StatementBuilder::pushNestedFrame()
    {
        if (frames.empty())
            stackUnderflow();
        pushFrame(scope_t::createNested(frames.back()));
    }

    BlockStatement& StatementBuilder::currentBlock()
    {
        if (blockStack.empty())
            stackUnderflow();
        // The entry's raw pointer is used because the owning pointer beside it is null when the
        // function record owns the body.
        return *blockStack.back().block;
    }

    std::unique_ptr<Statement> StatementBuilder::takeLast()
    {
        BlockStatement& block = currentBlock();
        // After error recovery the statements of a construct may have gone
        // into a block that was left open; an empty statement stands in for
        // one that is not there.
        if (block.empty())
            return std::make_unique<EmptyStatement>();
        return block.pop();
    }

    void StatementBuilder::append(std::unique_ptr<Statement> statement)
    {
        currentBlock().push(std::move(statement));
    }

    expr_t StatementBuilder::takeFragment()
    {
        // Copied before the pop, since the subscript yields a reference into the stack.
        expr_t e = fragments[0];
        fragments.pop();
        return e;
    }

    type_t StatementBuilder::takeType()
    {
        type_t t = typeAt(0);
        typeStack.pop_back();
        return t;
    }

    void StatementBuilder::collectTypeDependencies(std::set<sym_t>& dependencies,
                                                   const type_t& type)
    {
        if (type.empty())
            return;
        // The bounds of a range are expressions reached through getRange, not by the walk over
        // children below, so a range is handled apart; its base type may hold further ranges.
        if (type.getKind() == RANGE)
        {
            std::pair<expr_t, expr_t> bounds = type.getRange();
            collectDependencies(dependencies, bounds.first);
            collectDependencies(dependencies, bounds.second);
            if (type.getSize() > 0)
                collectTypeDependencies(dependencies, type.getChild(0));
            return;
        }
        for (uint32_t i = 0; i < type.getSize(); ++i)
            collectTypeDependencies(dependencies, type.getChild(i));
    }

    void StatementBuilder::typeArrayOfSize(uint32_t n)
    {
        expr_t size = takeFragment();
        // Builds the index type 0..size-1 by replaying the calls the parser would make. The size
        // is lifted off first so that 0 lies below it as the lower bound: a size of 5 leaves 0 and
        // 5 - 1, hence the range 0..4.
        exprNar(0);
        fragments.push(size);
        exprNar(1);
        exprBinary(MINUS);
        typeBoundedInt(0);
        // The new index type lies on top of the type stack, so the element is now one place deeper
        // than the caller's n says.
        typeArrayOfType(n + 1);
    }

    void StatementBuilder::typeArrayOfType(uint32_t n)
    {
        type_t index = takeType();
        // Here n is the element's depth while the index still lay above it, so 0 would mean the
        // index itself, and n - 1 would wrap around.
        if (n == 0)
            stackUnderflow();
        type_t& element = typeAt(n - 1);
        // The array replaces its element in place, leaving any types above it on the stack where
        // they are.
        element = limitDepth(type_t::createArray(element, index, start, end));
        if (currentTemplate != nullptr)
            collectTypeDependencies(currentTemplate->typeDependencies, index);
        // Checked only once the array is in place, so the type stack has the same shape whether or
        // not the index is accepted.
        if (!((index.is(INT) || index.is(SCALAR)) && index.is(RANGE)))
            handleError("$Array_must_be_defined_over_an_integer_range_or_a_scalar_set");
    }

    void StatementBuilder::structField(const char* name)
    {
        type_t type = takeType();
        if (type.is(CONSTANT))
            handleError("$Constant_fields_not_allowed_in_struct");
        // The field is kept even after an error, because typeStruct counts back over as many
        // entries as the parser read fields.
        structFieldTypes.push_back(type);
        structFieldNames.push_back(name);
        type_t base = type.stripArray();
        if (!base.is(RECORD) && !base.is(SCALAR) && !base.isIntegral())
            handleError("$Invalid_type_in_structure");
    }

    void StatementBuilder::typeStruct(int32_t prefix, uint32_t fields)
    {
        if (fields > structFieldTypes.size())
            stackUnderflow();
        // Only the last fields belong to this struct; earlier ones are those of an enclosing
        // struct still being read. With one outer field and an inner struct of two, the lists hold
        // three entries, first is 1, and the inner struct takes entries 1 and 2.
        size_t first = structFieldTypes.size() - fields;
        std::vector<type_t> types(structFieldTypes.begin() + first, structFieldTypes.end());
        std::vector<std::string> names(structFieldNames.begin() + first, structFieldNames.end());
        structFieldTypes.resize(first);
        structFieldNames.resize(first);
        type_t record = type_t::createRecord(types, names, start, end);
        typeStack.push_back(limitDepth(applyPrefix(prefix, record)));
    }

    void StatementBuilder::declTypeDef(const char* name)
    {
        if (frames.empty())
            stackUnderflow();
        bool duplicate = frames.back().indexOf(name) != -1;
        // The type is taken before the duplicate is refused, so the throw leaves no stray entry on
        // the type stack.
        type_t type = type_t::createTypeDef(name, takeType(), start, end);
        if (duplicate)
            throw TypeException(duplicateDefinition(name));
        frames.back().addSymbol(name, type);
    }

    void StatementBuilder::declVar(const char* name, bool hasInit)
    {
        expr_t init;
        if (hasInit)
            init = takeFragment();
        type_t type = takeType();
        if (!hasInit && hasConstantPart(type))
            handleError("$Constants_must_have_an_initialiser");
        bool initialisable = isInitialisable(type);
        if (hasInit && !initialisable)
            handleError("$Cannot_have_initialiser");
        // Applies with or without an initialiser: a local variable must have a type that could
        // take one.
        if (currentFunction != nullptr && !initialisable)
            handleError("$Type_is_not_allowed_in_functions");
        // Reached after the errors above too, so the name is declared and later uses of it can
        // resolve.
        addVariable(type, name, init);
    }

    void StatementBuilder::declFieldInit(const char* name)
    {
        expr_t& top = fragments[0];
        // The field name travels in a label around the element's type until declInitialieserList
        // takes it off again.
        top.setType(type_t::createLabel(top.getType(), name, start, end));
    }

    void StatementBuilder::declInitialieserList(uint32_t num)
    {
        std::vector<expr_t> elements = take(num);
        std::vector<type_t> types;
        std::vector<std::string> names;
        for (expr_t& element : elements)
        {
            // Undoes declFieldInit: the label's child is the element's own type and its text the
            // field name. The names go into the record type of the list, and the elements get
            // their plain types back. A type without children yields an empty type and name.
            type_t label = element.getType();
            type_t own = label.getSize() > 0 ? label.getChild(0) : type_t();
            types.push_back(own);
            names.push_back(label.getSize() > 0 ? label.getLabel(0) : std::string());
            element.setType(own);
        }
        type_t record = limitDepth(type_t::createRecord(types, names, start, end));
        fragments.push(expr_t::createNary(LIST, elements, start, end, record));
    }

    void StatementBuilder::declParameter(const char* name, bool ref)
    {
        type_t type = takeType();
        if (ref)
            type = limitDepth(type_t::createPrefix(type, REF, start, end));
        // Parameters wait here because the function's own frame does not exist until
        // declFuncBegin, which reads their types for the signature and then moves them there.
        parameterFrame.addSymbol(name, type);
    }

    void StatementBuilder::declFuncBegin(const char* name)
    {
        // A function left open by a syntax error is closed here, so that the
        // new one neither nests in its frames nor inherits its blocks.
        if (!blockStack.empty())
        {
            discardOpenBlocks();
            blockStack.clear();
            restoreFrames(functionFrameDepth);
        }
        type_t returnType = takeType();
        std::vector<type_t> types;
        std::vector<std::string> names;
        for (uint32_t i = 0; i < parameterFrame.getSize(); ++i)
        {
            sym_t parameter = parameterFrame.getSymbol(i);
            types.push_back(parameter.getType());
            names.push_back(parameter.getName());
        }
        type_t type = type_t::createFunction(returnType, types, names, start, end);
        if (!addFunction(type, name))
            handleError(duplicateDefinition(name));

        // Noted before the function's frame is pushed, so that restoring to this depth removes
        // that frame as well.
        functionFrameDepth = frames.size();
        pushNestedFrame();
        parameterFrame.moveTo(frames.back());

        auto body = std::make_unique<BlockStatement>(frames.back());
        BlockStatement* block = body.get();
        // Ownership goes to the function record when there is one, which leaves the block stack
        // entry with a null owner; otherwise the entry keeps the body. The raw pointer stays valid
        // either way, since moving the owner does not move the block.
        if (currentFunction != nullptr)
            currentFunction->body = std::move(body);
        blockStack.push_back({block, std::move(body), functionFrameDepth, end, 0});
        openIterations.clear();
    }

    void StatementBuilder::declFuncEnd()
    {
        if (blockStack.empty() || currentFunction == nullptr)
            stackUnderflow();
        // Blocks left open by a syntax error are discarded with their
        // statements; the body stays with the function record.
        discardOpenBlocks();
        // Child 0 of a function type is its return type. The check on the last entry relies on the
        // discard above having made the body the innermost block.
        type_t returnType = currentFunction->uid.getType().getChild(0);
        if (!returnType.is(VOID_TYPE) && !blockStack.back().block->returns())
            handleError("$Return_statement_expected");
        blockStack.pop_back();
        openIterations.clear();
        restoreFrames(functionFrameDepth);
        currentFunction = nullptr;
    }

    void StatementBuilder::exprCallBegin()
    {
        ExpressionBuilder::exprCallBegin();
        // The function is added before its body is read, so its own name can resolve there; the
        // callee is on top of the fragments once the base class has run.
        if (currentFunction != nullptr && fragments[0].getSymbol() == currentFunction->uid)
            handleError("$Recursion_is_not_allowed");
    }

    void StatementBuilder::blockBegin()
    {
        size_t depth = frames.size();
        pushNestedFrame();
        auto owned = std::make_unique<BlockStatement>(frames.back());
        BlockStatement* block = owned.get();
        // Besides the frame depth, the entry keeps the end of the opening brace's range, by which
        // blockEnd recognises it, and the number of iterations open outside the block.
        blockStack.push_back({block, std::move(owned), depth, end, openIterations.size()});
    }

    void StatementBuilder::blockEnd()
    {
        // The bottom entry is the function body, which only declFuncEnd closes, so an inner block
        // must lie above it.
        if (blockStack.size() < 2)
            stackUnderflow();
        // The range of a block's end starts where its opening brace ends.
        // Blocks opened after that one and never closed were left open by
        // error recovery inside it: they go with their statements. Without
        // a matching block the innermost one ends.
        size_t closing = blockStack.size() - 1;
        // With inner blocks opened at 10 and then 20, an end whose range starts at 10 moves
        // closing from 2 to 1: the block from 20 is dropped and the one from 10 closed.
        while (closing > 1 && blockStack[closing].opened != start)
            --closing;
        if (blockStack[closing].opened != start)
            closing = blockStack.size() - 1;
        while (blockStack.size() > closing + 1)
            blockStack.pop_back();
        OpenBlock closed = std::move(blockStack.back());
        // The entry must go before the append, or the block would be appended to itself instead of
        // to the block around it.
        blockStack.pop_back();
        append(std::move(closed.owned));
        restoreFrames(closed.frameDepth);
        // Iterations begun inside and never ended are forgotten, as their entries may point to
        // statements destroyed with the dropped blocks.
        if (openIterations.size() > closed.iterations)
            openIterations.resize(closed.iterations);
    }

    void StatementBuilder::emptyStatement()
    {
        append(std::make_unique<EmptyStatement>());
    }

    void StatementBuilder::exprStatement()
    {
        expr_t e = fragments[0];
        append(std::make_unique<ExprStatement>(e));
        fragments.pop();
    }

    void StatementBuilder::assertStatement()
    {
        expr_t e = fragments[0];
        append(std::make_unique<AssertStatement>(e));
        fragments.pop();
    }

    // Nothing to prepare: the header's expressions wait on the fragment stack and the body lands
    // in the current block, where forEnd finds both. The other empty begin methods rest on the
    // same scheme.
    void StatementBuilder::forBegin()
    {
    }

    void StatementBuilder::forEnd()
    {
        // The three header expressions were pushed in source order, so the first lies deepest. The
        // body's statements have to have consumed their own fragments by now, or these depths
        // would be wrong.
        expr_t init = fragments[2];
        expr_t condition = fragments[1];
        expr_t step = fragments[0];
        append(std::make_unique<ForStatement>(init, condition, step, takeLast()));
        fragments.pop(3);
    }

    void StatementBuilder::whileBegin()
    {
    }

    void StatementBuilder::whileEnd()
    {
        expr_t condition = fragments[0];
        append(std::make_unique<WhileStatement>(condition, takeLast()));
        fragments.pop();
    }

    void StatementBuilder::doWhileBegin()
    {
    }

    void StatementBuilder::doWhileEnd()
    {
        expr_t condition = fragments[0];
        append(std::make_unique<DoWhileStatement>(takeLast(), condition));
        fragments.pop();
    }

    void StatementBuilder::ifBegin()
    {
    }

    void StatementBuilder::ifElse()
    {
    }

    void StatementBuilder::ifEnd(bool hasElse)
    {
        expr_t condition = fragments[0];
        // The else branch was appended last and so comes off first; taking them in the other order
        // would swap the branches.
        std::unique_ptr<Statement> elseBranch = hasElse ? takeLast() : nullptr;
        std::unique_ptr<Statement> thenBranch = takeLast();
        append(std::make_unique<IfStatement>(condition, std::move(thenBranch), std::move(elseBranch)));
        fragments.pop();
    }

    void StatementBuilder::iterationBegin(const char* name)
    {
        type_t type = takeType();
        if (!type.is(CONSTANT))
            type = type_t::createPrefix(type, CONSTANT, position_t());
        // Recorded before the iteration's own frame is pushed, so that restoring the depth removes
        // it. Both pointers stay null until the statement exists, which iterationEnd checks for.
        openIterations.push_back({frames.size(), end, blockStack.size(), nullptr, nullptr});
        pushNestedFrame();
        scope_t frame = frames.back();
        // Calls addVariable directly, since declVar would report this constant for having no
        // initialiser.
        varrec_t* variable = addVariable(type, name, expr_t());
        // The empty body stands until the real one arrives, so that an
        // iteration that error recovery never ends still has one.
        auto placeholder = std::make_unique<EmptyStatement>();
        openIterations.back().placeholder = placeholder.get();
        auto iteration = std::make_unique<IterationStatement>(variable->uid, frame, std::move(placeholder));
        openIterations.back().statement = iteration.get();
        // Unlike the other loops, the iteration enters the block before its body is read, so the
        // body follows it there and is moved inside at the end.
        append(std::move(iteration));
    }

    void StatementBuilder::iterationEnd(const char*)
    {
        if (openIterations.empty())
            stackUnderflow();
        // As for blocks: the iteration whose header ends where this range
        // starts ends here, with any left open after it.
        size_t closing = openIterations.size() - 1;
        // Goes down to entry 0, since no bottom entry is reserved here as it is on the block
        // stack.
        while (closing > 0 && openIterations[closing].opened != start)
            --closing;
        if (openIterations[closing].opened != start)
            closing = openIterations.size() - 1;
        OpenIteration open = openIterations[closing];
        openIterations.resize(closing);

        // Taken before blocks are dropped below, as dropping them first would destroy a body that
        // landed in one of them.
        std::unique_ptr<Statement> body = takeLast();
        // Blocks opened in the body and left open by error recovery go with
        // their statements; the body itself may have landed in one of them.
        while (blockStack.size() > std::max<size_t>(open.blocks, 1))
            blockStack.pop_back();
        restoreFrames(open.frameDepth);
        if (open.statement != nullptr && open.statement->body.get() == open.placeholder)
            open.statement->body = std::move(body);
    }

    void StatementBuilder::returnStatement(bool hasValue)
    {
        if (currentFunction == nullptr)
        {
            handleError("$Cannot_return_outside_of_function_declaration");
            // No statement is made here, but the value must still leave the stack, or later
            // constructs would find it among their operands.
            if (hasValue)
                fragments.pop();
            return;
        }
        type_t returnType = currentFunction->uid.getType().getChild(0);
        if (returnType.is(VOID_TYPE))
        {
            // A mismatch between value and return type is only reported; the return statement is
            // still appended below, and its value taken off the stack.
            if (hasValue)
                handleError("$return_with_a_value_in_function_returning_void");
        }
        else if (!hasValue)
        {
            handleError("$return_with_no_value_in_function_returning_non-void");
        }
        if (hasValue)
        {
            expr_t value = fragments[0];
            append(std::make_unique<ReturnStatement>(value));
            fragments.pop();
        }
        else
        {
            append(std::make_unique<ReturnStatement>());
        }
    }
}
