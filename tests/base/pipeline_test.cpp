/*
 * Exercises the pipeline stage classes by connecting them to small recording stages and comparing
 * the resulting call log, or the elements received, with an exact expected sequence. An element
 * travels by pointer through put, and the bool answer travels back to the caller. Recorder writes
 * its calls and its own deletion into a Log owned by the test, so one comparison covers call
 * order, answers and ownership together. The log has to be declared before the stages that write
 * to it, since their destructors still append to it.
 */
#include "base/pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A stage that records every call it receives.
struct Recorder : pipeline::Sink<int>
{
    // The answer is fixed at construction: put returns it for each element, whatever its value.
    Recorder(Log& log, std::string name, bool answer = true)
        : log(log), name(std::move(name)), answer(answer) {}
    // Logging the deletion lets a test see who destroys a stage and in what order.
    ~Recorder() override { log.push_back("delete " + name); }
    void start() override { log.push_back("start " + name); }
    void finish() override { log.push_back("finish " + name); }
    bool put(int* e) override
    {
        log.push_back("put " + name + " " + std::to_string(*e));
        return answer;
    }
    // Held by reference, so the Log must outlive the Recorder, including its destructor.
    Log& log;
    std::string name;
    bool answer;
};

TEST(ConnectableCollection, WalksNewestFirst)
{
    Log log;
    {
        // The inner scope destroys the collection before the log is compared, which puts the
        // deletions into the expected sequence.
        pipeline::ConnectableCollection members;
        members.add(new Recorder(log, "A"));
        members.add(new Recorder(log, "B"));
        members.add(nullptr); // ignored
        members.add(new Recorder(log, "C"));
        members.start();
        members.finish();
    }
    // Members were added as A, B, C, and start, finish and deletion each run C, B, A. The null
    // entry leaves no trace.
    EXPECT_EQ(log, (Log{"start C", "start B", "start A", "finish C", "finish B", "finish A",
                        "delete C", "delete B", "delete A"}));
}

TEST(ConnectableCollection, ClearDeletesAndEmpties)
{
    Log log;
    pipeline::ConnectableCollection members;
    EXPECT_TRUE(members.empty());
    members.add(new Recorder(log, "A"));
    members.add(new Recorder(log, "B"));
    members.clear();
    EXPECT_TRUE(members.empty());
    EXPECT_EQ(log, (Log{"delete B", "delete A"}));
    members.start(); // nothing left to call
    // Still the two deletions: start on the cleared collection added no entry.
    EXPECT_EQ(log.size(), 2u);
}

TEST(While, FanOutStopsAtFirstRefusal)
{
    // One sink is made per entry of answers, named s0, s1 and so on in connection order. With
    // {true, false, true}, s0 accepts, s1 refuses, and s2 is not asked, so the result is false.
    // With no sinks the answer is true.
    struct Case
    {
        std::vector<bool> answers;
        bool result;
        Log seen;
    };
    const Case cases[] = {
        {{}, true, {}},
        {{true}, true, {"put s0 7"}},
        {{false, true}, false, {"put s0 7"}},
        {{true, false, true}, false, {"put s0 7", "put s1 7"}},
        {{true, true}, true, {"put s0 7", "put s1 7"}},
    };
    for (const Case& c : cases) {
        Log log;
        // The test owns the sinks here and gives fan plain pointers. Declared after log and before
        // fan, they are destroyed after fan but while the log still exists.
        std::vector<std::unique_ptr<Recorder>> sinks;
        pipeline::While<int> fan;
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            sinks.push_back(std::make_unique<Recorder>(log, "s" + std::to_string(i), c.answers[i]));
            fan.connect(sinks.back().get());
        }
        int element = 7;
        EXPECT_EQ(fan.put(&element), c.result);
        EXPECT_EQ(log, c.seen) << c.answers.size();
        fan.clear();
        // Removes the entries of the first put, so that the check below sees only what the cleared
        // fan does.
        log.clear();
        EXPECT_TRUE(fan.put(&element)); // emptied list: no sinks, answer true
        EXPECT_TRUE(log.empty());
        sinks.clear(); // the While never owned them
    }
}

TEST(While, ConnectingAFunctionAgainDropsTheOldAdapterFromTheList)
{
    Log log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    pipeline::While<int> fan;
    // Each call returns a separate closure carrying its own name, so f1 and f2 can be told apart
    // in the log. The name pointer stays valid because it points to a string literal.
    auto function = [&log](const char* name) {
        return [&log, name](int* e) {
            log.push_back(std::string(name) + " " + std::to_string(*e));
            return true;
        };
    };
    fan.connect(&a);
    fan.connect(function("f1"));
    fan.connect(&b);
    fan.connect(function("f2")); // deletes the adapter of f1
    int element = 7;
    EXPECT_TRUE(fan.put(&element));
    // The function f2 comes after b, not in the place f1 had: the old adapter leaves the list and
    // the new one goes to the end. Sinks connected by pointer keep their places.
    EXPECT_EQ(log, (Log{"put a 7", "put b 7", "f2 7"}));
    log.clear();
}

// Scripted observer: pass is the answer of before and decides whether the next stage is asked,
// while flip makes after return the opposite of the answer it was given.
struct Observer : pipeline::ObservableFilter<int>::Observer
{
    explicit Observer(Log& log, bool pass, bool flip) : log(log), pass(pass), flip(flip) {}
    bool before(int* e) override
    {
        log.push_back("before " + std::to_string(*e));
        return pass;
    }
    bool after(bool answer) override
    {
        log.push_back(std::string("after ") + (answer ? "true" : "false"));
        return flip ? !answer : answer;
    }
    Log& log;
    bool pass, flip;
};

TEST(ObservableFilter, ObserverDecidesAroundTheNextStage)
{
    // In the first case before refuses, so the result is false although next would accept, and
    // neither next nor after is called. In the last case next answers false and flip turns that
    // into true, which shows that the caller gets the value returned by after.
    struct Case
    {
        bool pass, flip, nextAnswer;
        bool result;
        Log log;
    };
    const Case cases[] = {
        {false, false, true, false, {"before 3"}},
        {true, false, true, true, {"before 3", "put next 3", "after true"}},
        {true, false, false, false, {"before 3", "put next 3", "after false"}},
        {true, true, false, true, {"before 3", "put next 3", "after false"}},
    };
    for (const Case& c : cases) {
        Log log;
        Observer observer(log, c.pass, c.flip);
        Recorder next(log, "next", c.nextAnswer);
        pipeline::ObservableFilter<int> filter(&observer);
        filter.connect(&next);
        int element = 3;
        EXPECT_EQ(filter.put(&element), c.result);
        EXPECT_EQ(log, c.log);
        log.clear(); // before next's destructor logs
    }
}

TEST(ObservableFilter, DefaultObserverAndNoObserverPassThrough)
{
    for (bool withObserver : {false, true}) {
        for (bool answer : {false, true}) {
            Log log;
            // The base class observer is used as it is: its before lets the element through and
            // its after returns the answer unchanged, so the outcome must match that of a filter
            // with a null observer.
            pipeline::ObservableFilter<int>::Observer plain;
            Recorder next(log, "next", answer);
            pipeline::ObservableFilter<int> filter(withObserver ? &plain : nullptr);
            filter.connect(&next);
            int element = 5;
            EXPECT_EQ(filter.put(&element), answer);
            EXPECT_EQ(log, Log{"put next 5"});
            log.clear();
        }
    }
}

// Counts the live adapters through the function objects they hold.
struct Counted
{
    // In the body, live names the int& parameter, not the pointer member, so the increment changes
    // the shared counter.
    Counted(int& live, std::vector<int>& calls, int id) : live(&live), calls(&calls), id(id) { ++live; }
    // Declaring a copy constructor suppresses the implicit move constructor, so a move also lands
    // here and is counted. Each increment is then matched by one destructor call.
    Counted(const Counted& o) : live(o.live), calls(o.calls), id(o.id) { ++*live; }
    ~Counted() { --*live; }
    bool operator()(int* e) const
    {
        // Packs the function's id and the element into one number: id 1 with 4 gives 104, id 2
        // with -1 gives 199.
        calls->push_back(id * 100 + *e);
        return *e > 0;
    }
    int* live;
    std::vector<int>* calls;
    int id;
};

// A producer that hands each element to the stage it is connected to.
struct Producer : pipeline::AbstractFilter<int, int>
{
    // Uses next without a check, so a stage must be connected before the first put.
    bool put(int* e) override { return next->put(e); }
};

TEST(Generator, ConnectingAFunctionOwnsItsAdapterAndReplacesTheLast)
{
    int live = 0;
    std::vector<int> calls;
    {
        Producer producer;
        producer.connect(Counted(live, calls, 1));
        // The temporary passed to connect is already destroyed here, so the one live copy is the
        // one held by the adapter.
        EXPECT_EQ(live, 1);
        int e = 4;
        EXPECT_TRUE(producer.put(&e));
        producer.connect(Counted(live, calls, 2));
        EXPECT_EQ(live, 1); // the first adapter is gone
        e = -1;
        EXPECT_FALSE(producer.put(&e));
        EXPECT_EQ(calls, (std::vector<int>{104, 199}));
    }
    // Destroying the producer also destroyed the adapter of the second function.
    EXPECT_EQ(live, 0);
}

TEST(Generator, LambdaBoundToAnObject)
{
    struct Target
    {
        bool take(int* e) { seen.push_back(*e); return true; }
        std::vector<int> seen;
    } target;
    Producer producer;
    // The lambda captures target by reference, so target is declared first and outlives the
    // producer that holds the adapter.
    producer.connect([&target](int* e) { return target.take(e); });
    int a = 1, b = 2;
    producer.put(&a);
    producer.put(&b);
    EXPECT_EQ(target.seen, (std::vector<int>{1, 2}));

    // The sink form still picks the virtual connect.
    Log log;
    Recorder sink(log, "r");
    producer.connect(&sink);
    producer.put(&a);
    EXPECT_EQ(log, Log{"put r 1"});
    log.clear();
}

// A compound stage whose put feeds its inner chain: inner -> its own next.
struct Compound : pipeline::CompoundFilter<int, int>
{
    Compound(Log& log) : log(log)
    {
        auto* inner = new Producer;
        members.add(new Recorder(log, "m1"));
        members.add(inner);
        members.add(new Recorder(log, "m2"));
        // A second pointer to a stage that members owns and deletes, so head must not be deleted
        // separately.
        head = inner;
    }
    void start() override
    {
        // The compound's own next is set only when it is connected, after construction, so the
        // inner stage is linked here. Connect must therefore come before start, and start before
        // put.
        head->connect(next);
        CompoundFilter::start();
    }
    bool put(int* e) override { return head->put(e); }
    Log& log;
    Producer* head;
};

TEST(CompoundFilter, PassesSetUpToMembersAndDeletesThem)
{
    Log log;
    Recorder out(log, "out");
    {
        auto* compound = new Compound(log);
        pipeline::ConnectableCollection pipelineStages;
        // Hands ownership to pipelineStages. The raw pointer stays usable until the scope closes.
        pipelineStages.add(compound);
        compound->connect(&out);
        pipelineStages.start();
        int e = 9;
        EXPECT_TRUE(compound->put(&e));
        pipelineStages.finish();
    }
    // Only m2 and m1 show up for start, finish and deletion, as the inner Producer logs nothing.
    // The stage out receives the element but is not a member, so it is neither started nor deleted
    // with the compound.
    EXPECT_EQ(log, (Log{"start m2", "start m1",
                        "put out 9", "finish m2", "finish m1", "delete m2", "delete m1"}));
    log.clear();
}

// A minimal buffer: what goes in comes out in order.
struct Fifo : pipeline::Buffer<int, long>
{
    bool put(int* e) override { held.push_back(*e); return true; }
    bool get(long* out) override
    {
        // An empty buffer answers false and leaves *out untouched.
        if (at == held.size())
            return false;
        *out = held[at++];
        return true;
    }
    uint32_t size() const override { return uint32_t(held.size() - at); }
    std::vector<int> held;
    // Index of the next element to hand out. Elements stay in held after being read, so size is
    // the difference between the two.
    std::size_t at = 0;
};

TEST(Buffer, OneSetOfSetUpOperationsThroughTheVirtualBase)
{
    Fifo fifo;
    // This conversion compiles only while Fifo has a single, unambiguous Connectable base.
    pipeline::Connectable& asStage = fifo;
    asStage.start();
    asStage.finish();
    int a = 1, b = 2;
    fifo.put(&a);
    fifo.put(&b);
    EXPECT_EQ(fifo.size(), 2u);
    long x = 0;
    EXPECT_TRUE(fifo.get(&x));
    EXPECT_EQ(x, 1);
    EXPECT_TRUE(fifo.get(&x));
    EXPECT_FALSE(fifo.get(&x));
    EXPECT_EQ(fifo.size(), 0u);
}

} // namespace
