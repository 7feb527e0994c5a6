// Generated models, and the job that counts explored states, shared by the
// benchmarks of whole searches and by the tests that need a model of a
// realistic size.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "verifier/checker/job.h"

namespace bench_support {

// Fischer's mutual exclusion protocol with n processes, each with a clock
// of its own: req must be left within 2, cs entered only after more than 2
// in wait (the guard into cs; "x >= 2" breaks mutual exclusion).
inline std::string fischer(int32_t n, const std::string& guard = "x > 2")
{
    return "const int N = " + std::to_string(n) +
           ";\ntypedef int[1,N] id_t;\nint[0,N] id;\n"
           "process P(const id_t pid) {\n"
           "  clock x;\n"
           "  state A, req { x <= 2 }, wait, cs;\n"
           "  init A;\n"
           "  trans A -> req { guard id == 0; assign x = 0; },\n"
           "        req -> wait { assign x = 0, id = pid; },\n"
           "        wait -> req { guard id == 0; assign x = 0; },\n"
           "        wait -> cs { guard " + guard + " && id == pid; },\n"
           "        cs -> A { assign id = 0; };\n"
           "}\nsystem P;\n";
}

// A CSMA/CD bus with n stations: a station sends for 808 time units; a
// second one that starts within 26 of the first collides, and both retry
// within 52.
inline std::string csma(int32_t n)
{
    return "const int N = " + std::to_string(n) +
           ";\ntypedef int[1,N] id_t;\n"
           "chan begin, end;\nbroadcast chan busy, cd;\n"
           "process Bus() {\n"
           "  clock y;\n"
           "  state idle, active, collision { y < 26 };\n"
           "  init idle;\n"
           "  trans idle -> active { sync begin?; assign y = 0; },\n"
           "        active -> idle { sync end?; assign y = 0; },\n"
           "        active -> active { guard y >= 26; sync busy!; },\n"
           "        active -> collision { guard y < 26; sync begin?; assign y = 0; },\n"
           "        collision -> idle { guard y < 26; sync cd!; assign y = 0; };\n"
           "}\n"
           "process Station(const id_t i) {\n"
           "  clock x;\n"
           "  state wait, start { x <= 808 }, retry { x < 52 };\n"
           "  init wait;\n"
           "  trans wait -> start { sync begin!; assign x = 0; },\n"
           "        wait -> retry { sync busy?; assign x = 0; },\n"
           "        start -> wait { guard x == 808; sync end!; assign x = 0; },\n"
           "        start -> retry { sync cd?; assign x = 0; },\n"
           "        retry -> start { sync begin!; assign x = 0; },\n"
           "        retry -> retry { sync cd?; assign x = 0; };\n"
           "}\nsystem Bus, Station;\n";
}

// The FDDI token ring with n stations and the ring itself: the station
// holding the token sends synchronous traffic for SA units, then
// asynchronous traffic while its token rotation timer is below TTRT. Each
// station keeps two rotation timers used in turns and one timer of its
// synchronous traffic: 3n + 1 clocks in all.
inline std::string fddi(int32_t n)
{
    std::string text = "const int N = " + std::to_string(n) +
                       ";\nconst int SA = 20;\nconst int TTRT = 50 * N;\n"
                       "typedef int[0,N-1] id_t;\nchan tt[N], rt[N];\n"
                       "process Station(const id_t i) {\n"
                       "  clock x, y, z;\n"
                       "  state idleX, syncX { z <= SA }, asyncX { x <= TTRT },\n"
                       "        idleY, syncY { z <= SA }, asyncY { y <= TTRT };\n"
                       "  init idleX;\n"
                       "  trans idleX -> syncX { sync tt[i]?; assign y = 0, z = 0; },\n"
                       "        syncX -> asyncX { guard z == SA && x < TTRT; },\n"
                       "        syncX -> idleY { guard z == SA && x >= TTRT; sync rt[i]!; },\n"
                       "        asyncX -> idleY { sync rt[i]!; },\n"
                       "        idleY -> syncY { sync tt[i]?; assign x = 0, z = 0; },\n"
                       "        syncY -> asyncY { guard z == SA && y < TTRT; },\n"
                       "        syncY -> idleX { guard z == SA && y >= TTRT; sync rt[i]!; },\n"
                       "        asyncY -> idleX { sync rt[i]!; };\n"
                       "}\n"
                       "process Ring() {\n"
                       "  clock t;\n"
                       "  state ";
    // The token on its way to station k (passed on at once), then held by it.
    for (int32_t k = 0; k < n; ++k)
        text += (k ? ", to" : "to") + std::to_string(k) + " { t <= 0 }, at" + std::to_string(k);
    text += ";\n  init to0;\n  trans ";
    for (int32_t k = 0; k < n; ++k) {
        const std::string at = std::to_string(k);
        text += std::string(k ? ",\n        " : "") + "to" + at + " -> at" + at + " { sync tt[" + at +
                "]!; }, at" + at + " -> to" + std::to_string((k + 1) % n) + " { sync rt[" + at +
                "]?; assign t = 0; }";
    }
    return text + ";\n}\nsystem Station, Ring;\n";
}

// Dining philosophers, n of them around n forks: one takes the left fork,
// then the right one within 5 units or puts the left one back; eating takes
// between 3 and 10 units.
inline std::string philosophers(int32_t n)
{
    return "const int N = " + std::to_string(n) +
           ";\ntypedef int[0,N-1] id_t;\nbool fork[N];\n"
           "process Phil(const id_t i) {\n"
           "  clock x;\n"
           "  state think, left { x <= 5 }, eat { x <= 10 };\n"
           "  init think;\n"
           "  trans think -> left { guard !fork[i]; assign fork[i] = true, x = 0; },\n"
           "        left -> eat { guard !fork[(i + 1) % N]; assign fork[(i + 1) % N] = true, x = 0; },\n"
           "        left -> think { guard x >= 5; assign fork[i] = false; },\n"
           "        eat -> think { guard x >= 3; assign fork[i] = false, fork[(i + 1) % N] = false; };\n"
           "}\nsystem Phil;\n";
}

// A train gate with n trains and one bridge: a train announces itself and
// crosses 10 to 20 units later unless the gate stops it within 10; a
// stopped train starts again when the gate lets it go and crosses 7 to 15
// units after that, then leaves within 3 to 5. The gate holds at most one
// train on the bridge and lets the stopped ones go in turns of their ids.
inline std::string trainGate(int32_t n)
{
    return "const int N = " + std::to_string(n) +
           ";\ntypedef int[0,N-1] id_t;\n"
           "chan appr[N], stop[N], go[N], leave[N];\nbool stopped[N];\nint[0,N] onBridge;\n"
           "process Train(const id_t id) {\n"
           "  clock x;\n"
           "  state Safe, Appr { x <= 20 }, Stop, Start { x <= 15 }, Cross { x <= 5 };\n"
           "  init Safe;\n"
           "  trans Safe -> Appr { sync appr[id]!; assign x = 0; },\n"
           "        Appr -> Cross { guard x >= 10; assign x = 0; },\n"
           "        Appr -> Stop { guard x <= 10; sync stop[id]?; },\n"
           "        Stop -> Start { sync go[id]?; assign x = 0; },\n"
           "        Start -> Cross { guard x >= 7; assign x = 0; },\n"
           "        Cross -> Safe { guard x >= 3; sync leave[id]!; };\n"
           "}\n"
           "process Gate() {\n"
           "  state Free, Occ, Stopping;\n"
           "  commit Stopping;\n"
           "  init Free;\n"
           "  trans Free -> Occ { select e : id_t; sync appr[e]?; assign onBridge = e + 1; },\n"
           "        Occ -> Stopping { select e : id_t; guard e + 1 != onBridge; sync appr[e]?; assign stopped[e] = true; },\n"
           "        Stopping -> Occ { select e : id_t; guard stopped[e]; sync stop[e]!; },\n"
           "        Occ -> Free { select e : id_t; guard e + 1 == onBridge; sync leave[e]?; assign onBridge = 0; },\n"
           "        Free -> Occ { select e : id_t; guard stopped[e]; sync go[e]!; assign stopped[e] = false, onBridge = e + 1; };\n"
           "}\nsystem Train, Gate;\n";
}

// A critical region shared by n production cells through an arbiter that
// grants it in turns: a cell asks at most 2 units after it is ready, may
// enter while its turn lasts (at most 3 units after the grant) and leaves
// within 5; a tester per cell checks that it never stays longer.
inline std::string criticalRegion(int32_t n)
{
    return "const int N = " + std::to_string(n) +
           ";\ntypedef int[0,N-1] id_t;\n"
           "chan enter[N], exit[N];\nint[0,N-1] turn;\nbool asked[N];\n"
           "process prodcell(const id_t i) {\n"
           "  clock x;\n"
           "  state ready { x <= 2 }, waiting, critical { x <= 5 }, done { x <= 1 };\n"
           "  init ready;\n"
           "  trans ready -> waiting { guard x >= 1; assign asked[i] = true; },\n"
           "        waiting -> critical { sync enter[i]?; assign x = 0; },\n"
           "        critical -> done { guard x >= 2; sync exit[i]!; assign x = 0, asked[i] = false; },\n"
           "        done -> ready { assign x = 0; };\n"
           "}\n"
           "process arbiter() {\n"
           "  clock z;\n"
           "  state idle { z <= 3 }, busy;\n"
           "  init idle;\n"
           "  trans idle -> busy { select e : id_t; guard e == turn && asked[e]; sync enter[e]!; },\n"
           "        idle -> idle { guard z >= 3; assign turn = (turn + 1) % N, z = 0; },\n"
           "        busy -> idle { select e : id_t; sync exit[e]?; assign turn = (turn + 1) % N, z = 0; };\n"
           "}\n"
           "process tester(const id_t i) {\n"
           "  clock t;\n"
           "  state out, in;\n"
           "  init out;\n"
           "  trans out -> in { guard turn == i && asked[i]; assign t = 0; },\n"
           "        in -> out { guard !asked[i]; };\n"
           "}\nsystem prodcell, arbiter, tester;\n";
}

// Counts the states a search reports; an error the search reports ends the
// benchmark.
class CountingJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override { ++ticks; }
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
    int64_t ticks = 0;
};

// n copies of a process that goes round once every one to two time units,
// each with its own clock y, beside a clock t that nothing resets: t grows
// for ever, only by the rounds, and every interleaving of the rounds gives
// t other exact bounds.
inline std::string rounds(int32_t n)
{
    std::string text = "clock t;\n"
                       "process P() { clock y; state A { y <= 2 }; init A;\n"
                       "  trans A -> A { guard y >= 1; assign y = 0; }; }\n";
    std::string system = "system ";
    for (int32_t i = 0; i < n; ++i) {
        text += "P" + std::to_string(i) + " = P();\n";
        system += (i ? ", P" : "P") + std::to_string(i);
    }
    return text + system + ";\n";
}

// Fischer's protocol with n processes as it is often written: req is left
// within k time units, and cs entered after more than k in wait.
inline std::string fischerDelay(int32_t n, int32_t k)
{
    return "const int N = " + std::to_string(n) + ";\nconst int K = " + std::to_string(k) +
           ";\ntypedef int[1,N] pid_t;\nint[0,N] id;\n"
           "process P(const pid_t pid) {\n"
           "  clock x;\n"
           "  state A, req { x <= K }, wait, cs;\n"
           "  init A;\n"
           "  trans A -> req { guard id == 0; assign x = 0; },\n"
           "        req -> wait { guard x <= K; assign x = 0, id = pid; },\n"
           "        wait -> req { guard id == 0; assign x = 0; },\n"
           "        wait -> cs { guard x > K && id == pid; },\n"
           "        cs -> A { assign id = 0; };\n"
           "}\nsystem P;\n";
}

// n processes that go round in A every one to two time units, counting
// their rounds modulo 3 in a shared variable; x, never reset, only lets a
// process leave for B while it is at most 3: in A it grows for ever.
inline std::string roundsModulo(int32_t n)
{
    return "const int N = " + std::to_string(n) +
           ";\ntypedef int[1,N] pid_t;\nint[0,2] n;\n"
           "process P(const pid_t pid) { clock x, y; state A { y <= 2 }, B; init A;\n"
           "  trans A -> A { guard y >= 1; assign y = 0, n = (n + 1) % 3; }, A -> B { guard x <= 3; }; }\n"
           "system P;\n";
}

// A counter C of six rounds of one to two time units, then B, beside n - 1
// processes that go round for ever; t is reset by none: C stays in A up to
// 14.
inline std::string countedRounds(int32_t n)
{
    std::string text = "clock t;\n"
                       "process P() { clock y; state A { y <= 2 }; init A;\n"
                       "  trans A -> A { guard y >= 1; assign y = 0; }; }\n"
                       "process C() { clock y; int[0,6] k; state A { y <= 2 }, B { y <= 2 }; init A;\n"
                       "  trans A -> A { guard y >= 1 && k < 6; assign y = 0, k++; }, A -> B { guard k == 6; }; }\n"
                       "P0 = C();\n";
    std::string system = "system P0";
    for (int32_t i = 1; i < n; ++i) {
        text += "P" + std::to_string(i) + " = P();\n";
        system += ", P" + std::to_string(i);
    }
    return text + system + ";\n";
}

// P counts r rounds of one to two time units in A, then leaves for B; x,
// never reset, is at most 2r + 2 in A. Beside it, pair i of clocks z_i
// and w_i is reset together every one to i + 2 time units.
inline std::string roundsBesidePairs(int32_t r, int32_t pairs)
{
    std::string clocks = "clock x, y";
    std::string text;
    std::string system = "system P";
    for (int32_t i = 0; i < pairs; ++i) {
        const std::string z = "z" + std::to_string(i);
        const std::string w = "w" + std::to_string(i);
        clocks += ", " + z + ", " + w;
        text += "process Q" + std::to_string(i) + "() { state Q { " + z + " <= " + std::to_string(i + 2) +
                " }; init Q;\n  trans Q -> Q { guard " + z + " >= 1; assign " + z + " = 0, " + w + " = 0; }; }\n";
        system += ", Q" + std::to_string(i);
    }
    return clocks + ";\nint[0," + std::to_string(r) + "] n;\n" +
           "process P() { state A { y <= 2 }, B; init A;\n"
           "  trans A -> A { guard y >= 1 && n < " + std::to_string(r) + "; assign y = 0, n = n + 1; },\n"
           "        A -> B { guard n == " + std::to_string(r) + "; }; }\n" +
           text + system + ";\n";
}

} // namespace bench_support
