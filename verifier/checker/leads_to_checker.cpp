/*
 * Wires a reachability search into a liveness search and runs the two as one stage. What the main
 * search puts out is the inner search's input, and the inner search's results go straight to next.
 * start builds this chain, so it must precede put.
 */
#include "verifier/checker/leads_to_checker.h"

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/job.h"
#include "verifier/checker/liveness_checker.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/expression.h"

LeadsToChecker::LeadsToChecker(pipeline::Filter<Successor, Successor>* mainSearch,
                               TargetListener* mainTarget, FilterConfiguration* configuration,
                               const StageSetup& setup)
    : main_(mainSearch), mainTarget_(mainTarget), context_(configuration->context()),
      inner_(createLivenessChecker(configuration, setup))
{
    // Membership lets members.start and members.finish reach the inner search; the main search is
    // no member and is called beside them.
    members.add(inner_);
}

void LeadsToChecker::targetFound(SymbolicState*)
{
    mainTarget_->targetFound(nullptr);
    // The inner search ignores the argument and sets a flag that its loop tests before taking the
    // next waiting transition.
    inner_->targetFound(nullptr);
}

void LeadsToChecker::start()
{
    if (next == nullptr)
        throw Bug("The leads-to search has no result sink");
    if (context_.job == nullptr)
        throw Bug("The leads-to search has no job");
    // Has to come before members.start: the expression picks the delay stage that the inner search
    // links into its chain when it starts.
    inner_->setProperty(context_.job->getExpression(1));
    main_->connect(inner_);
    inner_->connect(next);
    main_->start();
    members.start();
}

bool LeadsToChecker::put(Successor* initial) { return main_->put(initial); }

void LeadsToChecker::setLowerUpperZones(bool on) { inner_->setLowerUpperZones(on); }

bool LeadsToChecker::deadlockNoted() const { return inner_->deadlockNoted(); }

void LeadsToChecker::finish()
{
    main_->finish();
    members.finish();
}

LeadsToChecker* createLeadsToChecker(pipeline::Filter<Successor, Successor>* mainSearch,
                                     TargetListener* mainTarget,
                                     FilterConfiguration* configuration, const StageSetup& setup)
{
    return new LeadsToChecker(mainSearch, mainTarget, configuration, setup);
}
