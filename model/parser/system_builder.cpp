/*
 * Turns the parser's callbacks into records of one system. Expressions arrive on the fragment
 * stack and declared parameters gather in `parameterFrame`; the callback that completes a
 * construct takes them from there. Whether a function, template or edge is current decides where
 * the next declaration or label goes, so a begin call has to precede what belongs to it.
 * Constructs with names of their own push a frame and remember the stack depth from before it.
 * Closing restores that depth, which also clears away whatever a syntax error left open inside.
 */
#include "model/parser/system_builder.h"

#include "model/parser/scanner.h"

#include <boost/format.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace ZEPH
{
    // The depth of 1 counts only if a template end arrives before any begin: the stack is then cut
    // to one frame, not emptied. `procBegin` overwrites it with the real depth.
    SystemBuilder::SystemBuilder(TimedAutomataSystem* system)
        : StatementBuilder(system),
          priorityLevel(0),
          currentEdge(nullptr),
          currentIODecl(nullptr),
          templateFrameDepth(1)
    {
    }

    SystemBuilder::~SystemBuilder() = default;

    // Decided anew at each call, so the same callback declares in the open template or, with none
    // open, among the globals.
    declarations_t& SystemBuilder::currentDeclarations()
    {
        if (currentTemplate != nullptr)
            return *currentTemplate;
        return system->getGlobals();
    }

    void SystemBuilder::addPosition(uint32_t position, uint32_t offset, uint32_t line,
                                    std::string path)
    {
        // What error recovery left open in the part before ends with it.
        if (offset == 0 && line == 1)
        {
            // Inner constructs go before the template around them, because each restores a depth
            // measured above the template's frame.
            abandonFunction();
            closeAbandonedDeclarations();
            // A template begun by the document reader stays open here, since its declarations and
            // labels may be spread over several text parts.
            if (currentTemplate != nullptr && templateBegunInText)
            {
                endTemplate();
                // `endTemplate` clears this flag only when it resumes an enclosing template, so
                // the plain case is cleared here.
                templateBegunInText = false;
            }
        }
        StatementBuilder::addPosition(position, offset, line, std::move(path));
    }

    varrec_t* SystemBuilder::addVariable(type_t type, const std::string& name, expr_t init)
    {
        if (currentFunction != nullptr)
        {
            // A local goes into the innermost frame, so a variable of a nested block is bound in
            // that block and not in the whole function.
            if (frames.empty())
                stackUnderflow();
            return system->addFunctionVariable(*currentFunction, frames.back(), type, name, init);
        }
        return system->addVariable(currentDeclarations(), type, name, init);
    }

    bool SystemBuilder::addFunction(type_t type, const std::string& name)
    {
        // `currentFunction` is passed along to receive the new record; once it is set,
        // `addVariable` stores variables in the function instead of the template or the globals.
        return system->addFunction(currentDeclarations(), type, name, currentFunction);
    }

    void SystemBuilder::abandonFunction()
    {
        // An open block is the sign of an open function body. Without one, `functionFrameDepth`
        // may stem from an earlier function, and restoring it could cut frames still in use.
        if (blockStack.empty())
            return;
        discardOpenBlocks();
        blockStack.clear();
        openIterations.clear();
        restoreFrames(functionFrameDepth);
        currentFunction = nullptr;
    }

    void SystemBuilder::closeAbandonedDeclarations()
    {
        if (ganttFrames)
        {
            // An entry's frame lies above its chart's, so this pops both. With chart mark 2 and
            // entry mark 3 the stack goes from 4 back to 2, and the entry's mark then only needs
            // clearing.
            closeFrame(ganttFrames);
            currentGantt.reset();
            ganttEntryFrames.reset();
        }
        closeFrame(instantiationFrames);
        closeFrame(instanceNameFrames);
    }

    void SystemBuilder::openFrame(FrameMark& mark)
    {
        closeFrame(mark);
        // The depth before the push is also the index of the new frame: with two frames open the
        // mark is 2 and `takeFrame` later reads `frames[2]`.
        mark = frames.size();
        pushNestedFrame();
    }

    void SystemBuilder::openParameterFrame(FrameMark& mark)
    {
        openFrame(mark);
        frames.back().addAll(parameterFrame);
        // A fresh scope keeps these parameters from turning up again in the next declaration that
        // has some.
        parameterFrame = scope_t::create();
    }

    void SystemBuilder::closeFrame(FrameMark& mark)
    {
        // An empty mark means nothing is open, so callers may close without asking first. A mark
        // holding depth 0 still counts as open.
        if (!mark)
            return;
        restoreFrames(*mark);
        mark.reset();
    }

    scope_t SystemBuilder::takeFrame(FrameMark& mark)
    {
        // A stack no deeper than the mark no longer holds the frame, so indexing it would run past
        // the end.
        if (!mark || frames.size() <= *mark)
            stackUnderflow();
        // Fetched before closing, which takes the frame off the stack.
        scope_t opened = frames[*mark];
        closeFrame(mark);
        return opened;
    }

    void SystemBuilder::procBegin(const char* name, bool isTA, std::string type, std::string mode)
    {
        // Leftovers are cleared first, so that the duplicate check and the saved depth below see
        // the frame the process is declared in.
        closeAbandonedDeclarations();
        abandonFunction();
        bool inText = readingText();
        if (currentTemplate != nullptr && inText && !templateBegunInText)
        {
            // A process declared in the declarations of a document's
            // template: that template resumes when the process ends.
            enclosingTemplates.push_back({currentTemplate, templateFrameDepth});
            // Cleared so that the next branch does not take the enclosing template for an
            // abandoned one and pop its frames.
            currentTemplate = nullptr;
        }
        if (currentTemplate != nullptr)
        {
            // A template left open by a syntax error ends where the next begins.
            restoreFrames(templateFrameDepth);
            currentTemplate = nullptr;
            edgeFrames.reset();
        }
        // Set only now, because the test above needs the value that belongs to the previous
        // template.
        templateBegunInText = inText;
        if (frames.empty())
            stackUnderflow();
        // A duplicate is reported but the template is still added, which gives the states and
        // edges that follow a place to go.
        if (frames.back().indexOf(name) != -1)
            handleError(duplicateDefinition(name));
        // A name listed as a chart is added with its given type and mode, even when the caller
        // says `isTA`.
        bool chart = std::find(chartNames.begin(), chartNames.end(), name) != chartNames.end();
        automaton_t* t = isTA && !chart
                             ? system->addTemplate(name, parameterFrame, true, "", "")
                             : system->addTemplate(name, parameterFrame, false, type, mode);
        currentTemplate = t;
        // Measured before the push, so that ending the template pops its own frame as well.
        templateFrameDepth = frames.size();
        pushFrame(t->frame);
        parameterFrame = scope_t::create();
    }

    void SystemBuilder::procEnd()
    {
        // The reader ends its template also when a process declared in it
        // was left open by a syntax error.
        if (!readingText())
            while (!enclosingTemplates.empty())
                endTemplate();
        // In text this ends one level and the enclosing template resumes. For the reader the loop
        // has already unwound the nesting: with one enclosing template, the loop ends the inner
        // process and this call ends the template itself.
        endTemplate();
    }

    void SystemBuilder::endTemplate()
    {
        abandonFunction();
        currentTemplate = nullptr;
        currentEdge = nullptr;
        edgeFrames.reset();
        // Has to run before the enclosing template's depth replaces `templateFrameDepth` below.
        restoreFrames(templateFrameDepth);
        if (!enclosingTemplates.empty())
        {
            currentTemplate = enclosingTemplates.back().templ;
            templateFrameDepth = enclosingTemplates.back().frameDepth;
            // Only templates not begun in text are ever put on this stack, so the resumed one
            // needs no stored flag.
            templateBegunInText = false;
            enclosingTemplates.pop_back();
        }
    }

    // Reads the open template without a null check; callers make sure first that there is one.
    void SystemBuilder::refuseDuplicatePlace(const char* name)
    {
        // The system would keep a second record and symbol under the name;
        // a refused location or branchpoint must leave the template as it was.
        if (currentTemplate->frame.indexOf(name) != -1)
            throw TypeException(duplicateDefinition(name));
    }

    void SystemBuilder::procState(const char* name, bool hasInvariant, bool hasExpRate)
    {
        expr_t rate;
        expr_t invariant;
        // The rate was pushed after the invariant and comes off first. Both are taken before any
        // check, so a refused name leaves no stray fragments.
        if (hasExpRate)
            rate = takeFragment();
        if (hasInvariant)
            invariant = takeFragment();
        if (currentTemplate == nullptr)
            stackUnderflow();
        refuseDuplicatePlace(name);
        system->addLocation(currentTemplate, name, invariant, rate);
    }

    void SystemBuilder::markLocation(const char* name, node_kind_t mark, node_kind_t other)
    {
        sym_t symbol;
        if (!resolve(name, symbol) || !symbol.getType().is(LOCATION))
        {
            handleError("$Location_expected");
            return;
        }
        type_t type = symbol.getType();
        // Only the opposite mark is refused: committing an urgent location is an error, while
        // repeating the same mark passes.
        if (type.is(other))
        {
            handleError("$States_cannot_be_committed_and_urgent_at_the_same_time");
            return;
        }
        symbol.setType(type_t::createPrefix(type, mark));
    }

    void SystemBuilder::procStateCommit(const char* name)
    {
        markLocation(name, COMMITTED, URGENT);
    }

    void SystemBuilder::procStateUrgent(const char* name)
    {
        markLocation(name, URGENT, COMMITTED);
    }

    void SystemBuilder::procStateInit(const char* name)
    {
        sym_t symbol;
        if (!resolve(name, symbol) || !symbol.getType().is(LOCATION))
        {
            handleError("$Location_expected");
            return;
        }
        if (currentTemplate == nullptr)
            stackUnderflow();
        // A later initial state replaces an earlier one without a message.
        currentTemplate->init = symbol;
    }

    void SystemBuilder::procBranchpoint(const char* name)
    {
        if (currentTemplate == nullptr)
            stackUnderflow();
        refuseDuplicatePlace(name);
        system->addBranchpoint(currentTemplate, name);
    }

    void SystemBuilder::procEdgeBegin(const char* from, const char* to, bool control,
                                      const char* actname)
    {
        // An edge left open by a syntax error ends where the next begins.
        openFrame(edgeFrames);
        // Cleared before the ends are checked. If either is refused, the labels that follow find
        // no edge and are dropped instead of changing the previous one.
        currentEdge = nullptr;
        sym_t source;
        sym_t target;
        auto isPlace = [](const sym_t& symbol) {
            type_t type = symbol.getType();
            return type.is(LOCATION) || type.is(BRANCHPOINT);
        };
        if (!resolve(from, source) || !isPlace(source))
        {
            handleError("$No_such_location_or_branchpoint_(source)");
            return;
        }
        if (!resolve(to, target) || !isPlace(target))
        {
            handleError("$No_such_location_or_branchpoint_(destination)");
            return;
        }
        if (currentTemplate == nullptr)
            stackUnderflow();
        currentEdge = system->addEdge(currentTemplate, source, target, control, actname);
        // Guard, update and weight start as the constant 1, so an edge without these labels still
        // has an expression for each. `sync` gets none here.
        currentEdge->guard = makeConstant(1);
        currentEdge->assign = makeConstant(1);
        currentEdge->prob = makeConstant(1);
        // The edge holds on to its nested frame, where `procSelect` binds names so that the labels
        // read later can resolve them.
        currentEdge->select = frames.back();
    }

    void SystemBuilder::procEdgeEnd(const char*, const char*)
    {
        // The frame is opened even for an edge whose ends are refused, so it is closed whether or
        // not an edge was created.
        closeFrame(edgeFrames);
        // Labels read after the edge must not reach it.
        currentEdge = nullptr;
    }

    void SystemBuilder::bindSelect(scope_t frame, const char* name)
    {
        // Taken before the checks, so a refused select leaves no type behind for the next
        // declaration.
        type_t type = takeType();
        if (!type.is(CONSTANT))
            type = type_t::createPrefix(type, CONSTANT, position_t());
        if (type.is(SCALAR) || type.is(INT))
        {
            // Integers and scalars alike must carry a range; any other type falls to the second
            // error.
            if (!type.is(RANGE))
            {
                handleError("$Range_expected");
                return;
            }
        }
        else
        {
            handleError("$Scalar_set_or_integer_expected");
            return;
        }
        // Looked up before the name is added, or it would find itself. Shadowing only warns, and
        // the name is bound all the same.
        sym_t existing;
        if (resolve(name, existing))
            handleWarning((boost::format("%1% $shadows_a_variable") % name).str());
        // `frame` is passed by value, so this relies on copies of a `scope_t` sharing one set of
        // symbols.
        frame.addSymbol(name, type);
    }

    void SystemBuilder::procSelect(const char* id)
    {
        if (currentEdge == nullptr)
        {
            // The type is dropped even without an edge, to keep the type stack in step with the
            // parser.
            takeType();
            return;
        }
        bindSelect(currentEdge->select, id);
    }

    void SystemBuilder::procGuard()
    {
        // Popped whether or not an edge is open; left behind, it would be taken as the operand of
        // a later construct. The other edge labels follow the same rule.
        expr_t e = takeFragment();
        if (currentEdge != nullptr)
            currentEdge->guard = e;
    }

    void SystemBuilder::procSync(int32_t kind)
    {
        expr_t e = takeFragment();
        if (currentEdge == nullptr)
            return;
        // Stored before the check below, so the error does not remove the synchronisation from the
        // edge.
        currentEdge->sync = expr_t::createSync(e, kind, start, end);
        // A branchpoint is left at once, by one of its edges drawn by
        // weight: no partner is asked, so the synchronisation would never
        // happen. Refused like a weight where no weight is drawn is warned
        // about.
        if (currentEdge->srcb != nullptr)
            handleError("$Synchronisation_is_not_allowed_on_an_edge_that_leaves_a_branchpoint");
    }

    void SystemBuilder::procUpdate()
    {
        expr_t e = takeFragment();
        if (currentEdge != nullptr)
            currentEdge->assign = e;
    }

    void SystemBuilder::procProb()
    {
        expr_t e = takeFragment();
        if (currentEdge == nullptr)
            return;
        currentEdge->prob = e;
        // Random runs draw by weight only among the edges of a branchpoint;
        // elsewhere a weight would be kept and silently count for nothing.
        if (currentEdge->srcb == nullptr)
            handleWarning("$Probability_is_ignored_on_an_edge_that_does_not_leave_a_branchpoint");
    }

    void SystemBuilder::instantiationBegin(const char* name, uint32_t, const char* templ)
    {
        closeAbandonedDeclarations();
        if (frames.empty())
            stackUnderflow();
        // Checked before the parameter frame is pushed, since `frames.back()` would then be that
        // frame.
        if (frames.back().indexOf(name) != -1)
            handleError(duplicateDefinition(name));
        sym_t symbol;
        if (!resolve(templ, symbol) || (symbol.getType().getKind() != INSTANCE &&
                                        symbol.getType().getKind() != LSC_INSTANCE))
            handleError("$Not_a_template");
        // Opened even after an error, because `instantiationEnd` expects a frame to take.
        openParameterFrame(instantiationFrames);
    }

    void SystemBuilder::instantiationEnd(const char* name, uint32_t, const char* templ,
                                         uint32_t arguments)
    {
        // Closing the frame first keeps it from leaking on the early returns, and lets the
        // template name resolve without a parameter of the same name hiding it.
        scope_t parameters = takeFrame(instantiationFrames);

        sym_t symbol;
        node_kind_t kind = UNKNOWN;
        if (resolve(templ, symbol))
            kind = symbol.getType().getKind();
        // `instantiationBegin` has already reported this, so only the arguments are dropped. The
        // check also guards the cast below, which is meant for these two kinds.
        if (kind != INSTANCE && kind != LSC_INSTANCE)
        {
            fragments.pop(arguments);
            return;
        }
        auto* record = static_cast<instantiation_t*>(symbol.getData());
        std::vector<expr_t> values;
        if (!takeArguments(symbol, arguments, values))
            return;
        instantiation_t* instance =
            kind == INSTANCE ? system->addInstance(name, *record, parameters, values)
                             : system->addLscInstance(name, *record, parameters, values);
        collectArgumentDependencies(*record, values, instance->typeDependencies);
    }

    bool SystemBuilder::takeArguments(const sym_t& templ, uint32_t arguments,
                                      std::vector<expr_t>& values)
    {
        // The size of the template's type is its parameter count. Two arguments for a size of 3
        // give the too-few error; either way the arguments leave the fragment stack.
        uint32_t expected = templ.getType().getSize();
        if (arguments != expected)
        {
            handleError(arguments < expected ? "$Too_few_arguments" : "$Too_many_arguments");
            fragments.pop(arguments);
            return false;
        }
        values = take(arguments);
        return true;
    }

    void SystemBuilder::collectArgumentDependencies(const instantiation_t& record,
                                                    const std::vector<expr_t>& values,
                                                    std::set<sym_t>& dependencies)
    {
        for (size_t i = 0; i < values.size(); ++i)
        {
            // Argument i belongs to parameter i. Only parameters that some type depends on matter,
            // so an argument for an ordinary parameter adds nothing.
            if (record.typeDependencies.count(record.parameters.getSymbol(i)) != 0)
                collectDependencies(dependencies, values[i]);
        }
    }

    void SystemBuilder::process(const char* name)
    {
        closeAbandonedDeclarations();
        if (processNames.count(name) != 0)
            throw TypeException(duplicateDefinition(name));
        sym_t symbol;
        if (!resolve(name, symbol))
            throw TypeException(boost::format("$No_such_process: %1%") % name);
        if (symbol.getType().getKind() != INSTANCE)
            throw TypeException(boost::format("$Not_a_template: %1%") % symbol.getName());
        system->addProcess(*static_cast<instantiation_t*>(symbol.getData()));
        // Recorded after the system has accepted the process, so a name refused above is not taken
        // for one already placed.
        processNames.insert(name);
        // The process gets the level reached so far. If A is followed by a priority step and then
        // B and C, A gets 0 while B and C both get 1.
        procPriority(name);
    }

    void SystemBuilder::incProcPriority()
    {
        priorityLevel++;
    }

    void SystemBuilder::procPriority(const char* name)
    {
        sym_t symbol;
        if (!resolve(name, symbol))
        {
            handleError((boost::format("$No_such_process: %1%") % name).str());
            return;
        }
        system->setProcPriority(name, priorityLevel);
    }

    void SystemBuilder::defaultChanPriority()
    {
        // An empty expression stands for the default channel, so the calls that take a channel can
        // pop it like any other.
        fragments.push(expr_t());
    }

    void SystemBuilder::beginChanPriority()
    {
        system->beginChanPriority(takeFragment());
    }

    void SystemBuilder::addChanPriority(char separator)
    {
        expr_t channel = takeFragment();
        // `beginChanPriority` has to come first, as this only extends an existing list.
        if (system->getChanPriorities().empty())
            stackUnderflow();
        system->addChanPriority(separator, channel);
    }

    void SystemBuilder::beforeUpdate()
    {
        system->setBeforeUpdate(takeFragment());
    }

    void SystemBuilder::afterUpdate()
    {
        system->setAfterUpdate(takeFragment());
    }

    void SystemBuilder::declProgress(bool hasGuard)
    {
        // The measure lies above the guard and is taken first. Without a guard, an empty
        // expression is passed on.
        expr_t measure = takeFragment();
        expr_t guard;
        if (hasGuard)
            guard = takeFragment();
        system->addProgressMeasure(currentDeclarations(), guard, measure);
    }

    void SystemBuilder::ganttDeclStart(const char* name)
    {
        // Must precede the new record, because closing a leftover chart also resets
        // `currentGantt`.
        closeAbandonedDeclarations();
        currentGantt = std::make_unique<ganttrec_t>();
        currentGantt->name = name;
        currentGantt->parameters = scope_t::create();
        openFrame(ganttFrames);
    }

    void SystemBuilder::ganttDeclSelect(const char* name)
    {
        if (frames.empty())
            stackUnderflow();
        // With no entry open, the innermost frame is the chart's own, which `ganttDeclEnd` takes
        // as its parameters.
        bindSelect(frames.back(), name);
    }

    void SystemBuilder::ganttStart()
    {
        // An entry that error recovery left open ends where the next begins.
        openFrame(ganttEntryFrames);
    }

    void SystemBuilder::ganttEntrySelect(const char* name)
    {
        if (frames.empty())
            stackUnderflow();
        // The entry's frame is now innermost, so the name is bound for this entry and not for the
        // whole chart.
        bindSelect(frames.back(), name);
    }

    void SystemBuilder::ganttEntryEnd()
    {
        ganttmap_t entry;
        entry.parameters = takeFrame(ganttEntryFrames);
        // Both expressions are read in place and then removed together, so the pop has to come
        // last.
        entry.predicate = fragments[1];
        entry.mapping = fragments[0];
        fragments.pop(2);
        if (currentGantt != nullptr)
            currentGantt->mapping.push_back(entry);
    }

    void SystemBuilder::ganttDeclEnd()
    {
        if (currentGantt == nullptr)
            stackUnderflow();
        currentGantt->parameters = takeFrame(ganttFrames);
        // The chart's frame is gone, and with it any entry left open above. A mark kept here would
        // make the next entry restore a depth that no longer applies.
        ganttEntryFrames.reset();
        system->addGanttChart(currentDeclarations(), *currentGantt);
        currentGantt.reset();
    }

    void SystemBuilder::exprSync(int32_t kind)
    {
        expr_t channel = takeFragment();
        // The first channel creates the record and later ones add to it, until `declIO` names it
        // and lets it go.
        if (currentIODecl == nullptr)
            currentIODecl = system->addIODecl();
        switch (kind)
        {
        case 0:
            currentIODecl->inputs.push_back(channel);
            break;
        case 1:
            currentIODecl->outputs.push_back(channel);
            break;
        case 2:
            currentIODecl->csp.push_back(channel);
            break;
        // The channel is already popped, so an unknown kind drops it without upsetting the stack.
        default:
            break;
        }
    }

    void SystemBuilder::declIO(const char* name, uint32_t, uint32_t)
    {
        // No record exists yet when the declaration lists no channels.
        if (currentIODecl == nullptr)
            currentIODecl = system->addIODecl();
        currentIODecl->instanceName = name;
        // The parameters were declared, not pushed: each becomes an
        // expression naming it, and the fragment stack is left alone.
        currentIODecl->param.clear();
        for (uint32_t i = 0; i < parameterFrame.getSize(); ++i)
            currentIODecl->param.push_back(
                expr_t::createIdentifier(parameterFrame.getSymbol(i), start, end));
        parameterFrame = scope_t::create();
        // Lets the next channel start a new record instead of extending this one.
        currentIODecl = nullptr;
    }

    // Nothing is left to do, as records were handed to the system while the callbacks arrived.
    void SystemBuilder::endOfModel()
    {
    }
}
