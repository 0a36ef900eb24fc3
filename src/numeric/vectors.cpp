// Typed vectors on the far heap.
#include "numeric/vectors.h"

#include <cstdio>
#include <cstdlib>

#include "platform/farheap.h"
#include "platform/lang.h"

namespace numeric {

// The lines are the old library's English; another language has them from its catalogue.
void numericFatal(const char* message) {
    std::fprintf(stderr, "%s\n", lang::tr("Numeric library run-time error..."));
    std::fprintf(stderr, "%s\n", lang::tr(message));
    std::fprintf(stderr, "%s\n", lang::tr("...now exiting to system..."));
    std::exit(1);
}

namespace {

// No elements (or a negative count) get no block, and so end in the allocation failure.
void* allocOrFail(int16_t n, unsigned long elementBytes, const char* failure) {
    // The size is computed in full width: a 16-bit product would wrap and hand out a short block.
    void* block = n > 0 ? dos::farmalloc(static_cast<unsigned long>(n) * elementBytes) : nullptr;
    if (block == nullptr) numericFatal(failure);
    return block;
}

}  // namespace

void* allocVector(const char* typeName, int16_t n) {
    const char kind = typeName != nullptr ? typeName[0] : '\0';
    switch (kind) {
        case 'd': return allocOrFail(n, 8, lang::mark("allocation failure in vector() - double"));
        case 'f': return allocOrFail(n, 4, lang::mark("allocation failure in vector() - float"));
        case 'i': return allocOrFail(n, 2, lang::mark("allocation failure in vector() - int"));
        default: numericFatal(lang::mark("allocation failure in dvector() - no type"));
    }
}

void freeVector(void* block) {
    if (block != nullptr) dos::farfree(block);
}

}  // namespace numeric
