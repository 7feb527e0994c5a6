/*
 * Exercises the reference count kept inside base::Object and the ObjectRef handles that drive it:
 * the count starts at zero, a handle adds one, and the release that returns it to zero destroys
 * the object. Tracked objects write their names to a log, which each test declares before its
 * handles so that it outlives them. The log shows both when and in which order objects die.
 */
#include "base/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its destruction in a log so the order of teardown can be checked.
struct Tracked : base::Object
{
    Tracked(std::vector<std::string>& log, std::string name)
        : log(log), name(std::move(name)) {}
    // The body runs before the members are destroyed, so an object logs its name before keeps lets
    // go of the next one: A comes before B.
    ~Tracked() override { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
    base::ObjectRef<Tracked> keeps; // an object this one alone may keep alive
};

struct Derived : Tracked
{
    using Tracked::Tracked;
};

// Handles are stored by value in many records: one pointer, nothing more.
static_assert(sizeof(base::ObjectRef<Tracked>) == sizeof(Tracked*));

TEST(ObjectRef, NullHandlesDoNothing)
{
    base::ObjectRef<Tracked> a;
    base::ObjectRef<Tracked> b(nullptr);
    EXPECT_FALSE(a);
    EXPECT_TRUE(a.isNull());
    a = b;
    a = nullptr;
    EXPECT_EQ(a.get(), nullptr);
}

TEST(ObjectRef, CountFollowsHandles)
{
    std::vector<std::string> log;
    auto* obj = new Tracked(log, "A");
    EXPECT_EQ(obj->references(), 0);
    {
        base::ObjectRef<Tracked> first(obj);
        EXPECT_EQ(obj->references(), 1);
        {
            base::ObjectRef<Tracked> second = first;
            EXPECT_EQ(obj->references(), 2);
        }
        EXPECT_EQ(obj->references(), 1);
        EXPECT_TRUE(log.empty());
    }
    // The object is gone here and obj dangles, so only the log may be examined.
    EXPECT_EQ(log, std::vector<std::string>{"A"});
}

TEST(ObjectRef, SelfAssignmentKeepsObjectAlive)
{
    std::vector<std::string> log;
    base::ObjectRef<Tracked> a(new Tracked(log, "A"));
    base::ObjectRef<Tracked>& alias = a;
    // Releasing the old object before counting the new one would take the count from 1 to 0 and
    // destroy the very object being assigned.
    a = alias;
    EXPECT_EQ(a->references(), 1);
    a = a.get();
    EXPECT_EQ(a->references(), 1);
    a = std::move(alias);
    EXPECT_EQ(a->references(), 1);
    EXPECT_TRUE(log.empty());
}

TEST(ObjectRef, ReplacingByObjectTheOldOneAloneKeptAlive)
{
    std::vector<std::string> log;
    base::ObjectRef<Tracked> a(new Tracked(log, "A"));
    a->keeps = new Tracked(log, "B");
    // A plain pointer is not counted, so the 1 expected next is the handle inside A.
    Tracked* b = a->keeps.get();
    EXPECT_EQ(b->references(), 1);

    // The source handle dies with A. B must gain its new reference first, going from 1 to 2 and
    // back to 1, or it would be destroyed along with A.
    a = a->keeps; // copy assignment from a handle A owns
    EXPECT_EQ(a.get(), b);
    EXPECT_EQ(b->references(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"A"});

    base::ObjectRef<Tracked> c(new Tracked(log, "C"));
    c->keeps = new Tracked(log, "D");
    c = c->keeps.get(); // the same through a plain pointer
    EXPECT_EQ(c->name, "D");
    EXPECT_EQ(c->references(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C"}));
}

TEST(ObjectRef, LastReleaseTearsDownTheWholeChain)
{
    std::vector<std::string> log;
    {
        base::ObjectRef<Tracked> a(new Tracked(log, "A"));
        a->keeps = new Tracked(log, "B");
        a->keeps->keeps = new Tracked(log, "C");
        // This raises C to 2, so the teardown of A and B leaves it at 1 until extra goes out of
        // scope.
        base::ObjectRef<Tracked> extra = a->keeps->keeps;
        a = nullptr;
        EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(extra->references(), 1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(ObjectRef, MoveTransfersWithoutCounting)
{
    std::vector<std::string> log;
    base::ObjectRef<Tracked> a(new Tracked(log, "A"));
    base::ObjectRef<Tracked> b(std::move(a));
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(b->references(), 1);
    base::ObjectRef<Tracked> c(new Tracked(log, "C"));
    c = std::move(b);
    EXPECT_EQ(log, std::vector<std::string>{"C"});
    EXPECT_EQ(c->name, "A");
    EXPECT_EQ(c->references(), 1);
}

TEST(ObjectRef, DerivedHandleConvertsToBaseHandle)
{
    std::vector<std::string> log;
    base::ObjectRef<Derived> d(new Derived(log, "D"));
    base::ObjectRef<Tracked> t = d;
    EXPECT_EQ(d->references(), 2);
    // The temporary handle counts only until the end of this statement.
    EXPECT_TRUE(t == base::ObjectRef<Tracked>(d.get()));
    EXPECT_TRUE(t == d.get());
    EXPECT_EQ(d->references(), 2); // the plain comparison took no reference
    EXPECT_FALSE(t == nullptr);
    d = nullptr;
    t = d;
    EXPECT_EQ(log, std::vector<std::string>{"D"});
}

// destroy is the one place teardown happens: an override sees the last release.
struct Recycled : base::Object
{
    explicit Recycled(int& destroyed) : destroyed(destroyed) {}
    // The test keeps its Recycled object on the stack, so destroy must not delete it.
    void destroy() override { ++destroyed; }
    int& destroyed;
};

TEST(Object, ReleaseCallsDestroyOnlyAtZero)
{
    int destroyed = 0;
    Recycled r(destroyed);
    // Without handles the count is driven by hand: 1, 2, 1, 0.
    r.addReference();
    r.addReference();
    r.release();
    EXPECT_EQ(destroyed, 0);
    r.release();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
