#pragma once

// Reader of "nta" model documents. It walks the document once with
// libxml2's streaming reader, reports templates, locations, edges and
// charts to a builder and hands every text of the document to the parser
// together with its element path, which every diagnostic of that text
// carries as its position.

#include "model/parser/builder.h"

#include <libxml/xmlreader.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ZEPH
{
    // Codes of the known elements; they also choose the segment an element
    // adds to an element path.
    enum xml_tag_t : int32_t
    {
        TAG_NTA = 0,
        TAG_IMPORTS = 1,
        TAG_DECLARATION = 2,
        TAG_TEMPLATE = 3,
        TAG_INSTANTIATION = 4,
        TAG_SYSTEM = 5,
        TAG_NAME = 6,
        TAG_PARAMETER = 7,
        TAG_LOCATION = 8,
        TAG_INIT = 9,
        TAG_TRANSITION = 10,
        TAG_URGENT = 11,
        TAG_COMMITTED = 12,
        TAG_BRANCHPOINT = 13,
        TAG_SOURCE = 14,
        TAG_TARGET = 15,
        TAG_LABEL = 16,
        TAG_NAIL = 17,
        TAG_PATH = 18,  // no element: the path down to the latest element
        TAG_PROJECT = 19,
        TAG_LSC = 20,
        TAG_TYPE = 21,
        TAG_MODE = 22,
        TAG_YLOCCOORD = 24,
        TAG_LSCLOCATION = 25,
        TAG_PRECHART = 26,
        TAG_INSTANCE = 27,
        TAG_TEMPERATURE = 28,
        TAG_MESSAGE = 29,
        TAG_CONDITION = 30,
        TAG_UPDATE = 31,
        TAG_ANCHOR = 32,
        TAG_SBML = 33
    };

    // The code of a known element name, or -1.
    int32_t lookupTag(const char* name);

    class XMLReader
    {
    public:
        // Takes ownership of the libxml2 reader and moves onto the first
        // node of the document.
        // The document's text, when it is in memory, lets a failing walk
        // name the first fault of the text itself.
        XMLReader(xmlTextReaderPtr reader, ParserBuilder* builder, bool newSyntax,
                  std::string_view document = {});
        virtual ~XMLReader();

        XMLReader(const XMLReader&) = delete;
        XMLReader& operator=(const XMLReader&) = delete;

        // Walks the whole document. Structural faults raise
        // std::runtime_error, whose message ends with the first error libxml2
        // reported ("line N: ...") when there was one; everything else is
        // reported to the builder. A
        // text over libxml2's size limit is reported at its element and ends
        // the walk there, before the end of the model.
        void readDocument();

    private:
        // One depth of the element path: the latest element entered there
        // and how many elements of each code were entered under the same
        // parent.
        struct Level
        {
            int32_t last = -1;
            uint32_t counts[34] = {};
        };

        // Ends the walk once a text over libxml2's size limit has been
        // reported at its element.
        struct TextTooLong : std::runtime_error
        {
            TextTooLong();
        };

        // Ends the walk once an element out of place has been reported:
        // what follows it would only be read as something it is not.
        struct OutOfPlace
        {
        };

        // The cursor reached the end of the root element while it sought
        // the rest of the model.
        struct RootEnded
        {
        };

        // An element whose name is not one of a model's.
        struct UnknownTag : std::runtime_error
        {
            using std::runtime_error::runtime_error;
        };

        xmlTextReaderPtr reader;
        // Set by libxml2's error report when a text went over its limit.
        bool textTooLong = false;
        // The first error libxml2 reported, "line N: message", or empty.
        std::string libxmlError;
        std::string_view document;
        // Names of the locations, branchpoints and instances of the template
        // or chart being read, by id.
        std::map<std::string, std::string> idNames;
        ParserBuilder* builder;
        bool newSyntax;
        std::vector<Level> pathStack;
        bool rootIsNta;
        int32_t prechartLocation;
        std::string chartType;
        std::string chartMode;

        template <typename Error>
        static void noteError(void* self, Error* error);
        // The structural fault, naming libxml2's first error when there
        // was one.
        std::runtime_error withCause(const std::runtime_error& fault) const;
        void walkDocument();
        // Reads the rest of the document, after the walk: a document
        // libxml2 cannot read to its end is refused.
        void readToEnd();
        // A read that could not go on: the text over libxml2's limit, or
        // the document's end where more was sought.
        [[noreturn]] void readFailed();

        // Cursor primitives.
        void nextNode();
        xml_tag_t currentTag();
        // The current element's name, cut to a length a message can quote.
        std::string currentName();
        bool isElement();
        bool isEmptyElement();
        bool isText();
        // The text of the current node; valid until the cursor moves.
        const char* currentText();
        bool seekElement(xml_tag_t tag, bool skipping);
        bool attribute(const char* name, std::string& value);
        std::string readName(bool wholeText);
        int32_t readInteger();
        std::string resolveReference(const std::string* id);
        std::string readReference(const char* attributeName);
        int parseText(const char* text, int32_t part);
        // Parses a declaration or parameter text up to its first syntax
        // error, the last error the model reports.
        void parseDeclaration(const char* text, int32_t part, const std::string& path);
        std::string buildXPath(int32_t tag);
        // Makes the element on the path, or the text of that many
        // characters in it, the current token range.
        void elementPosition(const std::string& path, uint32_t length = 1);

        // Whether the cursor is inside the element that made the path
        // stack this deep when the cursor stood on its start tag.
        bool within(size_t depth);
        // Moves the cursor to the next child element of the element at depth;
        // false once the element ends.
        bool nextChild(size_t depth);
        // Reports the current element as out of place, saying what the
        // rule of its parent is, and ends the walk.
        [[noreturn]] void outOfPlace(const char* rule);
        // A label that nothing reads: a warning, unless it is an editor's
        // note. `where` names the element a known kind does not belong on.
        void ignoredLabel(const std::string& kind, const std::string& path, const char* where);

        // Element readers.
        std::string readElementName();
        void readTextPart(xml_tag_t tag, int32_t part);
        bool readTemplate();
        bool readChart();
        bool readLocation();
        // A text of an element, kept until the whole element is read.
        struct TextLabel
        {
            int32_t part;
            std::string text;
            std::string path;
        };
        void readLocationLabel(std::vector<TextLabel>& labels);
        bool readBranchpoint();
        // A transition read whole, told to the builder once every location
        // of its template is known, so that it may name one that follows it.
        struct Edge
        {
            bool controllable;
            std::string action;
            std::string source;
            std::string target;
            std::vector<TextLabel> labels;
        };
        Edge readEdge();
        void buildEdge(const Edge& edge);
        void readEdgeLabel(std::vector<TextLabel>& labels);
        // The reference attribute of a source or target, not resolved yet.
        std::string readReferenceId();
        bool readLabel(bool required, const char* kind);
        std::string readSource();
        std::string readTarget();
        std::string readAnchor();
        std::vector<std::string> readAnchors();
        std::string readTemperature();
        int32_t readLscLocation();
        bool readInstance();
        bool readPrechart();
        bool readMessage();
        bool readCondition();
        bool readLscUpdate();
    };
}

// Read a model document from a file or from a text (all of it, NUL bytes
// included) into the builder. Both return -1 when libxml2 cannot open the
// document, otherwise 0; faults of the document are in the builder's system
// or raised.
int readXmlFile(const char* filename, ZEPH::ParserBuilder* builder, bool newSyntax);
int readXmlBuffer(std::string_view buffer, ZEPH::ParserBuilder* builder, bool newSyntax);
