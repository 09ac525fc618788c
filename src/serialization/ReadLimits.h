#pragma once
// The bounds of every document read, in one table, each with its reason.
// A read past one is refused with a message that names the bound; nothing
// of the document is built.

#include "model/polyphony/PolyphonicTrunel.h"

#include <cstddef>
#include <cstdint>

namespace zentor
{

// Entity references one document may expand: the program's documents use
// none beyond the five predefined ones, and each expansion costs a copy.
inline constexpr size_t kEntityExpansionLimit = 1000;

// The deepest a group's element may lie (the document's root at 1): a real
// patch nests groups a few levels deep, and the readers walk groups
// recursively.
inline constexpr size_t kMaxGroupDepth = 256;

// The levels a patch's writer puts below a group: a module, its editor
// element and that element's rectangle.
inline constexpr size_t kLevelsBelowAGroup = 3;

// The deepest nesting of elements: what the writer makes of the deepest
// group the reader accepts, so that every patch the program saves it reads
// back.
inline constexpr size_t kMaxElementDepth = kMaxGroupDepth + kLevelsBelowAGroup;

// Elements in one document: the parser spends about 200 bytes on each, so
// this keeps a document's tree near 200 MiB; large real patches have some
// tens of thousands.
inline constexpr size_t kMaxElements = size_t(1) << 20;

// Attributes of one element: the program writes at most about twenty, and
// the parser's duplicate test without namespaces takes time quadratic in
// the count.
inline constexpr size_t kMaxAttributesPerElement = 256;

// The parser's memory budget for a document of n bytes: base + perByte * n,
// counted allocation by allocation. Real patches need about 20 bytes per
// byte of the file; the base holds the parser and a schema.
inline constexpr size_t kParseMemoryBase = size_t(8) << 20;
inline constexpr size_t kParseMemoryPerByte = 32;

// Presets of one module: each copies every parameter of the module and has
// an entry in the preset menu; real modules keep a few hundred.
inline constexpr size_t kMaxPresets = 4096;

// Modules one patch or selection may build, every voice of a polyphonic
// module and the content of every adapter counted: a voice is a copy of its
// whole group, and each module costs its building time and its memory. The
// polyphonic module keeps voices made later within the same bound.
inline constexpr uint64_t kMaxBuiltModules = PolyphonicTrunel::kMaxVoiceModules;

// What an ordinary module holds resident, counted so: with its parameters,
// channels and buffers a module takes about 12 KiB (10000 modules of a large
// real patch take about 125 MiB).
inline constexpr uint64_t kBuiltModuleBytes = PolyphonicTrunel::kModuleBytes;

// The memory the modules of one patch or selection may hold, voices and
// adapters' contents counted. Counted twice: before building, from the
// document, each module as kBuiltModuleBytes and what its type declares it
// reserves beyond that (a map fills a node pool of 512 KiB when made, so
// that processing never allocates or faults a page in); and while building,
// as the growth of the process's resident memory (ResidentGrowthWatch),
// since a module may hold more than its type declares. The polyphonic module
// keeps voices made later within the same bound, counted the same two ways.
// A large real patch holds a few hundred MiB; a document past 1 GiB is
// refused whole, and what it had built is destroyed.
inline constexpr uint64_t kMaxBuiltBytes = PolyphonicTrunel::kMaxVoiceBytes;

} // namespace zentor
