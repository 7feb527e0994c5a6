/*
 * Checks symbols and scopes, which are handles: copies share one record and are compared by
 * identity. Names are looked up from the inner scope outwards, and the latest symbol of a name
 * wins within a scope. Further tests merge, move and remove symbols and watch list order, name
 * index and owner together. The last ones cover lifetime, where a nested scope keeps its parents
 * alive but a symbol does not keep its scope alive, and the text forms.
 */
#include "model/core/exceptions.h"
#include "model/core/symbol.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

using namespace ZEPH;

namespace
{
    type_t intType() { return type_t::createPrimitive(INT); }

    // Lists names by position, repeated and empty ones included, so that a comparison checks order
    // and count as well as content.
    std::vector<std::string> names(const scope_t& scope)
    {
        std::vector<std::string> result;
        for (uint32_t i = 0; i < scope.getSize(); ++i)
            result.push_back(scope.getSymbol(i).getName());
        return result;
    }
}

TEST(SymbolTest, HandlesShareOneRecordAndCompareByIdentity)
{
    int payload = 7;
    scope_t scope = scope_t::create();
    sym_t a = scope.addSymbol("a", intType(), &payload);
    sym_t copy = a;
    EXPECT_EQ(copy, a);
    copy.setName("renamed");
    EXPECT_EQ(a.getName(), "renamed");
    EXPECT_EQ(a.getData(), &payload);

    sym_t other(scope, intType(), "renamed", &payload);  // same contents, other record
    EXPECT_NE(other, a);
    EXPECT_TRUE(sym_t() == sym_t());
    EXPECT_TRUE(sym_t().empty());

    // a and copy are one record and fill one place in the set; other has the same contents but
    // counts separately.
    std::set<sym_t> set{a, other, copy};
    EXPECT_EQ(set.size(), 2u);
    // Which of the two records sorts first is left open; the test asks only that exactly one
    // comparison holds.
    EXPECT_NE(a < other, other < a);

    sym_t& alias = a;
    a = alias;  // self-assignment keeps the record
    EXPECT_EQ(a.getName(), "renamed");
    EXPECT_EQ(a.getScope(), scope);
}

TEST(ScopeTest, ResolvePrefersTheNearestScopeAndTheLatestSymbol)
{
    scope_t outer = scope_t::create();
    scope_t inner = scope_t::createNested(outer);
    sym_t outerX = outer.addSymbol("x", intType(), nullptr);
    sym_t outerY = outer.addSymbol("y", intType(), nullptr);
    sym_t innerX = inner.addSymbol("x", intType(), nullptr);

    sym_t found;
    ASSERT_TRUE(inner.resolve("x", found));
    EXPECT_EQ(found, innerX);
    ASSERT_TRUE(inner.resolve("y", found));
    EXPECT_EQ(found, outerY);
    ASSERT_TRUE(outer.resolve("x", found));
    EXPECT_EQ(found, outerX);
    EXPECT_EQ(inner.indexOf("y"), -1);  // indexOf looks at one scope only

    // Removing the nested symbol makes the outer one visible again.
    inner.remove(innerX);
    ASSERT_TRUE(inner.resolve("x", found));
    EXPECT_EQ(found, outerX);
}

TEST(ScopeTest, FailedResolveLeavesTheHandleAlone)
{
    scope_t outer = scope_t::create();
    scope_t inner = scope_t::createNested(outer);
    sym_t kept = outer.addSymbol("kept", intType(), nullptr);

    sym_t out;
    // The failure is tried with an empty handle and then with a filled one, since only the second
    // can tell leaving the handle alone from clearing it.
    EXPECT_FALSE(inner.resolve("missing", out));
    EXPECT_TRUE(out.empty());
    out = kept;
    EXPECT_FALSE(inner.resolve("missing", out));
    EXPECT_EQ(out, kept);
    EXPECT_FALSE(outer.resolve("", out));
    EXPECT_EQ(out, kept);
}

TEST(ScopeTest, SecondSymbolOfOneNameShadowsTheFirst)
{
    scope_t scope = scope_t::create();
    sym_t first = scope.addSymbol("x", intType(), nullptr);
    sym_t second = scope.addSymbol("x", type_t::createPrimitive(BOOL), nullptr);
    EXPECT_EQ(scope.getSize(), 2u);
    // The name leads to the newer symbol at 1, while the older one keeps its place and can still
    // be reached by index or by identity.
    EXPECT_EQ(scope.indexOf("x"), 1);
    sym_t found;
    ASSERT_TRUE(scope.resolve("x", found));
    EXPECT_EQ(found, second);
    EXPECT_EQ(scope.getSymbol(0), first);
    EXPECT_EQ(scope.indexOfSymbol(first), 0);
    EXPECT_EQ(scope.indexOfSymbol(second), 1);
    EXPECT_EQ(scope.indexOfSymbol(sym_t()), -1);
}

TEST(ScopeTest, UnnamedSymbolsAreCountedButNeverFound)
{
    scope_t scope = scope_t::create();
    sym_t unnamed = scope.addSymbol("", intType(), nullptr);
    EXPECT_EQ(scope.getSize(), 1u);
    EXPECT_EQ(scope.indexOf(""), -1);
    EXPECT_EQ(scope.indexOfSymbol(unnamed), 0);
    sym_t out;
    EXPECT_FALSE(scope.resolve("", out));
}

TEST(ScopeTest, AddAllSharesRecordsAndKeepsTheOwner)
{
    scope_t a = scope_t::create();
    scope_t b = scope_t::create();
    sym_t x = a.addSymbol("x", intType(), nullptr);
    a.addSymbol("y", intType(), nullptr);
    b.addSymbol("z", intType(), nullptr);
    // The list of b grows by the very records of a, not by copies, and their owner stays a.
    b.addAll(a);
    EXPECT_EQ(names(b), (std::vector<std::string>{"z", "x", "y"}));
    type_t boolType = type_t::createPrimitive(BOOL);
    // Index 1 is x, as z was there first at 0. The new type then shows through the handle taken
    // from a.
    b.getSymbol(1).setType(boolType);
    EXPECT_EQ(x.getType(), boolType);
    EXPECT_EQ(x.getScope(), a);
    EXPECT_EQ(b.indexOf("x"), 1);

    a.addAll(a);  // adding a scope to itself doubles its list
    EXPECT_EQ(names(a), (std::vector<std::string>{"x", "y", "x", "y"}));
    // The appended x at 2 takes over the name from the one at 0. An append loop that read the size
    // afresh at each step would never end here.
    EXPECT_EQ(a.indexOf("x"), 2);
}

TEST(ScopeTest, MoveToHandsEverySymbolOver)
{
    scope_t source = scope_t::create();
    scope_t target = scope_t::create();
    target.addSymbol("t", intType(), nullptr);
    sym_t x = source.addSymbol("x", intType(), nullptr);
    sym_t y = source.addSymbol("y", intType(), nullptr);
    // Unlike addAll, a move changes the owner and empties the source, its name lookup included.
    // The symbols line up behind t, which puts y at 2.
    source.moveTo(target);

    EXPECT_EQ(source.getSize(), 0u);
    EXPECT_EQ(source.indexOf("x"), -1);
    EXPECT_EQ(names(target), (std::vector<std::string>{"t", "x", "y"}));
    EXPECT_EQ(x.getScope(), target);
    EXPECT_EQ(y.getScope(), target);
    EXPECT_EQ(target.indexOf("y"), 2);

    target.moveTo(target);  // into itself: nothing is lost
    EXPECT_EQ(target.getSize(), 3u);
}

TEST(ScopeTest, RemoveRebuildsAndAdoptsTheKeptSymbols)
{
    scope_t home = scope_t::create();
    scope_t scope = scope_t::create();
    // Created in another scope, this symbol makes adoption visible: its owner reads as scope once
    // remove has rebuilt the list.
    sym_t foreign = home.addSymbol("f", intType(), nullptr);
    sym_t a = scope.addSymbol("a", intType(), nullptr);
    scope.add(foreign);
    sym_t b = scope.addSymbol("a", intType(), nullptr);
    sym_t c = scope.addSymbol("c", intType(), nullptr);

    // A symbol the scope does not hold: order kept, every symbol adopted.
    scope.remove(scope_t::create().addSymbol("zz", intType(), nullptr));
    EXPECT_EQ(names(scope), (std::vector<std::string>{"a", "f", "a", "c"}));
    EXPECT_EQ(foreign.getScope(), scope);

    scope.remove(b);
    EXPECT_EQ(names(scope), (std::vector<std::string>{"a", "f", "c"}));
    // With the newer a gone, the name must lead back to the older one at 0, and c moves from 3 to
    // 2. A name index left as it was would be wrong for both.
    EXPECT_EQ(scope.indexOf("a"), 0);
    EXPECT_EQ(scope.indexOf("c"), 2);

    // The argument may be a reference into the scope itself.
    scope.remove(scope.getSymbol(0));
    EXPECT_EQ(names(scope), (std::vector<std::string>{"f", "c"}));
    (void)a;
    (void)c;
}

TEST(ScopeTest, ParentOfARootRaises)
{
    scope_t root = scope_t::create();
    // A root raises instead of giving an empty handle, so code that climbs through parents cannot
    // use an empty result as its stop sign.
    EXPECT_THROW(root.getParent(), NoParentException);
    scope_t nested = scope_t::createNested(root);
    EXPECT_EQ(nested.getParent(), root);
    EXPECT_THROW(nested.getParent().getParent(), NoParentException);
}

TEST(ScopeTest, ASymbolOutlivesItsScope)
{
    int payload = 3;
    sym_t survivor;
    type_t type = intType();
    {
        // This block holds the only handle to the scope. When it ends the scope goes, and survivor
        // keeps just its own record, with name, type and data pointer.
        scope_t scope = scope_t::create();
        survivor = scope.addSymbol("s", type, &payload);
        scope.addSymbol("gone", type, nullptr);
        EXPECT_EQ(survivor.getScope(), scope);
    }
    EXPECT_EQ(survivor.getName(), "s");
    EXPECT_EQ(survivor.getType(), type);
    EXPECT_EQ(survivor.getData(), &payload);
    // The owning scope is gone: no handle to a dead record is made.
    EXPECT_TRUE(survivor.getScope().empty());
}

TEST(ScopeTest, ANestedScopeKeepsItsParentsReachable)
{
    scope_t inner;
    sym_t x;
    {
        scope_t outer = scope_t::create();
        x = outer.addSymbol("x", intType(), nullptr);
        scope_t middle = scope_t::createNested(outer);
        // Only inner outlives the block. It holds middle, which holds outer, so x can still be
        // resolved and still has a living owner.
        inner = scope_t::createNested(middle);
    }
    sym_t found;
    ASSERT_TRUE(inner.resolve("x", found));
    EXPECT_EQ(found, x);
    EXPECT_FALSE(x.getScope().empty());
    EXPECT_FALSE(inner.getParent().getParent().empty());
}

TEST(ScopeTest, TextForms)
{
    scope_t scope = scope_t::create();
    std::ostringstream empty;
    empty << scope;
    EXPECT_EQ(empty.str(), "{}");

    sym_t a = scope.addSymbol("a", type_t::createPrimitive(BOOL), nullptr);
    scope.addSymbol("b", type_t::createPrefix(type_t::createPrimitive(CLOCK), CONSTANT), nullptr);
    std::ostringstream one;
    one << a;
    // A symbol prints as its type followed by its name. Primitive types bring their own brackets,
    // and a prefix wraps them once more, as in (const (clock)).
    EXPECT_EQ(one.str(), "(bool) a");
    std::ostringstream two;
    two << scope;
    EXPECT_EQ(two.str(), "{(bool) a, (const (clock)) b}");

    std::ostringstream untyped;
    // An empty type prints as unknown, without brackets. The temporary scope lives until the end
    // of this statement, so it is still there while the symbol is written.
    untyped << scope_t::create().addSymbol("u", type_t(), nullptr);
    EXPECT_EQ(untyped.str(), "unknown u");
}
