#pragma once

// A recording builder that also keeps the position table and the
// diagnostics of a system, so that tests can see every call the XML reader
// makes and where each diagnostic points.

#include "model/core/system.h"
#include "model/parser/xml_reader.h"
#include "recording_builder.h"
#include "tests/model/parser/located_errors.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

class XmlRecorder : public RecordingBuilder
{
public:
    ZEPH::TimedAutomataSystem system;

    void addPosition(uint32_t position, uint32_t offset, uint32_t line, std::string path) override
    {
        RecordingBuilder::addPosition(position, offset, line, path);
        system.addPosition(position, offset, line, path);
    }

    void handleError(std::string message) override
    {
        if (errorsHeld())
            return;
        RecordingBuilder::handleError(message);
        system.addError(start, end, message);
    }

    void handleWarning(std::string message) override
    {
        RecordingBuilder::handleWarning(message);
        system.addWarning(start, end, message);
    }

    // Every error as "message in path at line L column C to line L column C".
    std::vector<std::string> diagnostics() const
    {
        return locatedErrors(system);
    }

    // The calls whose text starts with one of the prefixes, in order.
    std::vector<std::string> callsStartingWith(const std::vector<std::string>& prefixes) const
    {
        std::vector<std::string> chosen;
        for (const auto& call : calls)
            if (std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) {
                    return call.compare(0, p.size(), p) == 0;
                }))
                chosen.push_back(call);
        return chosen;
    }
};

// Reads the document and returns the message of the exception that ended the
// read, or the empty text when the whole document was read.
inline std::string readDocument(const std::string& document, ZEPH::ParserBuilder& builder)
{
    try
    {
        if (readXmlBuffer(document, &builder, true) != 0)
            return "no reader";
    }
    catch (std::exception& e)
    {
        return e.what();
    }
    return "";
}

// A document around a body that stands for the templates and charts, with an
// empty system part.
inline std::string nta(const std::string& body, const std::string& system = "<system></system>")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>" + body + system + "</nta>";
}
