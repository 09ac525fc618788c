#include "serialization/DocumentScanner.h"

#include "serialization/DocumentParser.h"
#include "serialization/ReadLimits.h"

#include <string>

namespace zentor
{

namespace
{

bool isBlank(uint32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isQuote(uint32_t c)
{
    return c == '"' || c == '\'';
}

} // namespace

DocumentScanner::DocumentScanner() : DocumentScanner(Limits{kMaxElements, kMaxElementDepth, kMaxAttributesPerElement})
{
}

DocumentScanner::DocumentScanner(Limits limits) : limits(limits) {}

void DocumentScanner::detectEncoding()
{
    const unsigned char* b = start;
    encodingKnown = true;
    if (startLength == 4 && ((b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == '<') ||
                             (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)))
    {
        unitSize = 4;
        bigEndian = true;
    }
    else if (startLength == 4 && ((b[0] == '<' && b[1] == 0 && b[2] == 0 && b[3] == 0) ||
                                  (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)))
    {
        unitSize = 4;
        bigEndian = false;
    }
    else if (startLength >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] == '<')))
    {
        unitSize = 2;
        bigEndian = true;
    }
    else if (startLength >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == '<' && b[1] == 0)))
    {
        unitSize = 2;
        bigEndian = false;
    }
}

void DocumentScanner::feed(const char* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t at = 0;
    if (!encodingKnown)
    {
        while (startLength < 4 && at < size)
            start[startLength++] = bytes[at++];
        if (startLength < 4)
            return;
        detectEncoding();
        const unsigned char first[4] = {start[0], start[1], start[2], start[3]};
        feed(reinterpret_cast<const char*>(first), 4);
    }
    if (unitSize == 1)
    {
        for (; at < size; ++at)
            take(bytes[at]);
        return;
    }
    for (; at < size; ++at)
    {
        unit = bigEndian ? (unit << 8) | bytes[at] : unit | (uint32_t(bytes[at]) << (8 * unitBytes));
        if (++unitBytes == unitSize)
        {
            take(unit);
            unit = 0;
            unitBytes = 0;
        }
    }
}

void DocumentScanner::startElement()
{
    if (++elements > limits.elements)
        throw DocumentRefused("The document has more than " + std::to_string(limits.elements) +
                              " elements, the most the reader accepts.");
    attributes = 0;
    last = 0;
    quote = 0;
}

void DocumentScanner::openElement()
{
    if (++depth > deepestDepth)
        deepestDepth = depth;
    if (depth > limits.depth)
        throw DocumentRefused("The document nests elements deeper than " + std::to_string(limits.depth) +
                              " levels.");
}

void DocumentScanner::take(uint32_t c)
{
    switch (state)
    {
    case State::Text:
        if (c == '<')
            state = State::Open;
        return;
    case State::Open:
        if (c == '/')
            state = State::EndTag;
        else if (c == '?')
        {
            state = State::Instruction;
            resume = State::Text;
            last = 0;
        }
        else if (c == '!')
            state = State::Bang;
        else
        {
            startElement();
            state = State::StartTag;
            last = c;
        }
        return;
    case State::StartTag:
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            return;
        }
        if (isQuote(c))
            quote = c;
        else if (c == '=')
        {
            if (++attributes > limits.attributes)
                throw DocumentRefused("An element of the document has more than " +
                                      std::to_string(limits.attributes) +
                                      " attributes, the most the reader accepts.");
        }
        else if (c == '>')
        {
            if (last != '/')
                openElement();
            state = State::Text;
        }
        if (!isBlank(c))
            last = c;
        return;
    case State::EndTag:
        if (c == '>')
        {
            if (depth > 0)
                --depth;
            state = State::Text;
        }
        return;
    case State::Bang:
        if (c == '-')
            state = State::CommentStart;
        else if (c == '[')
        {
            state = State::CData;
            run = 0;
        }
        else
        {
            state = State::Declaration;
            bracketDepth = 0;
            quote = 0;
            take(c);
        }
        return;
    case State::CommentStart:
        if (c == '-')
        {
            state = State::Comment;
            resume = State::Text;
            run = 0;
        }
        else
        {
            state = State::Declaration;
            bracketDepth = 0;
            quote = 0;
            take(c);
        }
        return;
    case State::Comment:
        if (c == '-')
            ++run;
        else
        {
            if (c == '>' && run >= 2)
                state = resume;
            run = 0;
        }
        return;
    case State::CData:
        if (c == ']')
            ++run;
        else
        {
            if (c == '>' && run >= 2)
                state = State::Text;
            run = 0;
        }
        return;
    case State::Instruction:
        if (c == '>' && last == '?')
            state = resume;
        last = c;
        return;
    case State::Declaration:
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (isQuote(c))
            quote = c;
        else if (c == '[')
            ++bracketDepth;
        else if (c == ']')
            --bracketDepth;
        else if (c == '<' && bracketDepth > 0)
            state = State::DeclarationOpen;
        else if (c == '>' && bracketDepth <= 0)
            state = State::Text;
        return;
    case State::DeclarationOpen:
        if (c == '!')
            state = State::DeclarationBang;
        else if (c == '?')
        {
            state = State::Instruction;
            resume = State::Declaration;
            last = 0;
        }
        else
        {
            state = State::Declaration;
            take(c);
        }
        return;
    case State::DeclarationBang:
        if (c == '-')
            state = State::DeclarationCommentStart;
        else
        {
            state = State::Declaration;
            take(c);
        }
        return;
    case State::DeclarationCommentStart:
        if (c == '-')
        {
            state = State::Comment;
            resume = State::Declaration;
            run = 0;
        }
        else
        {
            state = State::Declaration;
            take(c);
        }
        return;
    }
}

} // namespace zentor
