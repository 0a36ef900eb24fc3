// The far heap: blocks owned here until released, with an optional limit for tests.
#include "platform/farheap.h"

#include <map>
#include <memory>

#include "platform/private/core_reset.h"

namespace platform {
namespace {

std::map<void*, std::pair<std::unique_ptr<unsigned char[]>, unsigned long>> blocks;
unsigned long limitBytes = 0;  // 0: no limit
unsigned long inUseBytes = 0;
// No block can be larger than the conventional memory of the period PC; asking for more fails
// as it did there, instead of ending the program when this machine cannot have it either.
constexpr unsigned long LARGEST_BLOCK_BYTES = 640UL * 1024;

}  // namespace

void resetFarHeap(unsigned long limit) {
    blocks.clear();
    limitBytes = limit;
    inUseBytes = 0;
}

}  // namespace platform

namespace dos {

void* farmalloc(unsigned long bytes) {
    using namespace platform;
    if (bytes > LARGEST_BLOCK_BYTES) return nullptr;
    if (limitBytes != 0 && (bytes > limitBytes || inUseBytes > limitBytes - bytes)) return nullptr;
    // A block of zero bytes is still a distinct block.
    auto block = std::make_unique_for_overwrite<unsigned char[]>(bytes == 0 ? 1 : bytes);
    void* address = block.get();
    blocks.emplace(address, std::make_pair(std::move(block), bytes));
    inUseBytes += bytes;
    return address;
}

void farfree(void* block) {
    using namespace platform;
    const auto it = blocks.find(block);
    if (it == blocks.end()) return;  // nullptr, or not a block of ours
    inUseBytes -= it->second.second;
    blocks.erase(it);
}

}  // namespace dos
