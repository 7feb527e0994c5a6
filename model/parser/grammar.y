%code requires {
#include <cstdint>

namespace ZEPH
{
    struct ParseState;
}

// Longest name a token or rule carries.
#define ZEPH_MAXLEN 4000

// The semantic value of every token and grammar symbol. It is copied at
// every shift and reduction, so names are not held in it: they point into
// the name store of the running parse, which lives as long as the parse.
union ParserValue
{
    const char* string;
    int32_t number;
    bool flag;
    double floating;
};

// Source range of a token or grammar symbol, end exclusive.
struct ParserLocation
{
    int32_t start;
    int32_t end;
};
}

%code {
#include "model/parser/builder.h"
#include "model/parser/parser.h"
#include "model/parser/scanner.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The stacks never grow: 200 stacked states exhaust the parser. The
// generated code still frees a grown stack, which the compiler may flag
// although it never happens here.
#define YYINITDEPTH 200
#define YYMAXDEPTH 200
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"

// Message texts of the parser, translated into message keys.
static const char* translate(const char* text);
#define YY_(text) translate(text)

// Tokens are named in syntax errors by what the user wrote, not by the
// grammar's symbol names.
static std::ptrdiff_t tokenText(char* target, const char* symbolName);
#define yytnamerr tokenText

// A rule's range runs from its first to its last symbol; an empty rule
// sits at the end of the symbol before it.
#define YYLLOC_DEFAULT(Current, Rhs, N)                           \
    do {                                                          \
        if (N) {                                                  \
            (Current).start = YYRHSLOC(Rhs, 1).start;             \
            (Current).end = YYRHSLOC(Rhs, N).end;                 \
        } else {                                                  \
            (Current).start = (Current).end = YYRHSLOC(Rhs, 0).end; \
        }                                                         \
    } while (0)

// A semantic fault reported by one builder call is recorded at the range
// of the action, and the action goes on with its next call.
#define CALL(op)                                                  \
    do {                                                          \
        try {                                                     \
            state.builder->op;                                    \
        } catch (ZEPH::TypeException& te) {                       \
            state.builder->reportError("%s", te.what());          \
        }                                                         \
    } while (0)

static void range(ZEPH::ParseState& state, const ParserLocation& from, const ParserLocation& to)
{
    state.builder->setTokenRange(from.start, to.end);
}

static void rangeAfter(ZEPH::ParseState& state, const ParserLocation& from,
                       const ParserLocation& to)
{
    state.builder->setTokenRange(from.end, to.end);
}

// The parser's tokens come from the scanner of its state.
static int zeph_lex(ParserValue* value, ParserLocation* location, ZEPH::ParseState& state)
{
    return state.scanner->next(*value, *location);
}

// A syntax error is reported at the last token read.
static void zeph_error(const ParserLocation*, ZEPH::ParseState& state, const char* message)
{
    // 1e5 is the number 1 and the name e5: an error at such a name, right
    // after the digits, says that a number with an exponent needs a point.
    const char* text = state.scanner != nullptr ? state.scanner->text() : nullptr;
    const size_t end = state.tracker.offset;
    const size_t length = size_t(state.tokenEnd - state.tokenStart);
    if (text != nullptr && length >= 2 && length <= end)
    {
        const char* name = text + (end - length);
        size_t digits = 0;
        while (name - digits > text && isdigit(static_cast<unsigned char>(name[-1 - std::ptrdiff_t(digits)])))
            ++digits;
        const bool exponent = (name[0] == 'e' || name[0] == 'E') && digits > 0 &&
                              strspn(name + 1, "0123456789") >= length - 1;
        if (exponent)
        {
            const int n = int(digits);
            const int e = int(length);
            char hinted[256];
            snprintf(hinted, sizeof hinted,
                     "%s (%.*s%.*s is the number %.*s and the name %.*s: a real number has a point, %.*s.0%.*s)",
                     message, n, name - n, e, name, n, name - n, e, name, n, name - n, e, name);
            state.error(hinted);
            return;
        }
    }
    state.error(message);
}

static const char* const missingPathFormula =
    "$syntax_error: Pr needs <> or [] before its condition, or the form p U q";

// The message a count that must be whole gives for a real number, as the
// type checker words it for bounds.
static void notWhole(ZEPH::ParseState& state, const char* what, double value)
{
    state.builder->reportError("$Integer_expected: %s must be a whole number, not %f", what, value);
}

static void setName(char* target, const char* name)
{
    size_t length = strnlen(name, ZEPH_MAXLEN);
    memmove(target, name, length);
    target[length] = '\0';
}
}

%define api.prefix {zeph_}
%define api.pure full
%param {ZEPH::ParseState& state}
%define api.value.type {union ParserValue}
%define api.location.type {struct ParserLocation}
%define parse.error verbose
%locations
%expect 3

%initial-action {
    @$.start = 0;
    @$.end = 2147483647;
}

%token END 0 "$end"
%token T_ERROR
%token ';' ',' ':' '.' '{' '}' '[' ']' '(' ')' '?' '\'' '&' '\\'
%token 'A' 'U' 'R' 'W' 'E' 'M' '\n'
%token T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD
%token T_ASSOR T_ASSAND T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%token T_EXCLAM T_INCREMENT T_DECREMENT
%token T_PLUS T_MINUS T_MULT T_DIV T_MOD T_OR T_XOR T_LSHIFT T_RSHIFT
%token T_BOOL_AND T_BOOL_OR T_KW_AND T_KW_OR T_KW_IMPLY T_KW_NOT
%token T_MIN T_MAX
%token T_LT T_LEQ T_EQ T_NEQ T_GEQ T_GT
%token T_FOR T_WHILE T_DO T_BREAK T_CONTINUE T_SWITCH T_IF T_ELSE
%token T_CASE T_DEFAULT T_RETURN T_ASSERT T_PRIORITY
%token T_TYPEDEF T_STRUCT T_CONST T_OLDCONST T_URGENT T_BROADCAST
%token T_TRUE T_FALSE T_META
%token T_SYSTEM T_PROCESS T_STATE T_BRANCH T_COMMIT T_INIT T_TRANS
%token T_SELECT T_GUARD T_SYNC T_ASSIGN T_BEFORE T_AFTER T_PROGRESS
%token T_ARROW T_UNCONTROL_ARROW T_IO
%token T_DEADLOCK T_EF T_EG T_AF T_AG T_LEADSTO T_RESULTSET
%token T_EF_PLUS T_AG_PLUS T_EF_MULT T_AG_MULT T_SCENARIO T_GANTT
%token T_PMAX T_PROBA T_DIAMOND T_BOX T_HASH T_SIMULATE
%token T_CONTROL T_CONTROL_T T_SIMULATION T_CONSISTENCY T_REFINEMENT
%token T_SPECIFICATION T_IMPLEMENTATION T_SUP T_INF
%token T_MITL T_MITL_AND T_MITL_OR T_MITL_NEXT
%token T_FORALL T_EXISTS T_SUM T_COS T_SIN T_EXP T_LOG T_SQRT T_RANDOM
%token T_LABELS
%token <string> T_ID T_TYPENAME
%token <number> T_NAT
%token T_POS_NEG_MAX
%token <floating> T_FLOATING
%token T_BOOL T_INT T_CHAN T_CLOCK T_VOID T_SCALAR
%token T_NEW T_NEW_DECLARATION T_NEW_LOCAL_DECL T_NEW_INST T_NEW_SYSTEM
%token T_NEW_PARAMETERS T_NEW_INVARIANT T_NEW_GUARD T_NEW_SYNC T_NEW_ASSIGN
%token T_NEW_SELECT T_EXPONENTIALRATE
%token T_OLD T_OLD_DECLARATION T_OLD_LOCAL_DECL T_OLD_INST T_OLD_PARAMETERS
%token T_OLD_INVARIANT T_OLD_GUARD T_OLD_ASSIGN
%token T_PROPERTY T_EXPRESSION T_EXPRESSION_LIST T_XTA_PROCESS T_PROBABILITY
%token T_INSTANCELINE T_MESSAGE T_UPDATE T_CONDITION

/* Binding, loosest first. A binder's body reaches as far right as it can. */
%precedence BINDER
%right T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT '?' ':'
%left T_BOOL_OR T_KW_OR T_KW_IMPLY
%left T_BOOL_AND T_KW_AND
%left T_OR
%left T_XOR
%left '&'
%left T_EQ T_NEQ
%left T_LT T_LEQ T_GEQ T_GT
%left T_MIN T_MAX
%left T_LSHIFT T_RSHIFT
%left T_PLUS T_MINUS
%left T_MULT T_DIV T_MOD
%precedence UNARY
%precedence '(' '[' '.' '\'' T_INCREMENT T_DECREMENT

%type <string> Id NonTypeId
%type <string> SumBinder ForAllBinder ExistsBinder
%destructor { range(state, @$, @$); CALL(exprFalse()); CALL(exprSumEnd($$)); } SumBinder
%destructor { range(state, @$, @$); CALL(exprFalse()); CALL(exprForAllEnd($$)); } ForAllBinder
%destructor { range(state, @$, @$); CALL(exprFalse()); CALL(exprExistsEnd($$)); } ExistsBinder
%type <number> ArgList AssignOp UnaryOp BuiltinFunction1 TypePrefix
%type <number> ParameterList FieldInitList FieldDeclList FieldDecl FieldDeclIdList
%type <number> OptionalInstanceParameterList SyncExprList
%type <flag> VarInit
%type <number> NonEmptyExpressionList ExpressionList DeclComposition BoundType CmpGLE PathType
%type <number> RunCount KeptRunCount
%type <number> TIOStructCompositionList TIOCompositionList TIOConjunctionList

%start Korven

%%

Korven:
    T_NEW XTA                               { range(state, @2, @2); CALL(endOfModel()); }
  | T_NEW_DECLARATION Declarations
  | T_NEW_LOCAL_DECL ProcLocalDeclList
  | T_NEW_INST Declarations
  | T_NEW_SYSTEM XTA
  | T_NEW_PARAMETERS ParameterList
  | T_NEW_INVARIANT Expression
  | T_NEW_SELECT SelectList
  | T_NEW_GUARD Expression                  { range(state, @2, @2); CALL(procGuard()); }
  | T_NEW_SYNC SyncExpr
  | T_NEW_ASSIGN ExprList                   { range(state, @2, @2); CALL(procUpdate()); }
  | T_PROBABILITY Expression                { range(state, @2, @2); CALL(procProb()); }
  | T_OLD OldXTA                            { range(state, @2, @2); CALL(endOfModel()); }
  | T_OLD_DECLARATION OldDeclaration
  | T_OLD_LOCAL_DECL OldVarDeclList
  | T_OLD_INST Instantiations
  | T_OLD_PARAMETERS OldProcParamList
  | T_OLD_INVARIANT OldInvariant
  | T_OLD_GUARD OldGuardList                { range(state, @2, @2); CALL(procGuard()); }
  | T_OLD_ASSIGN ExprList                   { range(state, @2, @2); CALL(procUpdate()); }
  | T_EXPRESSION Expression
  | T_EXPRESSION_LIST ExprList
  | T_XTA_PROCESS ProcDecl
  | T_EXPONENTIALRATE ExpRate
  | T_MESSAGE MessExpr
  | T_UPDATE ExprList                       { range(state, @2, @2); CALL(procLscUpdate()); }
  | T_CONDITION Expression                  { range(state, @2, @2); CALL(procCondition()); }
  | T_INSTANCELINE InstanceLineExpression
  | T_PROPERTY PropertyList
  ;

XTA:
    Declarations System
  ;

System:
    SysDecl IODecl Progress GanttDecl
  ;

Declarations:
    %empty
  | Declarations FunctionDecl
  | Declarations VariableDecl
  | Declarations TypeDecl
  | Declarations ProcDecl
  | Declarations BeforeUpdateDecl
  | Declarations AfterUpdateDecl
  | Declarations Instantiation
  | Declarations PriorityDecl
  | error ';'
  ;

BeforeUpdateDecl:
    T_BEFORE '{' ExprList '}'               { range(state, @3, @3); CALL(beforeUpdate()); }
  ;

AfterUpdateDecl:
    T_AFTER '{' ExprList '}'                { range(state, @3, @3); CALL(afterUpdate()); }
  ;

/* Functions, variables and types. */

FunctionDecl:
    Type Id OptionalParameterList '{'       { range(state, @1, @2); CALL(declFuncBegin($2)); }
    BlockLocalDeclList StatementList '}'    { range(state, @8, @8); CALL(declFuncEnd()); }
  ;

OptionalParameterList:
    '(' ')'
  | '(' ParameterList ')'
  | '(' error ')'
  ;

ParameterList:
    Parameter                               { $$ = 1; }
  | ParameterList ',' Parameter             { $$ = $1 + 1; }
  ;

Parameter:
    Type '&' NonTypeId ArrayDecl            { range(state, @$, @$); CALL(declParameter($3, true)); }
  | Type NonTypeId ArrayDecl                { range(state, @$, @$); CALL(declParameter($2, false)); }
  ;

VariableDecl:
    Type DeclIdList ';'                     { range(state, @$, @$); CALL(typePop()); }
  ;

DeclIdList:
    DeclId
  | DeclIdList ',' DeclId
  ;

DeclId:
    Id                                      { range(state, @1, @1); CALL(typeDuplicate()); }
    ArrayDecl VarInit                       { range(state, @$, @$); CALL(declVar($1, $4)); }
  ;

VarInit:
    %empty                                  { $$ = false; }
  | T_ASSIGNMENT Initializer                { $$ = true; }
  ;

Initializer:
    Expression
  | '{' FieldInitList '}'                   { range(state, @$, @$); CALL(declInitialieserList($2)); }
  ;

FieldInitList:
    FieldInit                               { $$ = 1; }
  | FieldInitList ',' FieldInit             { $$ = $1 + 1; }
  ;

FieldInit:
    Id ':' Initializer                      { range(state, @$, @$); CALL(declFieldInit($1)); }
  | Initializer                             { range(state, @$, @$); CALL(declFieldInit("")); }
  ;

ArrayDecl:
                                            { $<number>$ = state.dimensions; state.dimensions = 0; }
    ArrayDecl2                              { state.dimensions = $<number>1; }
  ;

ArrayDecl2:
    %empty
  | '[' Expression ']' ArrayDecl2           { range(state, @1, @3); CALL(typeArrayOfSize(state.dimensions)); }
  | '[' Type ']'                            { state.dimensions++; }
    ArrayDecl2                              { range(state, @1, @3); CALL(typeArrayOfType(state.dimensions)); state.dimensions--; }
  | '[' error ']' ArrayDecl2
  ;

TypeDecl:
    T_TYPEDEF Type TypeIdList ';'           { range(state, @$, @$); CALL(typePop()); }
  | T_TYPEDEF error ';'
  ;

TypeIdList:
    TypeId
  | TypeIdList ',' TypeId
  ;

TypeId:
    Id                                      { range(state, @1, @1); CALL(typeDuplicate()); }
    ArrayDecl                               { range(state, @$, @$); CALL(declTypeDef($1)); }
  ;

Type:
    T_TYPENAME                              { range(state, @$, @$); CALL(typeName(0, $1)); }
  | TypePrefix T_TYPENAME                   { range(state, @$, @$); CALL(typeName($1, $2)); }
  | T_STRUCT '{' FieldDeclList '}'          { range(state, @$, @$); CALL(typeStruct(0, $3)); }
  | TypePrefix T_STRUCT '{' FieldDeclList '}' { range(state, @$, @$); CALL(typeStruct($1, $4)); }
  | T_STRUCT '{' error '}'                  { range(state, @$, @$); CALL(typeStruct(0, 0)); }
  | TypePrefix T_STRUCT '{' error '}'       { range(state, @$, @$); CALL(typeStruct(0, 0)); }
  | T_BOOL                                  { range(state, @$, @$); CALL(typeBool(0)); }
  | TypePrefix T_BOOL                       { range(state, @$, @$); CALL(typeBool($1)); }
  | T_INT                                   { range(state, @$, @$); CALL(typeInt(0)); }
  | TypePrefix T_INT                        { range(state, @$, @$); CALL(typeInt($1)); }
  | T_INT '[' Expression ',' Expression ']' { range(state, @$, @$); CALL(typeBoundedInt(0)); }
  | TypePrefix T_INT '[' Expression ',' Expression ']' { range(state, @$, @$); CALL(typeBoundedInt($1)); }
  | T_CHAN                                  { range(state, @$, @$); CALL(typeChannel(0)); }
  | TypePrefix T_CHAN                       { range(state, @$, @$); CALL(typeChannel($1)); }
  | T_CLOCK                                 { range(state, @$, @$); CALL(typeClock()); }
  | T_VOID                                  { range(state, @$, @$); CALL(typeVoid()); }
  | T_SCALAR '[' Expression ']'             { range(state, @$, @$); CALL(typeScalar(0)); }
  | TypePrefix T_SCALAR '[' Expression ']'  { range(state, @$, @$); CALL(typeScalar($1)); }
  ;

TypePrefix:
    T_URGENT                                { $$ = 2; }
  | T_BROADCAST                             { $$ = 4; }
  | T_URGENT T_BROADCAST                    { $$ = 6; }
  | T_CONST                                 { $$ = 1; }
  | T_META                                  { $$ = 8; }
  ;

FieldDeclList:
    FieldDecl                               { $$ = $1; }
  | FieldDeclList FieldDecl                 { $$ = $1 + $2; }
  ;

FieldDecl:
    Type FieldDeclIdList ';'                { $$ = $2; range(state, @$, @$); CALL(typePop()); }
  ;

FieldDeclIdList:
    FieldDeclId                             { $$ = 1; }
  | FieldDeclIdList ',' FieldDeclId         { $$ = $1 + 1; }
  ;

FieldDeclId:
    Id                                      { range(state, @1, @1); CALL(typeDuplicate()); }
    ArrayDecl                               { range(state, @$, @$); CALL(structField($1)); }
  ;

Id:
    NonTypeId
  | T_TYPENAME
  ;

NonTypeId:
    T_ID
  | 'A'                                     { $$ = "A"; }
  | 'U'                                     { $$ = "U"; }
  | 'W'                                     { $$ = "W"; }
  | 'R'                                     { $$ = "R"; }
  | 'E'                                     { $$ = "E"; }
  | T_SUP                                   { $$ = "sup"; }
  | T_INF                                   { $$ = "inf"; }
  ;

/* Statements and blocks. */

Block:
    '{'                                     { range(state, @1, @1); CALL(blockBegin()); }
    BlockLocalDeclList StatementList '}'    { rangeAfter(state, @1, @4); CALL(blockEnd()); }
  ;

BlockLocalDeclList:
    %empty
  | BlockLocalDeclList VariableDecl
  | BlockLocalDeclList TypeDecl
  ;

StatementList:
    %empty
  | StatementList Statement
  | StatementList error ';'
  ;

Statement:
    Block
  | ';'                                     { range(state, @$, @$); CALL(emptyStatement()); }
  | ExprList ';'                            { range(state, @$, @$); CALL(exprStatement()); }
  | T_FOR '(' ExprList ';' ExprList ';' ExprList ')'
                                            { range(state, @1, @8); CALL(forBegin()); }
    Statement                               { rangeAfter(state, @8, @8); CALL(forEnd()); }
  | T_FOR '(' Id ':' Type ')'               { range(state, @1, @6); CALL(iterationBegin($3)); }
    Statement                               { rangeAfter(state, @6, @6); CALL(iterationEnd($3)); }
  | T_FOR '(' error ')' Statement
  | T_WHILE '('                             { range(state, @1, @2); CALL(whileBegin()); }
    ExprList ')' Statement                  { rangeAfter(state, @2, @4); CALL(whileEnd()); }
  | T_WHILE '(' error ')' Statement
  | T_DO                                    { range(state, @1, @1); CALL(doWhileBegin()); }
    Statement T_WHILE '(' ExprList ')'      { rangeAfter(state, @1, @7); CALL(doWhileEnd()); }
    ';'
  | T_IF '('                                { range(state, @1, @2); CALL(ifBegin()); }
    ExprList ')' Statement ElsePart
  | T_RETURN Expression ';'                 { range(state, @$, @$); CALL(returnStatement(true)); }
  | T_RETURN ';'                            { range(state, @$, @$); CALL(returnStatement(false)); }
  | T_ASSERT Expression ';'                 { range(state, @1, @2); CALL(assertStatement()); }
  ;

ElsePart:
    %empty                                  { state.builder->setTokenRange(0, 2147483647); CALL(ifEnd(false)); }
  | T_ELSE                                  { range(state, @1, @1); CALL(ifElse()); }
    Statement                               { rangeAfter(state, @1, @1); CALL(ifEnd(true)); }
  ;

ExprList:
    Expression
  | ExprList ',' Expression                 { range(state, @$, @$); CALL(exprComma()); }
  ;

/* Templates. */

ProcDecl:
    T_PROCESS Id OptionalParameterList '{'  {
                                                range(state, @1, @4);
                                                state.rememberedSource[0] = '\0';
                                                CALL(procBegin($2, true, "", ""));
                                            }
    ProcBody '}'                            { range(state, @6, @7); CALL(procEnd()); }
  ;

ProcBody:
    ProcLocalDeclList States LocFlags Init Transitions
  | ProcLocalDeclList States Branches LocFlags Init Transitions
  | %empty
  ;

ProcLocalDeclList:
    %empty
  | ProcLocalDeclList FunctionDecl
  | ProcLocalDeclList VariableDecl
  | ProcLocalDeclList TypeDecl
  ;

States:
    T_STATE StateDeclList ';'
  | error ';'
  ;

StateDeclList:
    StateDecl
  | StateDeclList ',' StateDecl
  ;

StateDecl:
    NonTypeId                               { range(state, @$, @$); CALL(procState($1, false, false)); }
  | NonTypeId '{' Expression '}'            { range(state, @$, @$); CALL(procState($1, true, false)); }
  | NonTypeId '[' ExpRate ']'               { range(state, @$, @$); CALL(procState($1, false, true)); }
  | NonTypeId '{' error '}'                 { range(state, @$, @$); CALL(procState($1, false, false)); }
  ;

ExpRate:
    Expression
  | Expression ':' Expression               { range(state, @$, @$); CALL(exprBinary(ZEPH::FRACTION)); }
  ;

Branches:
    T_BRANCH BranchDeclList ';'
  ;

BranchDeclList:
    BranchDecl
  | BranchDeclList ',' BranchDecl
  ;

BranchDecl:
    NonTypeId                               { range(state, @$, @$); CALL(procBranchpoint($1)); }
  ;

LocFlags:
    %empty
  | LocFlags Commit
  | LocFlags Urgent
  ;

Commit:
    T_COMMIT CStateList ';'
  | T_COMMIT error ';'
  ;

Urgent:
    T_URGENT UStateList ';'
  | T_URGENT error ';'
  ;

CStateList:
    NonTypeId                               { range(state, @$, @$); CALL(procStateCommit($1)); }
  | CStateList ',' NonTypeId                { range(state, @$, @$); CALL(procStateCommit($3)); }
  ;

UStateList:
    NonTypeId                               { range(state, @$, @$); CALL(procStateUrgent($1)); }
  | UStateList ',' NonTypeId                { range(state, @$, @$); CALL(procStateUrgent($3)); }
  ;

Init:
    T_INIT NonTypeId ';'                    { range(state, @$, @$); CALL(procStateInit($2)); }
  | error ';'
  ;

Transitions:
    %empty
  | T_TRANS TransitionList ';'
  | T_TRANS error ';'
  ;

TransitionList:
    Transition
  | TransitionList ',' TransitionOpt
  ;

Transition:
    NonTypeId T_ARROW NonTypeId '{'         { range(state, @1, @3); CALL(procEdgeBegin($1, $3, true, "")); }
    Select Guard Sync Assign '}'            {
                                                setName(state.rememberedSource, $1);
                                                range(state, @1, @8);
                                                CALL(procEdgeEnd($1, $3));
                                            }
  | NonTypeId T_UNCONTROL_ARROW NonTypeId '{' { range(state, @1, @3); CALL(procEdgeBegin($1, $3, false, "")); }
    Select Guard Sync Assign '}'            {
                                                setName(state.rememberedSource, $1);
                                                range(state, @1, @8);
                                                CALL(procEdgeEnd($1, $3));
                                            }
  | NonTypeId T_ARROW NonTypeId             { range(state, @1, @3); CALL(procEdgeBegin($1, $3, true, "")); }
    '[' Expression ']'                      {
                                                range(state, @2, @2);
                                                CALL(procProb());
                                                range(state, @1, @6);
                                                CALL(procEdgeEnd($1, $3));
                                            }
  ;

TransitionOpt:
    T_ARROW NonTypeId '{'                   { range(state, @1, @2); CALL(procEdgeBegin(state.rememberedSource, $2, true, "")); }
    Select Guard Sync Assign '}'            { range(state, @1, @7); CALL(procEdgeEnd(state.rememberedSource, $2)); }
  | T_UNCONTROL_ARROW NonTypeId '{'         { range(state, @1, @2); CALL(procEdgeBegin(state.rememberedSource, $2, false, "")); }
    Select Guard Sync Assign '}'            { range(state, @1, @7); CALL(procEdgeEnd(state.rememberedSource, $2)); }
  | Transition
  ;

Select:
    %empty
  | T_SELECT SelectList ';'
  ;

SelectList:
    Id ':' Type                             { range(state, @$, @$); CALL(procSelect($1)); }
  | SelectList ',' Id ':' Type              { range(state, @3, @5); CALL(procSelect($3)); }
  | Id ':' UnknownSelectType
  | SelectList ',' Id ':' UnknownSelectType
  ;

/* A name that is no type, where the range of a select is due: it is the
   one error, not the uses of the name that the select would have bound. */
UnknownSelectType:
    T_ID                                    { range(state, @1, @1); CALL(typeName(0, $1));
                                              CALL(typePop()); state.builder->holdLaterErrors(); }
  ;

Guard:
    %empty
  | T_GUARD Expression ';'                  { range(state, @2, @2); CALL(procGuard()); }
  | T_GUARD Expression error ';'            { range(state, @2, @3); CALL(procGuard()); }
  | T_GUARD error ';'
  ;

Sync:
    %empty
  | T_SYNC SyncExpr ';'
  | T_SYNC error ';'
  ;

SyncExpr:
    Expression                              { range(state, @$, @$); CALL(procSync(2)); }
  | Expression T_EXCLAM                     { range(state, @$, @$); CALL(procSync(1)); }
  | Expression error T_EXCLAM               { range(state, @1, @2); CALL(procSync(1)); }
  | Expression '?'                          { range(state, @$, @$); CALL(procSync(0)); }
  | Expression error '?'                    { range(state, @1, @2); CALL(procSync(0)); }
  ;

MessExpr:
    Expression                              { range(state, @$, @$); CALL(procMessage(0)); }
  | Expression error                        { range(state, @1, @1); CALL(procMessage(0)); }
  ;

Assign:
    %empty
  | T_ASSIGN ExprList ';'                   { range(state, @2, @2); CALL(procUpdate()); }
  | T_ASSIGN error ';'
  ;

/* Instantiations, the system line and what may follow it. */

Instantiations:
    %empty
  | Instantiations Instantiation
  | error ';'
  ;

Instantiation:
    NonTypeId OptionalInstanceParameterList T_ASSIGNMENT NonTypeId '('
                                            { range(state, @1, @4); CALL(instantiationBegin($1, $2, $4)); }
    ArgList ')' ';'                         { range(state, @$, @$); CALL(instantiationEnd($1, $2, $4, $7)); }
  ;

OptionalInstanceParameterList:
    %empty                                  { $$ = 0; }
  | '(' ')'                                 { $$ = 0; }
  | '(' ParameterList ')'                   { $$ = $2; }
  ;

InstanceLineExpression:
    NonTypeId                               { range(state, @$, @$); CALL(instanceName($1, false)); }
  | NonTypeId '('                           { range(state, @1, @1); CALL(instanceNameBegin($1)); }
    ArgList ')'                             { range(state, @$, @$); CALL(instancNameEnd($1, $4)); }
  ;

PriorityDecl:
    T_CHAN T_PRIORITY ChannelList ';'
  | T_CHAN T_PRIORITY error ';'
  ;

ChannelList:
    ChanElement                             { range(state, @$, @$); CALL(beginChanPriority()); }
  | ChannelList ',' ChanElement             { range(state, @$, @$); CALL(addChanPriority(',')); }
  | ChannelList T_LT ChanElement            { range(state, @$, @$); CALL(addChanPriority('<')); }
  ;

ChanElement:
    ChanExpression
  | T_DEFAULT                               { range(state, @$, @$); CALL(defaultChanPriority()); }
  ;

ChanExpression:
    NonTypeId                               { range(state, @$, @$); CALL(exprId($1)); }
  | ChanExpression '[' Expression ']'       { range(state, @$, @$); CALL(exprArray()); }
  ;

SysDecl:
    T_SYSTEM ProcessList ';'
  | T_SYSTEM error ';'
  ;

ProcessList:
    NonTypeId                               { range(state, @$, @$); CALL(process($1)); }
  | ProcessList ',' NonTypeId               { range(state, @3, @3); CALL(process($3)); }
  | ProcessList ProcLessThan NonTypeId      { range(state, @3, @3); CALL(process($3)); }
  ;

ProcLessThan:
    T_LT                                    { range(state, @$, @$); CALL(incProcPriority()); }
  ;

IODecl:
    %empty
  | IODecl T_IO NonTypeId OptionalInstanceParameterList '{' SyncExprList '}'
                                            { range(state, @$, @$); CALL(declIO($3, $4, $6)); }
  ;

SyncExprList:
    IOSyncExpr                              { $$ = 1; }
  | SyncExprList ',' IOSyncExpr             { $$ = $1 + 1; }
  ;

IOSyncExpr:
    ChanExpression                          { range(state, @$, @$); CALL(exprSync(2)); }
  | ChanExpression T_EXCLAM                 { range(state, @$, @$); CALL(exprSync(1)); }
  | ChanExpression error T_EXCLAM           { range(state, @1, @2); CALL(exprSync(1)); }
  | ChanExpression '?'                      { range(state, @$, @$); CALL(exprSync(0)); }
  | ChanExpression error '?'                { range(state, @1, @2); CALL(exprSync(0)); }
  ;

Progress:
    %empty
  | T_PROGRESS '{' ProgressMeasureList '}'
  ;

ProgressMeasureList:
    %empty
  | ProgressMeasureList Expression ':' Expression ';'
                                            { range(state, @2, @4); CALL(declProgress(true)); }
  | ProgressMeasureList Expression ';'      { range(state, @2, @2); CALL(declProgress(false)); }
  ;

GanttDecl:
    %empty
  | T_GANTT '{' GanttDef '}'
  ;

GanttDef:
    %empty
  | GanttDef NonTypeId                      { range(state, @2, @2); CALL(ganttDeclStart($2)); }
    GanttArgs ':' GanttExprList ';'         { range(state, @2, @6); CALL(ganttDeclEnd()); }
  ;

GanttArgs:
    %empty
  | '(' GanttDeclSelect ')'
  ;

GanttDeclSelect:
    Id ':' Type                             { range(state, @$, @$); CALL(ganttDeclSelect($1)); }
  | GanttDeclSelect ',' Id ':' Type         { range(state, @3, @5); CALL(ganttDeclSelect($3)); }
  ;

GanttExprList:
    GanttExpr
  | GanttExprList ',' GanttExpr
  ;

GanttExpr:
    Expression T_ARROW Expression           { range(state, @$, @$); CALL(ganttStart()); CALL(ganttEntryEnd()); }
  | T_FOR                                   { range(state, @1, @1); CALL(ganttStart()); }
    '(' GanttEntrySelect ')' Expression T_ARROW Expression
                                            { range(state, @1, @7); CALL(ganttEntryEnd()); }
  ;

GanttEntrySelect:
    Id ':' Type                             { range(state, @$, @$); CALL(ganttEntrySelect($1)); }
  | GanttEntrySelect ',' Id ':' Type        { range(state, @3, @5); CALL(ganttEntrySelect($3)); }
  ;

/* Expressions. */

Expression:
    T_FALSE                                 { range(state, @$, @$); CALL(exprFalse()); }
  | T_TRUE                                  { range(state, @$, @$); CALL(exprTrue()); }
  | T_NAT                                   { range(state, @$, @$); CALL(exprNar($1)); }
  | T_MINUS T_POS_NEG_MAX                   { range(state, @$, @$); CALL(exprNar(INT32_MIN)); }
  | T_FLOATING                              { range(state, @$, @$); CALL(exprDouble($1)); }
  | NonTypeId                               { range(state, @$, @$); CALL(exprId($1)); }
  | Expression '(' CallBegin ArgList ')'    { range(state, @$, @$); CALL(exprCallEnd($4)); }
  | Expression '(' CallBegin error ')'      { range(state, @$, @$); CALL(exprCallEnd(0)); }
  | Expression '[' Expression ']'           { range(state, @$, @$); CALL(exprArray()); }
  | Expression '[' error ']'                { range(state, @$, @$); CALL(exprFalse()); }
  | '(' Expression ')'
  | '(' error ')'                           { range(state, @$, @$); CALL(exprFalse()); }
  | Expression '.' NonTypeId                { range(state, @$, @$); CALL(exprDot($3)); }
  | Expression '\''                         { range(state, @$, @$); CALL(exprUnary(ZEPH::RATE)); }
  | T_DEADLOCK                              { range(state, @$, @$); CALL(exprDeadlock()); }
  | BuiltinFunction1 '(' Expression ')'     { range(state, @$, @$); CALL(exprBuiltinFunction1(ZEPH::node_kind_t($1))); }
  | Assignment
  | UnaryOp Expression %prec UNARY          { range(state, @$, @$); CALL(exprUnary(ZEPH::node_kind_t($1))); }
  | Expression T_INCREMENT                  { range(state, @$, @$); CALL(exprPostIncrement()); }
  | T_INCREMENT Expression %prec UNARY      { range(state, @$, @$); CALL(exprPreIncrement()); }
  | Expression T_DECREMENT                  { range(state, @$, @$); CALL(exprPostDecrement()); }
  | T_DECREMENT Expression %prec UNARY      { range(state, @$, @$); CALL(exprPreDecrement()); }
  | Expression T_PLUS Expression            { range(state, @$, @$); CALL(exprBinary(ZEPH::PLUS)); }
  | Expression T_MINUS Expression           { range(state, @$, @$); CALL(exprBinary(ZEPH::MINUS)); }
  | Expression T_MULT Expression            { range(state, @$, @$); CALL(exprBinary(ZEPH::MULT)); }
  | Expression T_DIV Expression             { range(state, @$, @$); CALL(exprBinary(ZEPH::DIV)); }
  | Expression T_MOD Expression             { range(state, @$, @$); CALL(exprBinary(ZEPH::MOD)); }
  | Expression '&' Expression               { range(state, @$, @$); CALL(exprBinary(ZEPH::BIT_AND)); }
  | Expression T_OR Expression              { range(state, @$, @$); CALL(exprBinary(ZEPH::BIT_OR)); }
  | Expression T_XOR Expression             { range(state, @$, @$); CALL(exprBinary(ZEPH::BIT_XOR)); }
  | Expression T_LSHIFT Expression          { range(state, @$, @$); CALL(exprBinary(ZEPH::BIT_LSHIFT)); }
  | Expression T_RSHIFT Expression          { range(state, @$, @$); CALL(exprBinary(ZEPH::BIT_RSHIFT)); }
  | Expression T_BOOL_AND Expression        { range(state, @$, @$); CALL(exprBinary(ZEPH::AND)); }
  | Expression T_KW_AND Expression          { range(state, @$, @$); CALL(exprBinary(ZEPH::AND)); }
  | Expression T_BOOL_OR Expression         { range(state, @$, @$); CALL(exprBinary(ZEPH::OR)); }
  | Expression T_KW_OR Expression           { range(state, @$, @$); CALL(exprBinary(ZEPH::OR)); }
  | Expression T_MIN Expression             { range(state, @$, @$); CALL(exprBinary(ZEPH::MIN)); }
  | Expression T_MAX Expression             { range(state, @$, @$); CALL(exprBinary(ZEPH::MAX)); }
  | Expression T_LT Expression              { range(state, @$, @$); CALL(exprBinary(ZEPH::LT)); }
  | Expression T_LEQ Expression             { range(state, @$, @$); CALL(exprBinary(ZEPH::LE)); }
  | Expression T_EQ Expression              { range(state, @$, @$); CALL(exprBinary(ZEPH::EQ)); }
  | Expression T_NEQ Expression             { range(state, @$, @$); CALL(exprBinary(ZEPH::NEQ)); }
  | Expression T_GEQ Expression             { range(state, @$, @$); CALL(exprBinary(ZEPH::GE)); }
  | Expression T_GT Expression              { range(state, @$, @$); CALL(exprBinary(ZEPH::GT)); }
  | Expression T_KW_IMPLY                   { range(state, @1, @1); CALL(exprUnary(ZEPH::NOT)); }
    Expression                              { range(state, @$, @$); CALL(exprBinary(ZEPH::OR)); }
  | Expression '?' Expression ':' Expression { range(state, @$, @$); CALL(exprInlineIf()); }
  | SumBinder Expression %prec BINDER      { range(state, @$, @$); CALL(exprSumEnd($1)); }
  | ForAllBinder Expression %prec BINDER   { range(state, @$, @$); CALL(exprForAllEnd($1)); }
  | ExistsBinder Expression %prec BINDER   { range(state, @$, @$); CALL(exprExistsEnd($1)); }
  ;

/* The head of a binder opens the frame of its bound name. A head that error
   recovery throws away never meets its body: its destructor ends the binder
   on a placeholder body, so the frame cannot outlive the declaration or
   statement the binder stood in. */
SumBinder:
    T_SUM '(' Id ':' Type ')'               { range(state, @1, @6); CALL(exprSumBegin($3)); $$ = $3; }
  ;

ForAllBinder:
    T_FORALL '(' Id ':' Type ')'            { range(state, @1, @6); CALL(exprForAllBegin($3)); $$ = $3; }
  ;

ExistsBinder:
    T_EXISTS '(' Id ':' Type ')'            { range(state, @1, @6); CALL(exprExistsBegin($3)); $$ = $3; }
  ;

CallBegin:
    %empty                                  { state.builder->setTokenRange(@-1.start, @0.end); CALL(exprCallBegin()); }
  ;

Assignment:
    Expression AssignOp Expression %prec T_ASSIGNMENT
                                            { range(state, @$, @$); CALL(exprAssignment(ZEPH::node_kind_t($2))); }
  ;

AssignOp:
    T_ASSIGNMENT                            { $$ = ZEPH::ASSIGN; }
  | T_ASSPLUS                               { $$ = ZEPH::ASSIGN_PLUS; }
  | T_ASSMINUS                              { $$ = ZEPH::ASSIGN_MINUS; }
  | T_ASSDIV                                { $$ = ZEPH::ASSIGN_DIV; }
  | T_ASSMOD                                { $$ = ZEPH::ASSIGN_MOD; }
  | T_ASSMULT                               { $$ = ZEPH::ASSIGN_MULT; }
  | T_ASSAND                                { $$ = ZEPH::ASSIGN_AND; }
  | T_ASSOR                                 { $$ = ZEPH::ASSIGN_OR; }
  | T_ASSXOR                                { $$ = ZEPH::ASSIGN_XOR; }
  | T_ASSLSHIFT                             { $$ = ZEPH::ASSIGN_LSHIFT; }
  | T_ASSRSHIFT                             { $$ = ZEPH::ASSIGN_RSHIFT; }
  ;

UnaryOp:
    T_MINUS                                 { $$ = ZEPH::MINUS; }
  | T_PLUS                                  { $$ = ZEPH::PLUS; }
  | T_EXCLAM                                { $$ = ZEPH::NOT; }
  | T_KW_NOT                                { $$ = ZEPH::NOT; }
  ;

BuiltinFunction1:
    T_COS                                   { $$ = ZEPH::COS; }
  | T_SIN                                   { $$ = ZEPH::SIN; }
  | T_EXP                                   { $$ = ZEPH::EXP; }
  | T_LOG                                   { $$ = ZEPH::LOG; }
  | T_SQRT                                  { $$ = ZEPH::SQRT; }
  | T_RANDOM                                { $$ = ZEPH::RANDOM; }
  ;

ArgList:
    %empty                                  { $$ = 0; }
  | Expression                              { $$ = 1; }
  | ArgList ',' Expression                  { $$ = $1 + 1; }
  ;

/* Queries, one per line. */

PropertyList:
    PropertyList2 Property
  ;

PropertyList2:
    %empty
  | PropertyList2 Property '\n'
  ;

Property:
    %empty
  | PropertyExpr
  | SupPrefix NonEmptyExpressionList        {
                                                range(state, @$, @$);
                                                CALL(exprNary(ZEPH::LIST, $2));
                                                CALL(exprBinary(ZEPH::SUP_VAR));
                                                CALL(property());
                                            }
  | InfPrefix NonEmptyExpressionList        {
                                                range(state, @$, @$);
                                                CALL(exprNary(ZEPH::LIST, $2));
                                                CALL(exprBinary(ZEPH::INF_VAR));
                                                CALL(property());
                                            }
  ;

SupPrefix:
    T_SUP ':'                               { range(state, @$, @$); CALL(exprTrue()); }
  | T_SUP '{' Expression '}' ':'
  ;

InfPrefix:
    T_INF ':'                               { range(state, @$, @$); CALL(exprTrue()); }
  | T_INF '{' Expression '}' ':'
  ;

NonEmptyExpressionList:
    Expression                              { $$ = 1; }
  | NonEmptyExpressionList ',' Expression   { $$ = $1 + 1; }
  ;

ExpressionList:
    %empty                                  { $$ = 0; }
  | NonEmptyExpressionList
  ;

SubProperty:
    T_EF Expression                         { range(state, @$, @$); CALL(exprUnary(ZEPH::EF)); }
  | T_EG Expression                         { range(state, @$, @$); CALL(exprUnary(ZEPH::EG)); }
  | T_AF Expression                         { range(state, @$, @$); CALL(exprUnary(ZEPH::AF)); }
  | T_AG Expression                         { range(state, @$, @$); CALL(exprUnary(ZEPH::AG)); }
  | T_AG '(' Expression BoolOrKWAnd T_AF Expression ')'
                                            {
                                                range(state, @5, @6);
                                                CALL(exprUnary(ZEPH::AF));
                                                range(state, @3, @6);
                                                CALL(exprBinary(ZEPH::AND));
                                                range(state, @$, @$);
                                                CALL(exprUnary(ZEPH::AG));
                                            }
  | Expression T_LEADSTO Expression         { range(state, @$, @$); CALL(exprBinary(ZEPH::LEADS_TO)); }
  | 'A' '[' Expression 'U' Expression ']'   { range(state, @$, @$); CALL(exprBinary(ZEPH::A_UNTIL)); }
  | 'A' '[' Expression 'W' Expression ']'   { range(state, @$, @$); CALL(exprBinary(ZEPH::A_WEAK_UNTIL)); }
  ;

BoolOrKWAnd:
    T_KW_AND
  | T_BOOL_AND
  ;

PropertyExpr:
    SubProperty                             { range(state, @$, @$); CALL(property()); }
  | T_AG_MULT Expression                    {
                                                range(state, @$, @$);
                                                CALL(exprUnary(ZEPH::AG_STAR));
                                                CALL(property());
                                            }
  | T_EF_MULT Expression                    {
                                                range(state, @$, @$);
                                                CALL(exprUnary(ZEPH::EF_STAR));
                                                CALL(property());
                                            }
  | T_PMAX Expression                       {
                                                range(state, @$, @$);
                                                CALL(exprUnary(ZEPH::PMAX));
                                                CALL(property());
                                            }
  | T_CONTROL ':' SubProperty               {
                                                range(state, @$, @$);
                                                CALL(exprUnary(ZEPH::CONTROL));
                                                CALL(property());
                                            }
  | T_CONTROL_T T_MULT '(' Expression ',' Expression ')' ':' SubProperty
                                            {
                                                range(state, @$, @$);
                                                CALL(exprTernary(ZEPH::CONTROL_TOPT_2, false));
                                                CALL(property());
                                            }
  | T_CONTROL_T T_MULT '(' Expression ')' ':' SubProperty
                                            {
                                                range(state, @$, @$);
                                                CALL(exprBinary(ZEPH::CONTROL_TOPT_1));
                                                CALL(property());
                                            }
  | T_CONTROL_T T_MULT ':' SubProperty      {
                                                range(state, @$, @$);
                                                CALL(exprUnary(ZEPH::CONTROL_TOPT_0));
                                                CALL(property());
                                            }
  | T_EF T_CONTROL ':' SubProperty          {
                                                range(state, @$, @$);
                                                CALL(exprUnary(ZEPH::EF_CONTROL));
                                                CALL(property());
                                            }
  | BracketExprList T_CONTROL ':' SubProperty
                                            {
                                                range(state, @$, @$);
                                                CALL(exprBinary(ZEPH::CONTROL_INIT));
                                                CALL(property());
                                            }
  | T_SIMULATION ':' SysComposition RestrictionList T_LEQ SysComposition
                                            {
                                                range(state, @3, @6);
                                                CALL(exprBinary(ZEPH::SIMULATION_LE));
                                                range(state, @$, @$);
                                                CALL(property());
                                            }
  | T_SIMULATION ':' SysComposition T_GEQ SysComposition RestrictionList
                                            {
                                                range(state, @3, @6);
                                                CALL(exprBinary(ZEPH::SIMULATION_GE));
                                                range(state, @$, @$);
                                                CALL(property());
                                            }
  | T_REFINEMENT ':' TIOSystem T_LEQ TIOSystem
                                            {
                                                range(state, @3, @5);
                                                CALL(exprBinary(ZEPH::REFINEMENT_LE));
                                                range(state, @$, @$);
                                                CALL(property());
                                            }
  | T_REFINEMENT ':' TIOSystem T_GEQ TIOSystem
                                            {
                                                range(state, @3, @5);
                                                CALL(exprBinary(ZEPH::REFINEMENT_GE));
                                                range(state, @$, @$);
                                                CALL(property());
                                            }
  | T_CONSISTENCY ':' TIOSystem             { range(state, @$, @$); CALL(property()); }
  | T_SPECIFICATION ':' TIOSystem           {
                                                range(state, @$, @$);
                                                CALL(exprUnary(ZEPH::SPECIFICATION));
                                                CALL(property());
                                            }
  | T_IMPLEMENTATION ':' TIOSystem          {
                                                range(state, @$, @$);
                                                CALL(exprUnary(ZEPH::IMPLEMENTATION));
                                                CALL(property());
                                            }
  | T_SCENARIO ':' NonTypeId                {
                                                range(state, @$, @$);
                                                CALL(scenario($3));
                                                CALL(exprScenario($3));
                                                CALL(property());
                                            }
  | T_PROBA '[' BoundType ']' '(' PathType Expression ')' CmpGLE T_FLOATING
                                            {
                                                range(state, @$, @$);
                                                CALL(exprProbaQualitative($3, ZEPH::node_kind_t($6),
                                                                          ZEPH::node_kind_t($9), $10));
                                                CALL(property());
                                            }
  | T_PROBA '[' BoundType ']' '(' PathType Expression ')'
                                            {
                                                range(state, @$, @$);
                                                CALL(exprProbaQuantitative($3, ZEPH::node_kind_t($6), false));
                                                CALL(property());
                                            }
  | T_PROBA '[' BoundType ']' '(' Expression ')' CmpGLE T_FLOATING
                                            {
                                                // A condition alone is the commonest slip; the
                                                // grammar would only say that ')' came unexpected.
                                                range(state, @6, @6);
                                                state.builder->reportError("%s", missingPathFormula);
                                                range(state, @$, @$);
                                                CALL(exprProbaQualitative($3, ZEPH::PATH_DIAMOND,
                                                                          ZEPH::node_kind_t($8), $9));
                                                CALL(property());
                                            }
  | T_PROBA '[' BoundType ']' '(' Expression ')'
                                            {
                                                range(state, @6, @6);
                                                state.builder->reportError("%s", missingPathFormula);
                                                range(state, @$, @$);
                                                CALL(exprProbaQuantitative($3, ZEPH::PATH_DIAMOND, false));
                                                CALL(property());
                                            }
  | T_PROBA '[' BoundType ']' '(' Expression 'U' Expression ')'
                                            {
                                                range(state, @$, @$);
                                                CALL(exprProbaQuantitative($3, ZEPH::PATH_DIAMOND, true));
                                                CALL(property());
                                            }
  | T_PROBA '[' BoundType ']' '(' PathType Expression ')' T_GEQ
    T_PROBA '[' BoundType ']' '(' PathType Expression ')'
                                            {
                                                range(state, @$, @$);
                                                CALL(exprProbaCompare($3, ZEPH::node_kind_t($6), $12,
                                                                      ZEPH::node_kind_t($15)));
                                                CALL(property());
                                            }
  | T_SIMULATE RunCount '[' BoundType ']' '{' NonEmptyExpressionList '}'
                                            {
                                                range(state, @$, @$);
                                                CALL(exprSimulate($2, $4, $7, false, 0));
                                                CALL(property());
                                            }
  | T_SIMULATE RunCount '[' BoundType ']' '{' NonEmptyExpressionList '}' ':' Expression
                                            {
                                                range(state, @$, @$);
                                                CALL(exprSimulate($2, $4, $7, true, 0));
                                                CALL(property());
                                            }
  | T_SIMULATE RunCount '[' BoundType ']' '{' NonEmptyExpressionList '}' ':' KeptRunCount ':' Expression
                                            {
                                                range(state, @$, @$);
                                                CALL(exprSimulate($2, $4, $7, true, $10));
                                                CALL(property());
                                            }
  | 'E' '[' BoundType ';' Expression ']' '(' Id ':' Expression ')'
                                            {
                                                range(state, @$, @$);
                                                CALL(exprProbaExpected($3, $8));
                                                CALL(property());
                                            }
  | T_MITL MITLExpression                   {
                                                range(state, @$, @$);
                                                CALL(exprMitlUntil());
                                                CALL(property());
                                            }
  ;

/* Counts of runs are whole numbers; a real one is named, not met with a
   syntax error. */
RunCount:
    T_NAT
  | T_FLOATING                              {
                                                range(state, @1, @1);
                                                notWhole(state, "the number of runs", $1);
                                                $$ = 1;
                                            }
  ;

KeptRunCount:
    T_NAT
  | T_FLOATING                              {
                                                range(state, @1, @1);
                                                notWhole(state, "the number of runs to keep", $1);
                                                $$ = 1;
                                            }
  ;

BoundType:
    T_LEQ Expression                        { $$ = 1; }
  | T_HASH T_LEQ Expression                 { $$ = 0; }
  | Expression T_LEQ Expression             { $$ = 2; }
  ;

CmpGLE:
    T_GEQ                                   { $$ = ZEPH::GE; }
  | T_LEQ                                   { $$ = ZEPH::LE; }
  ;

PathType:
    T_BOX                                   { $$ = ZEPH::PATH_BOX; }
  | T_DIAMOND                               { $$ = ZEPH::PATH_DIAMOND; }
  ;

BracketExprList:
    '{' ExpressionList '}'                  { range(state, @$, @$); CALL(exprNary(ZEPH::LIST, $2)); }
  ;

SysComposition:
    NonTypeId                               {
                                                range(state, @$, @$);
                                                CALL(exprId($1));
                                                CALL(exprNary(ZEPH::LIST, 1));
                                            }
  | '(' DeclComposition ')'                 { range(state, @$, @$); CALL(exprNary(ZEPH::LIST, $2)); }
  ;

DeclComposition:
    NonTypeId                               { range(state, @$, @$); CALL(exprId($1)); $$ = 1; }
  | DeclComposition T_BOOL_OR NonTypeId     { range(state, @$, @$); CALL(exprId($3)); $$ = $1 + 1; }
  ;

RestrictionList:
    %empty                                  {
                                                range(state, @0, @0);
                                                CALL(exprNary(ZEPH::LIST, 0));
                                                CALL(exprBinary(ZEPH::RESTRICTION_SET));
                                            }
  | '\\' '{' ExpressionList '}'             {
                                                range(state, @$, @$);
                                                CALL(exprNary(ZEPH::LIST, $3));
                                                CALL(exprBinary(ZEPH::RESTRICTION_SET));
                                            }
  ;

TIOSystem:
    IdExpr                                  {
                                                range(state, @$, @$);
                                                CALL(exprTrue());
                                                CALL(exprUnary(ZEPH::AG));
                                                CALL(exprBinary(ZEPH::RESTRICT));
                                            }
  | '(' TIOSystem TIOOptionalProperty ')'   { range(state, @2, @3); CALL(exprBinary(ZEPH::RESTRICT)); }
  | '(' TIOStructComposition TIOOptionalProperty ')'
                                            { range(state, @2, @2); CALL(exprBinary(ZEPH::RESTRICT)); }
  | '(' TIOComposition TIOOptionalProperty ')'
                                            { range(state, @2, @3); CALL(exprBinary(ZEPH::RESTRICT)); }
  | '(' TIOConjunction TIOOptionalProperty ')'
                                            { range(state, @2, @3); CALL(exprBinary(ZEPH::RESTRICT)); }
  | '(' TIOQuotient TIOOptionalProperty ')' { range(state, @2, @3); CALL(exprBinary(ZEPH::RESTRICT)); }
  ;

IdExpr:
    NonTypeId                               { range(state, @$, @$); CALL(exprId($1)); }
  ;

TIOStructComposition:
    TIOStructCompositionList                { range(state, @$, @$); CALL(exprNary(ZEPH::TIO_STRUCT_COMPOSITION, $1)); }
  ;

TIOComposition:
    TIOCompositionList                      { range(state, @$, @$); CALL(exprNary(ZEPH::TIO_COMPOSITION, $1)); }
  ;

TIOConjunction:
    TIOConjunctionList                      { range(state, @$, @$); CALL(exprNary(ZEPH::TIO_CONJUNCTION, $1)); }
  ;

TIOQuotient:
    TIOSystem '\\' TIOSystem                { range(state, @$, @$); CALL(exprBinary(ZEPH::TIO_QUOTIENT)); }
  ;

TIOStructCompositionList:
    IdExpr T_PLUS IdExpr                    { $$ = 2; }
  | TIOStructCompositionList T_PLUS IdExpr  { $$ = $1 + 1; }
  ;

TIOCompositionList:
    TIOSystem T_BOOL_OR TIOSystem           { $$ = 2; }
  | TIOCompositionList T_BOOL_OR TIOSystem  { $$ = $1 + 1; }
  ;

TIOConjunctionList:
    TIOSystem T_BOOL_AND TIOSystem          { $$ = 2; }
  | TIOConjunctionList T_BOOL_AND TIOSystem { $$ = $1 + 1; }
  ;

TIOOptionalProperty:
    %empty                                  {
                                                range(state, @0, @0);
                                                CALL(exprTrue());
                                                CALL(exprUnary(ZEPH::AG));
                                            }
  | ':' SubProperty
  ;

MITLExpression:
    Expression                              { range(state, @$, @$); CALL(exprMitlAtom()); }
  | '(' MITLExpression 'U' '[' T_NAT ';' T_NAT ']' MITLExpression ')'
                                            { range(state, @$, @$); CALL(exprMitlUntil($5, $7)); }
  | '(' MITLExpression 'R' '[' T_NAT ';' T_NAT ']' MITLExpression ')'
                                            { range(state, @$, @$); CALL(exprMitlRelease($5, $7)); }
  | '(' MITLExpression T_MITL_AND MITLExpression ')'
                                            { range(state, @$, @$); CALL(exprMitlConj()); }
  | '(' MITLExpression T_MITL_OR MITLExpression ')'
                                            { range(state, @$, @$); CALL(exprMitlDisj()); }
  | '(' T_MITL_NEXT MITLExpression ')'      { range(state, @$, @$); CALL(exprMitlNext()); }
  ;

/* The older syntax. */

OldXTA:
    OldDeclaration Instantiations System
  ;

OldDeclaration:
    %empty
  | OldDeclaration OldVarDecl
  | OldDeclaration OldProcDecl
  ;

OldVarDecl:
    VariableDecl
  | T_OLDCONST                              { range(state, @1, @1); CALL(typeInt(1)); }
    OldConstDeclIdList ';'                  { range(state, @1, @3); CALL(typePop()); }
  | T_OLDCONST error ';'
  ;

OldConstDeclIdList:
    OldConstDeclId
  | OldConstDeclIdList ',' OldConstDeclId
  ;

OldConstDeclId:
    NonTypeId                               { range(state, @1, @1); CALL(typeDuplicate()); }
    ArrayDecl Initializer                   { range(state, @$, @$); CALL(declVar($1, true)); }
  ;

OldProcDecl:
    T_PROCESS Id OldProcParams '{'          { range(state, @1, @4); state.rememberedSource[0] = '\0'; CALL(procBegin($2, true, "", "")); }
    OldProcBody '}'                         { rangeAfter(state, @4, @6); CALL(procEnd()); }
  | T_PROCESS Id OldProcParams error '{'    { range(state, @1, @5); state.rememberedSource[0] = '\0'; CALL(procBegin($2, true, "", "")); }
    OldProcBody '}'                         { rangeAfter(state, @5, @7); CALL(procEnd()); }
  | T_PROCESS Id error '{'                  { range(state, @1, @4); state.rememberedSource[0] = '\0'; CALL(procBegin($2, true, "", "")); }
    OldProcBody '}'                         { rangeAfter(state, @4, @6); CALL(procEnd()); }
  | T_PROCESS error '{'                     { range(state, @1, @3); state.rememberedSource[0] = '\0'; CALL(procBegin("_", true, "", "")); }
    OldProcBody '}'                         { rangeAfter(state, @3, @5); CALL(procEnd()); }
  | T_PROCESS Id '{'                        { range(state, @1, @3); state.rememberedSource[0] = '\0'; CALL(procBegin($2, true, "", "")); }
    OldProcBody '}'                         { rangeAfter(state, @3, @5); CALL(procEnd()); }
  ;

OldProcParams:
    '(' ')'
  | '(' OldProcParamList ')'
  | '(' error ')'
  ;

OldProcParamList:
    OldProcParam                            { range(state, @$, @$); CALL(typePop()); }
  | OldProcConstParam
  | OldProcParamList ';' OldProcParam       { range(state, @$, @$); CALL(typePop()); }
  | OldProcParamList ';' OldProcConstParam
  ;

OldProcParam:
    Type                                    { range(state, @1, @1); CALL(typeDuplicate()); }
    NonTypeId ArrayDecl                     { range(state, @$, @$); CALL(declParameter($3, true)); }
  | OldProcParam                            { range(state, @1, @1); CALL(typeDuplicate()); }
    ',' NonTypeId ArrayDecl                 { range(state, @$, @$); CALL(declParameter($4, true)); }
  ;

OldProcConstParam:
    T_OLDCONST                              { range(state, @1, @1); CALL(typeInt(1)); }
    NonTypeId ArrayDecl                     { range(state, @3, @4); CALL(declParameter($3, false)); }
  | OldProcConstParam ','                   { range(state, @1, @1); CALL(typeInt(1)); }
    NonTypeId ArrayDecl                     { range(state, @4, @5); CALL(declParameter($4, false)); }
  ;

OldProcBody:
    OldVarDeclList OldStates LocFlags Init OldTransitions
  ;

OldVarDeclList:
    %empty
  | OldVarDeclList OldVarDecl
  ;

OldStates:
    T_STATE OldStateDeclList ';'
  | error ';'
  ;

OldStateDeclList:
    OldStateDecl
  | OldStateDeclList ',' OldStateDecl
  ;

OldStateDecl:
    NonTypeId                               { range(state, @$, @$); CALL(procState($1, false, false)); }
  | NonTypeId '{' OldInvariant '}'          { range(state, @$, @$); CALL(procState($1, true, false)); }
  ;

OldInvariant:
    Expression
  | Expression error ','
  | OldInvariant ',' Expression             { range(state, @$, @$); CALL(exprBinary(ZEPH::AND)); }
  ;

OldTransitions:
    %empty
  | T_TRANS OldTransitionList ';'
  | T_TRANS error ';'
  ;

OldTransitionList:
    OldTransition
  | OldTransitionList ',' OldTransitionOpt
  ;

OldTransition:
    NonTypeId T_ARROW NonTypeId '{'         { range(state, @1, @3); CALL(procEdgeBegin($1, $3, true, "")); }
    OldGuard Sync Assign '}'                {
                                                setName(state.rememberedSource, $1);
                                                range(state, @1, @8);
                                                CALL(procEdgeEnd($1, $3));
                                            }
  ;

OldTransitionOpt:
    T_ARROW NonTypeId '{'                   { range(state, @1, @2); CALL(procEdgeBegin(state.rememberedSource, $2, true, "")); }
    OldGuard Sync Assign '}'                { range(state, @1, @7); CALL(procEdgeEnd(state.rememberedSource, $2)); }
  | OldTransition
  ;

OldGuard:
    %empty
  | T_GUARD OldGuardList ';'                { range(state, @2, @2); CALL(procGuard()); }
  | T_GUARD OldGuardList error ';'          { range(state, @2, @3); CALL(procGuard()); }
  ;

OldGuardList:
    Expression
  | OldGuardList ',' Expression             { range(state, @$, @$); CALL(exprBinary(ZEPH::AND)); }
  ;

%%

namespace
{
    // The parser's English texts and the message keys they become.
    struct Translation
    {
        const char* text;
        const char* key;
    };

    const Translation translations[] = {
        {"syntax error", "$syntax_error"},
        // The stacks never grow, so they run out only on text nested too
        // deeply, whatever memory is left.
        {"memory exhausted", "$Expression_is_nested_too_deeply"},
        {"syntax error, unexpected %s", "$syntax_error: $unexpected %s"},
        {"syntax error: cannot back up", "$syntax_error: $cannot_back_up"},
        {"syntax error, unexpected %s, expecting %s",
         "$syntax_error: $unexpected %s, $expecting %s"},
        {"syntax error, unexpected %s, expecting %s or %s",
         "$syntax_error: $unexpected %s, $expecting %s $or %s"},
        {"syntax error, unexpected %s, expecting %s or %s or %s",
         "$syntax_error: $unexpected %s, $expecting %s $or %s $or %s"},
        {"syntax error, unexpected %s, expecting %s or %s or %s or %s",
         "$syntax_error: $unexpected %s, $expecting %s $or %s $or %s $or %s"},
    };
}

namespace
{
    // What each terminal stands for in the text, by the grammar's name of
    // it. Spellings are quoted like single characters; classes of words
    // are named. Start tokens of the document parts never reach a message
    // (nothing expects them) but are named all the same.
    struct TokenWords
    {
        const char* symbol;
        const char* words;
    };

    const TokenWords tokenWords[] = {
        {"\"$end\"", "end of text"}, {"\"invalid token\"", "unknown symbol"},
        {"T_ERROR", "unknown symbol"}, {"'\\n'", "end of line"}, {"'\\''", "apostrophe"},
        {"'\\\\'", "'\\'"},
        {"T_ASSIGNMENT", "'='"}, {"T_ASSPLUS", "'+='"}, {"T_ASSMINUS", "'-='"},
        {"T_ASSMULT", "'*='"}, {"T_ASSDIV", "'/='"}, {"T_ASSMOD", "'%='"},
        {"T_ASSOR", "'|='"}, {"T_ASSAND", "'&='"}, {"T_ASSXOR", "'^='"},
        {"T_ASSLSHIFT", "'<<='"}, {"T_ASSRSHIFT", "'>>='"}, {"T_EXCLAM", "'!'"},
        {"T_INCREMENT", "'++'"}, {"T_DECREMENT", "'--'"}, {"T_PLUS", "'+'"},
        {"T_MINUS", "'-'"}, {"T_MULT", "'*'"}, {"T_DIV", "'/'"}, {"T_MOD", "'%'"},
        {"T_OR", "'|'"}, {"T_XOR", "'^'"}, {"T_LSHIFT", "'<<'"}, {"T_RSHIFT", "'>>'"},
        {"T_BOOL_AND", "'&&'"}, {"T_BOOL_OR", "'||'"}, {"T_KW_AND", "'and'"},
        {"T_KW_OR", "'or'"}, {"T_KW_IMPLY", "'imply'"}, {"T_KW_NOT", "'not'"},
        {"T_MIN", "'<?'"}, {"T_MAX", "'>?'"}, {"T_LT", "'<'"}, {"T_LEQ", "'<='"},
        {"T_EQ", "'=='"}, {"T_NEQ", "'!='"}, {"T_GEQ", "'>='"}, {"T_GT", "'>'"},
        {"T_FOR", "'for'"}, {"T_WHILE", "'while'"}, {"T_DO", "'do'"},
        {"T_BREAK", "'break'"}, {"T_CONTINUE", "'continue'"}, {"T_SWITCH", "'switch'"},
        {"T_IF", "'if'"}, {"T_ELSE", "'else'"}, {"T_CASE", "'case'"},
        {"T_DEFAULT", "'default'"}, {"T_RETURN", "'return'"}, {"T_ASSERT", "'assert'"},
        {"T_PRIORITY", "'priority'"}, {"T_TYPEDEF", "'typedef'"}, {"T_STRUCT", "'struct'"},
        {"T_CONST", "'const'"}, {"T_OLDCONST", "'const'"}, {"T_URGENT", "'urgent'"},
        {"T_BROADCAST", "'broadcast'"}, {"T_TRUE", "'true'"}, {"T_FALSE", "'false'"},
        {"T_META", "'meta'"}, {"T_SYSTEM", "'system'"}, {"T_PROCESS", "'process'"},
        {"T_STATE", "'state'"}, {"T_BRANCH", "'branch'"}, {"T_COMMIT", "'commit'"},
        {"T_INIT", "'init'"}, {"T_TRANS", "'trans'"}, {"T_SELECT", "'select'"},
        {"T_GUARD", "'guard'"}, {"T_SYNC", "'sync'"}, {"T_ASSIGN", "'assign'"},
        {"T_BEFORE", "'before_update'"}, {"T_AFTER", "'after_update'"},
        {"T_PROGRESS", "'progress'"}, {"T_ARROW", "'->'"}, {"T_UNCONTROL_ARROW", "'-u->'"},
        {"T_IO", "'IO'"}, {"T_DEADLOCK", "'deadlock'"}, {"T_EF", "'E<>'"},
        {"T_EG", "'E[]'"}, {"T_AF", "'A<>'"}, {"T_AG", "'A[]'"}, {"T_LEADSTO", "'-->'"},
        {"T_RESULTSET", "result set"}, {"T_EF_PLUS", "'E<>+'"}, {"T_AG_PLUS", "'A[]+'"},
        {"T_EF_MULT", "'E<>*'"}, {"T_AG_MULT", "'A[]*'"}, {"T_SCENARIO", "'sat'"},
        {"T_GANTT", "'gantt'"}, {"T_PMAX", "'Pmax'"}, {"T_PROBA", "'Pr'"},
        {"T_DIAMOND", "'<>'"}, {"T_BOX", "'[]'"}, {"T_HASH", "'#'"},
        {"T_SIMULATE", "'simulate'"}, {"T_CONTROL", "'control'"},
        {"T_CONTROL_T", "'control_t'"}, {"T_SIMULATION", "'simulation'"},
        {"T_CONSISTENCY", "'consistency'"}, {"T_REFINEMENT", "'refinement'"},
        {"T_SPECIFICATION", "'specification'"}, {"T_IMPLEMENTATION", "'implementation'"},
        {"T_SUP", "'sup'"}, {"T_INF", "'inf'"}, {"T_MITL", "'MITL'"},
        {"T_MITL_AND", "'/\\'"}, {"T_MITL_OR", "'\\/'"}, {"T_MITL_NEXT", "'X'"},
        {"T_FORALL", "'forall'"}, {"T_EXISTS", "'exists'"}, {"T_SUM", "'sum'"},
        {"T_COS", "'cos'"}, {"T_SIN", "'sin'"}, {"T_EXP", "'exp'"}, {"T_LOG", "'log'"},
        {"T_SQRT", "'sqrt'"}, {"T_RANDOM", "'random'"}, {"T_LABELS", "'LABELS'"},
        {"T_ID", "identifier"}, {"T_TYPENAME", "type name"}, {"T_NAT", "number"},
        {"T_POS_NEG_MAX", "number too large"}, {"T_FLOATING", "real number"},
        {"T_BOOL", "'bool'"}, {"T_INT", "'int'"}, {"T_CHAN", "'chan'"},
        {"T_CLOCK", "'clock'"}, {"T_VOID", "'void'"}, {"T_SCALAR", "'scalar'"},
    };
}

// Fills in a token's words the way the generated parser fills in a name:
// with no target, only the length is wanted.
static std::ptrdiff_t tokenText(char* target, const char* symbolName)
{
    const char* words = nullptr;
    for (const TokenWords& entry : tokenWords)
        if (strcmp(entry.symbol, symbolName) == 0)
            words = entry.words;
    // Single characters are named by themselves, quoted; anything else that
    // is not in the table starts a document part.
    if (words == nullptr)
        words = symbolName[0] == '\'' ? symbolName : "start of text";
    const size_t length = strlen(words);
    if (target != nullptr)
        memcpy(target, words, length + 1);
    return static_cast<std::ptrdiff_t>(length);
}

std::vector<std::string> zeph_token_texts()
{
    std::vector<std::string> texts;
    for (int symbol = 0; symbol < YYNTOKENS; ++symbol) {
        std::string text(static_cast<size_t>(tokenText(nullptr, yytname[symbol])), ' ');
        tokenText(text.data(), yytname[symbol]);
        texts.push_back(text);
    }
    return texts;
}

static const char* translate(const char* text)
{
    for (const Translation& entry : translations)
        if (strcmp(entry.text, text) == 0)
            return entry.key;
    return text;
}

namespace
{
    // Start tokens of the document parts: current syntax, then older.
    const int startTokens[21][2] = {
        {T_NEW, T_OLD},
        {T_NEW_DECLARATION, T_OLD_DECLARATION},
        {T_NEW_LOCAL_DECL, T_OLD_LOCAL_DECL},
        {T_NEW_INST, T_OLD_INST},
        {T_NEW_SYSTEM, T_NEW_SYSTEM},
        {T_NEW_PARAMETERS, T_OLD_PARAMETERS},
        {T_NEW_INVARIANT, T_OLD_INVARIANT},
        {T_EXPONENTIALRATE, T_EXPONENTIALRATE},
        {T_NEW_SELECT, T_NEW_SELECT},
        {T_NEW_GUARD, T_OLD_GUARD},
        {T_NEW_SYNC, T_NEW_SYNC},
        {T_NEW_ASSIGN, T_OLD_ASSIGN},
        {T_EXPRESSION, T_EXPRESSION},
        {T_EXPRESSION_LIST, T_EXPRESSION_LIST},
        {T_PROPERTY, T_PROPERTY},
        {T_XTA_PROCESS, T_XTA_PROCESS},
        {T_PROBABILITY, T_PROBABILITY},
        {T_INSTANCELINE, T_INSTANCELINE},
        {T_MESSAGE, T_MESSAGE},
        {T_UPDATE, T_UPDATE},
        {T_CONDITION, T_CONDITION},
    };

    // Marks the builder as read into while the parse runs, and notes where
    // the text read ends however the parse ends.
    class ParseRun
    {
    public:
        explicit ParseRun(ZEPH::ParseState& state) : state(state)
        {
            state.builder->setReadingText(true);
        }

        ~ParseRun()
        {
            state.builder->setReadingText(false);
            state.builder->textEnded(state.tracker.position);
        }

        ParseRun(const ParseRun&) = delete;
        ParseRun& operator=(const ParseRun&) = delete;

    private:
        ZEPH::ParseState& state;
    };

    int32_t syntaxOf(bool newSyntax)
    {
        return newSyntax ? (ZEPH::SYNTAX_NEW | ZEPH::SYNTAX_GUIDING)
                         : (ZEPH::SYNTAX_OLD | ZEPH::SYNTAX_GUIDING);
    }

    // Reads the input of the scanner from the part's entry rule; a part
    // outside 0 to 20 has none.
    template <typename Input>
    int parse(Input input, ZEPH::ParserBuilder* builder, int32_t syntax, int32_t part,
              bool newSyntax, const std::string& path, bool endsAtFirstError = false)
    {
        ZEPH::ParseState state(builder, syntax);
        state.endsAtFirstError = endsAtFirstError;
        ZEPH::Scanner scanner(state, input);
        state.startToken = ZEPH::startTokenOf(part, newSyntax);
        ParseRun run(state);
        state.tracker.setPath(builder, path);
        // Until the first token is read, the last token is the empty one
        // at the start of this part: the end of an empty input must not
        // point into the part read before.
        state.tokenStart = static_cast<int32_t>(state.tracker.position);
        state.tokenEnd = state.tokenStart;
        const int result = zeph_parse(state);
        return result == 0 && !(endsAtFirstError && state.syntaxErrors != 0) ? 0 : -1;
    }
}

int ZEPH::startTokenOf(int32_t part, bool newSyntax)
{
    return part >= 0 && part <= 20 ? startTokens[part][newSyntax ? 0 : 1] : 0;
}

int parseTextPart(const char* text, ZEPH::ParserBuilder* builder, bool newSyntax,
                  int32_t part, const std::string& path, bool endsAtFirstError)
{
    return parse(text, builder, syntaxOf(newSyntax), part, newSyntax, path, endsAtFirstError);
}

int parseModelText(const char* text, ZEPH::ParserBuilder* builder, bool newSyntax)
{
    return parse(text, builder, syntaxOf(newSyntax), ZEPH::S_XTA, newSyntax, "");
}

int parseModelFile(FILE* file, ZEPH::ParserBuilder* builder, bool newSyntax)
{
    return parse(file, builder, syntaxOf(newSyntax), ZEPH::S_XTA, newSyntax, "");
}

int parsePropertyText(const char* text, ZEPH::ParserBuilder* builder)
{
    return parse(text, builder, ZEPH::SYNTAX_PROPERTY, ZEPH::S_PROPERTY, true, "");
}

int parsePropertyFile(FILE* file, ZEPH::ParserBuilder* builder)
{
    return parse(file, builder, ZEPH::SYNTAX_PROPERTY, ZEPH::S_PROPERTY, true, "");
}
