#pragma once
// A quick pass over a document's bytes before the parser sees them: counts
// elements, their nesting and the attributes of each start tag, and refuses
// the document at the first bound it passes (ReadLimits.h), in time linear
// in what it has read and with no memory of its own.
//
// The pass knows only enough markup to count: comments, CDATA sections,
// processing instructions, declarations with their internal subset and
// quoted values are passed over. It never judges the syntax, which is the
// parser's work; a malformed document may be counted loosely. Documents in
// UTF-16 or UCS-4 (told by their first bytes) are read in their code units;
// every other encoding byte by byte.
//
// Feed it in pieces of any size.

#include <cstddef>
#include <cstdint>

namespace zentor
{

class DocumentScanner
{
public:
    struct Limits
    {
        size_t elements;
        size_t depth;
        size_t attributes;
    };
    DocumentScanner();
    explicit DocumentScanner(Limits limits);

    // Throws DocumentRefused with the bound's message.
    void feed(const char* data, size_t size);

    size_t elementCount() const { return elements; }
    size_t deepest() const { return deepestDepth; }

private:
    enum class State
    {
        Text,
        Open,
        StartTag,
        EndTag,
        Bang,
        CommentStart,
        Comment,
        CData,
        Instruction,
        Declaration,
        DeclarationOpen,
        DeclarationBang,
        DeclarationCommentStart,
    };

    void detectEncoding();
    template <typename Unit> void scan(const Unit* from, const Unit* to);
    [[noreturn]] void refuseElements() const;
    [[noreturn]] void refuseDepth() const;
    [[noreturn]] void refuseAttributes() const;

    Limits limits;
    State state = State::Text;
    // After a comment or an instruction: where the scan goes on.
    State resume = State::Text;
    uint32_t quote = 0;
    uint32_t last = 0;
    int run = 0;
    long bracketDepth = 0;
    size_t attributes = 0;
    size_t depth = 0;
    size_t deepestDepth = 0;
    size_t elements = 0;

    // The first bytes, until the encoding is known.
    unsigned char start[4] = {};
    size_t startLength = 0;
    bool encodingKnown = false;
    unsigned unitSize = 1;
    bool bigEndian = false;
    uint32_t unit = 0;
    unsigned unitBytes = 0;
};

} // namespace zentor
