#include "model/typecheck/typechecker.h"

namespace ZEPH
{
    // Locations, edges, instances, chart elements, progress measures, gantt
    // charts, IO declarations and channel priorities. Their rules are not
    // written yet: these elements pass unchecked.

    void TypeChecker::visitSystemAfter(TimedAutomataSystem*)
    {
    }

    void TypeChecker::visitLocation(locrec_t&)
    {
    }

    void TypeChecker::visitEdge(edgerec_t&)
    {
    }

    void TypeChecker::visitInstance(instantiation_t&)
    {
    }

    void TypeChecker::visitIODecl(iorec_t&)
    {
    }

    void TypeChecker::visitProgressMeasure(progressrec_t&)
    {
    }

    void TypeChecker::visitGanttChart(ganttrec_t&)
    {
    }

    void TypeChecker::visitMessage(lscmsg_t&)
    {
    }

    void TypeChecker::visitCondition(lsccond_t&)
    {
    }

    void TypeChecker::visitUpdate(lscupdate_t&)
    {
    }
}
