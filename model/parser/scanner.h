#pragma once

// Process-wide scanner state shared by the scanner and the parser driver:
// the syntax being read, the pending start token, the current builder and
// the running source position of every character read.

#include "model/parser/builder.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace ZEPH
{
    // Syntax bits: the entry points use 10 (current), 9 (older) or 4 (queries).
    enum syntax_t : int32_t
    {
        SYNTAX_OLD = 1,
        SYNTAX_NEW = 2,
        SYNTAX_PROPERTY = 4,
        SYNTAX_GUIDING = 8
    };

    // The running position of the text being parsed. Each model counts its
    // own text: a part continues from where the text already read into its
    // builder's system ends, so positions of one model never overlap and
    // thousands of models read by one process never exhaust them. Positions
    // are signed 32-bit in expressions: one model with its queries holds at
    // most `limit` characters.
    struct PositionTracker
    {
        static constexpr uint32_t limit = 2147483646;
        static constexpr const char* tooLong =
            "$Text_is_too_long._Limit_length_is_2147483646_characters.";

        static std::string path;
        static uint32_t position;
        static uint32_t offset;
        static uint32_t line;

        // Starts a new text part.
        static void setPath(ParserBuilder* builder, const std::string& path);
        // False when n more characters would pass the limit.
        static bool fits(uint64_t n) { return position + n <= limit; }
        // Moves over n characters and makes them the builder's token range.
        static std::pair<int32_t, int32_t> increment(ParserBuilder* builder, uint32_t n);
        static void newlines(ParserBuilder* builder, uint32_t n);
    };

    struct Keyword
    {
        const char* word;
        int token;
        int mask;
    };

    // Exact, case-sensitive lookup in the keyword table.
    const Keyword* lookupKeyword(const char* word, size_t length);
    // True when the word is a keyword of one of the syntaxes in mask.
    bool isKeyword(const std::string& word, int32_t mask);
}

// Scanner state, one parse at a time.
extern ZEPH::ParserBuilder* zeph_builder;
extern int32_t zeph_syntax;
extern int zeph_start_token;
extern int32_t zeph_token_start;
extern int32_t zeph_token_end;

void zeph_error(const char* message);

// Keeps a NUL-terminated copy of a name until the next parse starts, so that
// tokens and rules can pass names on as plain pointers.
const char* zeph_keep_name(const char* text, size_t length);

// The words by which syntax errors name each terminal, in the grammar's
// order of terminals.
std::vector<std::string> zeph_token_texts();

// Input buffers of the scanner: a copy of a text up to its first NUL, or an
// open file read in blocks; the entry points delete the current one after
// each parse.
void zeph_scan_text(const char* text);
void zeph_scan_file(FILE* file);
void zeph_delete_current_buffer();
