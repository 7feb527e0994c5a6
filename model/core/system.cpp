/*
 * Builds the in-memory model of a network of timed automata and charts from the parts its callers
 * report, and records errors and warnings with their text positions. An add call typically appends
 * a record to a list or deque and declares a symbol whose user data is the record's address; later
 * calls turn symbols back into records through that pointer. Instances take over the bindings of a
 * template or of another instance, and processes copy an instance. Record addresses must therefore
 * stay put for as long as the system lives.
 */
#include "model/core/system.h"

#include <ostream>
#include <stdexcept>

#include <boost/format.hpp>

#include "model/core/exceptions.h"
#include "model/core/statement.h"

namespace ZEPH {

// Defined here because funrec_t owns a BlockStatement that the header merely declares; destroying
// it needs the full type from statement.h.
funrec_t::funrec_t() = default;
funrec_t::~funrec_t() = default;

namespace {

[[noreturn]] void duplicateDefinition(const std::string& name)
{
    throw TypeException(boost::format("$Duplicate_definition_of %1%") % name);
}

// Fills an instance head: the given parameters come first, followed by those
// of the instantiated record; the first arguments bind the instantiated
// record's parameters in order.
void fillInstance(instantiation_t& r, const instantiation_t& instantiated, scope_t parameters,
                  const std::vector<expr_t>& arguments)
{
    if (arguments.size() > instantiated.parameters.getSize()) {
        // The builders count arguments before they instantiate.
        throw std::logic_error("More arguments than parameters in an instantiation");
    }
    // Counted before addAll below: r.parameters shares its scope record with the caller's handle,
    // so the append also lengthens parameters.
    r.unbound = static_cast<int32_t>(parameters.getSize());
    r.parameters = parameters;
    r.parameters.addAll(instantiated.parameters);
    // Starts from the bindings already made, so chains add up. With P(a, b) and Q(x) made from P
    // with the arguments x and 3, Q has parameters x, a, b, unbound 1 and a mapped to x, b to 3.
    // An instance of Q with the argument 5 and no parameters of its own gets unbound 0 and adds x
    // mapped to 5.
    r.mapping = instantiated.mapping;
    r.arguments = static_cast<int32_t>(arguments.size());
    r.templ = instantiated.templ;
    for (uint32_t i = 0; i < arguments.size(); ++i) {
        r.mapping[instantiated.parameters.getSymbol(i)] = arguments[i];
    }
}

// Adds a named record to its list and its symbol to the scope. A duplicate
// name is reported only after the record is complete, so that the record and
// its symbol stay in place for the builders that recover from the error.
template <class List, class Fill>
auto& addNamedRecord(List& list, scope_t scope, const type_t& type, const std::string& name, Fill fill)
{
    // Asked before addSymbol, because afterwards the lookup would find the new symbol itself.
    const bool duplicate = scope.indexOf(name) != -1;
    auto& r = list.emplace_back();
    // The symbol stores the address of r, so List must be a container that leaves its elements in
    // place on append, as the lists and deques used here do.
    r.uid = scope.addSymbol(name, type, &r);
    fill(r);
    if (duplicate) {
        duplicateDefinition(name);
    }
    return r;
}

template <class Deque>
int32_t nextNumber(const Deque& sequence)
{
    // One past the last number, so records are numbered 0, 1, 2 in the order of adding.
    return sequence.empty() ? 0 : sequence.back().nr + 1;
}

}  // namespace

TimedAutomataSystem::TimedAutomataSystem()
{
    // The frame must exist before addVariable declares into it. The clock must stay the first
    // global variable, since variablesToString with skipFirst leaves it out by dropping the first
    // record.
    globals.frame = scope_t::create();
    addVariable(globals, type_t::createPrimitive(CLOCK), "t(0)", expr_t());
}

TimedAutomataSystem::~TimedAutomataSystem() = default;

varrec_t* TimedAutomataSystem::addVariableTo(std::list<varrec_t>& list, scope_t scope, type_t type,
                                             const std::string& name)
{
    return &addNamedRecord(list, scope, type, name, [](varrec_t&) {});
}

varrec_t* TimedAutomataSystem::addVariable(declarations_t& block, type_t type,
                                           const std::string& name, expr_t initialiser)
{
    varrec_t* r = addVariableTo(block.variables, block.frame, type, name);
    r->expr = initialiser;
    return r;
}

varrec_t* TimedAutomataSystem::addFunctionVariable(funrec_t& function, scope_t scope, type_t type,
                                                   const std::string& name, expr_t initialiser)
{
    varrec_t* r = addVariableTo(function.variables, scope, type, name);
    r->expr = initialiser;
    return r;
}

bool declarations_t::addFunction(type_t type, const std::string& name, funrec_t*& out)
{
    // Unlike addNamedRecord, this reports a duplicate by its result instead of an exception. out
    // is set either way, and the name then leads to the new function.
    const bool duplicate = frame.indexOf(name) != -1;
    funrec_t& f = functions.emplace_back();
    out = &f;
    f.uid = frame.addSymbol(name, type, &f);
    return !duplicate;
}

bool TimedAutomataSystem::addFunction(declarations_t& block, type_t type, const std::string& name,
                                      funrec_t*& out)
{
    return block.addFunction(type, name, out);
}

void TimedAutomataSystem::addProgressMeasure(declarations_t& block, expr_t guard, expr_t measure)
{
    block.progress.push_back(progressrec_t{guard, measure});
}

void TimedAutomataSystem::addGanttChart(declarations_t& block, const ganttrec_t& chart)
{
    block.ganttChart.push_back(chart);
}

iorec_t* TimedAutomataSystem::addIODecl()
{
    return &globals.iodecl.emplace_back();
}

automaton_t* TimedAutomataSystem::addTemplate(const std::string& name, scope_t parameters,
                                              bool isTA, const std::string& type,
                                              const std::string& mode)
{
    type_t templateType =
        isTA ? type_t::createInstance(parameters, position_t()) : type_t::createLscInstance(parameters, position_t());
    automaton_t& t = templates.emplace_back();
    t.parameters = parameters;
    // Nested in the global frame, so a name not found in the template is looked up among the
    // globals.
    t.frame = scope_t::createNested(globals.frame);
    // The frame shares the parameter symbols with the head. Their owner stays the scope that
    // created them, so their getScope does not answer this frame.
    t.frame.addAll(parameters);
    t.templ = &t;
    // The head comes first in automaton_t, so this is also the address of t:
    // the walk and the builders read template symbols as instance heads.
    t.uid = globals.frame.addSymbol(name, templateType, static_cast<instantiation_t*>(&t));
    t.arguments = 0;
    t.unbound = static_cast<int32_t>(parameters.getSize());
    t.isTA = isTA;
    t.type = type;
    t.mode = mode;
    return &t;
}

instantiation_t* TimedAutomataSystem::addInstanceTo(std::list<instantiation_t>& list,
                                                    node_kind_t kind, const std::string& name,
                                                    const instantiation_t& instantiated,
                                                    scope_t parameters,
                                                    const std::vector<expr_t>& arguments)
{
    type_t type = kind == LSC_INSTANCE ? type_t::createLscInstance(parameters, position_t())
                                       : type_t::createInstance(parameters, position_t());
    instantiation_t& r = list.emplace_back();
    r.uid = globals.frame.addSymbol(name, type, &r);
    fillInstance(r, instantiated, parameters, arguments);
    return &r;
}

instantiation_t* TimedAutomataSystem::addInstance(const std::string& name,
                                                  const instantiation_t& instantiated,
                                                  scope_t parameters,
                                                  const std::vector<expr_t>& arguments)
{
    return addInstanceTo(instances, INSTANCE, name, instantiated, parameters, arguments);
}

instantiation_t* TimedAutomataSystem::addLscInstance(const std::string& name,
                                                     const instantiation_t& instantiated,
                                                     scope_t parameters,
                                                     const std::vector<expr_t>& arguments)
{
    return addInstanceTo(lscInstances, LSC_INSTANCE, name, instantiated, parameters, arguments);
}

void TimedAutomataSystem::addProcess(const instantiation_t& instance)
{
    // The process gets its own copy of the mapping, but the parameters scope is still shared,
    // because copying a handle shares the record.
    proc_t& p = processes.emplace_back(instance);
    // Without free parameters this is a single process, typed by the template's frame; otherwise
    // it is a process set, typed by the instance's own type.
    type_t type = p.unbound == 0 ? type_t::createProcess(p.templ->frame, position_t())
                                 : type_t::createProcessSet(instance.uid.getType(), position_t());
    // Declared under the instance's name in the global frame, so from here on that name resolves
    // to the process there. Until this line the copied uid still named the instance.
    p.uid = globals.frame.addSymbol(instance.uid.getName(), type, &p);
}

locrec_t* TimedAutomataSystem::addLocation(automaton_t* t, const std::string& name,
                                           expr_t invariant, expr_t exponentialRate)
{
    // Taken before the append, so the first location is 0. Locations and branchpoints are counted
    // apart.
    const auto nr = static_cast<int32_t>(t->locations.size());
    return &addNamedRecord(t->locations, t->frame, type_t::createPrimitive(LOCATION), name,
                           [&](locrec_t& l) {
                               l.nr = nr;
                               l.invariant = invariant;
                               l.exponentialRate = exponentialRate;
                           });
}

branchrec_t* TimedAutomataSystem::addBranchpoint(automaton_t* t, const std::string& name)
{
    const auto nr = static_cast<int32_t>(t->branchpoints.size());
    return &addNamedRecord(t->branchpoints, t->frame, type_t::createPrimitive(BRANCHPOINT), name,
                           [nr](branchrec_t& b) { b.nr = nr; });
}

edgerec_t* TimedAutomataSystem::addEdge(automaton_t* t, sym_t source, sym_t target,
                                        bool controllable, const std::string& action)
{
    const int32_t nr = nextNumber(t->edges);
    edgerec_t& e = t->edges.emplace_back();
    // The type tells which record the untyped pointer leads to. Anything that is not a location is
    // read as a branchpoint, so callers must pass no other kind of symbol.
    if (source.getType().is(LOCATION)) {
        e.src = static_cast<locrec_t*>(source.getData());
    } else {
        e.srcb = static_cast<branchrec_t*>(source.getData());
    }
    if (target.getType().is(LOCATION)) {
        e.dst = static_cast<locrec_t*>(target.getData());
    } else {
        e.dstb = static_cast<branchrec_t*>(target.getData());
    }
    e.control = controllable;
    e.actname = action;
    e.nr = nr;
    return &e;
}

lifeline_t* TimedAutomataSystem::addInstanceLine(automaton_t* t)
{
    // No symbol is declared for the line. addMessage, addLscUpdate and addCondition need one whose
    // user data is this record, so it has to be made before they are called.
    const auto nr = static_cast<int32_t>(t->lifelines.size());
    lifeline_t& l = t->lifelines.emplace_back();
    l.nr = nr;
    return &l;
}

void TimedAutomataSystem::addInstanceLineName(lifeline_t* line,
                                              const instantiation_t& instantiated,
                                              scope_t parameters,
                                              const std::vector<expr_t>& arguments)
{
    line->bindInstance(instantiated, parameters, arguments);
}

void lifeline_t::bindInstance(const instantiation_t& instantiated, scope_t parameters,
                              const std::vector<expr_t>& arguments)
{
    fillInstance(*this, instantiated, parameters, arguments);
}

lscmsg_t* TimedAutomataSystem::addMessage(automaton_t* t, sym_t source, sym_t target,
                                          int32_t location, bool inPrechart)
{
    // Messages, updates and conditions are numbered separately, each kind from 0 within its
    // template.
    const int32_t nr = nextNumber(t->messages);
    lscmsg_t& m = t->messages.emplace_back();
    m.nr = nr;
    m.location = location;
    // The cast is unchecked: the user data of both symbols must be instance lines.
    m.src = static_cast<lifeline_t*>(source.getData());
    m.dst = static_cast<lifeline_t*>(target.getData());
    m.isInPrechart = inPrechart;
    return &m;
}

lscupdate_t* TimedAutomataSystem::addLscUpdate(automaton_t* t, sym_t anchor, int32_t location,
                                               bool inPrechart)
{
    const int32_t nr = nextNumber(t->updates);
    lscupdate_t& u = t->updates.emplace_back();
    u.nr = nr;
    u.location = location;
    u.anchor = static_cast<lifeline_t*>(anchor.getData());
    u.isInPrechart = inPrechart;
    return &u;
}

lsccond_t* TimedAutomataSystem::addCondition(automaton_t* t, const std::vector<sym_t>& anchors,
                                             int32_t location, bool inPrechart, bool hot)
{
    const int32_t nr = nextNumber(t->conditions);
    lsccond_t& c = t->conditions.emplace_back();
    c.nr = nr;
    c.location = location;
    for (sym_t anchor : anchors) {
        c.anchors.push_back(static_cast<lifeline_t*>(anchor.getData()));
    }
    c.isInPrechart = inPrechart;
    c.isHot = hot;
    return &c;
}

void TimedAutomataSystem::beginChanPriority(expr_t channel)
{
    priorityDeclaration = true;
    // addChanPriority extends this newest entry. For a, b < c the head is a, and the tail holds
    // ',' with b and '<' with c.
    chanPriorities.push_back(chanprio_t{channel, {}});
}

void TimedAutomataSystem::addChanPriority(char separator, expr_t channel)
{
    if (chanPriorities.empty()) {
        throw std::logic_error("Channel priority continued before it was begun");
    }
    chanPriorities.back().tail.emplace_back(separator, channel);
}

void TimedAutomataSystem::setProcPriority(const std::string& name, int32_t level)
{
    // Level 0 equals what getProcPriority returns for an unknown name, so it does not count as a
    // priority declaration. A flag set earlier stays set.
    if (level != 0) {
        priorityDeclaration = true;
    }
    procPriority[name] = level;
}

int32_t TimedAutomataSystem::getProcPriority(const std::string& name) const
{
    auto it = procPriority.find(name);
    return it == procPriority.end() ? 0 : it->second;
}

diagnostic_t TimedAutomataSystem::makeDiagnostic(uint32_t start, uint32_t end,
                                                 const std::string& message) const
{
    // A diagnostic may be recorded before any text was read (a model that
    // fails before its first part, a checker's own error); it then gets an
    // empty path and line 0 instead of failing.
    if (positions.size() == 0) {
        return diagnostic_t{textpos_t{0, 0, 0, ""}, textpos_t{0, 0, 0, ""}, start, end, message};
    }
    // The entries are copied into the diagnostic, so it can be printed without the table. The raw
    // positions go along for working out the columns.
    const textpos_t& endEntry = positions.find(end);
    const textpos_t& startEntry = positions.find(start);
    return diagnostic_t{startEntry, endEntry, start, end, message};
}

void TimedAutomataSystem::addError(uint32_t start, uint32_t end, const std::string& message)
{
    errors.push_back(makeDiagnostic(start, end, message));
}

void TimedAutomataSystem::addWarning(uint32_t start, uint32_t end, const std::string& message)
{
    warnings.push_back(makeDiagnostic(start, end, message));
}

void TimedAutomataSystem::addPosition(uint32_t position, uint32_t offset, uint32_t line,
                                      const std::string& path)
{
    positions.add(position, offset, line, path);
    // A position below the current text end leaves that end unchanged, so it never moves back.
    noteTextEnd(position);
}

const textpos_t& TimedAutomataSystem::findPosition(uint32_t position) const
{
    return positions.find(position);
}

std::ostream& operator<<(std::ostream& out, const diagnostic_t& d)
{
    out << d.message;
    if (!d.start.path.empty()) {
        out << " in " << d.start.path;
    }
    // A column is the distance from the start of the table entry: position 120 in an entry
    // starting at 100 is column 20. The subtraction is unsigned, so the entry must not begin after
    // the position.
    const uint32_t startColumn = d.startPosition - d.start.position;
    const uint32_t endColumn = d.endPosition - d.end.position;
    out << " at line " << d.start.line << " column " << startColumn << " to line " << d.end.line
        << " column " << endColumn;
    return out;
}

}  // namespace ZEPH
