// Searches with and without symmetry reduction over models that keep their
// state in arrays of scalars and in arrays indexed by scalar sets, at every
// depth and inside records: the verdicts hold either way, and the states
// stored are those the reduction has always given.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/page_blocks.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/channel.h"

#include "tests/verifier/checker/quiet_job.h"

namespace {

struct Outcome
{
    int32_t result = JobResult::ERROR;
    int32_t stored = -1;
};

Outcome check(const std::string& text, const char* query, bool reduce)
{
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(text.c_str(), &model, true) || model.hasErrors())
        throw std::runtime_error("model refused: " +
                                 (model.getErrors().empty() ? std::string("?")
                                                            : model.getErrors().front().message));
    Options options;
    options.environment.symmetryDisabled = !reduce;
    Outcome outcome;
    {
        ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        if (model.hasErrors() || builder->getProperties().size() != 1)
            throw std::runtime_error(std::string("query refused: ") + query);
        base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
        checker->check(job.get());
        outcome.result = job->getResult();
        const StatisticRecord* size = job->getStatistics()->find("Size");
        outcome.stored = size && size->provider ? size->provider->getStatistic(size->id) : -1;
    }
    return outcome;
}

std::string withSize(const char* model, int32_t n)
{
    return "const int N = " + std::to_string(n) + ";\ntypedef scalar[N] id_t;\n" + model;
}

// Mutual exclusion over a flag, each process once; arrays of ids and of
// data indexed by ids, the process's own arrays (laid out inside the
// process set over ids), a meta array of ids that the order leaves out.
const char* const turns =
    "id_t owner[id_t]; int[0,1] used[id_t]; bool waiting[id_t]; meta id_t seen[id_t];\n"
    "id_t last; bool busy;\n"
    "process P(const id_t i) {\n"
    "  clock x; int[0,1] mine[2]; id_t met[2]; bool flags[2][2];\n"
    "  state A, B {x <= 2}, C;\n"
    "  init A;\n"
    "  trans A -> B { guard !busy && used[i] < 1;\n"
    "                 assign busy = true, waiting[i] = true, x = 0; },\n"
    "        B -> C { guard x >= 1; assign owner[i] = last, met[1] = last, last = i,\n"
    "                 used[i] = 1, waiting[i] = false, seen[i] = last, mine[1] = 1,\n"
    "                 flags[1][0] = true; },\n"
    "        C -> A { assign busy = false; };\n"
    "}\n"
    "system P;\n";

// Arrays of two dimensions indexed by ids: each process picks another once.
const char* const picks =
    "int[0,1] chosen[id_t][id_t]; bool mark[id_t][2]; id_t via[id_t][2]; int[0,1] who[2][id_t];\n"
    "process P(const id_t i) {\n"
    "  state A, B, C;\n"
    "  init A;\n"
    "  trans A -> B { select j : id_t; guard j != i; assign chosen[i][j] = 1, via[i][0] = j,\n"
    "                 mark[i][0] = true, who[0][j] = 1; },\n"
    "        B -> C { guard mark[i][0] && !mark[i][1]; assign mark[i][1] = true, via[i][1] = i,\n"
    "                 who[1][i] = 1; };\n"
    "}\n"
    "system P;\n";

// Arrays of ids indexed by integers, of one and two dimensions: a queue
// of two places that each process joins once.
const char* const queue =
    "id_t q[2]; int[0,2] len; id_t hist[2][2]; int[0,1] round; int[0,1] served[id_t];\n"
    "void dequeue() { int k = 0; while (k < len - 1) { q[k] = q[k + 1]; k++; } len--; }\n"
    "process P(const id_t i) {\n"
    "  state A, W, B;\n"
    "  init A;\n"
    "  trans A -> W { guard len < 2 && served[i] < 1; assign q[len] = i, hist[round][len] = i,\n"
    "                 len++; },\n"
    "        W -> B { guard len > 0 && q[0] == i; assign dequeue(), served[i]++; },\n"
    "        B -> A { guard len == 0; assign round = 1 - round; },\n"
    "        B -> A { guard len > 0; };\n"
    "}\n"
    "system P;\n";

// Records that hold arrays of ids and arrays indexed by ids, in an array
// indexed by ids and alone.
const char* const records =
    "typedef struct { id_t peer[2]; int[0,1] hits[id_t]; bool on; } cell_t;\n"
    "cell_t cell[id_t];\n"
    "struct { id_t last[2]; int[0,3] n; } journal;\n"
    "process P(const id_t i) {\n"
    "  state A, B;\n"
    "  init A;\n"
    "  trans A -> B { select j : id_t; guard cell[i].hits[j] < 1 && journal.n < 3;\n"
    "                 assign cell[i].peer[1] = cell[i].peer[0], cell[i].peer[0] = j,\n"
    "                 cell[i].hits[j]++, cell[i].on = true, journal.last[1] = journal.last[0],\n"
    "                 journal.last[0] = i, journal.n++; },\n"
    "        B -> A { assign cell[i].on = false; };\n"
    "}\n"
    "system P;\n";

// Three of the processes take their turn once, each noting who went
// before it.
const char* const chain =
    "id_t before[id_t]; bool done[id_t]; id_t last; int[0,3] taken;\n"
    "process P(const id_t i) {\n"
    "  state A, B;\n"
    "  init A;\n"
    "  trans A -> B { guard taken < 3; assign before[i] = last, last = i, done[i] = true,\n"
    "                 taken++; };\n"
    "}\n"
    "system P;\n";

// Two scalar sets: resources, each held by one process at a time, with
// arrays of ids indexed by resources and of data indexed by both.
const char* const resources =
    "typedef scalar[2] res_t;\n"
    "id_t holder[res_t]; bool held[res_t]; int[0,1] got[id_t][res_t];\n"
    "process P(const id_t i) {\n"
    "  state A, B;\n"
    "  init A;\n"
    "  trans A -> B { select r : res_t; guard !held[r] && got[i][r] == 0;\n"
    "                 assign held[r] = true, holder[r] = i, got[i][r] = 1; },\n"
    "        B -> A { select r : res_t; guard held[r] && holder[r] == i;\n"
    "                 assign held[r] = false; };\n"
    "}\n"
    "system P;\n";

struct Row
{
    const char* name;
    const char* model;
    int32_t processes;
    const char* query;
    int32_t result;
    // The states the list holds at the end, with and without reduction.
    int32_t reduced;
    int32_t full;
};

const Row rows[] = {
    {"TurnsExploredWhole", turns, 3, "A[] true", JobResult::HOLDS, 25, 46},
    {"TurnsExploredWholeOfSix", turns, 6, "A[] true", JobResult::HOLDS, 79, 5869},
    {"TurnsExclusive", turns, 4,
     "A[] forall (i : id_t) forall (j : id_t) i != j imply !(P(i).B && P(j).B)",
     JobResult::HOLDS, 40, 193},
    {"TurnsAllUsedUp", turns, 4, "E<> forall (i : id_t) used[i] == 1 && owner[i] != i",
     JobResult::HOLDS, 34, 152},
    {"TurnsNeverUsed", turns, 3, "A[] forall (i : id_t) used[i] == 0", JobResult::DOES_NOT_HOLD,
     4, 5},
    {"PicksExploredWhole", picks, 3, "A[] true", JobResult::HOLDS, 81, 125},
    {"PicksExploredWholeOfFive", picks, 5, "A[] true", JobResult::HOLDS, 7320, 59049},
    {"PicksNeverThemselves", picks, 4, "A[] forall (i : id_t) chosen[i][i] == 0",
     JobResult::HOLDS, 764, 2401},
    {"PicksAllDone", picks, 4, "E<> forall (i : id_t) P(i).C", JobResult::HOLDS, 747, 2321},
    {"QueueExploredWhole", queue, 3, "A[] true", JobResult::HOLDS, 278, 544},
    {"QueueExploredWholeOfFive", queue, 5, "A[] true", JobResult::HOLDS, 2552, 67930},
    {"QueueHeadWaits", queue, 4, "A[] len > 0 imply exists (i : id_t) q[0] == i && P(i).W",
     JobResult::HOLDS, 1024, 6105},
    {"QueueFullInTheSecondRound", queue, 4,
     "E<> round == 1 && len == 2 && hist[1][1] != hist[1][0] && hist[1][0] != hist[0][0]",
     JobResult::HOLDS, 53, 160},
    {"QueueNeverFull", queue, 3, "A[] len < 2", JobResult::DOES_NOT_HOLD, 5, 7},
    {"RecordsExploredWhole", records, 3, "A[] true", JobResult::HOLDS, 1890, 2899},
    {"RecordsExploredWholeOfFour", records, 4, "A[] true", JobResult::HOLDS, 4974, 20289},
    {"RecordsOnlyWhileInB", records, 4, "A[] forall (i : id_t) cell[i].on == P(i).B",
     JobResult::HOLDS, 4974, 20289},
    {"RecordsSelfHit", records, 3, "E<> exists (i : id_t) cell[i].hits[i] == 1 && journal.n == 3",
     JobResult::HOLDS, 44, 85},
    {"ChainOfTen", chain, 10, "A[] true", JobResult::HOLDS, 11, 821},
    {"ChainNeverThree", chain, 10, "A[] taken < 3", JobResult::DOES_NOT_HOLD, 8, 109},
    {"ChainOrdered", chain, 8,
     "E<> exists (i : id_t) exists (j : id_t) i != j && done[i] && done[j] && before[j] == i",
     JobResult::HOLDS, 4, 16},
    {"ResourcesExploredWhole", resources, 3, "A[] true", JobResult::HOLDS, 96, 577},
    {"ResourcesExploredWholeOfFive", resources, 5, "A[] true", JobResult::HOLDS, 407, 24641},
    {"ResourcesHeldByTheirHolder", resources, 4,
     "A[] forall (r : res_t) held[r] imply P(holder[r]).B", JobResult::HOLDS, 215, 3969},
    {"ResourcesBothToOne", resources, 4,
     "E<> exists (i : id_t) forall (r : res_t) got[i][r] == 1", JobResult::HOLDS, 10, 36},
};

TEST(SymmetryModels, StoreTheSameStatesAndAnswerAlikeWithAndWithoutReduction)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = withSize(row.model, row.processes);
        const Outcome reduced = check(text, row.query, true);
        const Outcome full = check(text, row.query, false);
        EXPECT_EQ(reduced.result, row.result);
        EXPECT_EQ(full.result, row.result);
        EXPECT_EQ(reduced.stored, row.reduced);
        EXPECT_EQ(full.stored, row.full);
    }
}

} // namespace
