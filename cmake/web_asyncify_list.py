"""The functions Asyncify must instrument in a program of the page, for its only-list.

Asyncify instruments every function that may be on the stack when an asynchronous import (a
wait that hands the thread back to the browser) unwinds it. Left to itself it assumes that any
indirect call can reach such an import, which instruments nearly the whole program and makes
the page's code half as large again. This reads the program as linked without instrumentation
(but with the function names) and follows its calls: a function is on the list when it calls
an asynchronous import or a function on the list directly, or makes an indirect call of the
same signature as a function on the list that the table holds (a virtual call, a function
pointer). That is the set an unwind can pass through, whatever the program does.

The waits are the program's EM_ASYNC_JS functions, found in its sources (an optimized program's
imports have short names, its names section their own), and emscripten's asynchronous imports.

Usage: web_asyncify_list.py PROGRAM.wasm SOURCE_DIR LIST.txt  (one name a line, for
       -sASYNCIFY_ONLY=@LIST.txt)
"""
import os
import re
import sys

# The imports that may unwind: EM_ASYNC_JS functions, and emscripten's own that Asyncify knows.
ASYNC_PREFIX = "__asyncjs__"
ASYNC_IMPORTS = {"emscripten_sleep", "emscripten_wget", "emscripten_wget_data", "emscripten_idb_load",
                 "emscripten_idb_store", "emscripten_idb_delete", "emscripten_idb_exists",
                 "emscripten_idb_load_blob", "emscripten_idb_store_blob", "emscripten_scan_registers",
                 "emscripten_lazy_load_code", "emscripten_fiber_swap", "wasi_snapshot_preview1.fd_sync",
                 "__wasi_fd_sync", "_emval_await"}


class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def byte(self):
        b = self.data[self.pos]
        self.pos += 1
        return b

    def u(self):
        result = shift = 0
        while True:
            b = self.byte()
            result |= (b & 0x7F) << shift
            shift += 7
            if b < 0x80:
                return result

    def s(self):
        self.u()  # the value is never needed, only skipped

    def name(self):
        n = self.u()
        text = self.data[self.pos:self.pos + n].decode("utf-8", "replace")
        self.pos += n
        return text

    def skip(self, n):
        self.pos += n


def block_type(r):
    b = r.data[r.pos]
    if b == 0x40 or b in (0x7F, 0x7E, 0x7D, 0x7C, 0x7B, 0x70, 0x6F):
        r.pos += 1
    else:
        r.s()


def memarg(r):
    r.u()
    r.u()


def calls_of(r, end):
    """The (direct callees, indirect call types) of a function body ending at end."""
    direct, indirect = set(), set()
    count = r.u()
    for _ in range(count):
        r.u()
        r.byte()
    while r.pos < end:
        op = r.byte()
        if op in (0x02, 0x03, 0x04):
            block_type(r)
        elif op in (0x0C, 0x0D):
            r.u()
        elif op == 0x0E:
            for _ in range(r.u() + 1):
                r.u()
        elif op == 0x10:
            direct.add(r.u())
        elif op == 0x11:
            indirect.add(r.u())
            r.u()
        elif op == 0x1C:
            for _ in range(r.u()):
                r.byte()
        elif 0x20 <= op <= 0x26:
            r.u()
        elif 0x28 <= op <= 0x3E:
            memarg(r)
        elif op in (0x3F, 0x40):
            r.byte()
        elif op == 0x41 or op == 0x42:
            r.s()
        elif op == 0x43:
            r.skip(4)
        elif op == 0x44:
            r.skip(8)
        elif op == 0xD0:
            r.byte()
        elif op == 0xD2:
            r.u()
        elif op == 0xFC:
            sub = r.u()
            if sub <= 7:
                pass
            elif sub == 8:
                r.u()
                r.byte()
            elif sub == 9:
                r.u()
            elif sub == 10:
                r.byte()
                r.byte()
            elif sub == 11:
                r.byte()
            elif sub in (12, 14):
                r.u()
                r.u()
            elif sub in (13, 15, 16, 17):
                r.u()
            else:
                raise ValueError(f"unknown instruction 0xFC {sub}")
        elif op == 0xFD:
            raise ValueError("SIMD instructions are not read by this list")
        elif op == 0xFE:
            raise ValueError("atomic instructions are not read by this list")
        elif op in (0x00, 0x01, 0x05, 0x0B, 0x0F, 0x1A, 0x1B) or 0x45 <= op <= 0xC4 or op == 0xD1:
            pass
        else:
            raise ValueError(f"unknown instruction 0x{op:02X} at {r.pos - 1}")
    return direct, indirect


def read(path):
    data = open(path, "rb").read()
    if data[:4] != b"\0asm":
        raise ValueError(f"{path} is no WebAssembly module")
    r = Reader(data, 8)
    types, imports, func_types, table, bodies, names = [], [], [], set(), [], {}
    while r.pos < len(data):
        section = r.byte()
        size = r.u()
        end = r.pos + size
        if section == 1:
            for _ in range(r.u()):
                r.byte()
                params = tuple(r.byte() for _ in range(r.u()))
                results = tuple(r.byte() for _ in range(r.u()))
                types.append((params, results))
        elif section == 2:
            for _ in range(r.u()):
                module, field, kind = r.name(), r.name(), r.byte()
                if kind == 0:
                    imports.append((module, field))
                    func_types.append(r.u())
                elif kind == 1:
                    r.byte()
                    flags = r.u()
                    r.u()
                    if flags & 1:
                        r.u()
                elif kind == 2:
                    flags = r.u()
                    r.u()
                    if flags & 1:
                        r.u()
                elif kind == 3:
                    r.byte()
                    r.byte()
        elif section == 3:
            for _ in range(r.u()):
                func_types.append(r.u())
        elif section == 9:
            for _ in range(r.u()):
                flags = r.u()
                if flags not in (0, 2):
                    raise ValueError(f"element segment of kind {flags} is not read by this list")
                if flags == 2:
                    r.u()
                # The offset expression: i32.const N end (or global.get).
                while r.byte() != 0x0B:
                    pass
                if flags == 2:
                    r.byte()
                for _ in range(r.u()):
                    table.add(r.u())
        elif section == 10:
            for _ in range(r.u()):
                body_size = r.u()
                body_end = r.pos + body_size
                bodies.append(calls_of(r, body_end))
                r.pos = body_end
        elif section == 0:
            if r.name() == "name":
                while r.pos < end:
                    sub = r.byte()
                    sub_end = r.u() + r.pos
                    if sub == 1:
                        for _ in range(r.u()):
                            index = r.u()
                            names[index] = r.name()
                    r.pos = sub_end
        r.pos = end
    return types, imports, func_types, table, bodies, names


def is_library(name):
    """A function of the C or C++ library. Those call the program back only through callbacks
    it passes them (comparators, deleters), none of which waits, so no unwind passes through
    them; left in, the indirect calls of their many virtual functions would bring in most of
    the library through signatures shared with a wait."""
    # A template's name begins with its return type: "void std::…", "unsigned int std::…".
    if re.match(r"(?:(?:virtual|non-virtual) thunk to )?(?:[\w:]+[ *&]+)*?(?:std::|__)", name):
        return True
    # C functions: no namespace; the program's own are main and the page's web_* entry points.
    return "::" not in name and name != "main" and not name.startswith("web_")


def source_waits(root):
    """The names of the EM_ASYNC_JS functions of the sources under root."""
    found = set()
    for folder, _, files in os.walk(root):
        for name in files:
            if name.endswith((".cpp", ".c", ".h")):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    found.update(re.findall(r"\bEM_ASYNC_JS\(\s*[^,]+,\s*(\w+)\s*,", f.read()))
    return found


def is_async(module, field, waits):
    if field in waits or field.startswith(ASYNC_PREFIX) and field[len(ASYNC_PREFIX):] in waits:
        return True
    return field in ASYNC_IMPORTS or f"{module}.{field}" in ASYNC_IMPORTS or field.startswith("invoke_")


def only_list(path, waits):
    types, imports, func_types, table, bodies, names = read(path)
    if not names:
        raise ValueError(f"{path} has no function names (link it with --profiling-funcs)")
    n_imports = len(imports)
    signature = [types[t] for t in func_types]
    callers = {}
    indirect_callers = {}
    for i, (direct, indirect) in enumerate(bodies):
        f = n_imports + i
        for callee in direct:
            callers.setdefault(callee, set()).add(f)
        for t in indirect:
            indirect_callers.setdefault(types[t], set()).add(f)
    # An optimized program's imports have short names; the names section keeps their own.
    unwinding = {i for i, (module, field) in enumerate(imports)
                 if is_async(module, names.get(i, field), waits) or is_async(module, field, waits)}
    if not unwinding:
        raise ValueError(f"{path} imports nothing that waits: no asynchronous import was found")
    library = {f for f, name in names.items() if f >= n_imports and is_library(name)}
    work = list(unwinding)
    while work:
        f = work.pop()
        # A direct call from the library into a function that can wait would be an unwind
        # through the library: the list cannot be made then.
        through_library = [caller for caller in callers.get(f, ()) if caller in library]
        if through_library and f >= n_imports:
            raise ValueError(f"{names[through_library[0]]} calls {names.get(f, f)}, which can wait")
        reached = set(callers.get(f, ()))
        if f in table:
            reached |= indirect_callers.get(signature[f], set())
        for caller in reached - unwinding - library:
            unwinding.add(caller)
            work.append(caller)
    listed = sorted(names[f] for f in unwinding if f >= n_imports and f in names)
    missing = [f for f in unwinding if f >= n_imports and f not in names]
    if missing:
        raise ValueError(f"{len(missing)} functions to instrument have no name")
    return listed, len(bodies)


def main():
    wasm, sources, out = sys.argv[1:4]
    listed, total = only_list(wasm, source_waits(sources))
    # emcc's list syntax reads '?' as a comma (which would split the list) and '.' as a space;
    # a name's own dots ("...", a ".1" of a second copy) are matched by Asyncify's wildcard.
    text = "".join(name.replace(".", "*").replace(",", "?") + "\n" for name in listed)
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(out + ".part", out)
    print(f"asyncify: {len(listed)} of {total} functions can be on the stack of a wait")


if __name__ == "__main__":
    main()
