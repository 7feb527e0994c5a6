/*
 * Checks the tree of layout nodes that stands between a model's declarations and their place in
 * storage. Siblings hang on firstChild and are chained by next in declaration order; records,
 * functions, references, arrays and process sets add levels below their own node. Most tests build
 * a fresh LayoutModel, pick a node by name and compare its type, initialiser, data and children
 * with the declaration, while a few start from a bare Symbol. Lookup goes by symbol from a node
 * outwards, so a function sees the globals but the root does not see a record's fields. Text is
 * checked through print, line by line.
 */
#include "verifier/compiler/symbol.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "layout_model.h"
#include "model/core/system.h"

namespace {

using layout_testing::LayoutModel;
using namespace ZEPH;

std::string printed(const Symbol& node, const std::string& indent = "")
{
    std::ostringstream out;
    node.print(out, indent);
    return out.str();
}

// Returns the line at index skip, counted from 0: with skip 1 the loop reads twice and keeps the
// second line. For text that ends in a newline, an index past the last line gives an empty string.
std::string firstLine(const std::string& text, int skip = 0)
{
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k <= skip; ++k)
        std::getline(in, line);
    return line;
}

// Sizes and offsets still read 0 here, even for N, because they are filled in when the compiler
// lays the tree out, not when the nodes are made.
TEST(LayoutTable, PrintsTheRootAndTheGlobalsFourBlanksIn)
{
    LayoutModel model;
    const std::string text = printed(*model.root);
    EXPECT_EQ(firstLine(text),
              "name: '', array: 0 to 0, size: 0, offset: 0, ref: 0, type: unknown");
    EXPECT_EQ(firstLine(text, 1),
              "    name: 't(0)', array: 0 to 0, size: 0, offset: 0, ref: 0, type: (clock)");
    EXPECT_EQ(firstLine(text, 2),
              "    name: 'N', array: 0 to 0, size: 0, offset: 0, ref: 0, type: (const (int))");
}

TEST(LayoutTable, MakesNodesForDeclarationsWithStorageOnly)
{
    LayoutModel model;
    std::string names;
    for (Symbol* c = model.root->firstChild.get(); c != nullptr; c = c->next.get())
        names += c->name + " ";
    // No node for the type name and the template and instance heads.
    EXPECT_EQ(names, "t(0) N x a k r c ch m flag y f g P Q ");
    Symbol* x = LayoutModel::child(model.root.get(), "x");
    EXPECT_EQ(x->symbol, model.global("x"));
    // Counted from 0, x stands at place 2 of the list but has id 3, so an id must not be used as a
    // place among the siblings.
    EXPECT_EQ(x->id, 3);
    EXPECT_EQ(model.root->find(model.global("x")), x);
    // The node carries the data pointer of its symbol, which leads from the layout back to the
    // declaration's record in the model.
    EXPECT_EQ(x->data, model.global("x").getData());
}

TEST(LayoutTable, KeepsTheInitialiserOfIntegerData)
{
    LayoutModel model;
    Symbol* x = LayoutModel::child(model.root.get(), "x");
    EXPECT_TRUE(x->hasValue);
    EXPECT_EQ(x->value.toString(), "4");
    Symbol* k = LayoutModel::child(model.root.get(), "k");
    EXPECT_TRUE(k->hasValue);
    // The element shares the array's declaration and so its initialiser.
    EXPECT_EQ(k->firstChild->name, "");
    EXPECT_EQ(k->firstChild->value.toString(), k->value.toString());
    Symbol* c = LayoutModel::child(model.root.get(), "c");
    EXPECT_FALSE(c->hasValue);
}

// findChild takes the index of a field, counted from 0, and gives null for an index past the last
// field.
TEST(LayoutTable, NumbersTheFieldsOfARecord)
{
    LayoutModel model;
    Symbol* r = LayoutModel::child(model.root.get(), "r");
    ASSERT_EQ(LayoutModel::children(r), 2);
    EXPECT_EQ(r->findChild(0)->name, "f");
    EXPECT_EQ(r->findChild(1)->name, "g");
    EXPECT_EQ(r->findChild(2), nullptr);
    // A field is not found from outside its record.
    EXPECT_EQ(model.root->find(r->findChild(0)->symbol), nullptr);
}

TEST(LayoutTable, GivesAFunctionItsResultParametersAndLocals)
{
    LayoutModel model;
    Symbol* f = LayoutModel::child(model.root.get(), "f");
    std::string names;
    for (Symbol* c = f->firstChild.get(); c != nullptr; c = c->next.get())
        names += c->name + " ";
    // The result comes first, then the parameters, then the locals. z appears twice because a
    // nested block declares the name again, and both need storage of their own.
    EXPECT_EQ(names, "return value p q z z i ");
    EXPECT_EQ(f->data, model.global("f").getData());
    // Even a function without a result has the result node, here of type void, so the parameters
    // begin at the second child in both cases.
    EXPECT_EQ(f->firstChild->type.toString(), "(void)");
    Symbol* g = LayoutModel::child(model.root.get(), "g");
    EXPECT_EQ(g->firstChild->name, "return value");
    EXPECT_TRUE(g->firstChild->type.is(INT));
}

TEST(LayoutTable, TellsLocalsOfOneNameApartByTheirSymbols)
{
    LayoutModel model;
    Symbol* f = LayoutModel::child(model.root.get(), "f");
    // Steps from the result node over p and q to the first z; this relies on the order of children
    // checked in the test above.
    Symbol* outer = f->firstChild->next->next->next.get();
    Symbol* inner = outer->next.get();
    ASSERT_EQ(outer->name, "z");
    ASSERT_EQ(inner->name, "z");
    EXPECT_NE(outer->symbol, inner->symbol);
    // Going by name would find one z for both. The symbol tells them apart, so find has to compare
    // symbols.
    EXPECT_EQ(f->find(outer->symbol), outer);
    EXPECT_EQ(f->find(inner->symbol), inner);
    // Globals are found from inside the function.
    EXPECT_EQ(f->find(model.global("x")), LayoutModel::child(model.root.get(), "x"));
}

TEST(LayoutTable, PrintsAReferenceWithTheObjectBehindIt)
{
    LayoutModel model;
    Symbol* p = LayoutModel::child(LayoutModel::child(model.root.get(), "f"), "p");
    EXPECT_TRUE(p->isReference);
    // A reference has one child of the same name whose type is the referenced type with REF taken
    // off. The layout can thus treat the reference and the object behind it as two nodes.
    ASSERT_EQ(LayoutModel::children(p), 1);
    EXPECT_EQ(p->firstChild->name, "p");
    EXPECT_FALSE(p->firstChild->type.is(REF));
    EXPECT_TRUE(p->firstChild->type.is(INT));
    const std::string text = printed(*p);
    EXPECT_NE(firstLine(text).find(", ref: 1, type: (ref "), std::string::npos) << text;
    EXPECT_NE(firstLine(text, 1).find(", ref: 0, "), std::string::npos) << text;
}

TEST(LayoutTable, NestsAProcessSetOneLevelPerUnboundParameter)
{
    LayoutModel model;
    Symbol* top = nullptr;
    // The loop does not stop at the first match, so top is the last child of the root named P.
    for (Symbol* c = model.root->firstChild.get(); c != nullptr; c = c->next.get())
        if (c->name == "P")
            top = c;
    ASSERT_NE(top, nullptr);
    // P leaves two parameters unbound, so two levels lie above the innermost one. Only that
    // innermost level holds the parameters, the location and the locals.
    ASSERT_EQ(LayoutModel::children(top), 1);
    Symbol* second = top->firstChild.get();
    ASSERT_EQ(LayoutModel::children(second), 1);
    Symbol* innermost = second->firstChild.get();
    EXPECT_EQ(top->name, "P");
    EXPECT_EQ(second->name, "P");
    EXPECT_EQ(innermost->name, "P");
    // Every level carries the instance record, which the process layout
    // reads at each level.
    EXPECT_NE(top->data, nullptr);
    EXPECT_EQ(second->data, top->data);
    EXPECT_EQ(innermost->data, top->data);
    std::string names;
    for (Symbol* c = innermost->firstChild.get(); c != nullptr; c = c->next.get())
        names += c->name + (c->isParameter ? "(parameter) " : " ");
    EXPECT_EQ(names, "i(parameter) j(parameter) loc l ");
}

TEST(LayoutTable, BindsTheArgumentsOfAProcess)
{
    LayoutModel model;
    Symbol* q = LayoutModel::child(model.root.get(), "Q");
    ASSERT_NE(q, nullptr);
    Symbol* i = LayoutModel::child(q, "i");
    Symbol* j = LayoutModel::child(q, "j");
    ASSERT_NE(i, nullptr);
    EXPECT_TRUE(i->isParameter);
    EXPECT_TRUE(i->hasValue);
    // The arguments stand as the initialisers of the parameter nodes, so a bound parameter has a
    // value before any layout is done.
    EXPECT_EQ(i->value.toString(), "1");
    EXPECT_EQ(j->value.toString(), "2");
    Symbol* loc = LayoutModel::child(q, "loc");
    EXPECT_FALSE(loc->isParameter);
    EXPECT_EQ(loc->id, 2);
}

TEST(LayoutTable, MakesNoNodeForADouble)
{
    SymbolRef root(new Symbol);
    // declare can return null, and then adds no child either, so a caller must be ready for a
    // declaration without a node.
    EXPECT_EQ(root->declare("d", type_t::createPrimitive(DOUBLE), nullptr), nullptr);
    EXPECT_EQ(root->firstChild, nullptr);
}

TEST(LayoutTable, KeepsAbsoluteOffsetsRelativeToTheParent)
{
    LayoutModel model;
    Symbol* a = LayoutModel::child(model.root.get(), "a");
    // As the compiler lays out int a[5] from entry 10: each element in turn.
    a->setOffset(10);
    // One node stands for all five elements and is moved along, ending at the last. setOffset
    // takes an absolute offset, but the node stores it relative to its parent: 14 - 10 = 4.
    for (int32_t k = 0; k < 5; ++k)
        a->firstChild->setOffset(10 + k);
    a->size = 5;
    a->upper = 4;
    EXPECT_EQ(a->getOffset(), 10);
    EXPECT_EQ(a->firstChild->offset, 4);
    EXPECT_EQ(firstLine(printed(*a)).substr(0, 46), "name: 'a', array: 0 to 4, size: 5, offset: 10,");
    EXPECT_NE(firstLine(printed(*a), 1).find("offset: 4,"), std::string::npos);
}

TEST(LayoutTable, DropsManySiblingsWithoutDeepRecursion)
{
    // Each node owns the next one, so a plain destructor would go one call deeper per sibling.
    // With 300000 of them that could exhaust the stack, which would end the whole test program
    // instead of failing one check.
    SymbolRef root(new Symbol);
    const type_t integer = type_t::createPrimitive(INT);
    for (int k = 0; k < 300000; ++k)
        root->addChild("v", integer);
    root = nullptr;
    SUCCEED();
}

} // namespace
