/*
 * Builds the whole state graph of a small network when the object is constructed, then answers
 * each property from that stored graph. The constructor turns the texts of guards, invariants and
 * updates into expression trees, doubles the constants the clock is compared with, and as its last
 * act explores from the initial state, so the name and level tables must be filled before that.
 * Exploration runs transitions, priorities, updates and invariants through one successor function
 * and records the edges by state index. A verdict evaluates its formula once per stored state and,
 * where paths matter, searches the recorded edges for a path that can go on without leaving a
 * given set of states.
 */
#pragma once

// An independent reading of a generated network with one clock (see
// generated_model.h, Shape::oneClock): its explicit state graph, in which
// the clock moves in steps of half a time unit, and the verdicts of the
// network's properties on that graph.
//
// With one clock every bound of a guard, invariant or property is an
// integer, so what the clock's value decides depends only on its integer
// part and on whether it has a fraction. The points 0, 1/2, 1, 3/2, ... take
// every such class, and a delay of 1/2 goes from one class to the next, so
// the graph has the paths of the dense-time semantics, class for class.
// Above the largest constant (5) all values are alike, so the clock stops at
// 11 half units and a delay there leads back to the same state: time that
// passes for ever.
//
// Covered: binary and broadcast synchronisation (the sender's update
// first, then the receivers' in process order), urgent and committed
// locations, invariants checked after each step, and priorities: channel
// levels above process levels, a broadcast ranked by its sender's level and
// any other transition by the highest level among its processes;
// transitions blocked by committed locations are out before priorities are
// applied. A state is a deadlock when neither it nor any state its delays
// reach has an action step.

#include "tests/generated_model.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korven_test
{
    // Keeps a reference to the network, which must outlive the object because the clock's name and
    // the broadcast list are read from it later. The names must be given in the order of the
    // network's processes, since both are indexed by the same number.
    class OneClockGraph
    {
    public:
        // `names` are the process names the properties are written with.
        OneClockGraph(const GeneratedNetwork& net, std::vector<std::string> names)
            : net_(net), names_(std::move(names))
        {
            // A state has a single slot for the clock, and clock() reads the first name only, so
            // any other number of clocks is refused before anything is built.
            if (net.clocks.size() != 1)
                throw std::logic_error("a one-clock network was expected");
            // The index of the group is the rank: a process in a later group outranks one in an
            // earlier group. A process missing from every group makes level_.at throw when its
            // rank is needed.
            for (std::size_t l = 0; l < net.levels.size(); ++l)
                for (std::size_t p : net.levels[l])
                    level_[p] = int(l);
            if (!net.channelPriority.empty()) {
                // Only the tokens of the parser are used here, not its grammar. With "a < default,
                // b;" after the prefix, a gets level 0, while default and b share level 1, because
                // a comma leaves the level as it is.
                Parser words(net.channelPriority.substr(std::string("chan priority").size()));
                int level = 0;
                for (const std::string& w : words.tokens) {
                    if (w == "<")
                        ++level;
                    else if (w != "," && w != ";")
                        channelLevel_[w] = level;
                }
            }
            // Integers get their slots in the order they are added, globals first. A local is
            // stored as "process.name", so it cannot collide with a global of the same plain name,
            // and properties can refer to it by that key.
            for (const GeneratedNetwork::Integer& v : net.ints)
                addInteger(v.name, v);
            for (std::size_t p = 0; p < net.processes.size(); ++p) {
                const GeneratedNetwork::Process& process = net.processes[p];
                for (const GeneratedNetwork::Integer& v : process.ints)
                    addInteger(names_[p] + "." + v.name, v);
                // The reference holds only until the next emplace_back, so it is taken anew for
                // each process. The position in automata_ is the process number used everywhere
                // else.
                Automaton& a = automata_.emplace_back();
                for (const GeneratedNetwork::Location& l : process.locations) {
                    // An empty invariant becomes a null tree, which counts as true. Invariants and
                    // kinds are pushed together because a location number indexes both.
                    a.invariants.push_back(clockScaled(parse(l.invariant)));
                    a.kinds.push_back(l.kind);
                }
                for (const GeneratedNetwork::Edge& e : process.edges) {
                    // Direction 0 and an empty channel mark a step taken by one process alone;
                    // both are replaced below when the edge has a synchronisation.
                    Step s{e.source, e.target, clockScaled(parse(e.guard)), "", 0, {}};
                    if (!e.sync.empty()) {
                        // The last character is the direction and the rest the channel: "go!"
                        // gives channel "go" and direction '!'.
                        s.channel = e.sync.substr(0, e.sync.size() - 1);
                        s.direction = e.sync.back();
                    }
                    if (!e.update.empty()) {
                        Parser updates(e.update);
                        s.updates = updates.assignments();
                        // The tree is changed in place, so the result can be dropped. Only a
                        // constant compared with the clock inside the right-hand side is doubled;
                        // the 0 of a plain "x = 0" is no such operand and stays as it is.
                        for (auto& u : s.updates)
                            clockScaled(u.second);
                    }
                    a.steps.push_back(std::move(s));
                }
            }
            // Has to come last: the exploration reads the levels, the slots and all automata, and
            // keeps no way to extend the graph afterwards.
            explore();
        }

        std::size_t size() const { return states_.size(); }

        // "T" or "F" for a property of the network written with the names.
        std::string verdict(const std::string& property) const
        {
            // "p --> q" is tested first because it carries no quantifier in front. It fails when a
            // state with p starts a maximal path that never meets q. Since states_ holds reachable
            // states only, every p state found counts. The 5 skipped below is the length of " -->
            // ".
            const std::size_t arrow = property.find(" --> ");
            if (arrow != std::string::npos) {
                const std::vector<bool> p = holds(property.substr(0, arrow));
                const std::vector<bool> staysOut = maximalPathWithin(negated(holds(property.substr(arrow + 5))));
                for (std::size_t s = 0; s < states_.size(); ++s)
                    if (p[s] && staysOut[s])
                        return "F";
                return "T";
            }
            // Each quantifier is four characters long with its trailing space, so the body starts
            // at index 4.
            const std::string quantifier = property.substr(0, 4);
            const std::string body = property.substr(4);
            // Index 0 is the initial state, where path properties are judged.
            if (quantifier == "E[] ")
                return maximalPathWithin(holds(body))[0] ? "T" : "F";
            // The dual of E[]: the body is avoidable exactly when some maximal path from the
            // initial state stays among the states where it is false.
            if (quantifier == "A<> ")
                return maximalPathWithin(negated(holds(body)))[0] ? "F" : "T";
            // These two need no path search, because every stored state is reachable: one true
            // entry proves E<>, and one false entry refutes A[].
            const std::vector<bool> h = holds(body);
            const bool some = std::find(h.begin(), h.end(), true) != h.end();
            const bool all = std::find(h.begin(), h.end(), false) == h.end();
            if (quantifier == "E<> ")
                return some ? "T" : "F";
            if (quantifier == "A[] ")
                return all ? "T" : "F";
            throw std::logic_error("no reading for " + property);
        }

    private:
        // Expressions of the generator's texts.
        struct Node
        {
            std::string op;   // "num", "id", "not", "neg", "?:" or a binary operator
            // Read for "num" nodes only. For a constant compared with the clock it is in half
            // units once clockScaled has run.
            int value = 0;
            std::string name;
            // In reading order; "?:" has three: the condition, the value if true and the value if
            // false.
            std::vector<std::shared_ptr<Node>> operands;
        };
        using NodeRef = std::shared_ptr<Node>;
        using Assignment = std::pair<std::string, NodeRef>;

        // A recursive descent parser with one method per precedence level, from conditional(),
        // which binds loosest, down to unary(). Each method leaves `next` at the first token it
        // cannot use, and its caller decides whether that token is acceptable.
        struct Parser
        {
            std::vector<std::string> tokens;
            std::size_t next = 0;

            explicit Parser(const std::string& text)
            {
                static const char* pairs[] = {"&&", "||", "==", "!=", "<=", ">="};
                for (std::size_t k = 0; k < text.size();) {
                    // The character functions are undefined for negative values, which a plain
                    // char may hold, hence the cast.
                    const unsigned char c = static_cast<unsigned char>(text[k]);
                    std::size_t end = k + 1;
                    if (std::isspace(c)) {
                        ++k;
                        continue;
                    }
                    // A dot continues a word but does not start one, so "P.L2" stays one token,
                    // which holds() later splits at the dot.
                    if (std::isalnum(c) || c == '_') {
                        while (end < text.size() &&
                               (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' || text[end] == '.'))
                            ++end;
                    } else {
                        // Two-character operators are tried at each symbol so that "x<=3" yields
                        // "x", "<=", "3" and not a separate "<" and "=".
                        for (const char* p : pairs)
                            if (text.compare(k, 2, p) == 0)
                                end = k + 2;
                    }
                    tokens.push_back(text.substr(k, end - k));
                    k = end;
                }
            }

            const std::string& peek() const
            {
                // A static object, since a reference is returned. At the end of the tokens it
                // matches no operator, which is what ends the loops in binary() and conditional().
                static const std::string none;
                return next < tokens.size() ? tokens[next] : none;
            }
            std::string take()
            {
                if (next >= tokens.size())
                    throw std::logic_error("expression ends early");
                return tokens[next++];
            }
            static NodeRef node(std::string op, std::vector<NodeRef> operands)
            {
                NodeRef n = std::make_shared<Node>();
                n->op = std::move(op);
                n->operands = std::move(operands);
                return n;
            }
            NodeRef binary(NodeRef (Parser::*operand)(), std::initializer_list<const char*> ops)
            {
                // The loop folds to the left: "5 - 2 - 1" becomes (5 - 2) - 1 = 2, where folding
                // to the right would give 4. `operand` is the method of the next tighter level.
                NodeRef left = (this->*operand)();
                for (;;) {
                    const auto op = std::find(ops.begin(), ops.end(), peek());
                    if (op == ops.end())
                        return left;
                    take();
                    left = node(*op, {left, (this->*operand)()});
                }
            }
            NodeRef conditional()
            {
                NodeRef c = disjunction();
                if (peek() != "?")
                    return c;
                take();
                NodeRef a = conditional();
                if (take() != ":")
                    throw std::logic_error("':' expected");
                // The last branch is again a conditional, so "a ? b : c ? d : e" reads as a ? b :
                // (c ? d : e).
                return node("?:", {c, a, conditional()});
            }
            NodeRef disjunction() { return binary(&Parser::conjunction, {"||"}); }
            NodeRef conjunction() { return binary(&Parser::equality, {"&&"}); }
            NodeRef equality() { return binary(&Parser::relation, {"==", "!="}); }
            NodeRef relation() { return binary(&Parser::sum, {"<", "<=", ">", ">="}); }
            NodeRef sum() { return binary(&Parser::product, {"+", "-"}); }
            NodeRef product() { return binary(&Parser::unary, {"%"}); }
            NodeRef unary()
            {
                const std::string t = take();
                // The operand is a single unary term, so "-a % b" reads as (-a) % b and a compound
                // operand needs parentheses.
                if (t == "not" || t == "-")
                    return node(t == "not" ? "not" : "neg", {unary()});
                if (t == "(") {
                    NodeRef e = conditional();
                    if (take() != ")")
                        throw std::logic_error("')' expected");
                    return e;
                }
                NodeRef n = std::make_shared<Node>();
                if (std::isdigit(static_cast<unsigned char>(t[0]))) {
                    n->op = "num";
                    n->value = std::stoi(t);
                } else {
                    n->op = "id";
                    n->name = t;
                }
                return n;
            }
            // "v = e, x = 0"
            std::vector<Assignment> assignments()
            {
                std::vector<Assignment> out;
                // conditional() stops at a comma because no precedence level consumes one, which
                // leaves it here as the separator. The pairs keep their written order, and
                // successors() applies them in that order.
                while (next < tokens.size()) {
                    std::string name = take();
                    if (take() != "=")
                        throw std::logic_error("'=' expected");
                    out.emplace_back(name, conditional());
                    if (peek() == ",")
                        take();
                }
                return out;
            }
        };

        static NodeRef parse(const std::string& text)
        {
            // Null stands for an absent condition; enabled() and invariantsHold() take it as true.
            if (text.empty())
                return nullptr;
            Parser p(text);
            NodeRef e = p.conditional();
            // Without this check a stray token, such as a second ")", would be dropped silently
            // and the condition would be read as something shorter.
            if (p.next != p.tokens.size())
                throw std::logic_error("unread text in " + text);
            return e;
        }

        // The clock counts half units: its bounds count double.
        NodeRef clockScaled(NodeRef n) const
        {
            // Works in place on the shared nodes and must run once per tree: "x <= 2" becomes "x
            // <= 4", and a second run would make it 8.
            if (!n)
                return n;
            // Matches the clock on the left and a plain number on the right, as in "x > 3". A
            // comparison between integers, such as "v < 3", is not touched.
            if (n->operands.size() == 2 && n->operands[0]->op == "id" && n->operands[0]->name == clock() &&
                n->operands[1]->op == "num")
                n->operands[1]->value *= 2;
            for (NodeRef& o : n->operands)
                clockScaled(o);
            return n;
        }

        const std::string& clock() const { return net_.clocks[0]; }

        using State = std::vector<int>;   // locations, integers, the clock
        using Lookup = std::function<int(const std::string&)>;

        // Truth values are the integers 0 and 1, so a comparison can also serve as an operand of
        // arithmetic.
        static int evaluate(const NodeRef& n, const Lookup& look)
        {
            const std::string& o = n->op;
            if (o == "num")
                return n->value;
            if (o == "id")
                return look(n->name);
            if (o == "not")
                return !evaluate(n->operands[0], look);
            if (o == "neg")
                return -evaluate(n->operands[0], look);
            if (o == "?:")
                return evaluate(n->operands[0], look) ? evaluate(n->operands[1], look)
                                                       : evaluate(n->operands[2], look);
            // The left operand is evaluated first and may settle "&&" and "||"; the right one is
            // then not looked at, so its names are not looked up either.
            const int a = evaluate(n->operands[0], look);
            if (o == "&&")
                return a && evaluate(n->operands[1], look);
            if (o == "||")
                return a || evaluate(n->operands[1], look);
            const int b = evaluate(n->operands[1], look);
            if (o == "==") return a == b;
            if (o == "!=") return a != b;
            if (o == "<") return a < b;
            if (o == "<=") return a <= b;
            if (o == ">") return a > b;
            if (o == ">=") return a >= b;
            if (o == "+") return a + b;
            if (o == "-") return a - b;
            // As in C++, the result takes the sign of the left operand, -1 % 3 being -1, and the
            // right operand must not be zero.
            if (o == "%") return a % b;
            throw std::logic_error("no operator " + o);
        }

        // Source and target are location numbers within the step's own process. A null guard is
        // always true.
        struct Step
        {
            std::size_t source, target;
            NodeRef guard;
            std::string channel;
            char direction;   // '!', '?' or 0
            std::vector<Assignment> updates;
        };
        struct Automaton
        {
            std::vector<NodeRef> invariants;
            std::vector<GeneratedNetwork::Location::Kind> kinds;
            // Transitions hold pointers into this vector, so it must not grow while any transition
            // is in use.
            std::vector<Step> steps;
        };
        using Transition = std::vector<std::pair<std::size_t, const Step*>>;

        void addInteger(const std::string& name, const GeneratedNetwork::Integer& v)
        {
            // The slot is the size before the push below, so a name's slot is also its index in
            // integerMax_ and integerInitial_.
            integer_[name] = integerMax_.size();
            integerMax_.push_back(v.max);
            integerInitial_.push_back(v.initial);
        }

        std::size_t processes() const { return automata_.size(); }
        int& clockOf(State& s) const { return s.back(); }
        // The integers follow the locations. With 2 processes and 3 integers, entries 0 and 1 are
        // locations, 2 to 4 integers and 5 the clock.
        int& integerAt(State& s, std::size_t slot) const { return s[processes() + slot]; }

        // The slot of a name in process p's scope (locals first).
        std::size_t slotOf(std::size_t p, const std::string& name) const
        {
            // Trying the qualified name first lets a local hide a global with the same plain name.
            auto it = integer_.find(names_[p] + "." + name);
            if (it == integer_.end())
                it = integer_.find(name);
            if (it == integer_.end())
                throw std::logic_error("no variable " + name);
            return it->second;
        }

        Lookup scope(State& s, std::size_t p) const
        {
            // The state is captured by reference: a lookup sees values assigned after it was made,
            // and must not outlive the state.
            return [this, &s, p](const std::string& name) {
                return name == clock() ? clockOf(s) : integerAt(s, slotOf(p, name));
            };
        }

        bool invariantsHold(State& s) const
        {
            for (std::size_t p = 0; p < processes(); ++p) {
                const NodeRef& i = automata_[p].invariants[std::size_t(s[p])];
                if (i && !evaluate(i, scope(s, p)))
                    return false;
            }
            return true;
        }

        bool enabled(State& s, std::size_t p, const Step& step) const
        {
            // The location is compared first, so a guard is evaluated only where its edge can
            // start.
            return std::size_t(s[p]) == step.source && (!step.guard || evaluate(step.guard, scope(s, p)));
        }

        bool broadcast(const std::string& channel) const
        {
            return std::find(net_.broadcast.begin(), net_.broadcast.end(), channel) != net_.broadcast.end();
        }

        // The transitions enabled in s that committed locations allow.
        std::vector<Transition> transitions(State& s) const
        {
            // One process in a committed location restricts the whole network: `add` then keeps a
            // transition only if at least one member, sender or receiver, leaves a committed
            // location.
            bool committed = false;
            for (std::size_t p = 0; p < processes(); ++p)
                committed = committed || automata_[p].kinds[std::size_t(s[p])] == GeneratedNetwork::Location::committed;
            std::vector<Transition> found;
            auto add = [&](const Transition& t) {
                bool fromCommitted = false;
                for (const auto& [p, step] : t)
                    fromCommitted = fromCommitted ||
                                    automata_[p].kinds[step->source] == GeneratedNetwork::Location::committed;
                if (!committed || fromCommitted)
                    found.push_back(t);
            };
            for (std::size_t i = 0; i < processes(); ++i) {
                for (const Step& e : automata_[i].steps) {
                    // Receiving steps do not start a transition; they are gathered from the
                    // sender's side. The first member is therefore the sender or the lone process,
                    // which higher() relies on.
                    if (e.direction == '?' || !enabled(s, i, e))
                        continue;
                    if (e.direction == 0) {
                        add({{i, &e}});
                        continue;
                    }
                    // Receivers by process; a broadcast takes one of each
                    // process that has one, a binary sync exactly one.
                    std::vector<std::vector<const Step*>> receivers(processes());
                    for (std::size_t j = 0; j < processes(); ++j)
                        for (const Step& r : automata_[j].steps)
                            if (j != i && r.direction == '?' && r.channel == e.channel && enabled(s, j, r))
                                receivers[j].push_back(&r);
                    if (!broadcast(e.channel)) {
                        // One transition for each possible receiver: two enabled edges in one
                        // process and one in another give three. With no receiver the sender is
                        // blocked.
                        for (std::size_t j = 0; j < processes(); ++j)
                            for (const Step* r : receivers[j])
                                add({{i, &e}, {j, r}});
                        continue;
                    }
                    Transition t{{i, &e}};
                    // Walks the processes and builds every combination of one receiving edge per
                    // process that has any: two edges in one process and three in another give six
                    // transitions. With no receivers at all the sender still goes alone.
                    std::function<void(std::size_t)> choose = [&](std::size_t j) {
                        if (j == processes())
                            return add(t);
                        if (receivers[j].empty())
                            return choose(j + 1);
                        for (const Step* r : receivers[j]) {
                            t.emplace_back(j, r);
                            choose(j + 1);
                            // Restores the partial transition so that the next edge of process j
                            // extends the same prefix.
                            t.pop_back();
                        }
                    };
                    choose(0);
                }
            }
            return found;
        }

        bool higher(const Transition& a, const Transition& b) const
        {
            if (a == b)
                return false;
            auto channel = [](const Transition& t) {
                return t[0].second->channel.empty() ? std::string("default") : t[0].second->channel;
            };
            const auto ca = channelLevel_.find(channel(a));
            const auto cb = channelLevel_.find(channel(b));
            // Channel levels decide only when both are declared and differ. A channel missing from
            // the declaration, or a tie, leaves the choice to the process levels.
            if (ca != channelLevel_.end() && cb != channelLevel_.end() && ca->second != cb->second)
                return ca->second > cb->second;
            auto level = [this](const Transition& t) {
                if (!t[0].second->channel.empty() && broadcast(t[0].second->channel))
                    return level_.at(t[0].first);
                // Ranks are indexes and so at least 0. A binary synchronisation between ranks 0
                // and 2 ranks 2, while a broadcast sent from rank 0 stays at 0 whoever receives
                // it.
                int top = 0;
                for (const auto& step : t)
                    top = std::max(top, level_.at(step.first));
                return top;
            };
            return level(a) > level(b);
        }

        // Action successors of s, then the delay successor, if any.
        void successors(const State& from, std::vector<State>& actions, std::vector<State>& delays) const
        {
            // A copy, because the accessors take a state that may be changed.
            State s = from;
            const std::vector<Transition> enabledHere = transitions(s);
            for (const Transition& t : enabledHere) {
                // A transition is dropped if any other enabled one outranks it; those of equal
                // rank all remain as alternatives.
                if (std::any_of(enabledHere.begin(), enabledHere.end(),
                                [&](const Transition& a) { return higher(a, t); }))
                    continue;
                State next = s;
                // The members share one `next`, with the sender first, so a receiver's expressions
                // already see what the sender wrote, and each assignment sees those before it.
                for (const auto& [p, step] : t) {
                    for (const Assignment& u : step->updates) {
                        const int value = evaluate(u.second, scope(next, p));
                        if (u.first == clock())
                            clockOf(next) = value;
                        else
                            integerAt(next, slotOf(p, u.first)) = value;
                    }
                    next[p] = int(step->target);
                }
                // Tested after priorities are settled, so a transition rejected here has still
                // kept lower ranked ones out.
                if (invariantsHold(next))
                    actions.push_back(next);
            }
            // Time passes only when every process is in a normal location; a single other one
            // stops it for the network.
            for (std::size_t p = 0; p < processes(); ++p)
                if (automata_[p].kinds[std::size_t(s[p])] != GeneratedNetwork::Location::normal)
                    return;
            State later = s;
            // The largest constant 5 is 10 half units, so 11 is the first value above every bound.
            // At 11 the delay yields the same state, which explore() records as a loop. A larger
            // constant in the networks would need a larger cap.
            clockOf(later) = std::min(clockOf(later) + 1, 11);
            if (invariantsHold(later))
                delays.push_back(later);
        }

        void explore()
        {
            // The zeros put every process in location 0 and the clock at 0; the integers get their
            // initial values below.
            State initial(processes() + integerMax_.size() + 1, 0);
            for (std::size_t i = 0; i < integerInitial_.size(); ++i)
                initial[processes() + i] = integerInitial_[i];
            std::map<State, std::size_t> index{{initial, 0}};
            states_.push_back(initial);
            std::vector<State> actions, delays;
            // states_ is also the queue: it grows during the loop, so the size is read anew each
            // time and the states are taken by index. At the start of round k, next_ and
            // actionCount_ have k entries. The loop ends only if the integers take finitely many
            // values.
            for (std::size_t k = 0; k < states_.size(); ++k) {
                actions.clear();
                delays.clear();
                successors(states_[k], actions, delays);
                actionCount_.push_back(actions.size());
                next_.emplace_back();
                // Actions go before the delay because deadlock() takes the last edge as the delay.
                for (const std::vector<State>* list : {&actions, &delays})
                    for (const State& t : *list) {
                        // The current size is the index a new state would get; for a known state
                        // emplace changes nothing and returns the index it already has.
                        const auto [it, fresh] = index.emplace(t, states_.size());
                        if (fresh)
                            states_.push_back(t);
                        next_[k].push_back(it->second);
                    }
            }
        }

        // A deadlock: no action step here or after any delay.
        bool deadlock(std::size_t s) const
        {
            for (;;) {
                if (actionCount_[s] > 0)
                    return false;
                // With no action here, the only possible edge is the delay. From clock 9 the walk
                // goes to 10 and 11, where the edge leads back to the same state and the loop
                // ends; an invariant that forbids waiting ends it sooner.
                if (next_[s].empty() || next_[s].back() == s)
                    return true;
                s = next_[s].back();   // the delay successor comes last
            }
        }

        std::vector<bool> holds(const std::string& formula) const
        {
            std::vector<bool> out;
            const bool isDeadlock = formula.find("deadlock") != std::string::npos;
            if (isDeadlock) {
                if (formula != "deadlock" && formula != "not deadlock")
                    throw std::logic_error("no reading for " + formula);
                // Comparing with the wanted truth value covers both forms: for "not deadlock" the
                // right side is false, so states without a deadlock give true.
                for (std::size_t s = 0; s < states_.size(); ++s)
                    out.push_back(deadlock(s) == (formula == "deadlock"));
                return out;
            }
            // Each call parses the text afresh, so the scaling is applied once to this tree.
            const NodeRef f = clockScaled(parse(formula));
            for (State s : states_) {
                out.push_back(evaluate(f, [&](const std::string& name) {
                    const std::size_t dot = name.find('.');
                    // "P.L2" is a location test, worth 1 when process P is in location 2. Names of
                    // this shape are taken before variables, so a local integer must not start
                    // with 'L'.
                    if (dot != std::string::npos && name[dot + 1] == 'L') {
                        const std::size_t p = std::size_t(
                            std::find(names_.begin(), names_.end(), name.substr(0, dot)) - names_.begin());
                        return int(s.at(p) == std::stoi(name.substr(dot + 2)));
                    }
                    if (name == clock())
                        return clockOf(s);
                    return integerAt(s, integer_.at(name));
                }) != 0);
            }
            return out;
        }

        static std::vector<bool> negated(std::vector<bool> v)
        {
            v.flip();
            return v;
        }

        // The states from which some maximal path stays within `in` for ever:
        // it reaches a cycle within `in` or ends in a state without any step.
        std::vector<bool> maximalPathWithin(const std::vector<bool>& in) const
        {
            const std::size_t n = states_.size();
            std::vector<bool> good(n, false);
            // A state without successors ends its path, so it qualifies by itself if it lies in
            // `in`.
            for (std::size_t k = 0; k < n; ++k)
                good[k] = in[k] && next_[k].empty();
            // Cycles: the strongly connected parts of the graph within `in`.
            std::vector<int> order(n, -1), low(n, 0);
            std::vector<bool> onStack(n, false);
            std::vector<std::size_t> stack;
            int counter = 0;
            // Tarjan's algorithm for strongly connected components, with edges that leave `in`
            // ignored. It calls itself for each newly met state, so the depth of the recursion can
            // grow with the number of states.
            std::function<void(std::size_t)> visit = [&](std::size_t v) {
                order[v] = low[v] = counter++;
                stack.push_back(v);
                onStack[v] = true;
                for (std::size_t w : next_[v]) {
                    if (!in[w])
                        continue;
                    if (order[w] < 0) {
                        visit(w);
                        low[v] = std::min(low[v], low[w]);
                    } else if (onStack[w]) {
                        // Only states still on the stack may lower the value; one already popped
                        // belongs to a finished component that cannot lead back to v.
                        low[v] = std::min(low[v], order[w]);
                    }
                }
                // v can reach an earlier state, so it stays on the stack for the root of its
                // component to collect.
                if (low[v] != order[v])
                    return;
                std::vector<std::size_t> part;
                std::size_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    part.push_back(w);
                } while (w != v);
                // A component of one state is a cycle only if it has an edge to itself, as the
                // delay at the clock's cap gives.
                const bool cycle = part.size() > 1 ||
                                   std::find(next_[v].begin(), next_[v].end(), v) != next_[v].end();
                if (cycle)
                    for (std::size_t x : part)
                        good[x] = true;
            };
            for (std::size_t k = 0; k < n; ++k)
                if (in[k] && order[k] < 0)
                    visit(k);
            // Whatever reaches those within `in`.
            std::vector<std::vector<std::size_t>> previous(n);
            // Edges are turned round so that the search can run backwards from the states already
            // known to qualify.
            for (std::size_t k = 0; k < n; ++k)
                for (std::size_t w : next_[k])
                    previous[w].push_back(k);
            std::vector<std::size_t> work;
            for (std::size_t k = 0; k < n; ++k)
                if (good[k])
                    work.push_back(k);
            while (!work.empty()) {
                const std::size_t v = work.back();
                work.pop_back();
                // The step back is taken only within `in`: a state whose sole way to a cycle
                // passes outside does not qualify. Marking before pushing queues each state at
                // most once, which ends the loop.
                for (std::size_t u : previous[v])
                    if (in[u] && !good[u]) {
                        good[u] = true;
                        work.push_back(u);
                    }
            }
            return good;
        }

        const GeneratedNetwork& net_;
        std::vector<std::string> names_;
        // By process number; a greater value is a higher priority.
        std::map<std::size_t, int> level_;
        std::map<std::string, int> channelLevel_;   // "default" for no channel
        std::map<std::string, std::size_t> integer_;
        std::vector<int> integerMax_, integerInitial_;
        std::vector<Automaton> automata_;
        std::vector<State> states_;                        // states_[0] is the initial one
        std::vector<std::vector<std::size_t>> next_;       // actions, then the delay
        // How many entries at the front of next_[k] are actions. Two transitions to the same state
        // count twice and give two equal edges.
        std::vector<std::size_t> actionCount_;
    };
}
