/*
 * Builds a model's code word by word and shortens it while it is being written. The instruction
 * start addresses in starts_ form a window, which the peephole rules match from its end after an
 * append. Rules that re-emit go back through emit, so rewriting recurses until no rule applies.
 * Block boundaries empty the window, which keeps addresses already handed out valid. Each emit
 * also raises the stack bounds, from which the stack capacities and the call limits follow.
 */
#include "verifier/compiler/program.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "verifier/compiler/arithmetic.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/variable.h"

namespace {

// Read once before the command loop starts; any value counts.
constexpr int8_t operandCounts[Program::opcodeCount] = {
    1, 0, 1, 1, 0, 0, 0, 0, 0, 0, // push .. bor
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // bxor .. store
    1, 2, 2, 1, 0, 1, 0, 0, 0, 0, // storeN .. pop
    0, 0, 1, 1, 3, 2, 1, 1, 0, 0, // swap .. return
    0, 0, 2, 0, 0, 0, 0, 0, 0, 0, // assert, ..
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// The table is positional, so an opcode inserted or removed without its count would shift later
// entries. These samples catch such a shift at several points, and the last one ties the enum's
// end to the table's length.
static_assert(operandCounts[int32_t(Opcode::push)] == 1);
static_assert(operandCounts[int32_t(Opcode::storeN)] == 1);
static_assert(operandCounts[int32_t(Opcode::cexpri)] == 3);
static_assert(operandCounts[int32_t(Opcode::array)] == 2);
static_assert(operandCounts[int32_t(Opcode::jmpz)] == 1);
static_assert(operandCounts[int32_t(Opcode::call)] == 0);
static_assert(operandCounts[int32_t(Opcode::opDoublePush)] == 2);
static_assert(int32_t(Opcode::nop) == Program::opcodeCount - 1);

// The stacks are kept at least twice as deep as the bounds: a call checks
// that the deepest any one activation can go still fits above the current
// top, and a run without recursion must always pass that check.
constexpr int64_t boundLimit = std::numeric_limits<int32_t>::max() / 4;

} // namespace

// The two array sizes must equal the initial capacities in the header. With no token given, stop_
// points at the program's own, so honourStop needs no null test.
Program::Program(const SystemRef& system, base::SeedSequence& seeds, bool optimise,
                 const StopToken* stop)
    : optimising_(optimise), system_(system.get()), integerStack_(new int32_t[1024]), doubleStack_(new double[512]),
      random_(seeds), stop_(stop ? stop : &unstopped_)
{
    // Sets the call limits, which are null until then; the initial arrays are large enough to be
    // kept.
    growStacks();
    execute(nullptr, -1);
}

Program::~Program() = default;

int32_t Program::getOperandCount(Opcode opcode)
{
    const auto k = int32_t(opcode);
    if (k < 0 || k >= opcodeCount)
        throw Bug("Unsupported operation");
    return operandCounts[k];
}

// The address must be that of an instruction's first word, since an operand can happen to equal a
// handler word and would then decode as one.
Opcode Program::getOpcode(int32_t address) const
{
    auto found = opcodes_.find(code_[std::size_t(address)]);
    if (found == opcodes_.end())
        throw Bug("Unsupported operation");
    return found->second;
}

// Code and positions grow together, one range per word, so an index into one is valid in the
// other.
void Program::append(TextRange position, int32_t word)
{
    positions_.push_back(position);
    code_.push_back(word);
}

// An index outside the variables is passed over here without an error, as is a program that has no
// system.
void Program::fixVariable(int32_t index)
{
    if (system_ != nullptr && index >= 0 && index < system_->getVariableCount())
        system_->getVariable(index);
}

void Program::emit(TextRange position, Opcode opcode, int32_t a, int32_t b, int32_t c)
{
    if (opcode == Opcode::lid || opcode == Opcode::storeI || opcode == Opcode::storeIPop)
        fixVariable(a);
    // Looked up before the first append, so an unknown opcode leaves the code and the window as
    // they were.
    const int32_t count = getOperandCount(opcode);
    starts_.push_back(uint32_t(code_.size()));
    append(position, handlerWord(opcode));
    const int32_t operands[3] = {a, b, c};
    for (int32_t k = 0; k < count; ++k)
        append(position, operands[k]);

    // The bounds only grow: code dropped by a rule, truncate or rewind stays counted. From a bound
    // of 1, push 2, push 3, plus leaves the bound at 3, although folding keeps a single push.
    int64_t integers = 0;
    int64_t doubles = 0;
    switch (opcode) {
    case Opcode::push:
    case Opcode::lid:
    case Opcode::storeI:
    case Opcode::copy:
    case Opcode::cexpri:
    case Opcode::call:
        integers = 1;
        break;
    case Opcode::loadN:
        integers = a > 0 ? a : 0;
        break;
    case Opcode::opDoublePush:
    case Opcode::opDoubleLoad:
    case Opcode::opInt2Double:
        doubles = 1;
        break;
    default:
        break;
    }
    // Summed in 64 bits, so a huge loadN count cannot wrap around and pass the test.
    if (integers + integerBound_ > boundLimit || doubles + doubleBound_ > boundLimit)
        throw std::bad_alloc();
    integerBound_ += int32_t(integers);
    doubleBound_ += int32_t(doubles);
    growStacks();

    // Code after a halt or return is entered at an address of its own, so the next instruction
    // must not be merged with what stands before it.
    if (opcode == Opcode::halt || opcode == Opcode::return_) {
        starts_.clear();
        return;
    }
    if (optimising_)
        optimise();
}

// The bit pattern is split, not the number: 1.0 becomes the operands 0 and 1072693248.
void Program::emitDouble(TextRange position, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    emit(position, Opcode::opDoublePush, int32_t(uint32_t(bits)), int32_t(uint32_t(bits >> 32)));
}

void Program::growStacks()
{
    // What the stacks hold between runs is of no use, so nothing is copied.
    if (2 * int64_t(integerBound_) > int64_t(integerCapacity_)) {
        // Growing to four times the bound leaves room before the next allocation: a bound of 513
        // needs 1026 cells, more than 1024, so 2052 are allocated. boundLimit keeps this product
        // within 32 bits.
        const auto capacity = uint32_t(4 * int64_t(integerBound_));
        integerStack_.reset(new int32_t[capacity]);
        integerCapacity_ = capacity;
    }
    if (2 * int64_t(doubleBound_) > int64_t(doubleCapacity_)) {
        const auto capacity = uint32_t(4 * int64_t(doubleBound_));
        doubleStack_.reset(new double[capacity]);
        doubleCapacity_ = capacity;
    }
    // Recomputed even when nothing was reallocated, because a larger bound alone lowers the
    // limits. With 1024 cells and a bound of 10, a call may start from cell 1014 at most.
    integerCallLimit_ = integerStack_.get() + (integerCapacity_ - uint32_t(integerBound_));
    doubleCallLimit_ = doubleStack_.get() + (doubleCapacity_ - uint32_t(doubleBound_));
}

// A rule reaching across this address could remove or move the instruction that a jump expects to
// find here.
int32_t Program::beginBlock()
{
    starts_.clear();
    return getCodeSize();
}

// The nops are appended without entering starts_, so no rule sees them and their addresses hold
// until they are patched.
int32_t Program::reserve(TextRange position, int32_t n)
{
    starts_.clear();
    const int32_t first = getCodeSize();
    for (int32_t k = 0; k < n; ++k)
        append(position, handlerWord(Opcode::nop));
    return first;
}

// With the window emptied, later rules cannot touch code before the mark, so the saved start
// addresses are still right when rewind restores them.
int32_t Program::mark()
{
    marks_.push_back(starts_);
    starts_.clear();
    return getCodeSize();
}

// Takes the address returned by the latest open mark; there must be one, as the saved windows are
// popped last in, first out.
void Program::rewind(int32_t address)
{
    truncate(address);
    starts_ = std::move(marks_.back());
    marks_.pop_back();
}

// The address must not exceed the code size, or resize would add zero words. An instruction that
// starts before the address stays in the window even if its operands are cut off.
void Program::truncate(int32_t address)
{
    code_.resize(std::size_t(address));
    positions_.resize(std::size_t(address));
    while (!starts_.empty() && starts_.back() >= uint32_t(address))
        starts_.pop_back();
}

// The rules look at the last instructions of the window only, so code before
// a block boundary (a jump target, an entry) never changes. A rule that ends
// in "again" has shortened the code and the window is looked at once more; a
// rule that re-emits has had that done by emit.
void Program::optimise()
{
    // Longer patterns are tried first, and one rule applies per round. For push 2, push 3, plus,
    // the first round leaves push 5 and asks for another, which finds nothing more to do.
    for (;;) {
        const std::size_t n = starts_.size();
        Rewrite rewrite = Rewrite::none;
        const uint32_t d = n >= 1 ? starts_[n - 1] : 0;
        const uint32_t c = n >= 2 ? starts_[n - 2] : 0;
        const uint32_t b = n >= 3 ? starts_[n - 3] : 0;
        if (n >= 4)
            rewrite = optimiseFour(starts_[n - 4], b, c, d);
        if (rewrite == Rewrite::none && n >= 3)
            rewrite = optimiseThree(b, c, d);
        if (rewrite == Rewrite::none && n >= 2)
            rewrite = optimiseTwo(c, d);
        if (rewrite == Rewrite::none && n >= 1)
            rewrite = optimiseOne(d);
        if (rewrite != Rewrite::again)
            return;
    }
}

// A clock bound whose indices and value are all constant becomes one instruction. The value and
// the strictness flag are packed into one word, so cexpri needs just three operands.
Program::Rewrite Program::optimiseFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    if (is(a, Opcode::push) && is(b, Opcode::push) && is(c, Opcode::push) && is(d, Opcode::cexpr)) {
        const int32_t i = operand(a, 1);
        const int32_t j = operand(b, 1);
        const int32_t bound = arithmetic::encodeBound(operand(c, 1), operand(d, 1) != 0);
        const TextRange position = positions_[a];
        truncate(int32_t(a));
        emit(position, Opcode::cexpri, i, j, bound);
        return Rewrite::done;
    }
    return Rewrite::none;
}

// Handles two constant operands, a swap of two simple loads, and a double negation. The position
// is copied first, since truncate drops its entry before emit needs it.
Program::Rewrite Program::optimiseThree(uint32_t b, uint32_t c, uint32_t d)
{
    const TextRange position = positions_[b];
    const Opcode last = getOpcode(int32_t(d));
    if (is(b, Opcode::push) && is(c, Opcode::push)) {
        const int32_t x = operand(b, 1);
        const int32_t y = operand(c, 1);
        int32_t folded;
        bool folds = true;
        switch (last) {
        case Opcode::plus: folded = arithmetic::plus(x, y); break;
        case Opcode::mult: folded = arithmetic::mult(x, y); break;
        case Opcode::band: folded = x & y; break;
        case Opcode::bor: folded = x | y; break;
        case Opcode::bxor: folded = x ^ y; break;
        case Opcode::and_: folded = arithmetic::logicalAnd(x, y); break;
        case Opcode::lt: folded = x < y ? 1 : 0; break;
        case Opcode::le: folded = x <= y ? 1 : 0; break;
        case Opcode::eq: folded = x == y ? 1 : 0; break;
        case Opcode::min: folded = arithmetic::minimum(x, y); break;
        case Opcode::max: folded = arithmetic::maximum(x, y); break;
        default: folds = false; folded = 0; break;
        }
        if (folds) {
            // The result overwrites the first push in place, and everything from the second push
            // on is dropped.
            operand(b, 1) = folded;
            truncate(int32_t(c));
            return Rewrite::again;
        }
        if (last == Opcode::opRational2Double) {
            // A zero denominator is reported while compiling, at the range of the numerator's
            // push. Otherwise 1 and 4 become a single push of 0.25.
            if (y == 0)
                throw CannotEvaluateExpression("Division by zero", position.first, position.second);
            truncate(int32_t(b));
            emitDouble(position, double(x) / double(y));
            return Rewrite::done;
        }
        if (last == Opcode::store) {
            truncate(int32_t(b));
            emit(position, Opcode::storeI, x, y);
            return Rewrite::done;
        }
    }
    if (last == Opcode::swap && (is(b, Opcode::push) || is(b, Opcode::lid)) &&
        (is(c, Opcode::push) || is(c, Opcode::lid))) {
        // Both loads take two words, so the exchange keeps every address.
        truncate(int32_t(d));
        std::swap(code_[b], code_[c]);
        std::swap(code_[b + 1], code_[c + 1]);
        return Rewrite::again;
    }
    if (last == Opcode::not_ && is(c, Opcode::not_) &&
        (is(b, Opcode::and_) || is(b, Opcode::lt) || is(b, Opcode::le) || is(b, Opcode::eq) ||
         is(b, Opcode::not_))) {
        // These already yield 0 or 1, which a double negation gives back.
        truncate(int32_t(c));
        return Rewrite::done;
    }
    return Rewrite::none;
}

// Mostly joins a constant with the instruction that consumes it; the last three rules fuse memory
// operations and need no constant.
Program::Rewrite Program::optimiseTwo(uint32_t c, uint32_t d)
{
    const TextRange position = positions_[c];
    const Opcode last = getOpcode(int32_t(d));
    if (is(c, Opcode::push)) {
        const int32_t v = operand(c, 1);
        switch (last) {
        // Both instructions start with the same operand layout, so only the handler word changes.
        // The next round may turn the lid into a push: if variable 7 is a constant 42, push 7,
        // load ends as push 42.
        case Opcode::load:
            fixVariable(v);
            code_[c] = handlerWord(Opcode::lid);
            truncate(int32_t(d));
            return Rewrite::again;
        case Opcode::uminus:
        case Opcode::not_:
            operand(c, 1) = last == Opcode::uminus ? arithmetic::negate(v) : (v == 0 ? 1 : 0);
            truncate(int32_t(d));
            return Rewrite::again;
        // Adding 0 leaves the value below unchanged, so both instructions go, whatever computed
        // that value.
        case Opcode::plus:
            if (v != 0)
                break;
            truncate(int32_t(c));
            return Rewrite::done;
        case Opcode::mult:
            if (v != 1)
                break;
            truncate(int32_t(c));
            return Rewrite::done;
        case Opcode::array: {
            // An index out of the array is left for the run to report, if the
            // code ever runs.
            const int32_t n = operand(d, 1);
            const int32_t size = operand(d, 2);
            // For index 2 of 5 elements of size 3, this emits push 6, plus. If push 10 stands
            // before it, the emit of plus folds the whole to push 16.
            if (v >= 0 && v < n) {
                truncate(int32_t(c));
                emit(position, Opcode::push, arithmetic::mult(v, size));
                emit(position, Opcode::plus);
            }
            return Rewrite::done;
        }
        // A second push lets later rules see both constants, which a copy would hide.
        case Opcode::copy:
            truncate(int32_t(d));
            emit(position, Opcode::push, v);
            return Rewrite::done;
        case Opcode::opInt2Double:
            truncate(int32_t(c));
            emitDouble(position, double(v));
            return Rewrite::done;
        default:
            break;
        }
    }
    if (is(c, Opcode::load) && last == Opcode::store) {
        truncate(int32_t(c));
        emit(position, Opcode::assignN, 1);
        return Rewrite::done;
    }
    // The counts must agree. As loadN and assignN each have one operand, the count already in
    // place serves the new instruction.
    if (is(c, Opcode::loadN) && last == Opcode::storeN && operand(c, 1) == operand(d, 1)) {
        code_[c] = handlerWord(Opcode::assignN);
        truncate(int32_t(d));
        return Rewrite::done;
    }
    // Both forms take the same two operands, so replacing the handler word is enough.
    if (is(c, Opcode::storeI) && last == Opcode::pop) {
        code_[c] = handlerWord(Opcode::storeIPop);
        truncate(int32_t(d));
        return Rewrite::done;
    }
    return Rewrite::none;
}

// Replaces a constant variable by its value and shortens block moves of one cell. An index outside
// the variables is left as it is.
Program::Rewrite Program::optimiseOne(uint32_t d)
{
    if (is(d, Opcode::lid)) {
        const int32_t k = operand(d, 1);
        if (k < 0 || k >= system_->getVariableCount())
            return Rewrite::none;
        Variable* variable = system_->getVariable(k);
        if (!variable->isConstant())
            return Rewrite::none;
        // No state exists during compilation; a null one is passed because the variable is
        // constant.
        const int32_t value = variable->evaluate(nullptr);
        const TextRange position = positions_[d];
        truncate(int32_t(d));
        emit(position, Opcode::push, value);
        return Rewrite::done;
    }
    if ((is(d, Opcode::loadN) || is(d, Opcode::storeN)) && operand(d, 1) == 1) {
        code_[d] = handlerWord(is(d, Opcode::loadN) ? Opcode::load : Opcode::store);
        // Drops the operand word; the handler word stays in the window.
        truncate(int32_t(d + 1));
        return Rewrite::again;
    }
    return Rewrite::none;
}

// The pointer must point into code_, as its distance from the start selects the source range.
void Program::fail(const char* message, const int32_t* instruction) const
{
    const TextRange position = positions_[std::size_t(instruction - code_.data())];
    throw CannotEvaluateExpression(message, position.first, position.second);
}

// The lookup inserts an empty handle for a new value, which is then filled. The returned reference
// stays valid as more constants are added, since map nodes do not move.
const ExpressionRef& Program::sharedConstant(int32_t value)
{
    ExpressionRef& shared = constants_[value];
    if (!shared)
        shared = new Constant(value);
    return shared;
}
