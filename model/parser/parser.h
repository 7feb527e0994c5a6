#pragma once

// Entry points of the parser of the modelling and query languages. Each
// returns 0 when the parser accepted its input and -1 otherwise; errors the
// parser stepped over are recorded through the builder.

#include "model/parser/builder.h"

#include <cstdio>
#include <string>

namespace ZEPH
{
    // The text parts of a model document, each parsed from its own entry rule.
    enum doc_part_t : int32_t
    {
        S_XTA = 0,
        S_DECLARATION = 1,
        S_LOCAL_DECL = 2,
        S_INST = 3,
        S_SYSTEM = 4,
        S_PARAMETERS = 5,
        S_INVARIANT = 6,
        S_EXPONENTIALRATE = 7,
        S_SELECT = 8,
        S_GUARD = 9,
        S_SYNC = 10,
        S_ASSIGN = 11,
        S_EXPRESSION = 12,
        S_EXPRESSION_LIST = 13,
        S_PROPERTY = 14,
        S_XTA_PROCESS = 15,
        S_PROBABILITY = 16,
        S_INSTANCELINE = 17,
        S_MESSAGE = 18,
        S_UPDATE = 19,
        S_CONDITION = 20
    };

    // The token that makes a parse read the part from its entry rule; 0
    // for a part outside 0 to 20, which no rule reads.
    int startTokenOf(int32_t part, bool newSyntax);
}

// With endsAtFirstError, the parse of the part stops at its first syntax
// error and answers -1 for it.
int parseTextPart(const char* text, ZEPH::ParserBuilder* builder, bool newSyntax,
                  int32_t part, const std::string& path, bool endsAtFirstError = false);
int parseModelText(const char* text, ZEPH::ParserBuilder* builder, bool newSyntax);
int parseModelFile(FILE* file, ZEPH::ParserBuilder* builder, bool newSyntax);
int parsePropertyText(const char* text, ZEPH::ParserBuilder* builder);
int parsePropertyFile(FILE* file, ZEPH::ParserBuilder* builder);
