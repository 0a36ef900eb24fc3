// What the C++ library of the web toolchain (emscripten 3.1.6, libc++ 14) lacks of C++20 and
// the platform uses. Included before every source of the web build; empty where the library has it.
#pragma once

#include <memory>

#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_smart_ptr_for_overwrite)
#include <cstddef>
#include <type_traits>

namespace std {

// Uninitialised storage for an array of trivial bytes, as the far heap asks for it.
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t count) {
    return unique_ptr<T>(new remove_extent_t<T>[count]);
}

}  // namespace std
#endif
