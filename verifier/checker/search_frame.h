// How every search of the model checker runs, symbolic or statistical: its
// stage is started, given one initial element and finished. The stage is the
// checker's running stage for as long as it runs, and it is finished on every
// way out, an error included, so that a failed search leaves no stored
// states behind and nothing its start set up in place for the next query.
#ifndef KORVEN_VERIFIER_CHECKER_SEARCH_FRAME_H
#define KORVEN_VERIFIER_CHECKER_SEARCH_FRAME_H

#include "base/pipeline.h"
#include "verifier/checker/model_checker.h"
#include "verifier/system/successor.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"

class SearchFrame
{
public:
    // Starts the stage, puts into it the element that makeInitial returns
    // (an owner whose get() hands the element over, called after start) and
    // finishes the stage.
    template <typename Element, typename MakeInitial>
    static void run(ModelChecker& checker, pipeline::Sink<Element>& stage, MakeInitial makeInitial)
    {
        const Running running(checker, &stage);
        stage.start();
        try {
            auto initial = makeInitial();
            stage.put(initial.get());
        } catch (...) {
            stage.finish();
            throw;
        }
        stage.finish();
    }

private:
    // A search nested in another one hands the running stage back to the
    // outer one when it ends.
    class Running
    {
    public:
        Running(ModelChecker& checker, pipeline::Connectable* stage)
            : checker_(checker), replaced_(checker.runningStage_)
        {
            checker_.runningStage_ = stage;
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        ~Running() { checker_.runningStage_ = replaced_; }

    private:
        ModelChecker& checker_;
        pipeline::Connectable* replaced_;
    };
};

// The initial successor of a symbolic search, with its trace root when the
// checker keeps a trace store. Its state goes back to the pool unless the
// search keeps it.
class InitialSuccessor
{
public:
    explicit InitialSuccessor(const ModelChecker& checker)
        : successor_{PooledState(checker.getCompiledSystem()->createInitialState()),
                     emptyTransition(), {}}
    {
        const base::ObjectRef<MemoryTraceStore>& store = checker.getTraceStore();
        successor_.state->setTraceIndex(store ? store->add(nullptr, -1) : -1);
    }

    Successor* get() { return &successor_; }

private:
    Successor successor_;
};

#endif
