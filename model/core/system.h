// One parsed network of timed automata: its declarations, templates,
// instances, processes, chart elements and the diagnostics recorded while it
// was read and checked.
//
// Every list of records appends without moving what is already there
// (std::list for system-wide and block lists, std::deque for the per-template
// sequences) and nothing is removed while the system lives: symbols carry
// plain pointers to their records as user data, and edges and chart elements
// point at locations and instance lines.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/core/expression.h"
#include "model/core/position.h"
#include "model/core/sync_kind.h"

namespace ZEPH {

class BlockStatement;
class SystemVisitor;
struct automaton_t;
struct lifeline_t;

/// A variable or constant; its symbol's user data points here.
struct varrec_t
{
    sym_t uid;
    expr_t expr;  ///< the initialiser; empty when there is none

    /// Declaration text of the variable, e.g. "int a[5] = {...}".
    std::string toString() const;
};

/// A user function. It owns its body; the two symbol sets are filled by the
/// type checker and read by the expression analyses.
struct funrec_t
{
    sym_t uid;
    std::set<sym_t> changes;
    std::set<sym_t> depends;
    std::list<varrec_t> variables;  ///< local variables
    std::unique_ptr<BlockStatement> body;

    funrec_t();
    funrec_t(const funrec_t&) = delete;
    funrec_t& operator=(const funrec_t&) = delete;
    ~funrec_t();

    /// Text of the whole function: header, local variables and body.
    std::string toString() const;
};

struct progressrec_t
{
    expr_t guard;  ///< empty when the measure has no guard
    expr_t measure;
};

struct iorec_t
{
    std::string instanceName;
    std::vector<expr_t> param;
    std::list<expr_t> inputs;
    std::list<expr_t> outputs;
    std::list<expr_t> csp;
};

struct ganttmap_t
{
    scope_t parameters;  ///< the select of the entry
    expr_t predicate;
    expr_t mapping;
};

struct ganttrec_t
{
    std::string name;
    scope_t parameters;
    std::list<ganttmap_t> mapping;
};

/// One channel priority declaration: the head channel, then each further
/// channel with ',' (same level as the one before) or '<' (next level up).
/// An empty expression stands for the default priority.
struct chanprio_t
{
    expr_t head;
    std::list<std::pair<char, expr_t>> tail;
};

/// A block of declarations: the global block, a template's own block or the
/// declarations part of a statement block.
struct declarations_t
{
    scope_t frame;
    std::list<varrec_t> variables;
    std::list<funrec_t> functions;
    std::list<progressrec_t> progress;
    std::list<iorec_t> iodecl;
    std::list<ganttrec_t> ganttChart;

    /// Appends a function record, sets `out` to it and declares the name in
    /// the frame with the record as user data. False when the name was
    /// already declared in the frame (the record is added all the same).
    bool addFunction(type_t type, const std::string& name, funrec_t*& out);

    std::string constantsToString() const;
    std::string typedefsToString() const;
    /// With skipFirst the first variable record (the built-in clock of the
    /// global block) is left out.
    std::string variablesToString(bool skipFirst) const;
    std::string functionsToString() const;
    std::string toString(bool skipFirst) const;
};

/// An instance of a template with some of its parameters bound. Templates,
/// instance lines and processes carry one as their head.
struct instantiation_t
{
    sym_t uid;
    scope_t parameters;  ///< the free parameters, in order
    std::map<sym_t, expr_t> mapping;  ///< template parameter -> argument
    int32_t arguments = 0;
    int32_t unbound = 0;
    automaton_t* templ = nullptr;
    /// Symbols that array sizes and select ranges of the template depend on,
    /// as seen through this instance (filled by the builders).
    std::set<sym_t> typeDependencies;

    std::string mappingToString() const;
    std::string parametersToString() const;
    std::string argumentsToString() const;
};

/// A process of the system line. Its parameters start with the free ones
/// (`unbound` of them); `typeDependencies` holds those parameters that size
/// an array or a select of its template.
using proc_t = instantiation_t;

struct locrec_t
{
    sym_t uid;
    expr_t invariant;
    expr_t exponentialRate;
    expr_t costRate;  ///< empty when made; the type checker moves the cost rate here
    int32_t nr = 0;

    std::string toString() const;
};

struct branchrec_t
{
    sym_t uid;
    int32_t nr = 0;
};

/// An edge. Exactly one of src/srcb and one of dst/dstb is set.
struct edgerec_t
{
    int32_t nr = 0;
    bool control = false;
    std::string actname;
    locrec_t* src = nullptr;
    branchrec_t* srcb = nullptr;
    locrec_t* dst = nullptr;
    branchrec_t* dstb = nullptr;
    scope_t select;
    expr_t guard;
    expr_t assign;
    expr_t sync;
    expr_t prob;

    std::string toString() const;
};

/// An instance line of a live sequence chart.
struct lifeline_t : instantiation_t
{
    int32_t nr = 0;

    /// Makes the line an instance of `instantiated`: the given free
    /// parameters first, then those of `instantiated`, whose leading ones the
    /// arguments bind. Declares no symbol.
    void bindInstance(const instantiation_t& instantiated, scope_t parameters,
                      const std::vector<expr_t>& arguments);
};

struct lscmsg_t
{
    int32_t nr = 0;
    int32_t location = 0;
    lifeline_t* src = nullptr;
    lifeline_t* dst = nullptr;
    expr_t label;
    bool isInPrechart = false;
};

struct lscupdate_t
{
    int32_t nr = 0;
    int32_t location = 0;
    lifeline_t* anchor = nullptr;
    expr_t label;
    bool isInPrechart = false;
};

struct lsccond_t
{
    int32_t nr = 0;
    int32_t location = 0;
    std::vector<lifeline_t*> anchors;
    expr_t label;
    bool isInPrechart = false;
    bool isHot = false;
};

/// A template: a timed automaton or a live sequence chart. Its head is the
/// template as an instance of itself; its declarations frame is nested in the
/// global scope and holds the parameters, locations and branchpoints. The
/// head is the first base, so the user data of the template's symbol may be
/// read as the automaton_t or as its instantiation_t head alike.
struct automaton_t : instantiation_t, declarations_t
{
    sym_t init;
    std::deque<locrec_t> locations;
    std::deque<branchrec_t> branchpoints;
    std::deque<edgerec_t> edges;
    bool isTA = true;
    std::deque<lifeline_t> lifelines;
    std::deque<lscmsg_t> messages;
    std::deque<lscupdate_t> updates;
    std::deque<lsccond_t> conditions;
    std::string type;
    std::string mode;
    bool hasPrechart = false;

    /// The first condition at `location` anchored on an instance line with
    /// the number of `line`.
    bool findCondition(const lifeline_t& line, int32_t location, lsccond_t*& out);
    /// The first update at `location` anchored on the number of `line`.
    bool findUpdate(const lifeline_t& line, int32_t location, lscupdate_t*& out);
    /// findUpdate for each line in order; the first success answers.
    bool findUpdateOfAny(const std::vector<lifeline_t*>& lines, int32_t location,
                         lscupdate_t*& out);
};

/// A simulation region of a chart: the message, condition and update that
/// happen together. An absent element is null, or a record numbered -1.
struct simregion_t
{
    int32_t nr = 0;
    lscmsg_t* message = nullptr;
    lsccond_t* condition = nullptr;
    lscupdate_t* update = nullptr;

    int32_t getLoc() const;
    bool isInPrechart() const;
    void setMessage(std::deque<lscmsg_t>& messages, int32_t number);
    void setCondition(std::deque<lsccond_t>& conditions, int32_t number);
    void setUpdate(std::deque<lscupdate_t>& updates, int32_t number);
    std::string toString() const;
};

/// One error or warning.
struct diagnostic_t
{
    textpos_t start;  ///< position-table entry of startPosition
    textpos_t end;  ///< position-table entry of endPosition
    uint32_t startPosition = 0;
    uint32_t endPosition = 0;
    std::string message;  ///< message key with its arguments filled in
};

/// "msg in path at line L column C to line L column C" (no " in " part when
/// the path is empty); columns count from 0.
std::ostream& operator<<(std::ostream& out, const diagnostic_t& d);

class TimedAutomataSystem
{
public:
    TimedAutomataSystem();
    TimedAutomataSystem(const TimedAutomataSystem&) = delete;
    TimedAutomataSystem& operator=(const TimedAutomataSystem&) = delete;
    virtual ~TimedAutomataSystem();

    // Written by the type checker, read by the compiler.
    bool clockGuardedUrgentEdges = false;
    /// Where the first of them is: symbolic queries, which cannot take
    /// them, are refused naming it long after the load's warnings are gone.
    std::optional<diagnostic_t> firstClockGuardedUrgentEdge;
    bool clockGuardedBroadcastReceivers = false;
    SyncKind syncKind = SyncKind::handshake;

    declarations_t& getGlobals() { return globals; }
    std::list<proc_t>& getProcesses() { return processes; }
    std::list<automaton_t>& getTemplates() { return templates; }
    std::list<chanprio_t>& getChanPriorities() { return chanPriorities; }

    void setBeforeUpdate(expr_t e) { beforeUpdate = e; }
    expr_t getBeforeUpdate() const { return beforeUpdate; }
    void setAfterUpdate(expr_t e) { afterUpdate = e; }
    expr_t getAfterUpdate() const { return afterUpdate; }

    bool hasPriorityDeclaration() const { return priorityDeclaration; }
    void setHasStrictInvariants() { strictInvariants = true; }
    bool hasStrictInvariants() const { return strictInvariants; }
    void setHasStopWatches() { stopWatches = true; }
    bool hasStopWatches() const { return stopWatches; }
    void setHasGuardedControllableEdges() { guardedControllableEdges = true; }
    bool hasGuardedControllableEdges() const { return guardedControllableEdges; }
    bool hasGuardedBroadcastReceivers() const { return clockGuardedBroadcastReceivers; }
    SyncKind getSyncKind() const { return syncKind; }

    /// Name of the record whose "lmin" and "lmax" fields the expression
    /// builder selects; empty unless someone sets it.
    const std::string& getLminLmaxRecord() const { return lminLmaxRecord; }

    // Templates and instances.
    automaton_t* addTemplate(const std::string& name, scope_t parameters, bool isTA,
                             const std::string& type, const std::string& mode);
    instantiation_t* addInstance(const std::string& name, const instantiation_t& instantiated,
                                 scope_t parameters, const std::vector<expr_t>& arguments);
    instantiation_t* addLscInstance(const std::string& name, const instantiation_t& instantiated,
                                    scope_t parameters, const std::vector<expr_t>& arguments);
    void addProcess(const instantiation_t& instance);

    // Declarations. A name already declared in the target scope raises
    // TypeException "$Duplicate_definition_of <name>" after the record and
    // its symbol were added.
    varrec_t* addVariable(declarations_t& block, type_t type, const std::string& name,
                          expr_t initialiser);
    varrec_t* addFunctionVariable(funrec_t& function, scope_t scope, type_t type,
                                  const std::string& name, expr_t initialiser);
    /// The same as block.addFunction.
    bool addFunction(declarations_t& block, type_t type, const std::string& name, funrec_t*& out);
    void addProgressMeasure(declarations_t& block, expr_t guard, expr_t measure);
    void addGanttChart(declarations_t& block, const ganttrec_t& chart);
    iorec_t* addIODecl();

    // Locations, branchpoints and edges.
    locrec_t* addLocation(automaton_t* t, const std::string& name, expr_t invariant,
                          expr_t exponentialRate);
    branchrec_t* addBranchpoint(automaton_t* t, const std::string& name);
    edgerec_t* addEdge(automaton_t* t, sym_t source, sym_t target, bool controllable,
                       const std::string& action);

    // Live sequence charts.
    lifeline_t* addInstanceLine(automaton_t* t);
    /// The same as line->bindInstance.
    void addInstanceLineName(lifeline_t* line, const instantiation_t& instantiated,
                             scope_t parameters, const std::vector<expr_t>& arguments);
    lscmsg_t* addMessage(automaton_t* t, sym_t source, sym_t target, int32_t location,
                         bool inPrechart);
    lscupdate_t* addLscUpdate(automaton_t* t, sym_t anchor, int32_t location, bool inPrechart);
    lsccond_t* addCondition(automaton_t* t, const std::vector<sym_t>& anchors, int32_t location,
                            bool inPrechart, bool hot);

    // Priorities.
    void beginChanPriority(expr_t channel);
    /// Requires an earlier beginChanPriority.
    void addChanPriority(char separator, expr_t channel);
    void setProcPriority(const std::string& name, int32_t level);
    int32_t getProcPriority(const std::string& name) const;

    // Diagnostics and positions.
    void addError(uint32_t start, uint32_t end, const std::string& message);
    void addWarning(uint32_t start, uint32_t end, const std::string& message);
    const std::vector<diagnostic_t>& getErrors() const { return errors; }
    const std::vector<diagnostic_t>& getWarnings() const { return warnings; }
    bool hasErrors() const { return !errors.empty(); }
    bool hasWarnings() const { return !warnings.empty(); }
    void clearErrors() { errors.clear(); }
    void clearWarnings() { warnings.clear(); }
    void addPosition(uint32_t position, uint32_t offset, uint32_t line, const std::string& path);
    const textpos_t& findPosition(uint32_t position) const;
    /// Where the text read into this system ends so far: the text parts and
    /// queries read later continue from here, so that positions are counted
    /// per model and a long session never runs out of them.
    uint32_t getTextEnd() const { return textEnd; }
    void noteTextEnd(uint32_t end)
    {
        if (end > textEnd)
            textEnd = end;
    }

    /// Walks the whole system in its fixed order (see SystemVisitor).
    void accept(SystemVisitor& visitor);

private:
    bool priorityDeclaration = false;
    bool strictInvariants = false;
    bool stopWatches = false;
    bool guardedControllableEdges = false;
    std::string lminLmaxRecord;
    std::list<chanprio_t> chanPriorities;
    std::map<std::string, int32_t> procPriority;
    std::list<automaton_t> templates;
    std::list<instantiation_t> instances;
    std::list<instantiation_t> lscInstances;
    std::list<proc_t> processes;
    declarations_t globals;
    expr_t beforeUpdate;
    expr_t afterUpdate;
    std::vector<diagnostic_t> errors;
    std::vector<diagnostic_t> warnings;
    textpos_table_t positions;
    uint32_t textEnd = 0;

    varrec_t* addVariableTo(std::list<varrec_t>& list, scope_t scope, type_t type,
                            const std::string& name);
    instantiation_t* addInstanceTo(std::list<instantiation_t>& list, node_kind_t kind,
                                   const std::string& name, const instantiation_t& instantiated,
                                   scope_t parameters, const std::vector<expr_t>& arguments);
    diagnostic_t makeDiagnostic(uint32_t start, uint32_t end, const std::string& message) const;
};

}  // namespace ZEPH
