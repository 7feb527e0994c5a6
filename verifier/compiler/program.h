#ifndef KORVEN_VERIFIER_COMPILER_PROGRAM_H
#define KORVEN_VERIFIER_COMPILER_PROGRAM_H

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "base/object.h"
#include "base/random.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/stop_token.h"
#include "verifier/system/system.h"

class PublicState;

// The instruction set. The numbers are part of the listing and must not
// change. Three names clash with C++ keywords and carry a trailing underscore.
enum class Opcode : int32_t {
    push = 0,
    load,
    loadN,
    lid,
    plus,
    mult,
    div,
    mod,
    band,
    bor,
    bxor,
    blsh,
    brsh,
    and_,
    lt,
    le,
    eq,
    min,
    max,
    store,
    storeN,
    storeI,
    storeIPop,
    assignN,
    increment,
    compareN,
    uminus,
    not_,
    copy,
    pop,
    swap,
    clockCopy,
    clockCopyN,
    cexpr,
    cexpri,
    array,
    jmp,
    jmpz,
    halt,
    call,
    return_,
    assert,
    opDoublePush,
    opDoubleStore,
    opDoublePlus,
    opDoubleMinus,
    opDoubleMul,
    opDoubleDiv,
    opDoubleNeg,
    opDoubleLoad,
    opInt2Double,
    opDoubleRet,
    opRational2Double,
    opDoubleCos,
    opDoubleSin,
    opDoubleExp,
    opDoubleLog,
    opDoubleSqrt,
    opDoubleRandom,
    clockCopyOffset,
    nop,
};

// The byte code of one model: every guard, invariant, update, function body
// and property is an entry address into the one code vector, and every code
// word carries the source range of the expression it came from, so run-time
// errors point at the model text.
//
// Code is threaded: the first word of an instruction is a handler word that
// the interpreter dispatches through, followed by 0 to 3 operand words. What a
// handler word holds depends on how the interpreter was built (the handler's
// offset from a base label in the threaded build, the opcode itself in the
// portable switch build); getOpcode decodes it either way.
//
// The two evaluation stacks belong to the program and serve every run, so
// runs never overlap and a caller reads its result before the next run.
//
// The program does not keep its System alive: the System holds the
// program's expressions (guards, updates, charts) and so, through them, the
// program; a handle back would make a cycle that frees no model. Whoever
// runs the code holds the System, whose states it runs on.
class Program : public base::Object
{
public:
    static constexpr int32_t opcodeCount = 61;

    // Without `optimise` the peephole rules are left out and the code stays
    // as emitted. A run that loops back while `stop` is requested is left
    // with RunStopped; without a token nothing stops a run. The token must
    // outlive the program.
    Program(const SystemRef& system, base::SeedSequence& seeds, bool optimise = true,
            const StopToken* stop = nullptr);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    // The model's random draws start again from the sequence's next seed,
    // as in a program made afresh.
    void restartRandom(base::SeedSequence& seeds) { random_.restart(seeds); }

    // Appends one instruction with its operands (operands beyond the opcode's
    // count are ignored; a variable named by its index gets an object of its
    // own) and offers the code to the peephole optimiser, which
    // may rewrite the last few instructions appended since the last block
    // boundary. Throws Bug for an opcode outside the instruction set before
    // anything is appended.
    void emit(TextRange position, Opcode opcode, int32_t a = 0, int32_t b = 0, int32_t c = 0);
    // opDoublePush of the value: low word first.
    void emitDouble(TextRange position, double value);

    // Ends the optimiser's window and returns the address of the next
    // instruction: jump targets, loop heads and expression entries.
    int32_t beginBlock();
    // Appends n one-word nop instructions, to be patched later, and returns
    // the address of the first; ends the optimiser's window.
    int32_t reserve(TextRange position, int32_t n);
    // Saves the optimiser's window and returns the code size; rewind drops
    // everything appended since and restores the window. Marks nest.
    int32_t mark();
    void rewind(int32_t address);
    // Drops code and positions from the address on.
    void truncate(int32_t address);

    // Throws Bug when the word at the address is not a handler word.
    Opcode getOpcode(int32_t address) const;
    void patch(int32_t address, int32_t value) { code_[std::size_t(address)] = value; }
    void patchOpcode(int32_t address, Opcode opcode) { patch(address, handlerWord(opcode)); }

    // Operand words of the opcode; Bug "Unsupported operation" outside the set.
    static int32_t getOperandCount(Opcode opcode);

    // Runs from the entry until halt on the state, or on no state for code
    // that reads only constants, and returns the index of the top of the
    // integer stack: cells 1..k hold what the code left, the last value pushed
    // in cell k; 0 means nothing is left. A run-time fault raises
    // CannotEvaluateExpression with the source range of the failing
    // instruction; what the run wrote before it stays written. A stop
    // requested while the code loops raises RunStopped at the loop's back
    // edge. Every other exception (from a state or a variable) passes
    // through unchanged.
    int32_t execute(PublicState* state, int32_t entry);

    // The listing line of the instruction at the address.
    void disassemble(std::ostream& out, int32_t address) const;

    // One Constant per value for the expressions compiled into this
    // program: equal constants share it.
    const ExpressionRef& sharedConstant(int32_t value);

    const int32_t* getIntegerStack() const { return integerStack_.get(); }
    const double* getDoubleStack() const { return doubleStack_.get(); }
    System* getSystem() const { return system_; }
    const std::vector<int32_t>& getCode() const { return code_; }
    const std::vector<TextRange>& getPositions() const { return positions_; }
    int32_t getCodeSize() const { return int32_t(code_.size()); }
    // The optimiser's window: the start addresses of the instructions appended
    // since the last block boundary.
    const std::vector<uint32_t>& getWindow() const { return starts_; }
    int32_t getIntegerBound() const { return integerBound_; }
    int32_t getDoubleBound() const { return doubleBound_; }
    uint32_t getIntegerCapacity() const { return integerCapacity_; }
    uint32_t getDoubleCapacity() const { return doubleCapacity_; }

private:
    int32_t handlerWord(Opcode opcode) const { return handlers_[int32_t(opcode)]; }
    void append(TextRange position, int32_t word);
    // The variable that an instruction names by its index (lid, storeI,
    // storeIPop) gets an object of its own, through which the interpreter
    // reads and writes it: a cell of an array of integers has none until
    // then.
    void fixVariable(int32_t index);
    void growStacks();
    // The peephole rules over the last instructions of the window.
    void optimise();
    bool optimising_;
    enum class Rewrite { none, done, again };
    Rewrite optimiseFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    Rewrite optimiseThree(uint32_t b, uint32_t c, uint32_t d);
    Rewrite optimiseTwo(uint32_t c, uint32_t d);
    Rewrite optimiseOne(uint32_t d);
    bool is(uint32_t address, Opcode opcode) const
    {
        return code_[address] == handlerWord(opcode);
    }
    int32_t& operand(uint32_t instruction, int32_t k)
    {
        return code_[std::size_t(instruction) + std::size_t(k)];
    }
    [[noreturn]] void fail(const char* message, const int32_t* instruction) const;
    // At a back edge: a loop of the model's code may never end.
    void honourStop() const
    {
        if (stop_->requested())
            throw RunStopped();
    }

    int32_t handlers_[opcodeCount];
    std::map<int32_t, Opcode> opcodes_;
    std::map<int32_t, ExpressionRef> constants_;
    System* system_;
    std::vector<int32_t> code_;
    std::vector<TextRange> positions_;
    std::unique_ptr<int32_t[]> integerStack_;
    std::unique_ptr<double[]> doubleStack_;
    uint32_t integerCapacity_ = 1024;
    uint32_t doubleCapacity_ = 512;
    int32_t integerBound_ = 1;
    int32_t doubleBound_ = 1;
    // The highest tops from which a call may start: one more activation of
    // the deepest code must still fit above them.
    const int32_t* integerCallLimit_ = nullptr;
    const double* doubleCallLimit_ = nullptr;
    std::vector<uint32_t> starts_;
    std::vector<std::vector<uint32_t>> marks_;
    base::RandomGenerator random_;
    // Never requested: the token of a program that was given none.
    StopToken unstopped_;
    const StopToken* stop_;
};

using ProgramRef = base::ObjectRef<Program>;

// The listing of every instruction, address 0 first.
std::ostream& operator<<(std::ostream& out, const Program& program);

#endif
