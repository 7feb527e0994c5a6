/*
 * Builds expressions and types bottom-up on two stacks, driven by one call per construct in the
 * order operands are met. Operands are pushed first; a later call takes them off, combines them
 * into one node and pushes that back, so each finished expression is a single fragment. Type calls
 * do the same on the type stack, and some cross over: a range or scalar size is taken from the
 * fragments, a quantifier takes its variable's type. Names are looked up in a stack of frames that
 * quantifiers extend and must close again in reverse order. Nodes and messages take their text
 * range from the shared start and end positions. A failed check of a stack's size ends in
 * std::logic_error.
 */
#include "model/parser/expression_builder.h"

#include <boost/format.hpp>

#include <algorithm>

#include <set>
#include <stdexcept>
#include <string>

namespace ZEPH
{
    // Symbols of other kinds carry other records in their user data, or
    // nothing, so the record is trusted only when it names the symbol back.
    varrec_t* variableRecordOf(const sym_t& symbol)
    {
        sym_t copy = symbol;
        // The kind is tested before the cast because static_cast from an untyped pointer checks
        // nothing: reading uid through the wrong record type would be undefined behaviour.
        switch (copy.getType().getKind())
        {
        case FUNCTION:
        case TYPEDEF:
        case PROCESS:
        case PROCESS_SET:
        case INSTANCE:
        case LSC_INSTANCE:
        case LOCATION:
        case BRANCHPOINT:
            return nullptr;
        default:
            break;
        }
        auto* record = static_cast<varrec_t*>(copy.getData());
        return record != nullptr && record->uid == symbol ? record : nullptr;
    }

    // A worklist rather than recursion: initialisers can read each other in
    // long chains.
    void collectDependencies(std::set<sym_t>& dependencies, const expr_t& expr)
    {
        std::set<sym_t> work;
        expr.collectReadSymbols(work);
        while (!work.empty())
        {
            sym_t symbol = *work.begin();
            work.erase(work.begin());
            // A symbol already in the set is not expanded again, which ends the loop when
            // initialisers read each other in a circle. It also means that symbols present on
            // entry count as already followed, so one set can be filled over several calls.
            if (!dependencies.insert(symbol).second)
                continue;
            // Symbols without a variable record, such as functions, stay in the result, but
            // nothing is followed through them.
            varrec_t* variable = variableRecordOf(symbol);
            if (variable != nullptr && !variable->expr.empty())
                variable->expr.collectReadSymbols(work);
        }
    }

    // Does not return. Callers place it in front of an index or a pop and rely on the throw to
    // keep the next line from running.
    void stackUnderflow()
    {
        throw std::logic_error("Internal error");
    }

    // Counts from the top: depth 0 is the fragment pushed last. With three fragments, depth 0
    // reads data[2] and depth 2 reads data[0]; depth 3 throws. The result is a reference into the
    // stack, so copy it before popping.
    expr_t& ExpressionBuilder::FragmentStack::operator[](uint32_t depth)
    {
        if (depth >= data.size())
            stackUnderflow();
        return data[data.size() - 1 - depth];
    }

    // Gives the nesting depth of a node: 0 for an empty expression, 1 for a leaf, otherwise one
    // more than its deepest child. Depths of children are looked up among the fragments removed
    // since the last push instead of walking the whole tree, which would make building a long
    // chain quadratic.
    uint32_t ExpressionBuilder::FragmentStack::depthOf(const expr_t& e) const
    {
        if (e.empty() || e.getSize() == 0)
            return e.empty() ? 0 : 1;
        uint32_t deepest = 0;
        uint32_t size = e.getSize();
        for (uint32_t i = 0; i < size; ++i)
        {
            const expr_t& child = e.getChild(i);
            uint32_t depth = child.empty() ? 0 : 1;
            // Empty children and leaves need no lookup; their depth is settled by the line above.
            bool known = child.empty() || child.getSize() == 0;
            // Operands usually come in the order they were removed.
            size_t guess = removed.size() - size + i;
            if (!known && removed.size() >= size && removed[guess].first == child)
            {
                depth = removed[guess].second;
                known = true;
            }
            // Covers nodes whose children are in another order or mixed with constants added by
            // the operation, as in the probability queries. The search runs from the latest
            // removal back.
            for (auto it = removed.rbegin(); it != removed.rend() && !known; ++it)
                if (it->first == child)
                {
                    depth = it->second;
                    known = true;
                }
            if (!known)
            {
                // A node made by the operation itself, or taken from
                // elsewhere: measured, but never beyond the bound.
                std::vector<std::pair<const expr_t*, uint32_t>> open = {{&child, 1}};
                // The walk stops as soon as one level beyond maxDepth is seen, since push refuses
                // the node then whatever its exact depth is. An explicit list is used, so a very
                // deep tree cannot exhaust the call stack.
                while (!open.empty() && depth <= maxDepth)
                {
                    auto [node, level] = open.back();
                    open.pop_back();
                    depth = std::max(depth, node->empty() ? 0 : level);
                    for (uint32_t k = 0; k < node->getSize(); ++k)
                        open.emplace_back(&node->getChild(k), level + 1);
                }
            }
            deepest = std::max(deepest, depth);
        }
        // The node itself adds one level: children of depth 1 and 3 give 4, and a node with only
        // empty children gives 1.
        return deepest + 1;
    }

    // Puts a fragment on the stack together with its depth. It adds exactly one entry whether or
    // not the expression is accepted, so the operand counts of later operations stay right.
    void ExpressionBuilder::FragmentStack::push(const expr_t& e)
    {
        // Must come before the clear: depthOf reads the depths of the operands just taken from the
        // removed list.
        uint32_t depth = depthOf(e);
        removed.clear();
        // A leaf on an empty stack starts a new expression.
        if (data.empty() && depth <= 1)
            tooDeepReported = false;
        if (depth <= maxDepth)
        {
            data.push_back(e);
            depths.push_back(depth);
            return;
        }
        // Reported once per expression: the model is in error from the
        // first report on.
        if (!tooDeepReported)
            owner.handleError("$Expression_is_nested_too_deeply");
        tooDeepReported = true;
        // A constant 0 at the same position stands in for the rejected expression. With depth 1,
        // it lets the enclosing expression be built on without exceeding the bound again at once.
        data.push_back(expr_t::createConstant(0, e.getPosition()));
        depths.push_back(1);
    }

    void ExpressionBuilder::FragmentStack::pop()
    {
        pop(1);
    }

    // Drops the n topmost fragments, but remembers them with their depths until the next push, so
    // that the node built from them can be measured cheaply. Asking for more than there are throws
    // before anything is changed.
    void ExpressionBuilder::FragmentStack::pop(uint32_t n)
    {
        if (n > data.size())
            stackUnderflow();
        // Appended from the deepest to the topmost, which is the order the operands were pushed in
        // and the order depthOf tries first.
        for (size_t i = data.size() - n; i < data.size(); ++i)
            removed.emplace_back(data[i], depths[i]);
        // Both vectors shrink together: entry i of depths describes entry i of data.
        data.resize(data.size() - n);
        depths.resize(depths.size() - n);
    }

    ExpressionBuilder::ExpressionBuilder(TimedAutomataSystem* system)
        : fragments(*this), system(system), currentTemplate(nullptr), scalarsetCount(0)
    {
        // The global frame lies at the bottom of the stack, so names can be resolved before any
        // other frame is pushed.
        frames.push_back(system->getGlobals().frame);
    }

    ExpressionBuilder::~ExpressionBuilder() = default;

    void ExpressionBuilder::addPosition(uint32_t position, uint32_t offset, uint32_t line,
                                        std::string path)
    {
        system->addPosition(position, offset, line, path);
    }

    uint32_t ExpressionBuilder::textEnd() const
    {
        return system->getTextEnd();
    }

    void ExpressionBuilder::textEnded(uint32_t end)
    {
        system->noteTextEnd(end);
    }

    // Reports at the current start and end positions. While errorsHeld() is true the message is
    // dropped here, not stored for later; warnings are passed on regardless.
    void ExpressionBuilder::handleError(std::string message)
    {
        if (!errorsHeld())
            system->addError(start, end, message);
    }

    void ExpressionBuilder::handleWarning(std::string message)
    {
        system->addWarning(start, end, message);
    }

    // Asks only the innermost frame. A pushed frame must therefore be nested in its parent, as
    // exprForAllBegin does with createNested, for outer names to be found through it.
    bool ExpressionBuilder::resolve(const std::string& name, sym_t& symbol)
    {
        if (frames.empty())
            stackUnderflow();
        return frames.back().resolve(name, symbol);
    }

    bool ExpressionBuilder::isTypeName(const char* name)
    {
        sym_t symbol;
        return resolve(name, symbol) && symbol.getType().getKind() == TYPEDEF;
    }

    void ExpressionBuilder::pushFrame(const scope_t& frame)
    {
        frames.push_back(frame);
    }

    void ExpressionBuilder::popFrame()
    {
        if (frames.empty())
            stackUnderflow();
        frames.pop_back();
    }

    // Counts from the top like the fragment stack, with 0 for the type pushed last, and throws
    // when the stack is too short.
    type_t& ExpressionBuilder::typeAt(uint32_t depth)
    {
        if (depth >= typeStack.size())
            stackUnderflow();
        return typeStack[typeStack.size() - 1 - depth];
    }

    // Removes the n topmost fragments and returns them in the order they were pushed, so
    // operands[0] is the leftmost operand. For n = 3, operands[0] is read at depth 2 and
    // operands[2] at depth 0.
    std::vector<expr_t> ExpressionBuilder::take(uint32_t n)
    {
        if (n > fragments.size())
            stackUnderflow();
        std::vector<expr_t> operands(n);
        for (uint32_t i = 0; i < n; ++i)
            operands[i] = fragments[n - 1 - i];
        // One pop for the whole group, after the copies are made, so the removed list holds the
        // operands in the same order as the returned vector.
        fragments.pop(n);
        return operands;
    }

    void ExpressionBuilder::typeDuplicate()
    {
        type_t top = typeAt(0);
        typeStack.push_back(top);
    }

    void ExpressionBuilder::typePop()
    {
        // Called only for its check: pop_back on an empty vector would be undefined behaviour.
        typeAt(0);
        typeStack.pop_back();
    }

    expr_t ExpressionBuilder::makeConstant(int32_t value) const
    {
        return expr_t::createConstant(value, start, end);
    }

    expr_t ExpressionBuilder::makeDouble(double value) const
    {
        return expr_t::createDouble(value, start, end);
    }

    // Wraps a type according to the numeric prefix code. Only the codes listed have an effect; 0
    // or any other value returns the type unchanged.
    type_t ExpressionBuilder::applyPrefix(int32_t prefix, type_t type) const
    {
        switch (prefix)
        {
        case 1:
            return type_t::createPrefix(type, CONSTANT, start, end);
        case 2:
            return type_t::createPrefix(type, URGENT, start, end);
        case 4:
            return type_t::createPrefix(type, BROADCAST, start, end);
        // The sum of codes 2 and 4 yields both prefixes, URGENT on the inside and BROADCAST
        // outermost.
        case 6:
            return type_t::createPrefix(type_t::createPrefix(type, URGENT, start, end), BROADCAST,
                                        start, end);
        case 8:
            return type_t::createPrefix(type, META, start, end);
        default:
            return type;
        }
    }

    // Returns the type itself while its depth is within maxTypeDepth, and otherwise a plain
    // integer range as a substitute, so the caller can push a usable type in either case.
    type_t ExpressionBuilder::limitDepth(type_t type)
    {
        if (type.getDepth() <= maxTypeDepth)
            return type;
        // Reported once: the model is in error from the first report on,
        // and a chain of declarations would otherwise be reported at every
        // step beyond the bound.
        if (!typeTooDeepReported)
            handleError("$Type_is_nested_too_deeply");
        typeTooDeepReported = true;
        return type_t::createRange(type_t::createPrimitive(INT, start, end), makeConstant(-32767),
                                   makeConstant(32767), start, end);
    }

    void ExpressionBuilder::typeBool(int32_t prefix)
    {
        typeStack.push_back(applyPrefix(prefix, type_t::createPrimitive(BOOL, start, end)));
    }

    void ExpressionBuilder::typeInt(int32_t prefix)
    {
        type_t type = type_t::createPrimitive(INT, start, end);
        if (prefix == 1)
        {
            // A constant integer has no range: it may hold any 32-bit value.
            typeStack.push_back(type_t::createPrefix(type, CONSTANT, start, end));
            return;
        }
        // Without bounds in the text, a variable integer gets the range -32767 to 32767, both ends
        // included, with the prefix wrapped around the range.
        type = type_t::createRange(type, makeConstant(-32767), makeConstant(32767), start, end);
        typeStack.push_back(applyPrefix(prefix, type));
    }

    // Expects the lower bound and then the upper bound on the fragment stack and replaces them by
    // one entry on the type stack. The bounds are kept as expressions; they are neither evaluated
    // nor compared here.
    void ExpressionBuilder::typeBoundedInt(int32_t prefix)
    {
        std::vector<expr_t> bounds = take(2);
        type_t type = type_t::createRange(type_t::createPrimitive(INT, start, end), bounds[0],
                                          bounds[1], start, end);
        typeStack.push_back(limitDepth(applyPrefix(prefix, type)));
    }

    void ExpressionBuilder::typeChannel(int32_t prefix)
    {
        typeStack.push_back(applyPrefix(prefix, type_t::createPrimitive(CHANNEL, start, end)));
    }

    void ExpressionBuilder::typeClock()
    {
        typeStack.push_back(type_t::createPrimitive(CLOCK, start, end));
    }

    void ExpressionBuilder::typeVoid()
    {
        typeStack.push_back(type_t::createPrimitive(VOID_TYPE, start, end));
    }

    // Turns the size on top of the fragment stack into a scalar type with the range 0 to size - 1.
    // A size of 3 gives the expression 3 - 1 as upper bound, so the values are 0, 1 and 2.
    void ExpressionBuilder::typeScalar(int32_t prefix)
    {
        // The constant 1 is pushed above the size, so that exprBinary takes the size as its left
        // operand and 1 as its right.
        exprNar(1);
        exprBinary(MINUS);
        expr_t upper = fragments[0];
        expr_t lower = makeConstant(0);
        fragments.pop();
        type_t type = type_t::createRange(type_t::createPrimitive(SCALAR, start, end), lower, upper,
                                          start, end);
        type = applyPrefix(prefix, type);
        // A fresh number for each declaration puts a different label on every scalar set, so two
        // sets of equal size can be told apart by their labels.
        int32_t number = scalarsetCount++;
        type = type_t::createLabel(type, "#scalarset" + std::to_string(number), start, end);
        if (currentTemplate != nullptr)
        {
            // The outer label ties the set to its template. exprDot later renames the template
            // part to the process name when a member is reached through a process.
            type = type_t::createLabel(type, currentTemplate->uid.getName() + "::", start, end);
            // The size and, transitively, the initialisers it reads decide
            // the template's array sizes and select ranges.
            collectDependencies(currentTemplate->typeDependencies, upper);
        }
        typeStack.push_back(type);
    }

    // Pushes the type a typedef stands for, labelled with the typedef's name. One type is pushed
    // even when the name is no type, after which TypeException is thrown.
    void ExpressionBuilder::typeName(int32_t prefix, const char* name)
    {
        sym_t symbol;
        if (resolve(name, symbol) && symbol.getType().getKind() == TYPEDEF)
        {
            type_t type = type_t::createLabel(symbol.getType().getChild(0), symbol.getName(), start,
                                              end);
            typeStack.push_back(limitDepth(applyPrefix(prefix, type)));
            return;
        }
        // Pushed before the throw, so a caller that catches the exception and goes on still finds
        // the one type it expects.
        typeStack.push_back(type_t::createPrimitive(VOID_TYPE));
        throw TypeException(boost::format("$Identifier_is_undeclared_or_not_a_type_name: %1%") %
                            name);
    }

    bool ExpressionBuilder::buildsProperties()
    {
        // With this answer unknownNameHint adds nothing to the message for an unknown name.
        return false;
    }

    void ExpressionBuilder::exprFalse()
    {
        expr_t e = makeConstant(0);
        // Truth values are the integers 0 and 1 with the type set to BOOL afterwards, which is
        // what separates them from numeric constants.
        e.setType(type_t::createPrimitive(BOOL));
        fragments.push(e);
    }

    void ExpressionBuilder::exprTrue()
    {
        expr_t e = makeConstant(1);
        e.setType(type_t::createPrimitive(BOOL));
        fragments.push(e);
    }

    void ExpressionBuilder::exprNar(int32_t value)
    {
        fragments.push(makeConstant(value));
    }

    void ExpressionBuilder::exprDouble(double value)
    {
        // Its own range, as every other constant: a diagnostic about it
        // (an integer initialised with 1.5) points at it.
        fragments.push(expr_t::createDouble(value, start, end));
    }

    // Pushes an identifier for a known name. For an unknown one it pushes false and then throws,
    // so the stack has grown by one fragment in both cases.
    void ExpressionBuilder::exprId(const char* name)
    {
        sym_t symbol;
        if (resolve(name, symbol))
        {
            fragments.push(expr_t::createIdentifier(symbol, start, end));
            return;
        }
        exprFalse();
        throw TypeException(boost::format("$Unknown_identifier: %1%%2%") % name % unknownNameHint(name));
    }

    std::string ExpressionBuilder::unknownNameHint(const char* name)
    {
        // Words of the query language that a slip leaves standing alone,
        // where they are read as names.
        if (!buildsProperties())
            return "";
        const std::string word = name;
        if (word == "E" || word == "A")
            return " (a path quantifier is one word: E<>, E[], A<> or A[], without a blank)";
        // The temporal words of other tools, read here as one name.
        static constexpr std::pair<const char*, const char*> temporal[] = {
            {"AG", "A[]"}, {"EF", "E<>"}, {"AF", "A<>"}, {"EG", "E[]"}};
        // Compares the whole word, so AG is answered with A[] while a name such as AGE gets no
        // hint.
        for (const auto& [other, ours] : temporal)
            if (word == other)
                return " (a path quantifier is written A[], E<>, A<> or E[]: " + word + " is " +
                       ours + ")";
        if (word == "sup" || word == "inf")
            return " (a bound is asked as " + word + ": expr or " + word + "{condition}: expr)";
        return "";
    }

    void ExpressionBuilder::exprDeadlock()
    {
        fragments.push(expr_t::createDeadlock(start, end));
    }

    // Chooses the message for a call on something of kind INSTANCE. Only when the record's
    // template is the called symbol itself are its processes listed; otherwise the plain message
    // is used.
    std::string ExpressionBuilder::templateCalledMessage(const expr_t& callee)
    {
        // A template written where one of its processes was meant: the
        // user needs the names of those processes.
        const auto* instance = static_cast<const instantiation_t*>(callee.getSymbol().getData());
        if (instance == nullptr || instance->templ == nullptr ||
            instance->templ->uid != callee.getSymbol())
            return "$Function_expected";
        std::string processes;
        for (const proc_t& process : system->getProcesses())
            if (process.templ == instance->templ)
                processes += (processes.empty() ? "" : ", ") + process.uid.getName();
        const std::string name = callee.getSymbol().getName();
        if (processes.empty())
            return "$Not_a_process: " + name + " is a template, and no process is made from it";
        return "$Not_a_process: " + name + " is a template; its processes: " + processes;
    }

    void ExpressionBuilder::exprCallBegin()
    {
    }

    // Expects the callee below its n arguments and replaces all n + 1 fragments by one result.
    // Depending on the callee's type, that is a function call, a process picked from a set, or a
    // constant 0 after an error.
    void ExpressionBuilder::exprCallEnd(uint32_t n)
    {
        std::vector<expr_t> operands = take(n + 1);
        const expr_t& callee = operands[0];
        type_t type = callee.getType();
        expr_t result;
        switch (type.getKind())
        {
        case FUNCTION:
            // Child 0 of a function type is the return type and the parameters follow, so a
            // function of two parameters has size 3 and matches n = 2.
            if (type.getSize() != n + 1)
                handleError("$Wrong_number_of_arguments");
            result = expr_t::createNary(FUNCALL, operands, start, end, type.getChild(0));
            break;

        case PROCESS_SET:
        {
            if (type.getSize() != n)
                handleError("$Wrong_number_of_arguments");
            auto* instance = static_cast<instantiation_t*>(callee.getSymbol().getData());
            if (instance == nullptr || instance->templ == nullptr)
                stackUnderflow();
            const declarations_t& declarations = *instance->templ;
            type_t current = type_t::createProcess(declarations.frame, position_t());
            // Wraps the process type in one array per unbound parameter, starting from the last,
            // so that the first parameter becomes the outermost index. With two unbound
            // parameters, i runs 1, 0, and the first argument then indexes by parameter 0.
            for (int32_t i = instance->unbound - 1; i >= 0; --i)
            {
                type_t index = instance->parameters.getSymbol(i).getType();
                current = type_t::createArray(current, index, position_t());
            }
            callee.setType(current);
            result = callee;
            // Each argument removes one array layer: after two arguments on a two-parameter set,
            // the type left is the process itself.
            for (uint32_t i = 1; i <= n; ++i)
            {
                current = current.getSub();
                result = expr_t::createBinary(ARRAY, result, operands[i], start, end, current);
            }
            break;
        }

        default:
            handleError(type.getKind() == INSTANCE ? templateCalledMessage(callee)
                                                   : std::string("$Function_expected"));
            // The constant takes the place of the whole call, so the enclosing expression still
            // finds one operand after the error.
            result = makeConstant(0);
            break;
        }
        fragments.push(result);
    }

    // Takes the array and then the index. When the first operand is not an array, the node is
    // built with an empty element type and no message is given here.
    void ExpressionBuilder::exprArray()
    {
        std::vector<expr_t> operands = take(2);
        type_t type = operands[0].getType();
        type_t element = type.is(ARRAY) ? type.getSub() : type_t();
        fragments.push(expr_t::createBinary(ARRAY, operands[0], operands[1], start, end, element));
    }

    void ExpressionBuilder::exprPostIncrement()
    {
        std::vector<expr_t> operands = take(1);
        fragments.push(expr_t::createUnary(POST_INCREMENT, operands[0], start, end));
    }

    void ExpressionBuilder::exprPreIncrement()
    {
        std::vector<expr_t> operands = take(1);
        fragments.push(expr_t::createUnary(PRE_INCREMENT, operands[0], start, end,
                                           operands[0].getType()));
    }

    void ExpressionBuilder::exprPostDecrement()
    {
        std::vector<expr_t> operands = take(1);
        fragments.push(expr_t::createUnary(POST_DECREMENT, operands[0], start, end));
    }

    void ExpressionBuilder::exprPreDecrement()
    {
        std::vector<expr_t> operands = take(1);
        fragments.push(expr_t::createUnary(PRE_DECREMENT, operands[0], start, end,
                                           operands[0].getType()));
    }

    // Takes the target and then the value; the result has the type of the target, whatever the
    // type of the value.
    void ExpressionBuilder::exprAssignment(node_kind_t kind)
    {
        std::vector<expr_t> operands = take(2);
        fragments.push(expr_t::createBinary(kind, operands[0], operands[1], start, end,
                                            operands[0].getType()));
    }

    void ExpressionBuilder::exprUnary(node_kind_t kind)
    {
        if (kind == PLUS)
        {
            // A unary plus builds no node. The access is there for its check that an operand
            // exists, which stays on the stack as the result.
            fragments[0];
            return;
        }
        std::vector<expr_t> operands = take(1);
        // The same MINUS kind stands for subtraction in exprBinary, so the one-operand form needs
        // a kind of its own.
        node_kind_t built = kind == MINUS ? UNARY_MINUS : kind;
        fragments.push(expr_t::createUnary(built, operands[0], start, end));
    }

    void ExpressionBuilder::exprBinary(node_kind_t kind)
    {
        std::vector<expr_t> operands = take(2);
        fragments.push(expr_t::createBinary(kind, operands[0], operands[1], start, end));
    }

    void ExpressionBuilder::exprNary(node_kind_t kind, uint32_t num)
    {
        std::vector<expr_t> operands = take(num);
        fragments.push(expr_t::createNary(kind, operands, start, end));
    }

    void ExpressionBuilder::exprScenario(const char* name)
    {
        sym_t symbol;
        resolve(name, symbol);
        expr_t identifier = expr_t::createIdentifier(symbol);
        fragments.push(expr_t::createUnary(SCENARIO, identifier, start, end));
    }

    // With firstMissing, only two operands are on the stack and the constant 1 is put in front of
    // them, so the node has three children in both forms.
    void ExpressionBuilder::exprTernary(node_kind_t kind, bool firstMissing)
    {
        std::vector<expr_t> operands = take(firstMissing ? 2 : 3);
        if (firstMissing)
            operands.insert(operands.begin(), makeConstant(1));
        fragments.push(expr_t::createTernary(kind, operands[0], operands[1], operands[2],
                                             start, end));
    }

    void ExpressionBuilder::exprInlineIf()
    {
        std::vector<expr_t> operands = take(3);
        // The result gets the type of the second operand, the branch taken when the condition
        // holds.
        fragments.push(expr_t::createTernary(INLINE_IF, operands[0], operands[1], operands[2],
                                             start, end, operands[1].getType()));
    }

    void ExpressionBuilder::exprComma()
    {
        std::vector<expr_t> operands = take(2);
        fragments.push(expr_t::createBinary(COMMA, operands[0], operands[1], start, end,
                                            operands[1].getType()));
    }

    // Replaces the fragment on top by an access to its named member. The fragment is popped only
    // once the member is found; on an error it stays, so the stack height is the same on every
    // path.
    void ExpressionBuilder::exprDot(const char* name)
    {
        expr_t e = fragments[0];
        type_t type = e.getType();
        if (type.is(RECORD))
        {
            int32_t index = type.findLabel(name);
            if (index == -1)
            {
                reportError("%s $has_no_member_named %s", e.toString(true).c_str(), name);
                return;
            }
            fragments.pop();
            fragments.push(expr_t::createDot(e, index, start, end, type.getSub(index)));
        }
        else if (type.is(PROCESS))
        {
            int32_t index = type.findLabel(name);
            if (index == -1)
            {
                reportError("%s $has_no_member_named %s", e.toString(true).c_str(), name);
                return;
            }
            type_t member = type.strip().getChild(index);
            if (member.is(LOCATION))
            {
                // A location read through a process is a truth value: whether the process is
                // there.
                member = type_t::createPrimitive(BOOL);
            }
            else
            {
                sym_t process = e.getSymbol();
                auto* instance = static_cast<instantiation_t*>(process.getData());
                if (instance != nullptr && instance->templ != nullptr)
                {
                    // The member's type was declared inside the template. Labels are moved to the
                    // process, so for template T and process P a label T:: becomes P::, and the
                    // parameters in it are then replaced by the arguments this process was made
                    // with.
                    member = member.rename(instance->templ->uid.getName() + "::",
                                           process.getName() + "::");
                    for (const auto& [parameter, argument] : instance->mapping)
                        member = member.subst(parameter, argument);
                }
            }
            fragments.pop();
            fragments.push(expr_t::createDot(e, index, start, end, member));
        }
        else
        {
            reportError("%s $is_not_a_structure", e.toString(true).c_str());
        }
    }

    void ExpressionBuilder::exprBuiltinFunction1(node_kind_t kind)
    {
        std::vector<expr_t> operands = take(1);
        fragments.push(expr_t::createUnary(kind, operands[0], start, end));
    }

    // Opens the scope of a bound variable: takes its type off the type stack and declares the name
    // in a new frame. It must be matched by an end call, which binderEnd serves for all three
    // binders.
    void ExpressionBuilder::exprForAllBegin(const char* name)
    {
        type_t type = typeAt(0);
        typeStack.pop_back();
        // The bound variable is made constant, unless its type already is.
        if (!type.is(CONSTANT))
            type = type_t::createPrefix(type, CONSTANT, position_t());
        if (frames.empty())
            stackUnderflow();
        // Recorded before the push, so the number is the index the new frame is about to get: with
        // one frame open, 1 is stored and the new frame becomes frames[1].
        binderFrames.push_back(frames.size());
        pushFrame(scope_t::createNested(frames.back()));
        frames.back().addSymbol(name, type);
        // Checked after the symbol is added, so the body can still resolve the name when the type
        // is rejected.
        if (!type.is(INT) && !type.is(SCALAR))
            handleError("$Quantifier_must_range_over_integer_or_scalar_set");
    }

    void ExpressionBuilder::exprExistsBegin(const char* name)
    {
        exprForAllBegin(name);
    }

    void ExpressionBuilder::exprSumBegin(const char* name)
    {
        exprForAllBegin(name);
    }

    // Closes the innermost open binder: the body on top of the fragments is replaced by a node of
    // the variable and the body, and the binder's frame is removed.
    void ExpressionBuilder::binderEnd(node_kind_t kind)
    {
        // The global frame is never a binder's frame.
        if (binderFrames.empty() || binderFrames.back() == 0 || frames.size() <= binderFrames.back())
            stackUnderflow();
        // Drops frames left open above the binder's own, which then lies on top. For a stored
        // index of 1 two frames remain, so symbol 0 of the last one is the bound variable.
        frames.resize(binderFrames.back() + 1);
        binderFrames.pop_back();
        if (frames.back().getSize() == 0)
            stackUnderflow();
        expr_t body = fragments[0];
        expr_t bound = expr_t::createIdentifier(frames.back().getSymbol(0), start, end);
        fragments.pop();
        fragments.push(expr_t::createBinary(kind, bound, body, start, end));
        popFrame();
    }

    void ExpressionBuilder::exprForAllEnd(const char*)
    {
        binderEnd(FORALL);
    }

    void ExpressionBuilder::exprExistsEnd(const char*)
    {
        binderEnd(EXISTS);
    }

    void ExpressionBuilder::exprSumEnd(const char*)
    {
        binderEnd(SUM);
    }

    // Takes the bound of a query and returns it as a pair. Kind 2 has two fragments on the stack,
    // used as they are; for other kinds there is one, and the kind number itself becomes the first
    // half. The bound lies below the formulas, so they must be taken first.
    std::pair<expr_t, expr_t> ExpressionBuilder::takeBound(int32_t boundKind)
    {
        if (boundKind == 2)
        {
            std::vector<expr_t> bound = take(2);
            return {bound[0], bound[1]};
        }
        std::vector<expr_t> bound = take(1);
        return {expr_t::createConstant(boundKind), bound[0]};
    }

    void ExpressionBuilder::exprProbaQualitative(int32_t boundKind, node_kind_t pathKind,
                                                 node_kind_t cmpKind, double probability)
    {
        expr_t formula = take(1)[0];
        auto [kind, bound] = takeBound(boundKind);
        node_kind_t built = pathKind == PATH_BOX ? PROBA_BOX_GE : PROBA_DIAMOND_GE;
        // For example, reaching f with probability at most 0.25 becomes staying in not f with
        // probability at least 0.75: the formula is negated, the probability subtracted from 1 and
        // the path kind swapped.
        if (cmpKind == LE)
        {
            // A bound from above is kept as its dual bounded from below.
            formula = expr_t::createUnary(NOT, formula, start, end);
            probability = 1 - probability;
            built = built == PROBA_BOX_GE ? PROBA_DIAMOND_GE : PROBA_BOX_GE;
        }
        fragments.push(expr_t::createNary(
            built, {kind, bound, formula, expr_t::createDouble(probability, start, end)}, start,
            end));
    }

    // Builds a node of four children in either form. Without until, the left side is filled with
    // true, so that the formula is always the last child.
    void ExpressionBuilder::exprProbaQuantitative(int32_t boundKind, node_kind_t pathKind,
                                                  bool untilForm)
    {
        expr_t left;
        expr_t formula;
        if (untilForm)
        {
            std::vector<expr_t> formulas = take(2);
            left = formulas[0];
            formula = formulas[1];
        }
        else
        {
            formula = take(1)[0];
            left = makeConstant(1);
            left.setType(type_t::createPrimitive(BOOL));
        }
        auto [kind, bound] = takeBound(boundKind);
        node_kind_t built = pathKind == PATH_BOX ? PROBA_BOX : PROBA_DIAMOND;
        fragments.push(expr_t::createNary(built, {kind, left, bound, formula}, start, end));
    }

    void ExpressionBuilder::exprProbaCompare(int32_t boundKind1, node_kind_t pathKind1,
                                             int32_t boundKind2, node_kind_t pathKind2)
    {
        // Operands come off in reverse: the second formula and its bound lie above the first pair.
        // Taking them in another order would mix up the two sides.
        expr_t formula2 = take(1)[0];
        auto [kind2, bound2] = takeBound(boundKind2);
        expr_t formula1 = take(1)[0];
        auto [kind1, bound1] = takeBound(boundKind1);
        fragments.push(expr_t::createNary(
            PROBA_CMP,
            {kind1, bound1, expr_t::createConstant(pathKind1), formula1, kind2, bound2,
             expr_t::createConstant(pathKind2), formula2},
            start, end));
    }

    void ExpressionBuilder::exprProbaExpected(int32_t boundKind, const char* aggregate)
    {
        // Both operands and the bound are taken before the aggregate is checked, so the failing
        // path has removed the whole query when it pushes its substitute.
        std::vector<expr_t> operands = take(2);
        auto [kind, bound] = takeBound(boundKind);
        if (std::string(aggregate) != "min" && std::string(aggregate) != "max")
        {
            // The query is still taken off the stack as one expression, so
            // that no operand of it is mistaken for the query.
            exprFalse();
            throw TypeException("min or max expected");
        }
        int32_t flag = std::string(aggregate) == "max" ? 1 : 0;
        fragments.push(expr_t::createNary(
            PROBA_EXP, {kind, bound, operands[0], operands[1], expr_t::createConstant(flag)},
            start, end));
    }

    // Expects the bound, then the expressions, then the stop condition if there is one, and takes
    // them from the top down. The children are runs, bound kind, bound and the expressions: two
    // expressions give 5 children, or 7 with the stop condition and its count.
    void ExpressionBuilder::exprSimulate(int32_t runs, int32_t boundKind, uint32_t expressions,
                                         bool hasStop, int32_t stopCount)
    {
        expr_t stop;
        if (hasStop)
            stop = take(1)[0];
        std::vector<expr_t> values = take(expressions);
        auto [kind, bound] = takeBound(boundKind);
        std::vector<expr_t> children = {expr_t::createConstant(runs), kind, bound};
        children.insert(children.end(), values.begin(), values.end());
        if (hasStop)
        {
            children.push_back(stop);
            children.push_back(expr_t::createConstant(stopCount));
        }
        fragments.push(
            expr_t::createNary(hasStop ? SIMULATE_REACH : SIMULATE, children, start, end));
    }

    void ExpressionBuilder::exprMitlAtom()
    {
        expr_t formula = take(1)[0];
        fragments.push(expr_t::createUnary(MITL_ATOM, formula, start, end));
    }

    void ExpressionBuilder::exprMitlNext()
    {
        expr_t formula = take(1)[0];
        fragments.push(expr_t::createUnary(MITL_NEXT, formula, start, end));
    }

    void ExpressionBuilder::exprMitlConj()
    {
        std::vector<expr_t> operands = take(2);
        fragments.push(expr_t::createBinary(MITL_CONJ, operands[0], operands[1], start, end));
    }

    void ExpressionBuilder::exprMitlDisj()
    {
        std::vector<expr_t> operands = take(2);
        fragments.push(expr_t::createBinary(MITL_DISJ, operands[0], operands[1], start, end));
    }

    void ExpressionBuilder::exprMitlUntil()
    {
        expr_t formula = take(1)[0];
        fragments.push(expr_t::createUnary(MITL_FORMULA, formula, start, end));
    }

    // The interval is not on the stack: the two limits arrive as numbers and are placed as
    // constants between the left and right operands, giving four children. exprMitlRelease uses
    // the same layout.
    void ExpressionBuilder::exprMitlUntil(int32_t lower, int32_t upper)
    {
        std::vector<expr_t> operands = take(2);
        fragments.push(expr_t::createNary(MITL_UNTIL,
                                          {operands[0], expr_t::createConstant(lower),
                                           expr_t::createConstant(upper), operands[1]},
                                          start, end));
    }

    void ExpressionBuilder::exprMitlRelease(int32_t lower, int32_t upper)
    {
        std::vector<expr_t> operands = take(2);
        fragments.push(expr_t::createNary(MITL_RELEASE,
                                          {operands[0], expr_t::createConstant(lower),
                                           expr_t::createConstant(upper), operands[1]},
                                          start, end));
    }

    // Returns the node instead of pushing it, unlike the other builders, and leaves the fragment
    // stack alone. The two fields are looked up by name in the record the system names, and each
    // is typed as a truth value.
    expr_t ExpressionBuilder::exprLminLmax()
    {
        sym_t record;
        resolve(system->getLminLmaxRecord(), record);
        auto select = [&](const char* field) {
            expr_t identifier = expr_t::createIdentifier(record);
            int32_t index = identifier.getType().findLabel(field);
            return expr_t::createDot(identifier, index, start, end,
                                     type_t::createPrimitive(BOOL));
        };
        expr_t lmin = select("lmin");
        expr_t lmax = select("lmax");
        return expr_t::createBinary(LMIN_LMAX, lmin, lmax, start, end);
    }
}
