/*
 * Turns the choices drawn from bytes_ into the text of one client session with the engine: a model
 * with its options first, then queries, state commands, further options or models, and a closing
 * command. next() hands out one piece per call, and learn() feeds back the states read from the
 * replies, so that later pieces can send them again, sometimes damaged. The model has to exist
 * before options and formulas are drawn, since these depend on its counts and on whether its
 * clocks are bounded. Adding or moving a draw changes what the later bytes mean.
 */
#include "script.h"
#include "session.h"

#include <algorithm>
#include <cstdio>

namespace fuzz {

namespace {

// Commands of one session, beyond the model and the options.
constexpr int commandLimit = 14;
// States kept for sending back, the newest ones.
constexpr std::size_t poolLimit = 24;


// The separator depends on the text so far, not on the position, so empty leading parts leave no
// separator behind. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// Fixed notation with six decimals, so 2.5 becomes "2.500000"; snprintf cuts off whatever does not
// fit in the buffer.
std::string real(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// The pool stays in order of arrival: the 25th item pushes out the one at the front, which is the
// oldest.
template <typename T>
void keep(std::vector<T>& pool, T item)
{
    pool.push_back(std::move(item));
    if (pool.size() > poolLimit) pool.erase(pool.begin());
}

}  // namespace

// Builds the model as XML text and sets the members that describe it (clocks_, processes_,
// locations_, bounded_) for the formulas and options drawn later. Only a broad script draws
// scale_, trap_ and flags_; otherwise they keep the values they had. The text is also stored in
// models_, where path queries refer to it by index.
std::string Script::model()
{
    static constexpr const char* comparisons[] = {"<", "<=", ">", ">=", "=="};
    if (broad_) {
        // No clocks gives zones of dimension 1; thirteen and more outgrow
        // the room the storages first make for a zone.
        const unsigned shape = bytes_.below(10);
        // Of the ten shapes, 0 gives no clocks, 1 gives 13 to 15, and the other eight give 1 to 3.
        clocks_ = shape == 0 ? 0 : shape == 1 ? 13 + int(bytes_.below(3)) : 1 + int(bytes_.below(3));
        // Beyond 16 bits the stored zones take whole words and have no
        // point of 16-bit coordinates.
        static constexpr unsigned scales[] = {1, 1, 1, 1000, 3000, 20000};
        scale_ = scales[bytes_.below(6)];
        processes_ = 3 + int(bytes_.below(4));
        // The trap, if there is one, takes the place of the last process; -1 matches no process
        // index.
        trap_ = bytes_.oneIn(2) ? processes_ - 1 : -1;
        static constexpr int lengths[] = {0, 0, 0, 4, 30, 60};
        // Half of the draws give 0, and then neither z nor f is declared; whatever names them has
        // to test flags_ first.
        flags_ = lengths[bytes_.below(6)];
        bounded_ = bytes_.oneIn(2) || unextrapolated_;
    } else {
        clocks_ = 1 + int(bytes_.below(3));
        // Every clock bounded in every location keeps the zone graph finite
        // without extrapolation, which may then be switched off.
        bounded_ = bytes_.oneIn(2) || unextrapolated_;
        processes_ = 2 + int(bytes_.below(3));
    }
    // Each count is filled in as its template is written. atom() draws location names from these
    // counts, so they have to match the text.
    locations_.assign(std::size_t(processes_), 0);
    // The users of this name draw it first and test clocks_ afterwards, so with no clocks the name
    // is thrown away and never reaches the model.
    auto clock = [this]() { return "c" + std::to_string(bytes_.below(unsigned(clocks_))); };
    auto constant = [this](unsigned n) { return std::to_string(bytes_.below(n)); };
    auto scaled = [this](unsigned n) { return bound(bytes_.below(n)); };

    // Values of every width the compact storage packs.
    static constexpr const char* wideValues[] = {"0", "1", "-1", "200", "30000", "-70000", "99999"};
    std::string wide;
    if (flags_ > 0)
        wide = std::string(" int[-100000,100000] z = ") + wideValues[bytes_.below(7)] + "; int[0,1] f[" +
               std::to_string(flags_) + "];";
    std::vector<std::string> clockNames;
    for (int k = 0; k < clocks_; ++k) clockNames.push_back("c" + std::to_string(k));
    // With no clocks the whole declaration is left out, since "clock ;" would not parse.
    std::string text = "<nta>\n<declaration>" + (clocks_ > 0 ? "clock " + joined(clockNames, ", ") + "; " : "") +
                       "int[0,3] v, w; chan a; broadcast chan b; urgent chan u;" +
                       wide + 
                       "</declaration>\n";
    std::vector<std::string> names;
    for (int p = 0; p < processes_; ++p) {
        const std::string name = "P" + std::to_string(p);
        names.push_back(name);
        if (p == trap_) {
            // hullTrap() enters its own location count. The third location is needed, because
            // atom() asks for L2 of the trap by name.
            text += hullTrap(p, 3);
            continue;
        }
        const int count = 2 + int(bytes_.below(3));
        locations_[std::size_t(p)] = count;
        text += "<template>\n<name>" + name + "</name>\n";
        for (int l = 0; l < count; ++l) {
            std::vector<std::string> invariant;
            if (bounded_) {
                // Each clock gets a limit of its own in every location, drawn from 1 to 6 before
                // bound() is applied.
                for (const std::string& c : clockNames) invariant.push_back(c + " <= " + bound(1 + bytes_.below(6)));
            } else if (bytes_.oneIn(3)) {
                const std::string c = clock();
                const std::string limit = bound(1 + bytes_.below(6));
                if (clocks_ > 0) invariant.push_back(c + " <= " + limit);
            }
            // A broad script's searches should run long enough to store
            // many zones: few locations stop time.
            const unsigned kind = bytes_.below(broad_ ? 16 : 8);
            // The ids join process and location, so location 2 of process 1 is "p1l2"; init and
            // the transitions refer to these. Queries use the names instead, as in "P1.L2".
            text += "<location id=\"p" + std::to_string(p) + "l" + std::to_string(l) + "\"><name>L" +
                    std::to_string(l) + "</name>" + label("invariant", joined(invariant, " && ")) +
                    (kind == 0 ? "<urgent/>" : kind == 1 ? "<committed/>" : "") + "</location>\n";
        }
        text += "<init ref=\"p" + std::to_string(p) + "l0\"/>\n";
        const int edges = 1 + int(bytes_.below(4));
        // Marks the locations that have an outgoing edge; the loop after the edges uses it to find
        // those without one.
        std::vector<bool> leaves(std::size_t(count), false);
        for (int e = 0; e < edges; ++e) {
            const unsigned from = bytes_.below(unsigned(count));
            leaves[from] = true;
            const std::string source = std::to_string(from);
            const std::string target = std::to_string(bytes_.below(unsigned(count)));
            static constexpr const char* syncs[] = {"a!", "a?", "b!", "b?", "u!", "u?"};
            // Nine values for six labels: 6, 7 and 8 leave the edge without synchronisation, a
            // third of the draws.
            const unsigned s = bytes_.below(9);
            const std::string sync = s < 6 ? syncs[s] : "";
            // UPPAAL allows no clock guards on edges that synchronise over an urgent channel, so
            // the clock cases below add nothing for "u!" and "u?".
            const bool urgent = s == 4 || s == 5;
            std::vector<std::string> guard;
            for (unsigned g = bytes_.below(3); g > 0; --g) {
                switch (bytes_.below(6)) {
                case 0: case 1: case 2: {
                    // Leaves the switch only. The round still counts, so such an edge may end up
                    // with fewer conjuncts than were drawn.
                    if (urgent) break;
                    const std::string c = clock();
                    const std::string comparison = comparisons[bytes_.below(5)];
                    const std::string limit = scaled(6);
                    if (clocks_ > 0) guard.push_back(c + " " + comparison + " " + limit);
                    break;
                }
                case 3:
                    // A difference guard names both c0 and c1, so it needs at least two clocks.
                    if (!urgent && clocks_ > 1) {
                        const std::string comparison = comparisons[bytes_.below(5)];
                        guard.push_back("c0 - c1 " + comparison + " " + scaled(4));
                    }
                    break;
                case 4: guard.push_back("v == " + constant(4)); break;
                default: guard.push_back("w < " + constant(4)); break;
                }
            }
            std::string select;
            std::vector<std::string> update;
            // The select makes one edge stand for two transitions, which differ in the value given
            // to w.
            if (bytes_.oneIn(8)) {
                select = "i : int[0,1]";
                update.push_back("w = i");
            }
            for (unsigned u = bytes_.below(3); u > 0; --u) {
                switch (bytes_.below(8)) {
                case 0: case 1: {
                    const std::string c = clock();
                    if (clocks_ > 0) update.push_back(c + " = 0");
                    break;
                }
                // The modulo keeps v within int[0,3]: 3 goes back to 0.
                case 2: update.push_back("v = (v + 1) % 4"); break;
                case 3: update.push_back("w = " + constant(4)); break;
                case 4: {
                    const std::string c = clock();
                    const std::string value = bound(1 + bytes_.below(3));
                    if (clocks_ > 0) update.push_back(c + " = " + value);
                    break;
                }
                // One time in four v grows without the modulo, so from v == 3 the assignment
                // leaves the declared range 0 to 3.
                case 5: update.push_back(bytes_.oneIn(4) ? "v = v + 1" : "w = v"); break;
                case 6:
                    if (flags_ > 0) update.push_back(std::string("z = ") + wideValues[bytes_.below(7)]);
                    break;
                case 7:
                    if (flags_ > 0) {
                        const std::string cell = "f[" + std::to_string(bytes_.below(unsigned(flags_))) + "]";
                        // Both values stay in int[0,1]: f[0] is 0 or 1, and so is 1 - f[0].
                        update.push_back(cell + (bytes_.oneIn(3) ? " = 0" : " = 1 - f[0]"));
                    }
                    break;
                default: break;
                }
            }
            text += "<transition><source ref=\"p" + std::to_string(p) + "l" + source +
                    "\"/><target ref=\"p" + std::to_string(p) + "l" + target + "\"/>" +
                    label("select", select) + label("guard", joined(guard, " && ")) +
                    label("synchronisation", sync) + label("assignment", joined(update, ", ")) +
                    "</transition>\n";
        }
        // In a broad script every location has a way on, so that the
        // network seldom deadlocks at once.
        for (int l = 0; broad_ && l < count; ++l) {
            // The added edge leads to the next location, and from the last one back to L0. It
            // resets clock l % clocks_, and the test of clocks_ before it avoids a division by
            // zero.
            if (leaves[std::size_t(l)]) continue;
            text += "<transition><source ref=\"p" + std::to_string(p) + "l" + std::to_string(l) +
                    "\"/><target ref=\"p" + std::to_string(p) + "l" + std::to_string((l + 1) % count) + "\"/>" +
                    label("assignment", clocks_ > 0 ? "c" + std::to_string(l % clocks_) + " = 0" : "") +
                    "</transition>\n";
        }
        text += "</template>\n";
    }
    text += "<system>system " + joined(names, ", ") + ";</system>\n</nta>";
    models_.push_back(text);
    return text;
}

// With k = 2, first = 1 and second = 0, the first way enters L1 at t0 = 2, t1 = 0, too late for t0
// <= 1, and the second at t0 = 0, t1 = 2, too late for t1 <= 0. The hull allows every difference
// from -2 to 2 and so holds t0 = 0, t1 = 0, which passes the guard. With first = 2 the first way
// passes by itself, so L2 is then truly reachable.
std::string Script::hullTrap(int p, int count)
{
    // Two ways into L1 at t0 == k: one resets t1 (t0 - t1 == k), the other
    // t0 (t1 - t0 == k). Their hull holds t0 == t1, and so valuations with
    // both clocks small, which neither way has: L2 behind the guard on both
    // is reached only by the hull when both limits are below k. The clocks
    // are the process's own, so that only the others' invariants and
    // urgency stand in the way.
    const unsigned k = 2 + bytes_.below(2);
    const unsigned first = bytes_.below(k + 1);
    const unsigned second = bytes_.below(k + 1);
    locations_[std::size_t(p)] = count;
    const std::string id = "p" + std::to_string(p) + "l";
    std::string text = "<template>\n<name>P" + std::to_string(p) + "</name>\n<declaration>clock t0, t1;</declaration>\n";
    for (int l = 0; l < count; ++l) {
        std::vector<std::string> invariant;
        // Time cannot pass beyond t0 == k in L0, which is the moment both edges to L1 wait for.
        if (l == 0) invariant.push_back("t0 <= " + bound(k));
        if (bounded_) {
            // L0 already has its tighter limit on t0. The limits of k + 3 leave time to pass in L1
            // after either entry, where one clock already stands at k.
            if (l > 0) invariant.push_back("t0 <= " + bound(k + 3));
            invariant.push_back("t1 <= " + bound(k + 3));
            for (int c = 0; c < clocks_; ++c) invariant.push_back("c" + std::to_string(c) + " <= " + bound(6));
        }
        text += "<location id=\"" + id + std::to_string(l) + "\"><name>L" + std::to_string(l) + "</name>" +
                label("invariant", joined(invariant, " && ")) + "</location>\n";
    }
    // Appends to text directly, so the calls below have to come after the locations and the init
    // element, the order the UPPAAL format expects.
    auto edge = [&](int from, int to, const std::string& guard, const std::string& update) {
        text += "<transition><source ref=\"" + id + std::to_string(from) + "\"/><target ref=\"" + id +
                std::to_string(to) + "\"/>" + label("guard", guard) + label("assignment", update) +
                "</transition>\n";
    };
    text += "<init ref=\"" + id + "0\"/>\n";
    edge(0, 1, "t0 == " + bound(k), "t1 = 0");
    edge(0, 1, "t0 == " + bound(k), "t0 = 0");
    edge(1, 2, "t0 <= " + bound(first) + " && t1 <= " + bound(second), "");
    // Resetting both clocks brings L0 back to t0 == t1, the relation it had at the start, so the
    // two ways into L1 can be taken again.
    if (bytes_.oneIn(2)) edge(2, 0, "", "t0 = 0, t1 = 0");
    return text + "</template>\n";
}

// Needs the current model, because bounded_ limits which extrapolation may be chosen. The lines
// drawn are returned as one setOptions command and also added to optionLines_, which each path
// query takes a copy of.
std::string Script::options()
{
    // The options that choose the search first, where wrong letters hide,
    // each valid; then lines of any kind, faulty ones among them (a faulty
    // line drops the lines after it).
    std::string lines;
    if (!bytes_.oneIn(3)) lines += "order " + std::to_string(bytes_.below(3)) + "\n";
    // A broad script mostly asks for the convex hull (3) with some trace
    // (1), which the hull's finds are replayed for, or for the compact
    // representation (1).
    const unsigned profile = broad_ ? bytes_.below(4) : 3;
    // Profiles 0 and 1 are half of a broad script's draws. A script that is not broad has profile
    // 3 throughout and so reaches the last branch.
    if (profile < 2)
        lines += "representation 3\ntrace 1\n";
    else if (profile == 2)
        lines += "representation 1\n";
    else if (broad_ || !bytes_.oneIn(3))
        lines += "representation " + std::to_string(broad_ ? "3113102"[bytes_.below(7)] - '0' : bytes_.below(4)) + "\n";
    if (bytes_.oneIn(2)) {
        unsigned e = bytes_.below(5);
        if (e == 1 && !bounded_) e = 0;
        // Once set, this stays set, and model() then bounds the clocks of each later model too. It
        // is set even if a faulty line before this one makes the engine drop it; later models are
        // then merely bounded without need.
        unextrapolated_ = unextrapolated_ || e == 1;
        lines += "extrapolation " + std::to_string(e) + "\n";
    }
    // Profiles 0 and 1 have already written their trace line, so a broad script adds one here only
    // for the other two, three times in four.
    if (broad_ ? profile >= 2 && !bytes_.oneIn(4) : bytes_.oneIn(2))
        lines += "trace " + std::to_string(broad_ ? "11123"[bytes_.below(5)] - '0' : bytes_.below(4)) + "\n";
    if (bytes_.oneIn(3)) lines += "reduction " + std::to_string(bytes_.below(4)) + "\n";
    if (bytes_.oneIn(3)) lines += "reuse " + std::to_string(bytes_.below(2)) + "\n";
    // Adds up to three more lines. Some repeat an option already given above, perhaps with another
    // value, and several ranges reach past the values drawn there.
    for (unsigned n = bytes_.below(4); n > 0; --n) {
        switch (bytes_.below(15)) {
        case 0: lines += "order " + std::to_string("0127"[bytes_.below(4)] - '0') + "\n"; break;
        case 1: lines += "trace " + std::to_string(bytes_.below(5)) + "\n"; break;
        case 2: lines += "representation " + std::to_string("01230135"[bytes_.below(8)] - '0') + "\n"; break;
        case 3: lines += "reduction " + std::to_string(bytes_.below(5)) + "\n"; break;
        case 4: {
            unsigned e = bytes_.below(6);
            // Without extrapolation only a bounded model has a finite graph.
            if (e == 1 && !bounded_) e = 0;
            unextrapolated_ = unextrapolated_ || e == 1;
            lines += "extrapolation " + std::to_string(e) + "\n";
            break;
        }
        case 5: {
            static constexpr const char* values[] = {"0", "1", "T", "F", "x"};
            lines += std::string("reuse ") + values[bytes_.below(5)] + "\n";
            break;
        }
        case 6: {
            static constexpr int sizes[] = {5, 10, 16, 20, 27, 40};
            lines += "hashsize " + std::to_string(sizes[bytes_.below(6)]) + "\n";
            break;
        }
        case 7: lines += "zoneFormat " + std::to_string(bytes_.below(3)) + "\n"; break;
        case 8: {
            // Cheap ones, so that a query takes milliseconds, and faulty ones.
            static constexpr const char* sets[] = {
                "0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 4000 0.01",
                "0.1 0.1 0.1 0.1 0.15 0.8 1.2 0.5 4 256 0.05",
                "0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 20000",
                "0.05 0.05 0.2 0.2 1.5 0.9 1.1 0 0 4000 0.01",
                "0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 100 0.01",
                "0.05 0.05 0.2 0.2 0.2 0.9 1.1 -1",
                "x",
            };
            lines += std::string("statistical ") + sets[bytes_.below(7)] + "\n";
            break;
        }
        case 9: lines += "smcparametric " + std::to_string(bytes_.below(2)) + "\n"; break;
        case 10: lines += "modest " + std::to_string(bytes_.below(2)) + "\n"; break;
        case 11: lines += "unknown 1\n"; break;
        case 12: lines += "order\n"; break;
        case 13: lines += "reuse 1\n"; break;
        default: lines += "order 1\n"; break;
        }
    }
    optionLines_ += lines;
    return "setOptions\n" + lines + ".\n";
}

// Every choice is drawn in a statement of its own: the operands of one
// expression are evaluated in an order the compilers do not share, and a
// case must make the same session under each of them.
std::string Script::atom()
{
    // Picks a process first and then one of its own locations, so the name exists in the current
    // model.
    auto location = [this]() {
        const unsigned p = bytes_.below(unsigned(processes_));
        return "P" + std::to_string(p) + ".L" + std::to_string(bytes_.below(unsigned(locations_[p])));
    };
    // Without clocks the atom compares v instead, so that the formula still names only declared
    // variables.
    auto clockBound = [this](const char* comparison) {
        const std::string c = "c" + std::to_string(bytes_.below(unsigned(clocks_)));
        const std::string limit = bound(bytes_.below(6));
        return clocks_ > 0 ? c + comparison + limit : "v == " + limit;
    };
    if (broad_ && trap_ >= 0 && bytes_.oneIn(2)) return "P" + std::to_string(trap_) + ".L2";
    // z and f are declared only when flags_ is above 0.
    if (broad_ && flags_ > 0 && bytes_.oneIn(8)) return "z > 100 && f[0] == 1";
    switch (bytes_.below(8)) {
    case 0: case 1: return location();
    case 2: return "v == " + std::to_string(bytes_.below(4));
    case 3: return "w >= " + std::to_string(bytes_.below(4));
    case 4: return clockBound(" <= ");
    case 5: return clockBound(" > ");
    case 6: {
        // Both may fall on the same process, and with two different locations the conjunction can
        // then never hold.
        const std::string first = location();
        return first + " && " + location();
    }
    default: return bytes_.oneIn(2) ? "deadlock" : "true";
    }
}

// Joins at most two atoms, and two draws in five give a plain atom, so formulas stay short.
std::string Script::formula()
{
    switch (bytes_.below(5)) {
    case 0: {
        const std::string first = atom();
        return first + " && " + atom();
    }
    case 1: {
        const std::string first = atom();
        return first + " || " + atom();
    }
    case 2: return "not (" + atom() + ")";
    default: return atom();
    }
}

std::string Script::pathFormula()
{
    // The trace check and refinement serve E<> and A[] only: a broad
    // script asks them more often.
    static constexpr int broadKinds[] = {0, 0, 0, 1, 1, 2, 3, 4};
    // A broad script draws E<> three times in eight and A[] twice; otherwise each of the five
    // kinds is equally likely.
    switch (broad_ ? broadKinds[bytes_.below(8)] : int(bytes_.below(5))) {
    case 0: return "E<> " + formula();
    case 1: return "A[] " + formula();
    case 2: return "E[] " + formula();
    case 3: return "A<> " + formula();
    default: {
        const std::string first = formula();
        return first + " --> " + formula();
    }
    }
}

// These queries are sent but not recorded in pathQueries_. Some name c0 whether or not the model
// has clocks, and the last names P9, which no model declares, since the largest has processes P0
// to P5.
std::string Script::otherQuery()
{
    switch (bytes_.below(11)) {
    case 0: return "sup: c0";
    case 1: {
        const std::string condition = formula();
        return "sup{" + condition + "}: v, c" + std::to_string(bytes_.below(unsigned(clocks_)));
    }
    case 2: return "inf{" + formula() + "}: c0, w";
    case 3: return "E<>* " + formula();
    case 4: return "A[]* " + formula();
    case 5: return "Pr[<=10](<> " + formula() + ")";
    case 6: return "Pr[<=10]([] " + formula() + ") >= 0.5";
    case 7: return "simulate 2 [<=10] {v, c0}";
    case 8: return "E[<=10; 3](max: v)";
    case 9: return "A[] not deadlock";
    default: return "E<> P9.L0";
    }
}

// Five texts in six pass unchanged. An empty text returns at once, as there is no position in it
// to change.
std::string Script::damaged(std::string text)
{
    if (text.empty() || !bytes_.oneIn(6)) return text;
    // Scales one byte to a position inside the text: for 100 characters, 128 gives 50 and 255
    // gives 99, so the position stays below the size.
    const std::size_t at = bytes_.byte() * text.size() / 256;
    switch (bytes_.below(5)) {
    case 0: text[at] = "-9x1. "[bytes_.below(6)]; break;
    case 1: {
        // Removes the rest of the line together with its line break, which joins the next line on;
        // in the last line everything up to the end goes.
        const std::size_t end = text.find('\n', at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
        break;
    }
    case 2: text.resize(at); break;
    // The largest number is 255 * 999983 = 254995665, which fits an int. Put in among digits, it
    // makes a longer number of them.
    case 3: text.insert(at, std::to_string(int(bytes_.byte()) * 999983)); break;
    default: text.insert(at, "\n.\n"); break;
    }
    return text;
}

// With nothing kept yet it asks for the initial state instead, whose reply can give learn() the
// first one.
std::string Script::transitionsInput()
{
    if (symbolic_.empty()) return "getInitialState\n";
    const SymbolicText& state = symbolic_[bytes_.below(unsigned(symbolic_.size()))];
    return "getTransitions\n" + damaged(state);
}

// Writes the delay, the locations, the values together with the clocks, and the edges of the
// transition, each list led by its count. With no concrete state kept it asks for the initial one.
std::string Script::successorInput()
{
    if (concrete_.empty()) return "concreteGetInitial\n";
    const ConcreteText& state = concrete_[bytes_.below(unsigned(concrete_.size()))];
    // Mostly a transition the engine listed, after a delay in the window in
    // which its successor exists; otherwise none, which asks for the list.
    const ConcreteTransition* transition = nullptr;
    if (!state.transitions.empty() && !bytes_.oneIn(4))
        transition = &state.transitions[bytes_.below(unsigned(state.transitions.size()))];
    double delay = 0.0;
    if (transition) {
        // A window that includes its lower end, or one that is empty, gives the lower end itself.
        // An open one gives its middle, so lower 1 and upper 3 give 2. An upper end of 1e299 or
        // more counts as unlimited, so lower 2 then gives 2.5.
        if (!transition->lowerStrict || transition->upper < transition->lower) delay = transition->lower;
        else if (transition->upper < 1e299) delay = (transition->lower + transition->upper) / 2;
        else delay = transition->lower + 0.5;
        if (delay < 0) delay = 0;
    }
    std::string text = real(delay) + "\n" + std::to_string(state.locations.size());
    for (long l : state.locations) text += " " + std::to_string(l);
    // Values and clocks share one line and one count, so the reader has to know from the model
    // where the clocks begin.
    text += "\n" + std::to_string(state.values.size() + state.clocks.size());
    for (long v : state.values) text += " " + std::to_string(v);
    // The clocks are sent as they stand after the delay: with a delay of 2, a running clock at 1.5
    // goes out as 3.5 and a stopped one as 1.5. The reference clock, at index 0, is written as
    // zero.
    for (std::size_t k = 0; k < state.clocks.size(); ++k)
        text += " " + real(k == 0 ? 0.0 : state.clocks[k] + (state.running[k] ? delay : 0.0));
    text += "\n";
    if (transition) {
        // Edges (0, 3) and (2, 1) come out as "2 0 3 2 1".
        text += std::to_string(transition->edges.size());
        for (const auto& [p, e] : transition->edges) text += " " + std::to_string(p) + " " + std::to_string(e);
    } else {
        text += "0";
    }
    return "concreteGetSuccessor\n" + damaged(text + "\n.\n");
}

// Chunk 0 must come first, as the other commands rely on the model it makes. Returns false,
// leaving text alone, once the closing command has been handed out.
bool Script::next(std::string& text, int chunk)
{
    if (ended_) return false;
    if (chunk == 0) {
        // The model is made first: whether it is bounded decides the
        // extrapolations the options may choose.
        const bool third = bytes_.oneIn(4);
        const std::string document = model();
        text = (!broad_ && bytes_.oneIn(8) ? "" : options()) + (third ? "newXMLSystem3\n" : "newXMLSystem2\n") +
               document + "\n.\n";
        return true;
    }
    // Counts each call after chunk 0, so at most commandLimit drawn commands go out before the
    // closing "version". Running out of bytes ends the session earlier in the same way.
    if (commands_++ >= commandLimit || bytes_.empty()) {
        ended_ = true;
        text = "version\n";
        return true;
    }
    // A broad script asks path formulas twice as often.
    switch (bytes_.below(broad_ ? 19 : 16)) {
    case 0: case 1: case 2: case 16: case 17: case 18: {
        // Records what is needed to ask the query again: the index of the current model, the
        // formula, the option lines so far and the chunk. The text is built before the query is
        // moved away, since it reads the formula from it.
        PathQuery query{models_.size() - 1, pathFormula(), optionLines_, chunk};
        text = "modelCheck\n" + query.query + "\n.\n";
        pathQueries_.push_back(std::move(query));
        break;
    }
    case 3: text = "modelCheck\n" + otherQuery() + "\n.\n"; break;
    case 4: text = "getInitialState\n"; break;
    case 5: case 6: case 7: text = transitionsInput(); break;
    case 8: text = "concreteGetInitial\n"; break;
    case 9: case 10: case 11: text = successorInput(); break;
    case 12: text = options(); break;
    case 13: text = "getSystemInfo\n"; break;
    case 14: {
        static constexpr const char* others[] = {"version\n", "getOptionsInfo\n", "concreteModelCheck\n",
                                                 "getTransitions\n0 \n.\n.\n.\n", "Version\n"};
        text = others[bytes_.below(5)];
        break;
    }
    default:
        // Another model: the states of the last one no longer fit.
        text = bytes_.oneIn(2) ? "newXMLSystem3\n" : "newXMLSystem2\n";
        // The pools are not cleared, so states of an earlier model may still be sent to this one,
        // with counts and names that differ.
        text += model() + "\n.\n";
        break;
    }
    return true;
}

// A symbolic text already in the pool is skipped and keeps its place, so it ages out as if seen
// once. Concrete states are not compared, so equal ones can fill several places.
void Script::learn(const ReplyContents& contents)
{
    for (const SymbolicText& state : contents.symbolic)
        if (std::find(symbolic_.begin(), symbolic_.end(), state) == symbolic_.end()) keep(symbolic_, state);
    for (const ConcreteText& state : contents.concrete) keep(concrete_, state);
}

}  // namespace fuzz
