// A system with a few variables, a state that records what byte code asks of
// its clocks, and helpers to write and read code, for the tests of the byte
// code, its optimiser, its interpreter and its listing.
#pragma once

#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "verifier/compiler/program.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/state.h"
#include "verifier/system/system.h"
#include "verifier/system/variable.h"

namespace vm_testing {

using ::noText;

// A state without a zone: integer and meta cells, and a record of every clock
// operation in the order asked.
class VmState : public PublicState
{
public:
    explicit VmState(System* system, int32_t cells = 16)
        : values(std::size_t(cells), 0), metas(std::size_t(cells), 0), system_(system)
    {
    }

    int32_t* getVariables() override { return values.data(); }
    const int32_t* getVariables() const override { return values.data(); }
    int32_t* getMetaVariables() override { return metas.data(); }
    bool constrain(const dbm::difference_t*, uint32_t) override { return true; }
    bool satisfies(uint32_t i, uint32_t j, dbm::entry_t bound) override
    {
        asked.emplace_back(i, j, bound);
        return answer;
    }
    void updateValue(uint32_t clock, int32_t value) override { resets.emplace_back(clock, value); }
    void updateClock(uint32_t i, uint32_t j) override { copies.emplace_back(i, j); }
    bool updateClockOffset(uint32_t i, uint32_t j, int32_t offset) override
    {
        offsetCopies.emplace_back(i, j, offset);
        return offsetAnswer;
    }
    Location* getLocation(int32_t) const override { return nullptr; }
    System* getSystem() const override { return system_; }
    void setClockValue(uint32_t clock, double value) override { written.emplace_back(clock, value); }
    void getClockValue(uint32_t clock, double& value) override { value = clockValues[clock]; }

    std::vector<int32_t> values;
    std::vector<int32_t> metas;
    std::vector<std::tuple<uint32_t, uint32_t, int32_t>> asked;
    bool answer = true;
    std::vector<std::pair<uint32_t, int32_t>> resets;
    std::vector<std::pair<uint32_t, uint32_t>> copies;
    std::vector<std::tuple<uint32_t, uint32_t, int32_t>> offsetCopies;
    bool offsetAnswer = true;
    std::vector<std::pair<uint32_t, double>> written;
    std::map<uint32_t, double> clockValues;

private:
    System* system_;
};

// One instruction as a test writes it; operands beyond the opcode's count are
// left out of comparisons.
struct Instr
{
    Opcode opcode;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

// opDoublePush of the value, low word first.
inline Instr doublePush(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {Opcode::opDoublePush, int32_t(uint32_t(bits)), int32_t(uint32_t(bits >> 32))};
}

// In an instruction list: the next instruction starts a new block.
constexpr Opcode boundary = Opcode(-1);

inline bool operator==(const Instr& x, const Instr& y)
{
    if (x.opcode != y.opcode)
        return false;
    const int32_t n = Program::getOperandCount(x.opcode);
    return (n < 1 || x.a == y.a) && (n < 2 || x.b == y.b) && (n < 3 || x.c == y.c);
}

inline std::ostream& operator<<(std::ostream& os, const Instr& instr)
{
    os << int32_t(instr.opcode);
    const int32_t n = Program::getOperandCount(instr.opcode);
    const int32_t operands[3] = {instr.a, instr.b, instr.c};
    for (int32_t k = 0; k < n; ++k)
        os << ' ' << operands[k];
    return os;
}

using Code = std::vector<Instr>;

// The instructions from the address to the end of the code.
inline Code decode(const Program& program, int32_t from = 0)
{
    Code code;
    const std::vector<int32_t>& words = program.getCode();
    for (int32_t address = from; address < program.getCodeSize();) {
        Instr instr{program.getOpcode(address)};
        const int32_t n = Program::getOperandCount(instr.opcode);
        int32_t* operands[3] = {&instr.a, &instr.b, &instr.c};
        for (int32_t k = 0; k < n; ++k)
            *operands[k] = words[std::size_t(address + 1 + k)];
        code.push_back(instr);
        address += 1 + n;
    }
    return code;
}

// The position the plain emitter gives the k-th instruction it writes.
inline TextRange positionOf(int32_t k) { return {100 * k, 100 * k + 9}; }

// Emits the instructions as one piece of code through the optimiser; the
// boundary marker starts a new block. Returns the entry address.
inline int32_t emitOptimised(Program& program, const Code& code)
{
    const int32_t entry = program.beginBlock();
    int32_t k = 0;
    for (const Instr& instr : code) {
        if (instr.opcode == boundary)
            program.beginBlock();
        else
            program.emit(positionOf(k++), instr.opcode, instr.a, instr.b, instr.c);
    }
    return entry;
}

// Emits each instruction in a block of its own, so that nothing merges and
// the code runs exactly as written (only the rules on a single instruction
// can still apply: a lid of a constant, loadN 1, storeN 1).
inline int32_t emitPlain(Program& program, const Code& code)
{
    const int32_t entry = program.beginBlock();
    int32_t k = 0;
    for (const Instr& instr : code) {
        program.beginBlock();
        program.emit(positionOf(k++), instr.opcode, instr.a, instr.b, instr.c);
    }
    return entry;
}

// The values a run left: cells 1..k of the integer stack.
inline std::vector<int32_t> leftValues(const Program& program, int32_t top)
{
    return {program.getIntegerStack() + 1, program.getIntegerStack() + 1 + top};
}

// The listing tests run as a program of their own, started with
// KORVEN_DISABLE_OPTIMISER, and read back exactly what was emitted.
inline bool optimiserWanted() { return std::getenv("KORVEN_DISABLE_OPTIMISER") == nullptr; }

// A system of: 0 the reference clock, 1 the clock x (index 1), 2 the
// constant 7, 3..5 the state variables a, b, c in [-100, 100] (cells 0..2),
// 6 a meta variable m in [0, 10] (meta cell 0).
struct Machine
{
    Machine() : system(new System)
    {
        system->addClock("t(0)");
        system->addClock("x");
        system->addConstant(7);
        system->addStateVariable("a", -100, 100, 0);
        system->addStateVariable("b", -100, 100, 0);
        system->addStateVariable("c", -100, 100, 0);
        system->addMetaVariable("m", 0, 10, 0);
        program = new Program(system, seeds, optimiserWanted());
    }

    static constexpr int32_t clockX = 1;
    static constexpr int32_t seven = 2;
    static constexpr int32_t a = 3;
    static constexpr int32_t b = 4;
    static constexpr int32_t c = 5;
    static constexpr int32_t m = 6;

    base::SeedSequence seeds;
    SystemRef system;
    ProgramRef program;
};

} // namespace vm_testing
