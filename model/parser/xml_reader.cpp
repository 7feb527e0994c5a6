#include "model/parser/xml_reader.h"

#include "model/core/exceptions.h"
#include "model/parser/parser.h"
#include "model/parser/scanner.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <strings.h>

namespace ZEPH
{
    namespace
    {
        struct TagName
        {
            const char* name;
            xml_tag_t tag;
        };

        const TagName tagNames[] = {
            {"nta", TAG_NTA},
            {"imports", TAG_IMPORTS},
            {"declaration", TAG_DECLARATION},
            {"template", TAG_TEMPLATE},
            {"instantiation", TAG_INSTANTIATION},
            {"system", TAG_SYSTEM},
            {"name", TAG_NAME},
            {"parameter", TAG_PARAMETER},
            {"location", TAG_LOCATION},
            {"init", TAG_INIT},
            {"transition", TAG_TRANSITION},
            {"urgent", TAG_URGENT},
            {"committed", TAG_COMMITTED},
            {"branchpoint", TAG_BRANCHPOINT},
            {"source", TAG_SOURCE},
            {"target", TAG_TARGET},
            {"label", TAG_LABEL},
            {"nail", TAG_NAIL},
            {"project", TAG_PROJECT},
            {"lsc", TAG_LSC},
            {"type", TAG_TYPE},
            {"mode", TAG_MODE},
            {"yloccoord", TAG_YLOCCOORD},
            {"lsclocation", TAG_LSCLOCATION},
            {"prechart", TAG_PRECHART},
            {"instance", TAG_INSTANCE},
            {"temperature", TAG_TEMPERATURE},
            {"message", TAG_MESSAGE},
            {"condition", TAG_CONDITION},
            {"update", TAG_UPDATE},
            {"anchor", TAG_ANCHOR},
            {"sbml", TAG_SBML},
        };

        // Path segments by code; indexed segments end in '['. Codes 18 and
        // 23 belong to no element.
        const char* const segments[34] = {
            "/nta",         "/imports",      "/declaration", "/template[",  "/instantiation",
            "/system",      "/name",         "/parameter",   "/location[",  "/init",
            "/transition[", "/urgent",       "/committed",   "/branchpoint[", "/source",
            "/target",      "/label[",       "/nail[",       nullptr,        "/project",
            "/lscTemplate[", "/type",        "/mode",        nullptr,        "/ylocoord[",
            "/lsclocation", "/prechart",     "/instance[",   "/temperature[", "/message[",
            "/condition[",  "/update[",      "/anchor[",     "/sbml[",
        };

        // libxml2 node types.
        const int NODE_ELEMENT = 1;
        const int NODE_TEXT = 3;
        const int NODE_END_ELEMENT = 15;

        // The document part of a label kind, or -1 for a kind that is not
        // parsed. The exponential rate is read on locations only.
        int32_t labelPart(const std::string& kind)
        {
            static const struct
            {
                const char* kind;
                int32_t part;
            } parts[] = {
                {"invariant", S_INVARIANT},     {"select", S_SELECT},
                {"guard", S_GUARD},             {"synchronisation", S_SYNC},
                {"assignment", S_ASSIGN},       {"probability", S_PROBABILITY},
                {"message", S_MESSAGE},         {"update", S_UPDATE},
                {"condition", S_CONDITION},
            };
            for (const auto& entry : parts)
                if (kind == entry.kind)
                    return entry.part;
            return -1;
        }

        // Where a label of a transition stands in the order of its meaning:
        // select, guard, synchronisation, update, then the rest.
        int edgeLabelRank(int32_t part)
        {
            switch (part)
            {
            case S_SELECT:
                return 0;
            case S_GUARD:
                return 1;
            case S_SYNC:
                return 2;
            case S_ASSIGN:
                return 3;
            default:
                return 4;
            }
        }

        bool isAsciiLetter(unsigned char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }

        bool isAsciiDigit(unsigned char c)
        {
            return c >= '0' && c <= '9';
        }

        bool isBlank(unsigned char c)
        {
            return std::isspace(c) != 0;
        }

        [[noreturn]] void fail(const char* message)
        {
            throw std::runtime_error(message);
        }
    }

    int32_t lookupTag(const char* name)
    {
        if (name == nullptr)
            return -1;
        // Every node the cursor reaches is looked up: the first letter
        // rules out most names before a whole comparison.
        for (const TagName& entry : tagNames)
            if (entry.name[0] == name[0] && std::strcmp(entry.name, name) == 0)
                return entry.tag;
        return -1;
    }

    // libxml2 refuses a single text of more than XML_MAX_TEXT_LENGTH bytes
    // unless XML_PARSE_HUGE is given, which client documents never get.
    static_assert(XML_MAX_TEXT_LENGTH == 10000000, "the message names the limit");
    const char* const textTooLongMessage = "$Text_is_too_long._Limit_length_is_10000000_bytes.";

    XMLReader::TextTooLong::TextTooLong() : std::runtime_error(textTooLongMessage) {}

    namespace
    {
        // Longer messages of libxml2 (they may quote names of any length)
        // are cut, so that the reply stays a short one.
        constexpr size_t causeLimit = 160;

        // libxml2 also has messages that no reader's handler sees. Standard
        // error is nobody's channel here: a client that never reads it would
        // block the engine once its pipe is full.
        void ignoreGenericError(void*, const char*, ...) {}

        void quietLibxml()
        {
            static const bool quiet = (xmlSetGenericErrorFunc(nullptr, ignoreGenericError), true);
            (void)quiet;
        }

        // A name of the document quoted in a message: cut like libxml2's
        // messages, and on one line, since the reply's message is one.
        std::string quotedName(const std::string& name)
        {
            std::string text = name.substr(0, causeLimit);
            for (char& c : text)
                if (std::iscntrl(static_cast<unsigned char>(c)))
                    c = ' ';
            return text;
        }
    }

    // libxml2 reports the limit only as a message, under the code of
    // exhausted memory (or of a resource limit in later versions). The first
    // error, with its line, is kept as the cause of a walk that fails; the
    // rest, warnings included, go nowhere.
    namespace
    {
        // "line N: message", control characters as blanks, cut. An
        // ampersand that starts no entity is most often an operator (&&,
        // &) written into a label as it stands, which libxml2 reports in
        // its own words.
        std::string describeError(int line, int code, const char* message)
        {
            std::string cause = "line " + std::to_string(line) + ": ";
            if (code == XML_ERR_NAME_REQUIRED && std::strstr(message, "EntityRef") != nullptr)
                return cause + "& must be written &amp; in XML";
            for (const char* c = message; *c != '\0' && cause.size() < causeLimit; ++c)
                cause += std::iscntrl(static_cast<unsigned char>(*c)) ? ' ' : *c;
            while (cause.back() == ' ')
                cause.pop_back();
            return cause;
        }

        template <typename Error>
        void noteFirstError(void* data, Error* error)
        {
            auto* first = static_cast<std::string*>(static_cast<xmlParserCtxtPtr>(data)->_private);
            if (error != nullptr && error->message != nullptr && error->level >= XML_ERR_ERROR &&
                first->empty())
                *first = describeError(error->line, error->code, error->message);
        }

        // The text reader reads ahead in chunks, so the first error it
        // reports for a document cut short or holding a NUL byte is about
        // the end of the chunk ("Extra content at the end of the
        // document"), not about what is wrong. The document parsed at once
        // gives libxml2's own first error. Only a walk that fails pays for
        // this second parse.
        std::string firstErrorOfText(std::string_view document, int options)
        {
            std::string first;
            if (document.size() > static_cast<size_t>(INT_MAX))
                return first;
            xmlParserCtxtPtr context = xmlNewParserCtxt();
            if (context == nullptr)
                return first;
            context->_private = &first;
            xmlStructuredErrorFunc handler = noteFirstError;
            context->sax->serror = handler;
            xmlDocPtr tree = xmlCtxtReadMemory(context, document.data(), static_cast<int>(document.size()),
                                               nullptr, nullptr, options);
            xmlFreeDoc(tree);
            xmlFreeParserCtxt(context);
            return first;
        }

        // Client documents are outside input: no network, no external subset,
        // no entity substitution, and libxml2's size limits stay in force.
        const int bufferOptions = XML_PARSE_RECOVER | XML_PARSE_NOCDATA | XML_PARSE_NONET;
    }

    template <typename Error>
    void XMLReader::noteError(void* self, Error* error)
    {
        if (error == nullptr || error->message == nullptr)
            return;
        auto* walker = static_cast<XMLReader*>(self);
        if (error->domain == XML_FROM_PARSER && std::strstr(error->message, "huge text node"))
            walker->textTooLong = true;
        if (error->level < XML_ERR_ERROR || !walker->libxmlError.empty())
            return;
        walker->libxmlError = describeError(error->line, error->code, error->message);
    }

    XMLReader::XMLReader(xmlTextReaderPtr reader, ParserBuilder* builder, bool newSyntax,
                         std::string_view document)
        : reader(reader), document(document), builder(builder), newSyntax(newSyntax), pathStack(1),
          rootIsNta(true), prechartLocation(-1)
    {
        xmlStructuredErrorFunc handler = noteError;
        xmlTextReaderSetStructuredErrorHandler(reader, handler, this);
        // The destructor does not run when the first node is refused.
        try
        {
            nextNode();
        }
        catch (const TextTooLong&)
        {
            xmlFreeTextReader(reader);
            throw;
        }
        catch (const std::runtime_error& fault)
        {
            std::runtime_error named = withCause(fault);
            xmlFreeTextReader(reader);
            throw named;
        }
        catch (...)
        {
            xmlFreeTextReader(reader);
            throw;
        }
    }

    std::runtime_error XMLReader::withCause(const std::runtime_error& fault) const
    {
        if (libxmlError.empty())
            return fault;
        std::string cause = document.empty() ? std::string() : firstErrorOfText(document, bufferOptions);
        if (cause.empty())
            cause = libxmlError;
        return std::runtime_error(std::string(fault.what()) + ": " + cause);
    }

    XMLReader::~XMLReader()
    {
        xmlFreeTextReader(reader);
    }

    // ---------------------------------------------------------------- cursor

    xml_tag_t XMLReader::currentTag()
    {
        int32_t tag = lookupTag(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)));
        if (tag < 0)
            throw UnknownTag("Unknown tag in XML file: " + currentName());
        return static_cast<xml_tag_t>(tag);
    }

    std::string XMLReader::currentName()
    {
        const xmlChar* name = xmlTextReaderConstLocalName(reader);
        std::string text = name == nullptr ? "" : reinterpret_cast<const char*>(name);
        if (text.size() > causeLimit)
            text.resize(causeLimit);
        return text;
    }

    bool XMLReader::isElement()
    {
        return xmlTextReaderNodeType(reader) == NODE_ELEMENT;
    }

    bool XMLReader::isEmptyElement()
    {
        return isElement() && xmlTextReaderIsEmptyElement(reader) == 1;
    }

    bool XMLReader::isText()
    {
        return xmlTextReaderNodeType(reader) == NODE_TEXT;
    }

    const char* XMLReader::currentText()
    {
        const xmlChar* value = xmlTextReaderConstValue(reader);
        return value == nullptr ? "" : reinterpret_cast<const char*>(value);
    }

    void XMLReader::nextNode()
    {
        int type = xmlTextReaderNodeType(reader);
        // Whatever is sought after the end of the root is not there.
        if (pathStack.size() == 2 &&
            (type == NODE_END_ELEMENT || (type == NODE_ELEMENT && isEmptyElement())))
            throw RootEnded();
        if (type == NODE_END_ELEMENT || (type == NODE_ELEMENT && isEmptyElement()))
        {
            // The element ends: its children's level goes, and the level
            // above must have entered this very element last.
            if (pathStack.size() < 2)
                fail("Invalid nesting in XML document");
            pathStack.pop_back();
            if (pathStack.back().last != currentTag())
                fail("Invalid nesting in XML document");
        }
        if (xmlTextReaderRead(reader) != 1)
            readFailed();
        if (isElement())
        {
            // The root says what the document is before its name is looked
            // up among the elements of a model.
            if (pathStack.size() == 1)
            {
                const int32_t root =
                    lookupTag(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)));
                if (root != TAG_NTA && root != TAG_PROJECT)
                    throw std::runtime_error("Missing nta or project element: the root element is " +
                                             currentName());
            }
            xml_tag_t tag = currentTag();
            Level& level = pathStack.back();
            level.last = tag;
            level.counts[tag]++;
            pathStack.emplace_back();
        }
    }

    void XMLReader::readFailed()
    {
        if (textTooLong)
        {
            elementPosition(buildXPath(TAG_PATH));
            builder->reportError("%s", textTooLongMessage);
            throw TextTooLong();
        }
        fail("Unexpected end of XML document");
    }

    void XMLReader::readToEnd()
    {
        // libxml2 finds some faults only at the end of the text (elements
        // left open, a tag cut short past its read-ahead): a model whose
        // document is cut off after its system line would load from
        // whatever the cut left. What follows the system is not looked at,
        // only read through.
        int read;
        do
            read = xmlTextReaderRead(reader);
        while (read == 1);
        if (read != 0)
            readFailed();
    }

    bool XMLReader::seekElement(xml_tag_t tag, bool skipping)
    {
        if (!skipping)
        {
            while (!isElement())
                nextNode();
            return currentTag() == tag;
        }
        while (!isElement() || (isEmptyElement() && currentTag() == tag))
            nextNode();
        return currentTag() == tag;
    }

    bool XMLReader::attribute(const char* name, std::string& value)
    {
        xmlChar* text = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
        if (text == nullptr)
            return false;
        value = reinterpret_cast<const char*>(text);
        xmlFree(text);
        return true;
    }

    std::string XMLReader::buildXPath(int32_t tag)
    {
        std::string path;
        for (const Level& level : pathStack)
        {
            if (level.last < 0)
                break;
            if (level.last > TAG_SBML || segments[level.last] == nullptr)
                throw std::logic_error("XPath is corrupted");
            const char* segment = segments[level.last];
            path += segment;
            if (segment[std::strlen(segment) - 1] == '[')
            {
                path += std::to_string(level.counts[level.last]);
                path += ']';
            }
            if (level.last == tag)
                break;
        }
        return path;
    }

    void XMLReader::elementPosition(const std::string& path, uint32_t length)
    {
        PositionTracker tracker;
        tracker.setPath(builder, path);
        tracker.increment(builder, length);
        builder->textEnded(tracker.position);
    }

    std::string XMLReader::readName(bool wholeText)
    {
        if (!isText())
            return "";
        std::string text = currentText();
        elementPosition(buildXPath(TAG_PATH), static_cast<uint32_t>(text.size()));
        if (wholeText)
            return text;

        size_t i = 0;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i == text.size())
        {
            builder->reportError("%s", "Identifier expected");
            return "";
        }
        size_t begin = i;
        if (!isAsciiLetter(text[i]) && text[i] != '_')
        {
            builder->reportError("%s", "Invalid identifier");
            return "";
        }
        while (i < text.size() && (isAsciiLetter(text[i]) || isAsciiDigit(text[i]) ||
                                   text[i] == '_' || text[i] == '#' || text[i] == '$'))
            ++i;
        std::string name = text.substr(begin, i - begin);
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i != text.size())
        {
            builder->reportError("%s", "Invalid identifier");
            return "";
        }
        if (isKeyword(name, SYNTAX_OLD | SYNTAX_PROPERTY))
        {
            builder->reportError("%s", "$Keywords_are_not_allowed_here");
            return "";
        }
        return name;
    }

    int32_t XMLReader::readInteger()
    {
        nextNode();
        if (!isText())
            return -1;
        std::string text = currentText();
        elementPosition(buildXPath(TAG_PATH), static_cast<uint32_t>(text.size()));

        // Leading blanks, a sign and the digits up to the first other
        // character, as atoi reads them, but checked against the range.
        size_t i = 0;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        int64_t value = 0;
        while (i < text.size() && isAsciiDigit(text[i]))
        {
            value = value * 10 + (text[i++] - '0');
            if (value > int64_t(INT32_MAX) + 1)
                break;
        }
        if (negative)
            value = -value;
        if (value > INT32_MAX || value < INT32_MIN)
        {
            builder->reportError("%s", "$Overflow");
            return -1;
        }
        return static_cast<int32_t>(value);
    }

    std::string XMLReader::resolveReference(const std::string* id)
    {
        if (id == nullptr)
            fail("Missing reference");
        auto it = idNames.find(*id);
        if (it == idNames.end())
            fail(("Missing reference: " + quotedName(*id)).c_str());
        return it->second;
    }

    std::string XMLReader::readReference(const char* attributeName)
    {
        std::string id;
        std::string name = resolveReference(attribute(attributeName, id) ? &id : nullptr);
        nextNode();
        return name;
    }

    int XMLReader::parseText(const char* text, int32_t part)
    {
        return parseTextPart(text, builder, newSyntax, part, buildXPath(TAG_PATH));
    }

    void XMLReader::parseDeclaration(const char* text, int32_t part, const std::string& path)
    {
        // The names after the error are lost: every later use of them
        // would be reported unknown.
        if (parseTextPart(text, builder, newSyntax, part, path, true) != 0)
            builder->holdLaterErrors();
    }

    // ------------------------------------------------------------ the walk

    void XMLReader::readDocument()
    {
        // The model is incomplete, and the error that says so is reported.
        try
        {
            walkDocument();
            readToEnd();
        }
        catch (const TextTooLong&)
        {
        }
        catch (const OutOfPlace&)
        {
        }
        catch (const RootEnded&)
        {
            // The root closes before the model is whole: a model without a
            // system, unless libxml2 left out part of the document.
            if (!libxmlError.empty())
                throw withCause(std::runtime_error("Unexpected end of XML document"));
            elementPosition(buildXPath(rootIsNta ? TAG_NTA : TAG_PROJECT));
            builder->reportError("%s", "$Missing_system_tag");
        }
        catch (const std::runtime_error& fault)
        {
            // What libxml2 could not read, or read only by leaving part of
            // it out, is most often why the document's structure fails.
            throw withCause(fault);
        }
    }

    void XMLReader::walkDocument()
    {
        // The root (nta or project, as the cursor made sure): anything
        // before it is passed over. An empty root is a model without a
        // system.
        while (!isElement())
            nextNode();
        rootIsNta = currentTag() == TAG_NTA;
        const size_t depth = pathStack.size();

        nextNode();
        while (!isElement() || (isEmptyElement() && currentTag() == TAG_DECLARATION))
            nextNode();
        if (currentTag() == TAG_DECLARATION)
        {
            nextNode();
            if (isText())
                parseDeclaration(currentText(), S_DECLARATION, buildXPath(TAG_PATH));
        }

        // Templates, then charts, reach the builder as they come. The
        // instantiation and the system name them, so they are parsed once
        // every template and chart is known, wherever they stand. What
        // follows the system and is no part of a model (an editor's
        // queries) is not read.
        std::optional<TextLabel> instantiation;
        std::optional<TextLabel> system;
        bool charts = false;
        for (;;)
        {
            try
            {
                if (!nextChild(depth))
                    break;
            }
            catch (const UnknownTag&)
            {
                if (!system)
                    throw;
                break;
            }
            const xml_tag_t tag = currentTag();
            switch (tag)
            {
            case TAG_TEMPLATE:
            case TAG_LSC:
                if (tag == TAG_TEMPLATE && charts)
                    outOfPlace("the templates of a model come before its charts");
                if (tag == TAG_LSC && system)
                    outOfPlace("the charts of a model come before its system");
                charts = charts || tag == TAG_LSC;
                if (isEmptyElement())
                    nextNode();
                else if (tag == TAG_TEMPLATE)
                    readTemplate();
                else
                {
                    readChart();
                    // A chart's lists end at the first element of another
                    // kind, which is left where it stands.
                    if (isElement() && pathStack.size() > depth + 1)
                        outOfPlace("the instances, prechart, messages, conditions and updates of a "
                                   "chart come in that order");
                }
                break;
            case TAG_INSTANTIATION:
            case TAG_SYSTEM:
            {
                std::optional<TextLabel>& text = tag == TAG_SYSTEM ? system : instantiation;
                if (text)
                    outOfPlace("a model has one instantiation and one system");
                std::string path = buildXPath(tag);
                nextNode();
                text = TextLabel{tag == TAG_SYSTEM ? S_SYSTEM : S_INST, isText() ? currentText() : "",
                                 path};
                break;
            }
            case TAG_DECLARATION:
                outOfPlace("the declaration of a model comes before its templates");
            default:
                if (system)
                    break;
                outOfPlace("a model holds a declaration, templates, charts, an instantiation and a "
                           "system");
            }
            if (system && tag != TAG_TEMPLATE && tag != TAG_LSC && tag != TAG_INSTANTIATION &&
                tag != TAG_SYSTEM)
                break;
        }
        for (const std::optional<TextLabel>* text : {&instantiation, &system})
            if (*text)
                parseTextPart((*text)->text.c_str(), builder, newSyntax, (*text)->part, (*text)->path);
        // A root that ends without a system has none.
        if (!system)
            throw RootEnded();
        builder->endOfModel();
    }

    // -------------------------------------------------- templates and charts

    std::string XMLReader::readElementName()
    {
        for (;;)
        {
            nextNode();
            if (!isElement())
                continue;
            if (currentTag() != TAG_NAME)
                return "";
            if (!isEmptyElement())
            {
                nextNode();
                return readName(false);
            }
        }
    }

    void XMLReader::readTextPart(xml_tag_t tag, int32_t part)
    {
        if (seekElement(tag, true))
        {
            nextNode();
            if (isText())
                parseDeclaration(currentText(), part, buildXPath(TAG_PATH));
        }
    }

    bool XMLReader::within(size_t depth)
    {
        if (pathStack.size() > depth)
            return true;
        // At the element's own depth only its text is inside: its end tag
        // and a sibling's start tag are not.
        const int type = xmlTextReaderNodeType(reader);
        return pathStack.size() == depth && type != NODE_ELEMENT && type != NODE_END_ELEMENT;
    }

    bool XMLReader::nextChild(size_t depth)
    {
        // Text, and the deeper nodes a reader left of its element, are
        // passed over.
        for (; within(depth); nextNode())
            if (isElement() && pathStack.size() == depth + 1)
                return true;
        return false;
    }

    void XMLReader::outOfPlace(const char* rule)
    {
        elementPosition(buildXPath(TAG_PATH));
        builder->reportError("Element <%s> is out of place: %s", currentName().c_str(), rule);
        throw OutOfPlace();
    }

    bool XMLReader::readTemplate()
    {
        if (!seekElement(TAG_TEMPLATE, true))
            return false;
        std::string path = buildXPath(TAG_TEMPLATE);
        const size_t depth = pathStack.size();
        // Ids name elements of their own template only.
        idNames.clear();
        try
        {
            // The name, parameters and declaration may come in any order
            // among themselves; the parameters reach the builder before the
            // template begins and the declaration after.
            std::string name;
            std::optional<TextLabel> parameters;
            std::optional<TextLabel> declaration;
            bool named = false;
            nextNode();
            for (; within(depth); nextNode())
            {
                if (!isElement())
                    continue;
                const xml_tag_t tag = currentTag();
                if (pathStack.size() != depth + 1)
                    continue;
                if (tag != TAG_NAME && tag != TAG_PARAMETER && tag != TAG_DECLARATION)
                    break;
                if (isEmptyElement())
                    continue;
                if ((tag == TAG_NAME && named) || (tag == TAG_PARAMETER && parameters) ||
                    (tag == TAG_DECLARATION && declaration))
                    outOfPlace("a template has one name, one parameter and one declaration at most");
                nextNode();
                if (tag == TAG_NAME)
                {
                    named = true;
                    name = readName(false);
                }
                else if (isText())
                    (tag == TAG_PARAMETER ? parameters : declaration) =
                        TextLabel{tag == TAG_PARAMETER ? S_PARAMETERS : S_DECLARATION, currentText(),
                                  buildXPath(TAG_PATH)};
            }
            if (parameters)
                parseDeclaration(parameters->text.c_str(), parameters->part, parameters->path);
            elementPosition(path);
            builder->procBegin(name.c_str(), true, "", "");
            if (declaration)
                parseDeclaration(declaration->text.c_str(), declaration->part, declaration->path);

            // Locations, branch points, the init and transitions in any
            // order: an edge may name a location that follows it, so the
            // edges are built once every location is known, after the
            // initial location, in their own order.
            std::optional<std::string> initRef;
            bool hasInit = false;
            std::vector<Edge> edges;
            while (nextChild(depth))
            {
                const xml_tag_t tag = currentTag();
                switch (tag)
                {
                case TAG_LOCATION:
                    readLocation();
                    break;
                case TAG_BRANCHPOINT:
                    readBranchpoint();
                    break;
                case TAG_INIT:
                    if (hasInit)
                        outOfPlace("a template has one init");
                    hasInit = true;
                    if (std::string ref; attribute("ref", ref))
                        initRef = ref;
                    nextNode();
                    break;
                case TAG_TRANSITION:
                    if (isEmptyElement())
                        nextNode();
                    else
                        edges.push_back(readEdge());
                    break;
                case TAG_NAME:
                case TAG_PARAMETER:
                case TAG_DECLARATION:
                    outOfPlace("the name, parameter and declaration of a template come before its "
                               "locations");
                default:
                    outOfPlace("a template holds a name, a parameter, a declaration, locations, "
                               "branch points, an init and transitions");
                }
            }
            if (!initRef)
            {
                elementPosition(path);
                builder->reportError("%s", "$Missing_initial_location");
            }
            else
            {
                std::string initial = resolveReference(&*initRef);
                elementPosition(path);
                try
                {
                    builder->procStateInit(initial.c_str());
                }
                catch (TypeException& e)
                {
                    builder->reportError("%s", e.what());
                }
            }
            for (const Edge& edge : edges)
                buildEdge(edge);
            elementPosition(path);
            builder->procEnd();
        }
        catch (TypeException& e)
        {
            builder->reportError("%s", e.what());
            // The rest of the template is not read as anything else.
            while (within(depth))
                nextNode();
        }
        return true;
    }

    // Reads the whole element before the builder hears of it, and leaves the
    // cursor past its end.
    bool XMLReader::readLocation()
    {
        std::string path = buildXPath(TAG_LOCATION);
        std::string id;
        bool hasId = attribute("id", id);
        const size_t depth = pathStack.size();
        // Its children in any order: none of them changes what another means.
        std::string name;
        bool named = false;
        bool urgent = false;
        bool committed = false;
        std::vector<TextLabel> labels;
        if (!isEmptyElement())
        {
            nextNode();
            while (nextChild(depth))
            {
                const xml_tag_t tag = currentTag();
                if (isEmptyElement() && (tag == TAG_NAME || tag == TAG_LABEL))
                {
                    nextNode();
                    continue;
                }
                switch (tag)
                {
                case TAG_NAME:
                    if (named)
                        outOfPlace("a location has one name at most");
                    named = true;
                    nextNode();
                    name = readName(false);
                    break;
                case TAG_LABEL:
                    readLocationLabel(labels);
                    break;
                case TAG_URGENT:
                case TAG_COMMITTED:
                    if (tag == TAG_URGENT ? urgent : committed)
                        outOfPlace("a location has one urgent and one committed at most");
                    (tag == TAG_URGENT ? urgent : committed) = true;
                    nextNode();
                    break;
                default:
                    outOfPlace("a location holds a name, labels, urgent and committed");
                }
            }
        }
        nextNode();
        try
        {
            bool blank = true;
            for (char c : name)
                blank = blank && isBlank(c);
            if (!hasId)
            {
                elementPosition(path);
                builder->reportError("%s", "$Missing_id_attribute");
                // A location without id or name cannot be declared.
                if (blank)
                    return true;
            }
            else if (idNames.count(id) != 0)
            {
                // Edges and the initial location could only name one of
                // the two: the template is refused rather than guessed.
                elementPosition(path);
                builder->reportError("$Duplicate_definition_of id %s", quotedName(id).c_str());
                return true;
            }
            else
            {
                if (blank)
                    name = "_" + id;
                idNames[id] = name;
            }

            // The invariants go first, joined into one, and the rate last,
            // whatever order the labels came in: the builder takes the rate
            // from above the invariant.
            bool hasInvariant = false;
            int32_t invariantStart = 0;
            for (const TextLabel& label : labels)
            {
                if (label.part != S_INVARIANT)
                    continue;
                // Where the parse of the label will number its text from.
                int32_t start = static_cast<int32_t>(builder->textEnd()) + 1;
                if (parseTextPart(label.text.c_str(), builder, newSyntax, S_INVARIANT,
                                  label.path) != 0)
                    continue;
                if (hasInvariant)
                {
                    builder->setTokenRange(invariantStart,
                                           static_cast<int32_t>(builder->textEnd()));
                    builder->exprBinary(AND);
                }
                else
                    invariantStart = start;
                hasInvariant = true;
            }
            bool hasRate = false;
            for (const TextLabel& label : labels)
            {
                if (label.part != S_EXPONENTIALRATE)
                    continue;
                if (hasRate)
                {
                    // The builder has room for one rate per location.
                    elementPosition(label.path, static_cast<uint32_t>(label.text.size()));
                    builder->reportError("%s", "$Only_one_exponential_rate_is_allowed");
                    continue;
                }
                hasRate = parseTextPart(label.text.c_str(), builder, newSyntax,
                                        S_EXPONENTIALRATE, label.path) == 0;
            }

            elementPosition(path);
            builder->procState(name.c_str(), hasInvariant, hasRate);
            if (committed)
                builder->procStateCommit(name.c_str());
            if (urgent)
                builder->procStateUrgent(name.c_str());
        }
        catch (TypeException& e)
        {
            builder->reportError("%s", e.what());
        }
        return true;
    }

    void XMLReader::readLocationLabel(std::vector<TextLabel>& labels)
    {
        std::string path = buildXPath(TAG_LABEL);
        std::string kind;
        bool hasKind = attribute("kind", kind);
        nextNode();
        if (!hasKind)
        {
            elementPosition(path);
            builder->reportError("%s", "$Missing_kind_attribute");
            return;
        }
        if (kind == "invariant" || kind == "exponentialrate")
        {
            if (isText())
                labels.push_back({kind == "invariant" ? S_INVARIANT : S_EXPONENTIALRATE,
                                  currentText(), path});
        }
        else
            ignoredLabel(kind, path, labelPart(kind) >= 0 ? "a location" : nullptr);
    }

    void XMLReader::ignoredLabel(const std::string& kind, const std::string& path, const char* where)
    {
        // What an editor keeps beside the model, which no check reads.
        for (const char* note : {"comments", "testcodeEnter", "testcodeExit"})
            if (kind == note)
                return;
        elementPosition(path);
        if (where != nullptr)
            builder->reportWarning("A label of kind %s is ignored on %s",
                                   quotedName(kind).c_str(), where);
        else
            builder->reportWarning("Unknown label kind %s: the label is ignored",
                                   quotedName(kind).c_str());
    }

    bool XMLReader::readBranchpoint()
    {
        if (!seekElement(TAG_BRANCHPOINT, false))
            return false;
        try
        {
            std::string path = buildXPath(TAG_BRANCHPOINT);
            std::string id;
            bool hasId = attribute("id", id);
            nextNode();
            elementPosition(path);
            if (!hasId)
            {
                builder->reportError("%s", "$Missing_id_attribute");
                return true;
            }
            if (idNames.count(id) != 0)
            {
                builder->reportError("$Duplicate_definition_of id %s", quotedName(id).c_str());
                return true;
            }
            std::string name = "_" + id;
            idNames[id] = name;
            builder->procBranchpoint(name.c_str());
        }
        catch (TypeException& e)
        {
            builder->reportError("%s", e.what());
        }
        return true;
    }

    // Reads the whole element, and leaves the cursor past its end.
    XMLReader::Edge XMLReader::readEdge()
    {
        const size_t depth = pathStack.size();
        std::string value;
        Edge edge;
        edge.controllable = !attribute("controllable", value) || value == "true";
        edge.action = attribute("action", value) ? value : "SKIP";
        // Source, target, labels and nails in any order; the labels are
        // parsed in theirs, once the edge has begun.
        bool source = false;
        bool target = false;
        nextNode();
        while (nextChild(depth))
        {
            const xml_tag_t tag = currentTag();
            switch (tag)
            {
            case TAG_SOURCE:
            case TAG_TARGET:
                if (tag == TAG_SOURCE ? source : target)
                    outOfPlace("a transition has one source and one target");
                (tag == TAG_SOURCE ? source : target) = true;
                (tag == TAG_SOURCE ? edge.source : edge.target) = readReferenceId();
                break;
            case TAG_LABEL:
                if (isEmptyElement())
                    nextNode();
                else
                    readEdgeLabel(edge.labels);
                break;
            case TAG_NAIL:
                nextNode();
                break;
            default:
                outOfPlace("a transition holds a source, a target, labels and nails");
            }
        }
        if (!source)
            fail("Missing source element");
        if (!target)
            fail("Missing target element");
        nextNode();
        return edge;
    }

    void XMLReader::buildEdge(const Edge& edge)
    {
        const std::string source = resolveReference(&edge.source);
        const std::string target = resolveReference(&edge.target);
        try
        {
            builder->procEdgeBegin(source.c_str(), target.c_str(), edge.controllable,
                                   edge.action.c_str());
            // A select declares names that the guard, the synchronisation
            // and the update read, and the file may hold them in any order:
            // they are parsed in the order of their meaning, each with its
            // own path, so that an error still points at its label.
            std::vector<const TextLabel*> labels;
            for (const TextLabel& label : edge.labels)
                labels.push_back(&label);
            std::stable_sort(labels.begin(), labels.end(),
                             [](const TextLabel* a, const TextLabel* b) {
                                 return edgeLabelRank(a->part) < edgeLabelRank(b->part);
                             });
            for (const TextLabel* label : labels)
                parseTextPart(label->text.c_str(), builder, newSyntax, label->part, label->path);
            builder->procEdgeEnd(source.c_str(), target.c_str());
        }
        catch (TypeException& e)
        {
            builder->reportError("%s", e.what());
        }
    }

    void XMLReader::readEdgeLabel(std::vector<TextLabel>& labels)
    {
        std::string path = buildXPath(TAG_LABEL);
        std::string kind;
        bool hasKind = attribute("kind", kind);
        nextNode();
        if (!hasKind)
        {
            elementPosition(path);
            builder->reportError("%s", "$Missing_kind_attribute");
            return;
        }
        // An invariant holds where a process stays; an edge is taken at
        // once, so nothing would read one there.
        int32_t part = kind == "invariant" ? -1 : labelPart(kind);
        if (part < 0)
        {
            ignoredLabel(kind, path, kind == "exponentialrate" || kind == "invariant" ? "a transition"
                                                                                       : nullptr);
            return;
        }
        if (!isText())
            return;
        // The edge has room for one guard, synchronisation, update and
        // weight: a second would silently replace the first. Selects add up.
        if (part != S_SELECT)
            for (const TextLabel& label : labels)
                if (label.part == part)
                {
                    elementPosition(path);
                    builder->reportError("$Only_one_%s_is_allowed", quotedName(kind).c_str());
                    return;
                }
        labels.push_back({part, currentText(), path});
    }

    std::string XMLReader::readReferenceId()
    {
        std::string id;
        if (!attribute("ref", id))
            fail("Missing reference");
        nextNode();
        return id;
    }

    bool XMLReader::readLabel(bool required, const char* kind)
    {
        while (!isElement() || (isEmptyElement() && currentTag() == TAG_LABEL))
            nextNode();
        if (currentTag() != TAG_LABEL)
        {
            if (required)
            {
                // No increment: the error keeps the range set before.
                PositionTracker().setPath(builder, buildXPath(TAG_PATH));
                if (std::strcmp(kind, "message") == 0)
                    builder->reportError("%s", "$Message_label_is_required");
                else if (std::strcmp(kind, "update") == 0)
                    builder->reportError("%s", "$Update_label_is_required");
                else if (std::strcmp(kind, "condition") == 0)
                    builder->reportError("%s", "$Condition_label_is_required");
            }
            return false;
        }
        std::string path = buildXPath(TAG_LABEL);
        std::string labelKind;
        bool hasKind = attribute("kind", labelKind);
        nextNode();
        if (!hasKind)
        {
            elementPosition(path);
            builder->reportError("%s", "$Missing_kind_attribute");
            return true;
        }
        int32_t part = labelPart(labelKind);
        if (part < 0)
            ignoredLabel(labelKind, path, labelKind == "exponentialrate" ? "a chart" : nullptr);
        else if (isText())
            parseText(currentText(), part);
        return true;
    }

    std::string XMLReader::readSource()
    {
        if (!seekElement(TAG_SOURCE, false))
            fail("Missing source element");
        return readReference("ref");
    }

    std::string XMLReader::readTarget()
    {
        if (!seekElement(TAG_TARGET, false))
            fail("Missing target element");
        return readReference("ref");
    }

    std::string XMLReader::readAnchor()
    {
        if (!seekElement(TAG_ANCHOR, false))
            fail("Missing anchor element");
        return readReference("instanceid");
    }

    std::vector<std::string> XMLReader::readAnchors()
    {
        std::vector<std::string> anchors;
        for (;;)
        {
            if (!isElement())
            {
                nextNode();
                continue;
            }
            if (currentTag() != TAG_ANCHOR)
                break;
            anchors.push_back(readReference("instanceid"));
        }
        if (anchors.empty())
            fail("Missing anchor element");
        return anchors;
    }

    std::string XMLReader::readTemperature()
    {
        if (!seekElement(TAG_TEMPERATURE, false))
            fail("Missing temperature");
        nextNode();
        return readName(false);
    }

    int32_t XMLReader::readLscLocation()
    {
        while (!isElement() || (isEmptyElement() && currentTag() == TAG_LSCLOCATION))
            nextNode();
        if (currentTag() != TAG_LSCLOCATION)
            fail("Missing LSC location");
        int32_t location = readInteger();
        if (location == -1)
            fail("Missing LSC location");
        return location;
    }

    bool XMLReader::readChart()
    {
        if (!seekElement(TAG_LSC, true))
            return false;
        std::string path = buildXPath(TAG_LSC);
        // Ids name instances of their own chart only.
        idNames.clear();
        try
        {
            std::string name = readElementName();
            builder->chartNames.push_back(name);
            readTextPart(TAG_PARAMETER, S_PARAMETERS);
            chartType.clear();
            if (seekElement(TAG_TYPE, true))
            {
                nextNode();
                chartType = readName(false);
            }
            chartMode.clear();
            if (seekElement(TAG_MODE, true))
            {
                nextNode();
                chartMode = readName(false);
            }
            elementPosition(path);
            builder->procBegin(name.c_str(), false, chartType, chartMode);
            readTextPart(TAG_DECLARATION, S_DECLARATION);
            while (!isElement() || currentTag() == TAG_YLOCCOORD)
                nextNode();
            while (readInstance())
                ;
            readPrechart();
            while (readMessage())
                ;
            while (readCondition())
                ;
            while (readLscUpdate())
                ;
            elementPosition(path);
            builder->procEnd();
        }
        catch (TypeException& e)
        {
            builder->reportError("%s", e.what());
        }
        return true;
    }

    bool XMLReader::readInstance()
    {
        if (!seekElement(TAG_INSTANCE, false))
            return false;
        try
        {
            std::string path = buildXPath(TAG_INSTANCE);
            std::string id;
            bool hasId = attribute("id", id);
            nextNode();
            elementPosition(path);
            std::string name;
            if (seekElement(TAG_NAME, true))
            {
                nextNode();
                name = readName(true);
            }
            if (name.empty())
                builder->reportError("%s", "$Instance_name_is_required");
            if (hasId)
                idNames[id] = name;
            else
            {
                elementPosition(path);
                builder->reportError("%s", "$Missing_id_attribute");
            }
            elementPosition(path);
            builder->procInstanceLine();
            parseText(name.c_str(), S_INSTANCELINE);
        }
        catch (TypeException& e)
        {
            builder->reportError("%s", e.what());
        }
        return true;
    }

    bool XMLReader::readPrechart()
    {
        if (!seekElement(TAG_PRECHART, false))
        {
            prechartLocation = -1;
            builder->hasPrechart(false);
            return false;
        }
        try
        {
            std::string path = buildXPath(TAG_PRECHART);
            nextNode();
            prechartLocation = readLscLocation();
            if (strcasecmp(chartType.c_str(), "existential") == 0)
            {
                elementPosition(path);
                builder->reportError("%s", "$Existential_charts_must_not_have_prechart");
            }
            builder->hasPrechart(true);
        }
        catch (TypeException& e)
        {
            builder->reportError("%s", e.what());
        }
        return true;
    }

    bool XMLReader::readMessage()
    {
        if (!seekElement(TAG_MESSAGE, true))
            return false;
        try
        {
            std::string path = buildXPath(TAG_MESSAGE);
            nextNode();
            std::string source = readSource();
            std::string target = readTarget();
            int32_t location = readLscLocation();
            elementPosition(path);
            builder->procMessage(source.c_str(), target.c_str(), location,
                                 location < prechartLocation);
            elementPosition(path);
            readLabel(true, "message");
        }
        catch (TypeException& e)
        {
            builder->reportError("%s", e.what());
        }
        return true;
    }

    bool XMLReader::readCondition()
    {
        if (!seekElement(TAG_CONDITION, true))
            return false;
        try
        {
            std::string path = buildXPath(TAG_CONDITION);
            nextNode();
            std::vector<std::string> anchors = readAnchors();
            int32_t location = readLscLocation();
            elementPosition(path);
            bool hot = readTemperature() == "hot";
            builder->procCondition(anchors, location, location < prechartLocation, hot);
            readLabel(true, "condition");
        }
        catch (TypeException& e)
        {
            builder->reportError("%s", e.what());
        }
        return true;
    }

    bool XMLReader::readLscUpdate()
    {
        if (!seekElement(TAG_UPDATE, true))
            return false;
        try
        {
            std::string path = buildXPath(TAG_UPDATE);
            nextNode();
            std::string anchor = readAnchor();
            int32_t location = readLscLocation();
            elementPosition(path);
            builder->procLscUpdate(anchor.c_str(), location, location < prechartLocation);
            readLabel(true, "update");
        }
        catch (TypeException& e)
        {
            builder->reportError("%s", e.what());
        }
        return true;
    }
}

namespace
{
    const int fileOptions = ZEPH::bufferOptions | XML_PARSE_NOBLANKS;

    int walk(xmlTextReaderPtr reader, ZEPH::ParserBuilder* builder, bool newSyntax,
             std::string_view document = {})
    {
        if (reader == nullptr)
            return -1;
        ZEPH::XMLReader walker(reader, builder, newSyntax, document);
        walker.readDocument();
        return 0;
    }
}

int readXmlFile(const char* filename, ZEPH::ParserBuilder* builder, bool newSyntax)
{
    ZEPH::quietLibxml();
    return walk(xmlReaderForFile(filename, nullptr, fileOptions), builder, newSyntax);
}

int readXmlBuffer(std::string_view buffer, ZEPH::ParserBuilder* builder, bool newSyntax)
{
    ZEPH::quietLibxml();
    if (buffer.size() > static_cast<size_t>(INT_MAX))
        return -1;
    return walk(xmlReaderForMemory(buffer.data(), static_cast<int>(buffer.size()), nullptr, nullptr,
                                   ZEPH::bufferOptions),
                builder, newSyntax, buffer);
}
