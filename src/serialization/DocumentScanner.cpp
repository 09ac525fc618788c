/*
 * Walks the raw units of an XML document once, building nothing, and throws DocumentRefused as
 * soon as the elements, the open depth or the attributes of one start tag pass their limit. feed
 * takes the document in consecutive pieces: the first four bytes settle the width and byte order
 * of a code unit, then scan runs a state machine over the units. State, open quote, counts and a
 * half-read unit stay in members between calls, so a piece may end anywhere, even inside a tag or
 * a character. Markup is recognised, not checked: the names of start and end tags are not
 * compared.
 */
#include "serialization/DocumentScanner.h"

#include "serialization/DocumentParser.h"
#include "serialization/ReadLimits.h"

#include <cstring>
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

DocumentScanner::DocumentScanner()
    : DocumentScanner(Limits{kMaxElements, kMaxElementDepth, kMaxAttributesPerElement})
{
}

DocumentScanner::DocumentScanner(Limits limits) : limits(limits) {}

// The four-byte tests must come first: the mark FF FE 00 00 also begins with FF FE, and '<' 00 00
// 00 also begins with '<' 00, so the two-byte tests would claim both. A start that matches
// nothing, such as "<?xm", leaves unitSize as it was.
void DocumentScanner::detectEncoding()
{
    const unsigned char* b = start;
    // Must be set before feed calls itself with the held bytes, or that call would come back here
    // without end.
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
        // Too few bytes to decide yet; they wait in start for the next piece. A document that ends
        // here is not scanned at all, but the shortest element, "<a/>", already takes four bytes.
        if (startLength < 4)
            return;
        detectEncoding();
        const unsigned char first[4] = {start[0], start[1], start[2], start[3]};
        // Replays the held bytes through the chosen path. Four is a multiple of each unit size (1,
        // 2 or 4), so the rest of data begins on a unit boundary.
        feed(reinterpret_cast<const char*>(first), 4);
    }
    if (unitSize == 1)
    {
        scan(bytes + at, bytes + size);
        return;
    }
    for (; at < size; ++at)
    {
        // Big-endian bytes push earlier ones up, little-endian bytes land above them: 00 3C and 3C
        // 00 both give 0x3C, '<'. unit and unitBytes outlive the call, so a unit may be split
        // between two pieces.
        unit = bigEndian ? (unit << 8) | bytes[at] : unit | (uint32_t(bytes[at]) << (8 * unitBytes));
        if (++unitBytes == unitSize)
        {
            const uint32_t one = unit;
            unit = 0;
            unitBytes = 0;
            scan(&one, &one + 1);
        }
    }
}

// Leaves with the default cause Bound and no position. The limit itself is still accepted; the
// first element beyond it throws.
void DocumentScanner::refuseElements() const
{
    throw DocumentRefused("The document has more than " + std::to_string(limits.elements) +
                          " elements, the most the reader accepts.");
}

void DocumentScanner::refuseDepth() const
{
    throw DocumentRefused("The document nests elements deeper than " + std::to_string(limits.depth) +
                          " levels.");
}

void DocumentScanner::refuseAttributes() const
{
    throw DocumentRefused("An element of the document has more than " + std::to_string(limits.attributes) +
                          " attributes, the most the reader accepts.");
}

// One pass over code units; the state lives in locals while it runs.
template <typename Unit> void DocumentScanner::scan(const Unit* from, const Unit* to)
{
    // A refusal thrown inside the loop skips the store at the end, so the members then still
    // describe the document before this piece.
    State s = state;
    State back = resume;
    uint32_t q = quote;
    uint32_t previous = last;
    int repeated = run;
    long brackets = bracketDepth;
    size_t attributeCount = attributes;
    size_t open = depth;
    size_t deepestOpen = deepestDepth;
    size_t count = elements;
    for (const Unit* p = from; p < to; ++p)
    {
        if constexpr (sizeof(Unit) == 1)
        {
            // Text, quoted values and end tags are passed over at once.
            const unsigned char* end = reinterpret_cast<const unsigned char*>(to);
            const unsigned char* here = reinterpret_cast<const unsigned char*>(p);
            // Only states in which a single character matters may jump ahead; -1 means each unit
            // has to be looked at.
            const int wanted = s == State::Text                   ? '<'
                               : (s == State::StartTag && q != 0) ? int(q)
                               : s == State::EndTag               ? '>'
                                                                  : -1;
            if (wanted >= 0)
            {
                const void* next = std::memchr(here, wanted, size_t(end - here));
                // The rest of the piece holds nothing of interest; the state stays and the next
                // piece goes on searching.
                if (next == nullptr)
                    break;
                p = reinterpret_cast<const Unit*>(next);
            }
        }
        const uint32_t c = uint32_t(*p);
        bool again = true;
        // The moves several states share.
        const auto intoInstruction = [&](State after)
        {
            s = State::Instruction;
            back = after;
            // Forgets the opening '?', so that "<?>" does not count as a finished instruction.
            previous = 0;
        };
        const auto intoComment = [&](State after)
        {
            s = State::Comment;
            back = after;
            repeated = 0;
        };
        // The code unit again, in a declaration: a new one, or resumed.
        const auto backIntoDeclaration = [&](bool fresh)
        {
            s = State::Declaration;
            if (fresh)
            {
                brackets = 0;
                q = 0;
            }
            // The unit may itself be a quote, a bracket or '>', so Declaration has to see it too.
            // Declaration never asks for another round, which ends the loop.
            again = true;
        };
        // "<!-" in text or inside a declaration: a comment on a second '-',
        // else a declaration (a new one in text).
        const auto afterCommentDash = [&](State context)
        {
            if (c == '-')
                intoComment(context);
            else
                backIntoDeclaration(context == State::Text);
        };
        // A comment or a section that ends at two marks and '>'.
        const auto closeAfterTwo = [&](uint32_t mark, State after)
        {
            if (c == mark)
                ++repeated;
            else
            {
                // More than two marks also close, as in "]]]>", while "]>" does not. The dashes
                // that open a comment are not counted, so "<!-->" stays open.
                if (c == '>' && repeated >= 2)
                    s = after;
                repeated = 0;
            }
        };
        while (again)
        {
            again = false;
            switch (s)
            {
            case State::Text:
                if (c == '<')
                    s = State::Open;
                break;
            case State::Open:
                if (c == '/')
                    s = State::EndTag;
                else if (c == '?')
                    intoInstruction(State::Text);
                else if (c == '!')
                    s = State::Bang;
                else
                {
                    if (++count > limits.elements)
                        refuseElements();
                    attributeCount = 0;
                    q = 0;
                    previous = c;
                    s = State::StartTag;
                }
                break;
            case State::StartTag:
                if (q != 0)
                {
                    if (c == q)
                        q = 0;
                    break;
                }
                if (isQuote(c))
                    q = c;
                else if (c == '=')
                {
                    // Counts '=' outside quotes, one per attribute: a="x=y" b="z" gives 2.
                    if (++attributeCount > limits.attributes)
                        refuseAttributes();
                }
                else if (c == '>')
                {
                    // "<b/>" opens no level. In <a b="x/"> the slash is inside the quotes, where
                    // previous is not updated, so previous is still the quote and the element does
                    // open one.
                    if (previous != '/')
                    {
                        if (++open > deepestOpen)
                            deepestOpen = open;
                        if (open > limits.depth)
                            refuseDepth();
                    }
                    s = State::Text;
                }
                if (!isBlank(c))
                    previous = c;
                break;
            case State::EndTag:
                if (c == '>')
                {
                    // depth is unsigned; a stray end tag at level 0 would otherwise wrap it to a
                    // huge value.
                    if (open > 0)
                        --open;
                    s = State::Text;
                }
                break;
            case State::Bang:
                if (c == '-')
                    s = State::CommentStart;
                else if (c == '[')
                {
                    s = State::CData;
                    repeated = 0;
                }
                else
                    backIntoDeclaration(true);
                break;
            case State::CommentStart:
                afterCommentDash(State::Text);
                break;
            case State::Comment:
                closeAfterTwo('-', back);
                break;
            case State::CData:
                closeAfterTwo(']', State::Text);
                break;
            case State::Instruction:
                if (c == '>' && previous == '?')
                    s = back;
                previous = c;
                break;
            case State::Declaration:
                // A '>' ends the declaration only outside quotes and brackets, so in <!DOCTYPE a
                // [<!ENTITY e "]>">]> only the last one does.
                if (q != 0)
                {
                    if (c == q)
                        q = 0;
                }
                else if (isQuote(c))
                    q = c;
                else if (c == '[')
                    ++brackets;
                else if (c == ']')
                    --brackets;
                else if (c == '<' && brackets > 0)
                    s = State::DeclarationOpen;
                else if (c == '>' && brackets <= 0)
                    s = State::Text;
                break;
            case State::DeclarationOpen:
                // Comments and instructions inside the brackets need states of their own: the
                // apostrophe in <!-- don't --> would otherwise open a quote and hide the closing
                // bracket. Brackets and quote are kept meanwhile, hence
                // backIntoDeclaration(false).
                if (c == '!')
                    s = State::DeclarationBang;
                else if (c == '?')
                    intoInstruction(State::Declaration);
                else
                    backIntoDeclaration(false);
                break;
            case State::DeclarationBang:
                if (c == '-')
                    s = State::DeclarationCommentStart;
                else
                    backIntoDeclaration(false);
                break;
            case State::DeclarationCommentStart:
                afterCommentDash(State::Declaration);
                break;
            }
        }
    }
    state = s;
    resume = back;
    quote = q;
    last = previous;
    run = repeated;
    bracketDepth = brackets;
    attributes = attributeCount;
    depth = open;
    deepestDepth = deepestOpen;
    elements = count;
}

} // namespace zentor
