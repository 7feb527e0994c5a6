// A checked model and the layout table declared from its global scope, for
// the tests of the table and of the expression analyses.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/compiler/symbol.h"

namespace layout_testing {

inline const char* const modelText =
    "const int N = 3;\n"
    "typedef int[0,N-1] id_t;\n"
    "int[0,10] x = 4;\n"
    "int a[5];\n"
    "const int k[3] = {4, 9, 2};\n"
    "struct { int f; bool g; } r;\n"
    "clock c;\n"
    "chan ch;\n"
    "meta int m;\n"
    "bool flag;\n"
    "int[-2,2] y;\n"
    "void f(int &p, int q) { int z; { int z; z = q; } for (i : id_t) { x = i; } p = z; }\n"
    "int g(int v) { return v + x; }\n"
    "process P(id_t i, id_t j) { int[0,5] loc; state l; init l; }\n"
    "Q = P(1, 2);\n"
    "system P, Q;\n";

// The model read and checked, and its global scope declared on a root.
struct LayoutModel
{
    explicit LayoutModel(const char* text = modelText) : root(new Symbol)
    {
        const bool clean = buildSystemFromTextBuffer(text, &system, true);
        EXPECT_TRUE(clean) << (system.getErrors().empty() ? "" : system.getErrors()[0].message);
        root->declareScope(system.getGlobals().frame);
    }

    // The first direct child of the node with that name.
    static Symbol* child(Symbol* node, const std::string& name)
    {
        for (Symbol* c = node->firstChild.get(); c != nullptr; c = c->next.get())
            if (c->name == name)
                return c;
        return nullptr;
    }

    static int children(const Symbol* node)
    {
        int n = 0;
        for (Symbol* c = node->firstChild.get(); c != nullptr; c = c->next.get())
            ++n;
        return n;
    }

    ZEPH::sym_t global(const std::string& name)
    {
        ZEPH::sym_t found;
        system.getGlobals().frame.resolve(name, found);
        return found;
    }

    ZEPH::TimedAutomataSystem system;
    SymbolRef root;
};

} // namespace layout_testing
