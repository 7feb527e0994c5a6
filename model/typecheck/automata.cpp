/*
 * Checks the expressions attached to locations, edges, process arguments, interface declarations,
 * progress measures, charts and channel priorities. The visitors type an expression with
 * checkExpression and then test whether the result fits its place. Invariants are also taken apart
 * by splitInvariant, and visitLocation writes the pieces back to the location. Facts about the
 * model as a whole, such as strict invariants or clock-guarded urgent edges, are set as flags on
 * system. Edges and the interface declaration share syncMode and move it on through
 * advanceSyncMode, so its value depends on what was visited before.
 */
#include "model/typecheck/typechecker.h"

#include <vector>

namespace ZEPH
{
    namespace
    {
        const char* const mixedSynchronisations = "$CSP_and_IO_synchronisations_cannot_be_mixed";

        // The place is glued to the end of the message key, so it must bring its own article and
        // underscores: "a_guard" gives $cannot_be_used_as_a_guard.
        std::string cannotBeUsedAs(const expr_t& e, const char* place)
        {
            return "$Expression_of_type " + e.getType().toString() + " $cannot_be_used_as_" + place;
        }

        bool isComparison(node_kind_t kind)
        {
            // Relies on the comparison kinds lying next to each other in the enumeration, with LT
            // first and GT last.
            return kind >= LT && kind <= GT;
        }

        // A strict comparison that typing let into an invariant bounds a
        // clock or a clock difference from above, whichever side it is
        // written on; one between integers bounds no clock. A plain
        // conjunct is kept whole, so its strict bounds are looked for all
        // through it.
        bool containsStrictClockUpperBound(const expr_t& e)
        {
            // An explicit stack replaces recursion, so a deep expression does not use up the call
            // stack. With a clock x and an integer i, x < 5 and 5 > x return true at once, while i
            // < 5 is integral and the search goes on into its operands.
            std::vector<expr_t> open{e};
            while (!open.empty())
            {
                // Copied, because pop_back would leave a reference to the last element dangling.
                expr_t node = open.back();
                open.pop_back();
                if ((node.getKind() == LT || node.getKind() == GT) && !hasIntegralType(node))
                    return true;
                for (uint32_t i = 0; i < node.getSize(); ++i)
                    if (!node.getChild(i).empty())
                        open.push_back(node.getChild(i));
            }
            return false;
        }

        bool hasRateType(const expr_t& e)
        {
            return !e.empty() && e.getType().getKind() == RATE;
        }

        // The new conjunct goes on the right, which keeps the order in which conjuncts are met:
        // starting from the constant 1, adding p and then q gives (1 && p) && q. The joined node
        // takes its position from the conjunct just added.
        void append(invariant_split_t& split, const expr_t& conjunct, node_kind_t type)
        {
            if (split.invariant.empty())
                split.invariant = conjunct;
            else
                split.invariant = expr_t::createBinary(AND, split.invariant, conjunct, conjunct.getPosition(),
                                                       type_t::createPrimitive(type));
        }

        // A conjunct that is neither a plain invariant, a conjunction nor a
        // rate: a quantifier or disjunction over rates. Its operands are
        // marked, and it is kept whole.
        void splitCompound(invariant_split_t& split, const expr_t& e, bool nested)
        {
            // The nested calls only record strict bounds, clock rates and cost rates. They append
            // nothing, since the whole node is appended below and its parts would otherwise appear
            // twice. If this node is itself nested, the outermost compound around it does the
            // appending.
            for (uint32_t i = 0; i < e.getSize(); ++i)
                if (!e.getChild(i).empty())
                    splitInvariant(split, e.getChild(i), true);
            if (!nested)
                append(split, e, INVARIANT_WITH_RATE);
        }
    }

    // Sorts the conjuncts of a typed invariant into split, which the caller must have set up. For
    // x <= 5 && cost' == 3 && y' == 0, starting from the constant 1, the first conjunct is
    // appended, the second only sets costRate to 3 and raises the count to 1, and the third sets
    // hasClockRate and is appended. The kept invariant is then (1 && x <= 5) && y' == 0. With
    // nested set, findings are recorded but nothing is appended.
    void splitInvariant(invariant_split_t& split, const expr_t& e, bool nested)
    {
        // Tested before the node kind, so a conjunction made only of plain invariants is appended
        // in one piece and not split further.
        if (hasInvariantType(e))
        {
            if (containsStrictClockUpperBound(e))
                split.hasStrictBound = true;
            if (!nested)
                append(split, e, INVARIANT);
            return;
        }
        switch (e.getKind())
        {
        case AND:
            splitInvariant(split, e.getChild(0), nested);
            splitInvariant(split, e.getChild(1), nested);
            return;
        case EQ:
        {
            const expr_t& left = e.getChild(0);
            const expr_t& right = e.getChild(1);
            bool rateOnLeft = hasRateType(left);
            if (!rateOnLeft && !hasRateType(right))
                break;  // typing lets no such equation into an invariant
            const expr_t& rate = rateOnLeft ? left : right;
            // The child of a rate is the variable whose rate it is. For cost, only the other side
            // of the equation is stored, and the equation itself is not appended. A second cost
            // rate overwrites the first, so the count is what lets visitLocation notice it.
            if (rate.getChild(0).getType().is(COST))
            {
                split.costRate = rateOnLeft ? right : left;
                ++split.costRateCount;
                return;
            }
            split.hasClockRate = true;
            if (!nested)
                append(split, e, INVARIANT_WITH_RATE);
            return;
        }
        default:
            break;
        }
        splitCompound(split, e, nested);
    }

    void TypeChecker::checkClockBoundForms(const expr_t& expr)
    {
        if (expr.empty())
            return;
        // Children before their parent, in order; the walk keeps its own
        // stack as deep properties may come.
        std::vector<std::pair<expr_t, uint32_t>> stack;
        stack.emplace_back(expr, 0);
        while (!stack.empty())
        {
            auto& [node, next] = stack.back();
            if (next < node.getSize())
            {
                // The child is copied and next advanced before emplace_back, because growing the
                // vector can move its elements and leave node and next dangling. The continue then
                // binds both afresh.
                expr_t child = node.getChild(next++);
                if (!child.empty())
                    stack.emplace_back(child, 0);
                continue;
            }
            expr_t e = node;
            stack.pop_back();
            node_kind_t kind = e.getKind();
            if (!isComparison(kind))
                continue;
            const expr_t& left = e.getChild(0);
            const expr_t& right = e.getChild(1);
            bool clockLeft = hasClockType(left) && hasIntegralType(right);
            bool clockRight = hasIntegralType(left) && hasClockType(right);
            if (clockLeft || clockRight)
            {
                // Accepted: x < n, x >= n, n <= x and n > x.
                bool fine = (clockLeft && (kind == LT || kind == GE)) ||
                            (clockRight && (kind == LE || kind == GT));
                // In x <= 5 the clock is on the left with LE, and in 5 < x it is on the right with
                // LT. Neither pair is in the accepted list, so both are reported.
                if (!fine)
                    reportError(e, "$Clock_lower_bound_must_be_weak_and_upper_bound_strict");
                continue;
            }
            // Comparing two clocks, as in x < y, bounds their difference just as x - y < 3 does,
            // so both forms are rejected.
            if ((hasClockType(left) && hasClockType(right)) || (hasDiffType(left) && hasIntegerType(right)) ||
                (hasIntegerType(left) && hasDiffType(right)))
                reportError(e, "$Clock_differences_are_not_supported");
        }
    }

    void TypeChecker::visitLocation(locrec_t& location)
    {
        const expr_t invariant = location.invariant;
        if (!invariant.empty() && checkExpression(invariant))
        {
            if (!hasInvariantWithRateType(invariant))
                reportError(invariant, cannotBeUsedAs(invariant, "an_invariant"));
            else if (invariant.hasSideEffect())
                reportError(invariant, "$Invariant_must_be_side-effect_free");
            else
            {
                invariant_split_t split;
                // The constant 1 is a true starting point for the conjunction. A location that
                // states only cost' == 2 ends with the invariant 1 and the cost rate 2.
                split.invariant = expr_t::createConstant(1);
                splitInvariant(split, invariant, false);
                // Reached only when the invariant passed the type and side-effect tests; otherwise
                // the location keeps its expression and cost rate as they were.
                location.invariant = split.invariant;
                location.costRate = split.costRate;
                if (split.costRateCount > 1)
                    reportError(split.invariant, "$Only_one_cost_rate_is_allowed");
                if (split.hasClockRate)
                    system->setHasStopWatches();
                if (split.hasStrictBound)
                    system->setHasStrictInvariants();
            }
        }

        // A fraction is recognised by its node kind, the floating-point rates by their type. Other
        // expressions that are not integral, such as a clock, are reported.
        const expr_t& rate = location.exponentialRate;
        if (!rate.empty() && checkExpression(rate) && !hasIntegralType(rate) && rate.getKind() != FRACTION &&
            !rate.getType().is(DOUBLE) && !rate.getType().is(DOUBLE_VALUE))
            reportError(rate, "$Integer_expected");
    }

    // Folds one more use of synchronisation into syncMode. If an earlier call set csp and this one
    // brings inputOutput, both flags become true, the mode turns to mixed and the error is added.
    // Mixed is final: no path leads out of it. Before that, a call with neither flag set changes
    // nothing.
    void TypeChecker::advanceSyncMode(bool inputOutput, bool csp, const position_t& at)
    {
        if (syncMode != SyncKind::mixed)
        {
            inputOutput = inputOutput || syncMode == SyncKind::inputOutput;
            csp = csp || syncMode == SyncKind::csp;
            if (!(inputOutput && csp))
            {
                if (inputOutput || csp)
                    syncMode = inputOutput ? SyncKind::inputOutput : SyncKind::csp;
                return;
            }
            syncMode = SyncKind::mixed;
        }
        // Once mixed, every further synchronisation is reported too.
        system->addError(static_cast<uint32_t>(at.start), static_cast<uint32_t>(at.end), mixedSynchronisations);
    }

    void TypeChecker::visitEdge(edgerec_t& edge)
    {
        for (uint32_t i = 0; i < edge.select.getSize(); ++i)
            checkDeclaredType(edge.select.getSymbol(i).getType(), false);

        const expr_t& guard = edge.guard;
        if (!guard.empty() && checkExpression(guard))
        {
            if (!hasGuardType(guard))
                reportError(guard, cannotBeUsedAs(guard, "a_guard"));
            else if (guard.hasSideEffect())
                reportError(guard, "$Guard_must_be_side-effect_free");
            // Reached whatever the two tests above found, provided the guard could be typed. It
            // takes both a controllable edge and a strict lower bound on a clock, such as x > 3,
            // to set the flag.
            if (edge.control && containsStrictClockLowerBound(guard))
                system->setHasGuardedControllableEdges();
        }

        const expr_t& sync = edge.sync;
        if (!sync.empty() && checkExpression(sync))
        {
            type_t channel = sync.getChild(0).getType();
            int32_t direction = sync.getSync();
            // For a typed guard, not being integral means that it involves clocks: i < 5 leaves
            // this false, x < 5 makes it true. An edge without a guard counts as false.
            bool clockGuard = !guard.empty() && !hasIntegralType(guard);
            if (!channel.is(CHANNEL))
                reportError(sync.getChild(0), "$Channel_expected");
            else if (sync.hasSideEffect())
                reportError(sync, "$Synchronisation_must_be_side-effect_free");
            else if (channel.is(URGENT) && clockGuard)
            {
                system->clockGuardedUrgentEdges = true;
                reportWarning(sync, "$Clock_guards_are_not_allowed_on_urgent_edges");
                // This must directly follow reportWarning, since back() picks up the warning just
                // added. Later edges find the field filled and leave the first warning in place.
                if (!system->firstClockGuardedUrgentEdge)
                    system->firstClockGuardedUrgentEdge = system->getWarnings().back();
            }
            else if (channel.is(BROADCAST) && direction == SYNC_RECEIVE && clockGuard)
                system->clockGuardedBroadcastReceivers = true;

            // Sends and receives both count as input/output. The call does not depend on the
            // channel tests above, so a synchronisation that drew a report there still moves the
            // mode.
            advanceSyncMode(direction != SYNC_CSP, direction == SYNC_CSP, sync.getPosition());

            if (refinement)
            {
                if (direction == SYNC_SEND && edge.control)
                    reportWarning(sync, "$Outputs_should_be_uncontrollable_for_refinement_checking");
                else if (direction == SYNC_RECEIVE && !edge.control)
                    reportWarning(sync, "$Inputs_should_be_controllable_for_refinement_checking");
                else if (direction == SYNC_CSP)
                    reportWarning(sync, "$CSP_synchronisations_are_incompatible_with_refinement_checking");
            }
        }

        checkAssignmentExpression(edge.assign);

        const expr_t& probability = edge.prob;
        if (!probability.empty() && checkExpression(probability))
        {
            if (!probability.getType().isProbability())
                reportError(probability, cannotBeUsedAs(probability, "a_probability"));
            else if (probability.hasSideEffect())
                reportError(probability, "$Probability_must_be_side-effect_free");
        }
    }

    void TypeChecker::visitInstance(instantiation_t& instance)
    {
        type_t type = instance.uid.getType();
        for (uint32_t i = 0; i < type.getSize(); ++i)
            checkDeclaredType(type.getChild(i), false);

        // The arguments belong to the parameters that follow the unbound ones: with 2 unbound and
        // 3 arguments, indexes 2, 3 and 4 are visited. The loop also stops at the end of the
        // parameter list.
        uint32_t first = static_cast<uint32_t>(instance.unbound);
        uint32_t last = first + static_cast<uint32_t>(instance.arguments);
        for (uint32_t i = first; i < last && i < instance.parameters.getSize(); ++i)
        {
            sym_t parameter = instance.parameters.getSymbol(i);
            auto found = instance.mapping.find(parameter);
            if (found == instance.mapping.end())
                continue;
            const expr_t& argument = found->second;
            if (argument.empty() || !checkExpression(argument))
                continue;
            if (argument.hasSideEffect())
            {
                reportError(argument, "$Argument_must_be_side-effect_free");
                continue;
            }
            type_t parameterType = parameter.getType();
            // A reference to something that may change must stay the same
            // place for the life of the process; any other parameter takes
            // a value known before the system runs.
            bool place = parameterType.is(REF) && !parameterType.isConstant();
            // An int& parameter needs an argument that is a fixed reference, while int and const
            // int& need one that can be computed at compile time. Only an argument that passes is
            // then compared with the parameter's type.
            bool fits = place ? isFixedReference(argument) : isCompileTimeComputable(argument);
            if (!fits)
                reportError(argument, "$Incompatible_argument");
            else
                checkParameterCompatible(parameterType, argument);
        }
    }

    void TypeChecker::checkChannelReference(const expr_t& channel)
    {
        if (!checkExpression(channel))
            return;
        type_t type = channel.getType();
        // Stripping the array layers lets a whole array of channels pass as well as one element:
        // for chan c[3], both c and c[1] end at CHANNEL.
        while (type.is(ARRAY))
            type = type.getSub();
        if (!type.is(CHANNEL))
            reportError(channel, "$Channel_expected");
        // Indexes are met from last to first: c[i][j] is an ARRAY node over c[i], so j is tested
        // before i.
        for (expr_t e = channel; e.getKind() == ARRAY; e = e.getChild(0))
        {
            const expr_t& index = e.getChild(1);
            if (!isCompileTimeComputable(index))
                reportError(index, "$Must_be_computable_at_compile_time");
            else if (channel.hasSideEffect())
                reportError(index, "$Index_must_be_side-effect_free");
        }
    }

    void TypeChecker::visitIODecl(iorec_t& io)
    {
        for (const expr_t& parameter : io.param)
        {
            if (parameter.empty() || !checkExpression(parameter))
                continue;
            // The tests exclude one another, so a parameter draws at most one report, and the type
            // is judged first.
            if (!hasIntegerType(parameter))
                reportError(parameter, "$Integer_expected");
            else if (!isCompileTimeComputable(parameter))
                reportError(parameter, "$Must_be_computable_at_compile_time");
            else if (parameter.hasSideEffect())
                reportError(parameter, "$Index_must_be_side-effect_free");
        }

        // If no channels are listed, both flags are false, and a mode that is not yet mixed stays
        // as earlier visits left it.
        bool inputOutput = !io.inputs.empty() || !io.outputs.empty();
        advanceSyncMode(inputOutput, !io.csp.empty(), position_t());
        // Only here: a model that declares no interface keeps mode 0.
        system->syncKind = syncMode;

        for (const expr_t& input : io.inputs)
            checkChannelReference(input);
        for (const expr_t& output : io.outputs)
            checkChannelReference(output);
    }

    void TypeChecker::visitProgressMeasure(progressrec_t& progress)
    {
        checkExpression(progress.guard);
        checkExpression(progress.measure);
        // Tested even after a failed typing: such an expression has no
        // integral type and draws both reports.
        if (!progress.guard.empty() && !hasIntegralType(progress.guard))
            reportError(progress.guard, "$Progress_guard_must_evaluate_to_a_boolean");
        // Judged apart from the guard, so one progress measure can draw reports for both parts. An
        // empty part draws none from these tests.
        if (!progress.measure.empty() && !hasIntegralType(progress.measure))
            reportError(progress.measure, "$Progress_measure_must_evaluate_to_a_value");
    }

    void TypeChecker::visitGanttChart(ganttrec_t& chart)
    {
        for (uint32_t i = 0; i < chart.parameters.getSize(); ++i)
            checkDeclaredType(chart.parameters.getSymbol(i).getType(), false);
        for (ganttmap_t& entry : chart.mapping)
        {
            for (uint32_t i = 0; i < entry.parameters.getSize(); ++i)
                checkDeclaredType(entry.parameters.getSymbol(i).getType(), false);
            checkExpression(entry.predicate);
            // Any constraint will do, which is less strict than the guard type that visitCondition
            // asks for: an exists over a clock condition has type CONSTRAINT and passes here. The
            // test does not wait for typing to succeed.
            if (!entry.predicate.empty() && !hasConstraintType(entry.predicate))
                reportError(entry.predicate, "$Boolean_expected");
            checkExpression(entry.mapping);
            if (!entry.mapping.empty() && !hasIntegralType(entry.mapping))
                reportError(entry.mapping, "$Integer_expected");
        }
    }

    void TypeChecker::visitMessage(lscmsg_t& message)
    {
        const expr_t& label = message.label;
        if (label.empty() || !checkExpression(label))
            return;
        // The label has its channel as child 0, like the synchronisation of an edge, and a wrong
        // channel is reported on that child. Unlike visitEdge, this leaves syncMode alone, so
        // messages do not count towards mixing.
        if (!label.getChild(0).getType().is(CHANNEL))
            reportError(label.getChild(0), "$Channel_expected");
        else if (label.hasSideEffect())
            reportError(label, "$Message_must_be_side-effect_free");
    }

    void TypeChecker::visitCondition(lsccond_t& condition)
    {
        const expr_t& label = condition.label;
        if (label.empty() || !checkExpression(label))
            return;
        // The same two rules as for the guard of an edge, type before side effects, so a condition
        // draws at most one of these reports.
        if (!hasGuardType(label))
            reportError(label, cannotBeUsedAs(label, "a_condition"));
        else if (label.hasSideEffect())
            reportError(label, "$Condition_must_be_side-effect_free");
    }

    void TypeChecker::visitUpdate(lscupdate_t& update)
    {
        // Goes through the same check as the assignment of an edge, so a change to that check
        // affects both.
        if (!update.label.empty())
            checkAssignmentExpression(update.label);
    }

    void TypeChecker::visitSystemAfter(TimedAutomataSystem* checked)
    {
        // Channel priorities; an empty entry stands for every channel that
        // no entry names.
        for (const chanprio_t& priority : checked->getChanPriorities())
        {
            if (!priority.head.empty())
                checkChannelReference(priority.head);
            // The separator plays no part in the check. Each named channel must meet the rules
            // used for interface channels, including indexes that can be computed at compile time.
            for (const auto& [separator, channel] : priority.tail)
                if (!channel.empty())
                    checkChannelReference(channel);
        }
    }
}
