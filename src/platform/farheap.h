// Far heap: blocks that the caller releases; an allocation that cannot be had returns nullptr.
#pragma once

#include <cstddef>

namespace dos {

// A block larger than the period PC's 640 KiB of conventional memory is never had.
void* farmalloc(unsigned long bytes);
// Releasing nullptr does nothing.
void farfree(void* block);

}  // namespace dos
