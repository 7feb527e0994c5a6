// The concrete simulator against the symbolic one on generated networks
// (3 to 6 processes, priorities now and then, broadcasts whose receivers
// guard on clocks, committed and urgent locations, an urgent channel): at
// random clock values, a step the concrete simulator takes is one of the
// symbolic successors of the zone of those values, with the same
// successor; each of those successors is listed from the values, with
// windows that start at once, and taken; and a transition whose guards hold
// but whose successor the invariants leave empty is refused as such. And the
// symbolic simulator against itself: the steps of a zone of many valuations
// are, at each of them, the steps of that valuation alone.
//
// A failure names the seed of the network, see tests/generated_model.h.
#include "server/commands.h"
#include "server/session.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"

#include "io_capture.h"
#include "tests/generated_model.h"
#include "tests/model_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using korven_test::Draw;
using korven_test::GeneratedNetwork;

// (process, index in its compiled edge list), the sender first.
using Step = std::vector<std::pair<int, int>>;

struct Bound
{
    int i, j, c;
    bool strict;
};

struct Successor
{
    std::vector<int> locations;
    std::vector<int> values;
    std::vector<Bound> zone;
};

// What the symbolic simulator makes of the zone of the values: the steps
// with a successor ("0" records, one per zone), and those whose guards
// hold but whose successor is empty ("2").
struct Symbolic
{
    std::map<Step, std::vector<Successor>> taken;
    std::vector<Step> empty;
    // The part of the given zone each step leaves from, one per record,
    // with a successor or not.
    std::map<Step, std::vector<Successor>> sources;
};

struct Concrete
{
    std::vector<int> locations;
    std::vector<int> values;
    std::vector<double> clocks;  // the reference clock first
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

template <typename T>
std::vector<T> numbers(const std::string& text)
{
    std::vector<T> out;
    std::istringstream in(text);
    for (T v; in >> v;)
        out.push_back(v);
    return out;
}

class Reader
{
public:
    explicit Reader(const std::string& reply) : lines_(lines(reply)) {}

    bool more() const { return at_ < lines_.size() && !(lines_[at_].empty() && at_ + 2 >= lines_.size()); }
    const std::string& next() { return lines_.at(at_++); }
    void dot() { EXPECT_EQ(next(), "."); }

    Successor state()
    {
        Successor s;
        s.locations = numbers<int>(next());
        dot();
        for (std::string line = next(); line != "."; line = next()) {
            const std::vector<int> n = numbers<int>(line);
            s.zone.push_back(Bound{n.at(0), n.at(1), n.at(2) >> 1, (n.at(2) & 1) != 0});
            dot();
        }
        s.values = numbers<int>(next());
        dot();
        return s;
    }

    Step step()
    {
        Step t;
        const std::vector<int> first = numbers<int>(next());
        t.emplace_back(first.at(1), first.at(2) - 1);
        for (int k = 1; k < first.at(0); ++k) {
            const std::vector<int> n = numbers<int>(next());
            t.emplace_back(n.at(0), n.at(1) - 1);
        }
        EXPECT_EQ(next(), "");
        dot();
        return t;
    }

private:
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
};

bool sameSet(const Step& a, const Step& b)
{
    if (a.size() != b.size() || a.empty() || a[0] != b[0])
        return false;
    Step x = a, y = b;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

bool holds(const Successor& zone, const std::vector<double>& clocks)
{
    for (const Bound& b : zone.zone) {
        const double d = clocks.at(std::size_t(b.i)) - clocks.at(std::size_t(b.j));
        if (b.strict ? d >= b.c - 1e-9 : d > b.c + 1e-9)
            return false;
    }
    return true;
}

class Network
{
public:
    explicit Network(const GeneratedNetwork& net) : net_(net)
    {
        std::vector<std::string> names;
        for (std::size_t p = 0; p < net.processes.size(); ++p)
            names.push_back("P" + std::to_string(p));
        IoCapture io(net.document(names) + ".\n");
        server::newXMLSystem3(session_);
        system_ = session_.currentCompiledSystem();
        values_ = int(system_->getStateVariableList().size() + system_->getMetaVariableList().size());
        clocks_ = system_->getClockCount();
        for (int32_t p = 0; p < system_->getProcessCount(); ++p)
            drawn_.push_back(std::stoul(system_->getProcess(p)->getName().substr(1)));
    }

    // The drawn process that the system lists at `index`: the system line
    // lists the processes by priority level.
    const GeneratedNetwork::Process& process(std::size_t index) const
    {
        return net_.processes.at(drawn_.at(index));
    }

    bool ready() const { return system_ != nullptr; }
    int values() const { return values_; }
    int clocks() const { return clocks_; }
    System& system() const { return *system_; }

    std::string run(server::Handler handler, const std::string& input)
    {
        IoCapture io(input);
        try {
            handler(session_);
        } catch (const std::exception& e) {
            return "error: " + std::string(e.what());
        }
        return io.output();
    }

    // The symbolic simulator's steps from the zone of the values.
    Symbolic symbolic(const Concrete& s)
    {
        std::ostringstream zone;
        for (std::size_t i = 0; i < s.clocks.size(); ++i) {
            for (std::size_t j = 0; j < s.clocks.size(); ++j) {
                if (i == j)
                    continue;
                const double d = s.clocks[i] - s.clocks[j];
                const bool whole = d == std::floor(d);
                const int c = int(std::ceil(d));
                zone << i << ' ' << j << ' ' << (whole ? 2 * c : 2 * c + 1) << "\n.\n";
            }
        }
        return symbolic(s, zone.str());
    }

    // The symbolic simulator's steps from the locations and values of the
    // state and the zone given as constraint records.
    Symbolic symbolic(const Concrete& s, const std::string& zone)
    {
        std::ostringstream in;
        for (int l : s.locations)
            in << l << ' ';
        in << "\n.\n" << zone << ".\n";
        for (int v : s.values)
            in << v << ' ';
        in << "\n.\n";
        const std::string reply = run(server::getTransitions, in.str());
        Symbolic found;
        Reader r(reply);
        EXPECT_EQ(r.next(), "ok");
        while (r.more()) {
            const std::string tag = r.next();
            if (tag == "0") {
                const Successor source = r.state();
                const Step t = r.step();
                found.taken[t].push_back(r.state());
                found.sources[t].push_back(source);
            } else if (tag == "2") {
                const Successor source = r.state();
                found.empty.push_back(r.step());
                found.sources[found.empty.back()].push_back(source);
            } else if (tag == "1") {
                r.state();
            } else {
                ADD_FAILURE() << "record " << tag << " in\n" << reply;
                break;
            }
        }
        return found;
    }

    std::string successor(const Concrete& s, const Step& t)
    {
        std::ostringstream in;
        in << "0\n" << s.locations.size();
        for (int l : s.locations)
            in << ' ' << l;
        in << '\n' << values_ + clocks_;
        for (int v : s.values)
            in << ' ' << v;
        for (double c : s.clocks)
            in << ' ' << c;
        in << '\n' << t.size();
        for (const auto& [p, e] : t)
            in << ' ' << p << ' ' << e;
        in << "\n.\n";
        return run(server::concreteGetSuccessor, in.str());
    }

    Concrete parseState(const std::string& line) const
    {
        const std::vector<std::string> items = numbers<std::string>(line);
        Concrete s;
        std::size_t at = 0;
        const int n = std::stoi(items.at(at++));
        for (int p = 0; p < n; ++p)
            s.locations.push_back(std::stoi(items.at(at++)));
        ++at;
        for (int v = 0; v < values_; ++v, at += 2)
            s.values.push_back(std::stoi(items.at(at)));
        for (int c = 0; c < clocks_; ++c, at += 2)
            s.clocks.push_back(std::stod(items.at(at)));
        return s;
    }

    // The steps listed from the values whose both windows start at once.
    std::vector<Step> listedNow(const std::string& reply) const
    {
        const std::vector<std::string> all = lines(reply);
        std::vector<Step> found;
        const std::vector<std::string> items = numbers<std::string>(all.at(2));
        for (std::size_t at = 0; at < items.size();) {
            const bool now = std::stod(items.at(at + 1)) == 0 && items.at(at + 2) == "0" &&
                             std::stod(items.at(at + 5)) == 0 && items.at(at + 6) == "0";
            at += 10;
            const int n = std::stoi(items.at(at++));
            Step t;
            for (int k = 0; k < n; ++k, at += 2)
                t.emplace_back(std::stoi(items.at(at)), std::stoi(items.at(at + 1)));
            if (now)
                found.push_back(t);
        }
        return found;
    }

    const GeneratedNetwork& net() const { return net_; }

private:
    const GeneratedNetwork& net_;
    server::Session session_;
    SystemRef system_;
    int values_ = 0;
    int clocks_ = 0;
    std::vector<std::size_t> drawn_;
};

// Edges of the current locations, one by one, each sender with each
// receiver of another process on its channel, and the symbolic steps as
// they are, with their receivers the other way round, the last one left
// out, and a receiver before the sender.
std::vector<Step> candidates(const Network& n, const Concrete& s, const Symbolic& symbolic)
{
    std::vector<Step> out;
    std::vector<std::vector<std::pair<int, std::string>>> edges(s.locations.size());
    for (std::size_t p = 0; p < s.locations.size(); ++p) {
        const GeneratedNetwork::Process& process = n.process(p);
        for (std::size_t e = 0; e < process.edges.size(); ++e)
            if (int(process.edges[e].source) == s.locations[p])
                edges[p].emplace_back(int(e), process.edges[e].sync);
    }
    for (std::size_t p = 0; p < edges.size(); ++p) {
        for (const auto& [e, sync] : edges[p]) {
            out.push_back({{int(p), e}});
            if (sync.empty() || sync.back() != '!')
                continue;
            const std::string receive = sync.substr(0, sync.size() - 1) + "?";
            for (std::size_t q = 0; q < edges.size(); ++q)
                for (const auto& [f, other] : edges[q])
                    if (q != p && other == receive)
                        out.push_back({{int(p), e}, {int(q), f}});
        }
    }
    std::vector<Step> steps = symbolic.empty;
    for (const auto& [t, successors] : symbolic.taken)
        steps.push_back(t);
    for (const Step& t : steps) {
        out.push_back(t);
        if (t.size() >= 3) {
            Step reversed = t;
            std::reverse(reversed.begin() + 1, reversed.end());
            out.push_back(reversed);
        }
        if (t.size() >= 2) {
            out.push_back(Step(t.begin(), t.end() - 1));
            Step swapped = t;
            std::swap(swapped[0], swapped[1]);
            out.push_back(swapped);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

struct Seen
{
    int states = 0;
    int taken = 0;
    int refused = 0;
    int emptied = 0;
    int broadcasts = 0;
    int waitless = 0;
    int waiting = 0;
    int prioritised = 0;
};

void checkState(Network& n, const Concrete& s, Seen& seen)
{
    const std::string listing = n.successor(s, {});
    if (listing.rfind("error", 0) == 0)
        return;  // the values break an invariant
    ++seen.states;
    const Symbolic symbolic = n.symbolic(s);
    if (lines(listing).at(1).find(" 0.000000 0 ok") != std::string::npos)
        ++seen.waitless;
    else
        ++seen.waiting;

    // Every symbolic successor is listed at once, and nothing else is.
    std::vector<Step> now = n.listedNow(listing);
    std::vector<Step> expected;
    for (const auto& [t, successors] : symbolic.taken)
        expected.push_back(t);
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, expected) << listing;

    for (const Step& t : candidates(n, s, symbolic)) {
        const std::string reply = n.successor(s, t);
        const Step* match = nullptr;
        for (const auto& [listed, successors] : symbolic.taken)
            if (sameSet(listed, t))
                match = &listed;
        bool emptied = false;
        for (const Step& listed : symbolic.empty)
            emptied = emptied || sameSet(listed, t);
        std::ostringstream what;
        what << "step";
        for (const auto& [p, e] : t)
            what << ' ' << p << ':' << e;
        what << " from " << listing << "reply " << reply;
        SCOPED_TRACE(what.str());
        if (!match) {
            EXPECT_EQ(reply.rfind("error", 0), 0u);
            if (emptied) {
                EXPECT_EQ(reply, "error: $State_violates_invariant");
                ++seen.emptied;
            } else {
                ++seen.refused;
            }
            continue;
        }
        ASSERT_EQ(reply.rfind("ok\n", 0), 0u);
        ++seen.taken;
        seen.broadcasts += t.size() > 2 ? 1 : 0;
        seen.prioritised += n.system().hasPriorities() ? 1 : 0;
        const Concrete next = n.parseState(lines(reply).at(1));
        bool found = false;
        for (const Successor& z : symbolic.taken.at(*match))
            found = found || (z.locations == next.locations && z.values == next.values &&
                              holds(z, next.clocks));
        EXPECT_TRUE(found);
    }
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint64_t defaultNetworks = 8;
#else
constexpr uint64_t defaultNetworks = 40;
#endif

TEST(ConcreteSteps, AreTheSymbolicSuccessorsOfTheirPoint)
{
    const uint64_t first = fromEnvironment("KORVEN_GENERATED_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_GENERATED_MODELS", defaultNetworks);
    Seen seen;
    int guardedReceivers = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        korven_test::Shape shape;
        shape.maxProcesses = 6;
        shape.urgentChannel = seed % 2 == 0;
        const GeneratedNetwork net = korven_test::generateNetwork(seed, shape);
        SCOPED_TRACE("seed " + std::to_string(seed));
        Network n(net);
        ASSERT_TRUE(n.ready());
        guardedReceivers += net.clockGuardedReceivers ? 1 : 0;
        Draw d(seed);
        for (int k = 0; k < 24; ++k) {
            Concrete s;
            // Half the states let time pass where they can, so that the
            // listing measures delays too.
            const bool delayable = d.chance(50);
            for (std::size_t index = 0; index < net.processes.size(); ++index) {
                const GeneratedNetwork::Process& p = n.process(index);
                std::vector<int> normal;
                for (std::size_t l = 0; l < p.locations.size(); ++l)
                    if (p.locations[l].kind == GeneratedNetwork::Location::normal)
                        normal.push_back(int(l));
                s.locations.push_back(delayable && !normal.empty() ? d.pick(normal)
                                                                   : d.below(p.locations.size()));
            }
            for (int v = 0; v < n.values(); ++v)
                s.values.push_back(d.below(2));
            s.clocks.push_back(0);
            // Whole values, and fractions in both orders.
            const double unit = d.chance(50) ? 1.0 : d.chance(50) ? 0.5 : 0.25;
            for (int c = 1; c < n.clocks(); ++c)
                s.clocks.push_back(unit * d.below(std::size_t(6 / unit) + 1));
            checkState(n, s, seen);
        }
    }
    // The table must have met what it is about.
    EXPECT_GT(guardedReceivers, 0);
    EXPECT_GT(seen.states, int(count) * 4);
    EXPECT_GT(seen.taken, 0);
    EXPECT_GT(seen.refused, 0);
    EXPECT_GT(seen.emptied, 0);
    EXPECT_GT(seen.broadcasts, 0);
    EXPECT_GT(seen.waitless, 0);
    EXPECT_GT(seen.waiting, 0);
    EXPECT_GT(seen.prioritised, 0);
}

// A clock's bounds in a drawn zone; hi < 0: none above.
struct Interval
{
    int lo, hi;
};

struct ZoneSeen
{
    int points = 0;
    // Steps of a zone that some of its points have and others lack.
    int cut = 0;
    // Broadcasts from a state with a committed location.
    int committedBroadcasts = 0;
    int prioritised = 0;
};

bool committedState(const Network& n, const Concrete& s)
{
    for (std::size_t p = 0; p < s.locations.size(); ++p)
        if (n.process(p).locations[std::size_t(s.locations[p])].kind ==
            GeneratedNetwork::Location::committed)
            return true;
    return false;
}

// The symbolic simulator asked about a zone and about points of it: a step
// of the zone whose part holds a point is a step of the point (or one whose
// successor the invariants leave empty there), and each step of the point
// leads into a successor of the same step of the zone. Priorities,
// committed locations and receivers' guards are decided valuation by
// valuation, however much of the zone is asked at once.
void checkZone(Network& n, const Concrete& state, const std::vector<Interval>& box, Draw& d,
               ZoneSeen& seen)
{
    std::ostringstream zone;
    for (std::size_t c = 1; c < box.size(); ++c) {
        zone << "0 " << c << ' ' << -2 * box[c].lo << "\n.\n";
        if (box[c].hi >= 0)
            zone << c << " 0 " << 2 * box[c].hi << "\n.\n";
    }
    const Symbolic whole = n.symbolic(state, zone.str());
    std::map<Step, int> present;
    int points = 0;
    for (int k = 0; k < 6; ++k) {
        Concrete s = state;
        s.clocks.assign(1, 0.0);
        const double unit = d.chance(50) ? 1.0 : 0.25;
        for (std::size_t c = 1; c < box.size(); ++c) {
            const int width = (box[c].hi >= 0 ? box[c].hi : box[c].lo + 4) - box[c].lo;
            s.clocks.push_back(box[c].lo + unit * d.below(std::size_t(width / unit) + 1));
        }
        if (n.successor(s, {}).rfind("error", 0) == 0)
            continue;  // the values break an invariant
        ++points;
        ++seen.points;
        const Symbolic point = n.symbolic(s);
        std::ostringstream where;
        where << "clocks";
        for (double c : s.clocks)
            where << ' ' << c;
        SCOPED_TRACE(where.str());

        // The steps of the zone that leave from the point. A record shows
        // the first zone of the part it leaves from, which may hold fewer
        // points than the part.
        std::vector<Step> fromZone;
        for (const auto& [t, sources] : whole.sources)
            for (const Successor& source : sources)
                if (holds(source, s.clocks)) {
                    fromZone.push_back(t);
                    break;
                }
        for (const Step& t : fromZone) {
            ++present[t];
            seen.prioritised += n.system().hasPriorities() ? 1 : 0;
            if (t.size() >= 2 && committedState(n, s)) {
                const GeneratedNetwork::Process& sender = n.process(std::size_t(t[0].first));
                const std::string& sync = sender.edges[std::size_t(t[0].second)].sync;
                seen.committedBroadcasts += sync == "b0!" ? 1 : 0;
            }
            if (point.sources.count(t) == 0) {
                // A broadcast whose successor the invariants leave empty
                // at this point has no record of its own there.
                EXPECT_EQ(n.successor(s, t), "error: $State_violates_invariant")
                    << "step " << t[0].first << ':' << t[0].second << " of the zone";
            }
        }
        // Each step of the point reaches a successor of the same step of
        // the zone.
        for (const auto& [t, successors] : point.taken) {
            const std::string reply = n.successor(s, t);
            ASSERT_EQ(reply.rfind("ok\n", 0), 0u) << reply;
            const Concrete next = n.parseState(lines(reply).at(1));
            bool found = false;
            for (const auto& [z, zones] : whole.taken)
                if (sameSet(z, t))
                    for (const Successor& successor : zones)
                        found = found || (successor.locations == next.locations &&
                                          successor.values == next.values &&
                                          holds(successor, next.clocks));
            EXPECT_TRUE(found) << "step " << t[0].first << ':' << t[0].second << " of the point, "
                               << t.size() << " edges";
        }
    }
    for (const auto& [t, count] : present)
        seen.cut += count < points ? 1 : 0;
}

TEST(ConcreteSteps, OfEachPointAreTheSymbolicStepsOfItsZone)
{
    const uint64_t first = fromEnvironment("KORVEN_GENERATED_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_GENERATED_MODELS", defaultNetworks);
    ZoneSeen seen;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        korven_test::Shape shape;
        shape.maxProcesses = 6;
        shape.urgentChannel = seed % 2 == 1;
        shape.priorityChance = 70;
        const GeneratedNetwork net = korven_test::generateNetwork(seed, shape);
        SCOPED_TRACE("seed " + std::to_string(seed));
        Network n(net);
        ASSERT_TRUE(n.ready());
        Draw d(seed * 7 + 3);
        for (int k = 0; k < 16; ++k) {
            Concrete s;
            // Half the states stand in committed locations where they can:
            // there a broadcast needs a committed process to take part.
            const bool committed = d.chance(50);
            for (std::size_t p = 0; p < net.processes.size(); ++p) {
                const std::vector<GeneratedNetwork::Location>& locations = n.process(p).locations;
                std::vector<int> chosen;
                for (std::size_t l = 0; l < locations.size(); ++l)
                    if (locations[l].kind == GeneratedNetwork::Location::committed)
                        chosen.push_back(int(l));
                s.locations.push_back(committed && !chosen.empty() && d.chance(60)
                                          ? d.pick(chosen)
                                          : d.below(locations.size()));
            }
            for (int v = 0; v < n.values(); ++v)
                s.values.push_back(d.below(2));
            std::vector<Interval> box(1, Interval{0, 0});
            for (int c = 1; c < n.clocks(); ++c) {
                const int lo = d.below(4);
                box.push_back(Interval{lo, d.chance(30) ? -1 : lo + 1 + d.below(4)});
            }
            checkZone(n, s, box, d, seen);
        }
    }
    EXPECT_GT(seen.points, int(count) * 8);
    EXPECT_GT(seen.cut, 0);
    EXPECT_GT(seen.committedBroadcasts, 0);
    EXPECT_GT(seen.prioritised, 0);
}

} // namespace
