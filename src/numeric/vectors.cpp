// Typed vectors on the far heap.
#include "numeric/vectors.h"

#include <cstdio>
#include <cstdlib>

#include "platform/farheap.h"

namespace numeric {

void numericFatal(const char* message) {
    std::fprintf(stderr, "Numeric library run-time error...\n");
    std::fprintf(stderr, "%s\n", message);
    std::fprintf(stderr, "...now exiting to system...\n");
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
        case 'd': return allocOrFail(n, 8, "allocation failure in vector() - double");
        case 'f': return allocOrFail(n, 4, "allocation failure in vector() - float");
        case 'i': return allocOrFail(n, 2, "allocation failure in vector() - int");
        default: numericFatal("allocation failure in dvector() - no type");
    }
}

void freeVector(void* block) {
    if (block != nullptr) dos::farfree(block);
}

}  // namespace numeric
