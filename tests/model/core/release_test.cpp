#include "model/core/expression.h"
#include "model/core/symbol.h"
#include "model/core/type.h"
#include "tests/small_stack.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZEPH;

namespace
{
    // Far deeper than the small stack the chains are released on holds
    // frames for, were each link released by a call of its own.
    constexpr int levels = 50000;

    expr_t num(int32_t v)
    {
        return expr_t::createConstant(v);
    }

    // Letting go of the last handle of a long chain frees the whole chain
    // without one stack frame per link, whatever the links are made of.
    TEST(ReleaseTest, LongChainsGoWithoutRecursion)
    {
        struct Case
        {
            const char* what;
            std::function<void()> build;
        };
        const Case cases[] = {
            {"negations",
             [] {
                 expr_t e = num(1);
                 for (int i = 0; i < levels; ++i)
                     e = expr_t::createUnary(UNARY_MINUS, e);
             }},
            {"first operands",
             [] {
                 expr_t e = num(1);
                 for (int i = 0; i < levels; ++i)
                     e = expr_t::createBinary(PLUS, e, num(i));
             }},
            {"const prefixes",
             [] {
                 type_t t = type_t::createPrimitive(INT);
                 for (int i = 0; i < levels; ++i)
                     t = type_t::createPrefix(t, CONSTANT);
             }},
            {"array elements",
             [] {
                 type_t size = type_t::createRange(type_t::createPrimitive(INT), num(0), num(0),
                                                   position_t());
                 type_t t = type_t::createPrimitive(INT);
                 for (int i = 0; i < levels; ++i)
                     t = type_t::createArray(t, size, position_t());
             }},
            {"records",
             [] {
                 type_t t = type_t::createPrimitive(BOOL);
                 for (int i = 0; i < levels; ++i)
                     t = type_t::createRecord({t}, {"f"}, position_t());
             }},
            {"ranges bounded by expressions typed by ranges",
             [] {
                 type_t t = type_t::createPrimitive(INT);
                 for (int i = 0; i < levels; ++i)
                 {
                     expr_t bound = num(i);
                     bound.setType(t);
                     t = type_t::createRange(type_t::createPrimitive(INT), num(0), bound,
                                             position_t());
                 }
             }},
            {"symbols typed by types of symbols",
             [] {
                 scope_t scope = scope_t::create();
                 type_t t = type_t::createPrimitive(INT);
                 for (int i = 0; i < levels; ++i)
                 {
                     sym_t s(scope, t, "s", nullptr);
                     t = type_t::createRange(t, expr_t::createIdentifier(s), num(0), position_t());
                 }
             }},
            {"nested scopes",
             [] {
                 scope_t s = scope_t::create();
                 for (int i = 0; i < levels; ++i)
                     s = scope_t::createNested(s);
             }},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            testing_support::onSmallStack(c.build);
        }
    }

    // Records that wait to be destroyed while another is freed are freed
    // all the same, and a chain shared with a survivor stays whole.
    TEST(ReleaseTest, ASharedTailSurvivesTheChain)
    {
        expr_t tail = num(7);
        for (int i = 0; i < 1000; ++i)
            tail = expr_t::createUnary(NOT, tail);
        testing_support::onSmallStack([&tail] {
            expr_t e = tail;
            for (int i = 0; i < levels; ++i)
                e = expr_t::createUnary(UNARY_MINUS, e);
        });
        expr_t walk = tail;
        int depth = 0;
        while (walk.getKind() == NOT)
        {
            walk = walk.getChild(0);
            ++depth;
        }
        EXPECT_EQ(depth, 1000);
        EXPECT_EQ(walk.getValue(), 7);
    }
}
