// The byte-code interpreter. It runs every guard, invariant and update of
// every explored transition, so it is written for speed: the top of the
// integer stack lives in a local (a push first stores the old top, which is
// why cell 0 exists: it receives the initial top), operands are read inline,
// the stacks were sized while the code was emitted, and nothing is allocated.
//
// Two dispatch schemes share the handlers below. The threaded one (g++ and
// clang++, labels as values) stores in each handler word the offset of the
// handler's label from a base label and jumps through it, one indirect jump
// per instruction. The portable one (KORVEN_SWITCH_INTERPRETER, or a compiler
// without labels as values) stores the opcode and dispatches through a switch.

#include <cmath>
#include <cstring>

#include "verifier/compiler/arithmetic.h"
#include "verifier/compiler/program.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/state.h"
#include "verifier/system/variable.h"

#if defined(KORVEN_SWITCH_INTERPRETER) || !defined(__GNUC__)
#define KORVEN_THREADED_CODE 0
#else
#define KORVEN_THREADED_CODE 1
#endif

// The handler table holds offsets taken inside one copy of the function, so
// no other copy (inlined or specialised for a constant entry) may run them.
#if KORVEN_THREADED_CODE && defined(__clang__)
#define KORVEN_SINGLE_COPY __attribute__((noinline))
#elif KORVEN_THREADED_CODE
#define KORVEN_SINGLE_COPY __attribute__((noinline, noclone))
#else
#define KORVEN_SINGLE_COPY
#endif

#define KORVEN_OPCODES(X)                                                                      \
    X(push) X(load) X(loadN) X(lid) X(plus) X(mult) X(div) X(mod) X(band) X(bor) X(bxor)      \
    X(blsh) X(brsh) X(and_) X(lt) X(le) X(eq) X(min) X(max) X(store) X(storeN) X(storeI)       \
    X(storeIPop) X(assignN) X(increment) X(compareN) X(uminus) X(not_) X(copy) X(pop) X(swap) \
    X(clockCopy) X(clockCopyN) X(cexpr) X(cexpri) X(array) X(jmp) X(jmpz) X(halt) X(call)      \
    X(return_) X(assert) X(opDoublePush) X(opDoubleStore) X(opDoublePlus) X(opDoubleMinus)    \
    X(opDoubleMul) X(opDoubleDiv) X(opDoubleNeg) X(opDoubleLoad) X(opInt2Double)              \
    X(opDoubleRet) X(opRational2Double) X(opDoubleCos) X(opDoubleSin) X(opDoubleExp)          \
    X(opDoubleLog) X(opDoubleSqrt) X(opDoubleRandom) X(clockCopyOffset) X(nop)

namespace {

#define KORVEN_COUNT(name) +1
static_assert(0 KORVEN_OPCODES(KORVEN_COUNT) == Program::opcodeCount);
#undef KORVEN_COUNT

double readDouble(const int32_t* words)
{
    const uint64_t bits = uint64_t(uint32_t(words[0])) | uint64_t(uint32_t(words[1])) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

#if KORVEN_THREADED_CODE
#define HANDLER(name) op_##name:
#define DISPATCH() goto* (dispatchBase + *pc)
#else
#define HANDLER(name) case Opcode::name:
#define DISPATCH() continue
#endif
// Blocks rather than do-while wrappers: in the switch build DISPATCH is a
// continue, which must reach the dispatch loop.
#define NEXT(words)        \
    {                      \
        pc += (words);     \
        DISPATCH();        \
    }
#define PUSH(value)                 \
    do {                            \
        const int32_t v_ = (value); \
        *sp = tos;                  \
        ++sp;                       \
        tos = v_;                   \
    } while (false)
#define POP() (tos = *--sp)
// x is the value below the top, y the top; the result replaces both.
#define BINARY(expression)       \
    {                            \
        const int32_t y = tos;   \
        const int32_t x = *--sp; \
        tos = (expression);      \
        NEXT(1);                 \
    }
#define DOUBLE_BINARY(op)        \
    {                            \
        const double y = *--dsp; \
        dsp[-1] = dsp[-1] op y;  \
        NEXT(1);                 \
    }

KORVEN_SINGLE_COPY int32_t Program::execute(PublicState* state, int32_t entry)
{
#if KORVEN_THREADED_CODE
    const char* const dispatchBase = static_cast<const char*>(&&dispatch_base);
#endif
    if (entry < 0) {
        opcodes_.clear();
#if KORVEN_THREADED_CODE
#define KORVEN_LABEL(name) &&op_##name,
        static const void* const labels[opcodeCount] = {KORVEN_OPCODES(KORVEN_LABEL)};
#undef KORVEN_LABEL
        for (int32_t k = 0; k < opcodeCount; ++k)
            handlers_[k] = int32_t(static_cast<const char*>(labels[k]) - dispatchBase);
#else
        for (int32_t k = 0; k < opcodeCount; ++k)
            handlers_[k] = k;
#endif
        for (int32_t k = 0; k < opcodeCount; ++k)
            opcodes_.emplace(handlers_[k], Opcode(k));
        // Two handlers at one address could not be told apart by getOpcode.
        if (opcodes_.size() != std::size_t(opcodeCount))
            throw Bug("Internal error");
        return 0;
    }

    const int32_t* const code = code_.data();
    const int32_t* pc = code + entry;
    int32_t* const stack = integerStack_.get();
    int32_t* sp = stack;
    int32_t tos = 0;
    double* const doubles = doubleStack_.get();
    double* dsp = doubles;
    int32_t frame = 0;
    const VariableRef* const variables = system_ ? system_->getVariables().data() : nullptr;
    const int32_t* const access = system_ ? system_->getVariableAccess() : nullptr;
    // A variable named in the code itself has an object of its own (the
    // program makes sure of it), read and written through it.
    auto fixedValue = [&](int32_t k) { return variables[k]->getValue(state); };
    auto fixedAssign = [&](int32_t k, int32_t v) {
        if (!variables[k]->setValue(state, v))
            fail("Assignment is out of range", pc);
    };
    // At a computed index an integer cell is read and written in place, the
    // cells of arrays of integers included, which have no object of their
    // own: at their index stands their block's, with their range. The other
    // cells of a block are reached through it.
    auto block = [&](int32_t k) -> const CellBlockVariable& {
        return static_cast<const CellBlockVariable&>(*variables[k]);
    };
    auto value = [&](int32_t k) {
        const int32_t a = access[k];
        if (a >= 0)
            return static_cast<const PublicState*>(state)->getVariables()[a];
        if (a != -1) {
            if (a != System::throughBlock)
                return -2 - a;
            const CellBlockVariable& cells = block(k);
            return cells.cellValue(state, k - cells.getIndex());
        }
        return variables[k]->getValue(state);
    };
    auto store = [&](int32_t k, int32_t v) {
        const int32_t a = access[k];
        if (a < 0) {
            if (a != System::throughBlock)
                return variables[k]->setValue(state, v);
            const CellBlockVariable& cells = block(k);
            return cells.setCellValue(state, k - cells.getIndex(), v);
        }
        const Variable& variable = *variables[k];
        if (v < variable.getMin() || v > variable.getMax())
            return false;
        state->getVariables()[a] = v;
        return true;
    };
    auto assign = [&](int32_t k, int32_t v) {
        if (!store(k, v))
            fail("Assignment is out of range", pc);
    };

#if KORVEN_THREADED_CODE
dispatch_base:
    DISPATCH();
#else
    for (;;) {
        switch (Opcode(*pc)) {
#endif

    HANDLER(push)
        PUSH(pc[1]);
        NEXT(2);
    HANDLER(load)
        tos = value(tos);
        NEXT(1);
    HANDLER(loadN)
    {
        const int32_t n = pc[1];
        const int32_t first = tos;
        POP();
        for (int32_t k = 0; k < n; ++k)
            PUSH(value(first + k));
        NEXT(2);
    }
    HANDLER(lid)
        PUSH(fixedValue(pc[1]));
        NEXT(2);
    HANDLER(plus)
        BINARY(arithmetic::plus(x, y));
    HANDLER(mult)
        BINARY(arithmetic::mult(x, y));
    HANDLER(div)
        if (tos == 0)
            fail("Division by zero", pc);
        BINARY(arithmetic::div(x, y));
    HANDLER(mod)
        if (tos == 0)
            fail("Division by zero", pc);
        BINARY(arithmetic::mod(x, y));
    HANDLER(band)
        BINARY(x & y);
    HANDLER(bor)
        BINARY(x | y);
    HANDLER(bxor)
        BINARY(x ^ y);
    HANDLER(blsh)
        if (tos < 0)
            fail("Left shift count is negative", pc);
        BINARY(arithmetic::leftShift(x, y));
    HANDLER(brsh)
        if (tos < 0)
            fail("Right shift count is negative", pc);
        BINARY(arithmetic::rightShift(x, y));
    HANDLER(and_)
        BINARY(arithmetic::logicalAnd(x, y));
    HANDLER(lt)
        BINARY(x < y ? 1 : 0);
    HANDLER(le)
        BINARY(x <= y ? 1 : 0);
    HANDLER(eq)
        BINARY(x == y ? 1 : 0);
    HANDLER(min)
        BINARY(arithmetic::minimum(x, y));
    HANDLER(max)
        BINARY(arithmetic::maximum(x, y));
    HANDLER(store)
    {
        const int32_t v = tos;
        POP();
        assign(tos, v);
        NEXT(1);
    }
    HANDLER(storeN)
    {
        const int32_t n = pc[1];
        *sp = tos;
        const int32_t* values = sp - n + 1;
        const int32_t first = values[-1];
        for (int32_t k = 0; k < n; ++k)
            assign(first + k, values[k]);
        sp -= n;
        tos = first;
        NEXT(2);
    }
    HANDLER(storeI)
        PUSH(pc[1]);
        fixedAssign(pc[1], pc[2]);
        NEXT(3);
    HANDLER(storeIPop)
        fixedAssign(pc[1], pc[2]);
        NEXT(3);
    HANDLER(assignN)
    {
        const int32_t n = pc[1];
        const int32_t source = tos;
        POP();
        for (int32_t k = 0; k < n; ++k)
            assign(tos + k, value(source + k));
        NEXT(2);
    }
    HANDLER(increment)
    {
        const int32_t delta = tos;
        POP();
        // Summed without signed overflow, which would be undefined.
        if (!store(tos, int32_t(uint32_t(value(tos)) + uint32_t(delta))))
            fail("Assignment is out of range", pc);
        NEXT(1);
    }
    HANDLER(compareN)
    {
        const int32_t n = pc[1];
        const int32_t b = tos;
        const int32_t a = *--sp;
        tos = 1;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t right = value(b + k);
            if (value(a + k) != right) {
                tos = 0;
                break;
            }
        }
        NEXT(2);
    }
    HANDLER(uminus)
        tos = arithmetic::negate(tos);
        NEXT(1);
    HANDLER(not_)
        tos = tos == 0 ? 1 : 0;
        NEXT(1);
    HANDLER(copy)
        *sp = tos;
        ++sp;
        NEXT(1);
    HANDLER(pop)
        POP();
        NEXT(1);
    HANDLER(swap)
    {
        const int32_t below = sp[-1];
        sp[-1] = tos;
        tos = below;
        NEXT(1);
    }
    HANDLER(clockCopy)
    {
        const int32_t j = tos;
        POP();
        state->updateClock(uint32_t(value(tos)), uint32_t(j));
        NEXT(1);
    }
    HANDLER(clockCopyOffset)
    {
        // [a j d]: the clock of cell a takes clock j's value plus d.
        const int32_t d = tos;
        POP();
        const int32_t j = tos;
        POP();
        if (!state->updateClockOffset(uint32_t(value(tos)), uint32_t(j), d))
            fail("Assignment is out of range", pc);
        NEXT(1);
    }
    HANDLER(clockCopyN)
    {
        const int32_t n = pc[1];
        const int32_t source = tos;
        POP();
        for (int32_t k = 0; k < n; ++k) {
            const int32_t target = value(tos + k);
            state->updateClock(uint32_t(target), uint32_t(value(source + k)));
        }
        NEXT(2);
    }
    HANDLER(cexpr)
    {
        const int32_t bound = tos;
        const int32_t j = *--sp;
        const int32_t i = *--sp;
        tos = state->satisfies(uint32_t(i), uint32_t(j),
                               arithmetic::encodeBound(bound, pc[1] != 0))
                  ? 1
                  : 0;
        NEXT(2);
    }
    HANDLER(cexpri)
        PUSH(state->satisfies(uint32_t(pc[1]), uint32_t(pc[2]), pc[3]) ? 1 : 0);
        NEXT(4);
    HANDLER(array)
    {
        const int32_t index = tos;
        if (index < 0 || index >= pc[1])
            fail("Index out of range", pc);
        POP();
        tos = arithmetic::plus(tos, arithmetic::mult(index, pc[2]));
        NEXT(3);
    }
    // Only a jump back can close a loop, and a loop of the model's code
    // may never end: there the stop is read. A jump taken forward, in the
    // short circuits of guards, pays a comparison of two registers; a
    // jmpz that falls through pays nothing.
    HANDLER(jmp)
    {
        const int32_t* const target = code + pc[1];
        if (target <= pc) [[unlikely]]
            honourStop();
        pc = target;
        DISPATCH();
    }
    HANDLER(jmpz)
    {
        const int32_t condition = tos;
        POP();
        if (condition != 0)
            NEXT(2);
        const int32_t* const target = code + pc[1];
        if (target <= pc) [[unlikely]]
            honourStop();
        pc = target;
        DISPATCH();
    }
    HANDLER(halt)
        *sp = tos;
        return int32_t(sp - stack);
    HANDLER(call)
    {
        // A function's entry is a constant of its own.
        const int32_t target = fixedValue(tos);
        tos = int32_t(pc + 1 - code);
        PUSH(frame);
        frame = int32_t(sp - stack);
        // The bounds cover one activation of every piece of code; a function
        // that is already active (recursion) may need them once more, which
        // must still fit above the current tops.
        if (sp > integerCallLimit_ || dsp > doubleCallLimit_) [[unlikely]]
            fail("Recursion too deep", pc);
        pc = code + target;
        DISPATCH();
    }
    HANDLER(return_)
    {
        *sp = tos;
        pc = code + stack[frame - 1];
        sp = stack + frame - 2;
        frame = stack[frame];
        tos = *sp;
        DISPATCH();
    }
    HANDLER(assert)
        if (tos == 0)
            fail("Assertion failure", pc);
        POP();
        NEXT(1);
    HANDLER(opDoublePush)
        *dsp++ = readDouble(pc + 1);
        NEXT(3);
    HANDLER(opDoubleStore)
    {
        const double v = *--dsp;
        state->setClockValue(uint32_t(value(tos)), v);
        NEXT(1);
    }
    HANDLER(opDoublePlus)
        DOUBLE_BINARY(+);
    HANDLER(opDoubleMinus)
        DOUBLE_BINARY(-);
    HANDLER(opDoubleMul)
        DOUBLE_BINARY(*);
    HANDLER(opDoubleDiv)
    {
        const double y = dsp[-1];
        if (y >= -arithmetic::divisionEpsilon && y <= arithmetic::divisionEpsilon)
            fail("Division by zero", pc);
        DOUBLE_BINARY(/);
    }
    HANDLER(opDoubleNeg)
        dsp[-1] = -dsp[-1];
        NEXT(1);
    HANDLER(opDoubleLoad)
    {
        const int32_t clock = tos;
        POP();
        double v = 0.0;
        state->getClockValue(uint32_t(clock), v);
        *dsp++ = v;
        NEXT(1);
    }
    HANDLER(opInt2Double)
        *dsp++ = double(tos);
        POP();
        NEXT(1);
    HANDLER(opDoubleRet)
        state->doubleResult = *--dsp;
        NEXT(1);
    HANDLER(opRational2Double)
    {
        const int32_t y = tos;
        if (y == 0)
            fail("Division by zero", pc);
        const int32_t x = *--sp;
        POP();
        *dsp++ = double(x) / double(y);
        NEXT(1);
    }
    HANDLER(opDoubleCos)
        dsp[-1] = std::cos(dsp[-1]);
        NEXT(1);
    HANDLER(opDoubleSin)
        dsp[-1] = std::sin(dsp[-1]);
        NEXT(1);
    HANDLER(opDoubleExp)
        dsp[-1] = std::exp(dsp[-1]);
        NEXT(1);
    HANDLER(opDoubleLog)
        if (dsp[-1] <= 0.0)
            fail("Log of non-positive number", pc);
        dsp[-1] = std::log(dsp[-1]);
        NEXT(1);
    HANDLER(opDoubleSqrt)
        if (dsp[-1] < 0.0)
            fail("Sqrt of negative number", pc);
        dsp[-1] = std::sqrt(dsp[-1]);
        NEXT(1);
    HANDLER(opDoubleRandom)
        dsp[-1] *= random_.uniform01();
        NEXT(1);
    HANDLER(nop)
        NEXT(1);

#if !KORVEN_THREADED_CODE
        default:
            throw Bug("Unsupported operation");
        }
    }
#endif
}
