#pragma once

// What the scanner and the parser share while one text part is read into
// one builder: the syntax being read, the pending start token, the running
// source position of every character read and the names the tokens carry.
// Each parse makes its own, so a parse leaves nothing behind for the next.

#include "model/parser/builder.h"
#include "model/parser/grammar.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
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

    // The running position of the text being read. Each model counts its
    // own text: a part continues from where the text already read into its
    // builder ends, so positions of one model never overlap and thousands
    // of models read by one process never exhaust them. Positions are
    // signed 32-bit in expressions: one model with its queries holds at
    // most `limit` characters.
    struct PositionTracker
    {
        static constexpr uint32_t limit = 2147483646;
        static constexpr const char* tooLong =
            "$Text_is_too_long._Limit_length_is_2147483646_characters.";

        std::string path;
        uint32_t position = 0;
        uint32_t offset = 0;
        uint32_t line = 0;

        // Starts a new text part after the builder's text.
        void setPath(ParserBuilder* builder, const std::string& path);
        // False when n more characters would pass the limit.
        bool fits(uint64_t n) const { return position + n <= limit; }
        // Moves over n characters and makes them the builder's token range.
        std::pair<int32_t, int32_t> increment(ParserBuilder* builder, uint32_t n);
        void newlines(ParserBuilder* builder, uint32_t n);
    };

    // The names read by one parse, copied into blocks that are never moved,
    // so every pointer handed out stays valid until the parse ends. The
    // first block is the store's own: most parts are a label of a few
    // names, read many times per document, and take no memory of the heap.
    class NameStore
    {
    public:
        NameStore() = default;
        NameStore(const NameStore&) = delete;
        NameStore& operator=(const NameStore&) = delete;

        // A NUL-terminated copy of the text.
        const char* keep(const char* text, size_t length);

    private:
        static constexpr size_t firstSize = 4 * 1024;
        static constexpr size_t blockSize = 64 * 1024;
        static_assert(ZEPH_MAXLEN + 1 <= blockSize, "a name must fit into one block");

        // Aligned as the heap's blocks are: the names are compared often.
        alignas(16) char first[firstSize];
        std::vector<std::unique_ptr<char[]>> blocks;
        char* next = first;
        size_t left = firstSize;
    };

    class Scanner;

    struct ParseState
    {
        ParseState(ParserBuilder* builder, int32_t syntax) : builder(builder), syntax(syntax)
        {
            rememberedSource[0] = '\0';
        }
        ParseState(const ParseState&) = delete;
        ParseState& operator=(const ParseState&) = delete;

        ParserBuilder* const builder;
        const int32_t syntax;
        // Returned before the first token of the text; 0 for none.
        int startToken = 0;
        // The range of the last token read.
        int32_t tokenStart = 0;
        int32_t tokenEnd = 2147483647;
        PositionTracker tracker;
        NameStore names;
        // Index types of the declarator being read whose arrays are not
        // built yet.
        uint32_t dimensions = 0;
        // Source of the last edge read, for the edges of a transition list
        // that leave out their source.
        char rememberedSource[ZEPH_MAXLEN + 1];
        // Where the parser takes its tokens from.
        Scanner* scanner = nullptr;
        // The text ends at its first syntax error: what the parser would
        // read past it, having stepped over names it lost, is not read.
        bool endsAtFirstError = false;
        uint32_t syntaxErrors = 0;

        // Reports the message at the range of the last token.
        void error(const char* message);
    };

    // The scanner over a copy of a text up to its first NUL, or over an
    // open file read in blocks, reading for one parse state; made after the
    // state and gone before it.
    class Scanner
    {
    public:
        Scanner(ParseState& state, const char* text);
        Scanner(ParseState& state, FILE* file);
        ~Scanner();
        Scanner(const Scanner&) = delete;
        Scanner& operator=(const Scanner&) = delete;

        // The next token, its value and its range; 0 at the end.
        int next(ParserValue& value, ParserLocation& location);
        // The text read, when it is one text rather than a file.
        const char* text() const { return source; }

        // For the generated scanner's allocation: memory of the scanner's
        // own, null when too little is left, and whether a block is such.
        void* take(size_t size);
        bool owns(const void* block) const
        {
            const unsigned char* at = static_cast<const unsigned char*>(block);
            return at >= memory && at < memory + sizeof memory;
        }
        // The bytes from a block of the scanner's own to the end of its
        // memory, which a block never passes.
        size_t room(const void* block) const
        {
            return size_t(memory + sizeof memory - static_cast<const unsigned char*>(block));
        }

    private:
        // The generated scanner's records and the copy of a short text live
        // here, taken in order and never given back: a document is read as
        // thousands of labels, each a parse of its own, whose set-up would
        // otherwise cost more than reading them.
        alignas(std::max_align_t) unsigned char memory[1024];
        size_t used = 0;
        // The copy of a text too long for the memory.
        std::unique_ptr<char[]> longText;
        // The generated scanner's own state.
        void* handle = nullptr;
        ParseState& state;
        const char* source = nullptr;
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

// The words by which syntax errors name each terminal, in the grammar's
// order of terminals.
std::vector<std::string> zeph_token_texts();
