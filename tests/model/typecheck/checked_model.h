#pragma once

// Models read and checked through the entry points, with their diagnostics
// as "message @ text", the text being the source slice the diagnostic
// points at, so a table can say what is reported where.

#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "model/typecheck/typechecker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace checked
{
    // The offset in text of a line (from 1) and column (from 0).
    inline size_t offsetOf(const std::string& text, uint32_t line, uint32_t column)
    {
        size_t offset = 0;
        for (uint32_t l = 1; l < line; ++l)
        {
            size_t newline = text.find('\n', offset);
            if (newline == std::string::npos)
                return std::string::npos;
            offset = newline + 1;
        }
        return offset + column;
    }

    // The slice of text a diagnostic points at, or "<none>" for a
    // diagnostic that concerns no text of it.
    inline std::string slice(const std::string& text, const ZEPH::diagnostic_t& d)
    {
        if (d.endPosition == 2147483647u || d.start.line == 0)
            return "<none>";
        size_t from = offsetOf(text, d.start.line, d.startPosition - d.start.position);
        size_t to = offsetOf(text, d.end.line, d.endPosition - d.end.position);
        if (from == std::string::npos || to == std::string::npos || from > to || to > text.size())
            return "<outside>";
        return text.substr(from, to - from);
    }

    inline std::vector<std::string> located(const std::string& text,
                                            const std::vector<ZEPH::diagnostic_t>& list)
    {
        std::vector<std::string> all;
        for (const auto& d : list)
            all.push_back(d.message + " @ " + slice(text, d));
        return all;
    }

    inline std::vector<std::string> messages(const std::vector<ZEPH::diagnostic_t>& list)
    {
        std::vector<std::string> all;
        for (const auto& d : list)
            all.push_back(d.message);
        return all;
    }
}

// A model read from text before each case; expressions are then parsed and
// typed against it.
class CheckedModel : public ::testing::Test
{
protected:
    ZEPH::TimedAutomataSystem system;
    std::string model;

    // Reads the model; the case fails when it draws any diagnostic.
    void read(const std::string& text)
    {
        model = text;
        bool clean = buildSystemFromTextBuffer(text.c_str(), &system, true);
        ASSERT_TRUE(clean) << ::testing::PrintToString(checked::located(text, system.getErrors()));
    }

    // Reads a model that is expected to draw diagnostics.
    bool readAll(const std::string& text)
    {
        model = text;
        return buildSystemFromTextBuffer(text.c_str(), &system, true);
    }

    std::vector<std::string> errors() const { return checked::located(model, system.getErrors()); }
    std::vector<std::string> warnings() const { return checked::located(model, system.getWarnings()); }

    // Parses and types one expression; its diagnostics point into text.
    ZEPH::expr_t expression(const std::string& text)
    {
        model = text;
        return buildExpressionFromText(text.c_str(), &system, true);
    }
};
