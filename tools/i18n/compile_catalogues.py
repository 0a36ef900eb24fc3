#!/usr/bin/env python3
"""Compiles the translators' catalogues po/*.po into the program's table of texts, checking each
translation: the screen's texts must be in the catalogue's code page (X-Code-Page in its header)
and fit their width, every text keeps the printf conversions of its source. A failed check stops
the build with the file, line and message id. The web page's texts go to a script of their own
(--page). --table NAME names the table of languages (LANGUAGES, which holds the source language
first) otherwise, without the source: a table of catalogues for the tests. --leave-out PATH
leaves out the terminal's texts that only the sources under PATH use (the web page has no use
for the report tool's or the desktop's). --entries-apart DIR writes each language's texts to
DIR/catalogue-CODE.bin instead of the table, which then holds only the languages' names and code
pages (the web page fetches the texts of its language alone; see ENTRIES_FORMAT).
Usage: compile_catalogues.py ROOT OUT.cpp [--page OUT.js] [--table NAME] [--leave-out PATH …]
       [--entries-apart DIR] [LANG.po …]"""
import json
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import code_pages  # noqa: E402
import texts  # noqa: E402

SOURCE_LANGUAGE = "ru"
SOURCE_NAME = "Русский"

# A language's texts in a file of their own, little-endian, as the program reads them
# (src/platform/lang_file.cpp): "RCAT", the code's length (one byte) and the code, the counts of
# the screen's texts and of the UTF-8 texts (4 bytes each), then each table's entries by rising
# key: the key (4 bytes), the text's length (2 bytes) and the text.
ENTRIES_MAGIC = b"RCAT"


def entries_file(code, screen, utf8):
    data = bytearray(ENTRIES_MAGIC)
    data += bytes([len(code)]) + code.encode("ascii")
    data += struct.pack("<II", len(screen), len(utf8))
    for entries in (screen, utf8):
        for key in sorted(entries):
            text = entries[key][0]
            data += struct.pack("<IH", key, len(text)) + text
    return bytes(data)


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def cp866_lenient(s):
    """The bytes the program's own conversion makes: '?' for what the code page lacks."""
    return s.encode("cp866", errors="replace")


def _unquote(s, where):
    s = s.strip()
    if len(s) < 2 or s[0] != '"' or s[-1] != '"':
        raise SystemExit(f"{where}: expected a quoted string")
    body, out, i = s[1:-1], [], 0
    esc = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}
    while i < len(body):
        if body[i] == "\\" and i + 1 < len(body):
            out.append(esc.get(body[i + 1], body[i + 1]))
            i += 2
        else:
            out.append(body[i])
            i += 1
    return "".join(out)


def read_po(path):
    """([(line, msgctxt, msgid, msgstr, fuzzy)], {header field: value}) of a .po file: the header
    and obsolete entries left out of the entries."""
    entries = []
    header = {}
    cur, field, fuzzy, line_of = {}, None, False, 0

    def flush():
        nonlocal cur, field, fuzzy
        if cur.get("msgid") == "":
            for found in re.finditer(r"^([\w-]+):[ \t]*(.*?)\s*$", cur.get("msgstr", ""), re.M):
                header[found.group(1)] = found.group(2)
        if "msgid" in cur and cur["msgid"] != "":
            entries.append((line_of, cur.get("msgctxt"), cur["msgid"], cur.get("msgstr", ""), fuzzy))
        cur, field, fuzzy = {}, None, False

    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            where = f"{path}:{number}"
            if not line.strip():
                flush()
            elif line.startswith("#~"):
                continue
            elif line.startswith("#,"):
                if "msgid" in cur:
                    flush()
                fuzzy = fuzzy or "fuzzy" in line
            elif line.startswith("#"):
                if "msgid" in cur:
                    flush()
            elif line.startswith(("msgctxt", "msgid", "msgstr")):
                keyword, _, rest = line.partition(" ")
                if keyword == "msgid_plural" or keyword.startswith("msgstr["):
                    raise SystemExit(f"{where}: plural forms are not used by this program")
                if keyword in ("msgctxt", "msgid") and "msgstr" in cur:
                    flush()
                if keyword in ("msgctxt", "msgid") and "msgid" not in cur:
                    line_of = number
                field = keyword
                cur[field] = _unquote(rest, where)
            elif line.lstrip().startswith('"') and field:
                cur[field] += _unquote(line, where)
            else:
                raise SystemExit(f"{where}: cannot read this line")
    flush()
    return entries, header


def c_literal(data):
    out = []
    for b in data:
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F and b != 0x3F:  # '?' escaped: no trigraphs
            out.append(chr(b))
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"'


def c_string(text):
    return c_literal(text.encode("utf-8"))


def on_screen(text):
    """Whether a text of the sources is drawn by the program (the screen's texts, and UTF-8 texts
    such as a port's fault that a screen shows), not only written to the terminal, the report or
    the page."""
    return "screen" in text.domains or any(not p.startswith(("tools/report/", "web/")) for p, _ in text.references)


def language_table(po, header, entries, source):
    """The program's characters for the catalogue (code_pages.table), from the characters of its
    translations that reach the screen; exits on a code page that is not supported or too full."""
    name = header.get("X-Code-Page", code_pages.SOURCE).upper()
    if name not in code_pages.SUPPORTED:
        raise SystemExit(f"{po}: the header's X-Code-Page {name!r} is not one the program has; "
                         f"it has {', '.join(code_pages.SUPPORTED)}")
    used = set()
    for _, _, msgid, msgstr, fuzzy in entries:
        if msgid in source and not fuzzy and on_screen(source[msgid]):
            used.update(msgstr)
    page = code_pages.standard(name)
    try:
        return name, code_pages.table(name, used & set(page))
    except ValueError as e:
        raise SystemExit(f"{po}: {e}")


def only_in(text, prefixes):
    """True when every source of the text lies under one of the paths: a text of programs that
    the table is not built for (the report tool's, the desktop's, for the web page)."""
    return bool(prefixes) and all(path.startswith(tuple(prefixes)) for path, _ in text.references)


def main():
    root, out, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    page_out, table_name, left_out, apart = None, "LANGUAGES", [], None
    while rest[:1] in (["--page"], ["--table"], ["--leave-out"], ["--entries-apart"]):
        if rest[0] == "--page":
            page_out = rest[1]
        elif rest[0] == "--table":
            table_name = rest[1]
        elif rest[0] == "--entries-apart":
            apart = rest[1]
        else:
            left_out.append(rest[1])
        rest = rest[2:]
    with_source = table_name == "LANGUAGES"
    po_files = sorted(rest)
    limits = texts.read_limits(os.path.join(root, "po", "limits.txt"))
    source = {t.msgid: t for t in texts.extract(root)}
    screen_ids = {cp866_lenient(m) for m, t in source.items() if "screen" in t.domains}
    errors = []
    languages = []
    pages = {}
    for po in po_files:
        code = os.path.splitext(os.path.basename(po))[0]
        if not re.fullmatch(r"[a-z]{2,3}(_[A-Z]{2})?", code) or code == SOURCE_LANGUAGE:
            raise SystemExit(f"{po}: the file's name must be a language code such as en or pt_BR, not the source's")
        screen, utf8, page = {}, {}, {}
        entries, header = read_po(po)
        name = header.get("X-Language-Name", "")
        if not name:
            errors.append(f"{po}: the header names no language: add \"X-Language-Name: …\\n\" with the "
                          "language's own name (Deutsch, Українська)")
        code_page, characters = language_table(po, header, entries, source)
        byte_of = {}
        for b, c in enumerate(characters):
            byte_of.setdefault(c, b)
        page[""] = name or code
        for line, ctxt, msgid, msgstr, fuzzy in entries:
            where = f"{po}:{line}: msgid {msgid!r}"
            if ctxt is not None:
                errors.append(f"{where}: msgctxt is not used by this program")
                continue
            t = source.get(msgid)
            if t is None or fuzzy or msgstr == "":
                continue  # obsolete, unsure or untranslated: the source text is shown
            if texts.conversions(msgstr) != texts.conversions(msgid):
                errors.append(f"{where}: the translation's printf conversions {texts.conversions(msgstr)} "
                              f"differ from the source's {texts.conversions(msgid)}")
                continue
            if on_screen(t):
                missing = [c for c in msgstr if c not in byte_of]
                if missing:
                    errors.append(f"{where}: {missing[0]!r} is not in code page {code_page}, the catalogue's "
                                  "(X-Code-Page in its header)")
                    continue
                encoded = bytes(byte_of[c] for c in msgstr)
                if "\n" in msgstr or "\r" in msgstr:
                    errors.append(f"{where}: a screen text holds no line break")
                    continue
            if "screen" in t.domains:
                kind, n = texts.width_rule(t, limits)
                width = len(encoded)
                if kind == "exact" and width != n:
                    errors.append(f"{where}: the translation has {width} characters; the field takes exactly {n}")
                    continue
                if kind == "max" and width > n:
                    errors.append(f"{where}: the translation has {width} characters; the limit is {n}")
                    continue
                if encoded in screen_ids and encoded != cp866_lenient(msgid):
                    errors.append(f"{where}: the translation is another source text; it would be translated twice")
                    continue
                screen[fnv1a(cp866_lenient(msgid))] = (encoded, msgid)
            if "utf8" in t.domains and not only_in(t, left_out):
                utf8[fnv1a(msgid.encode("utf-8"))] = (msgstr.encode("utf-8"), msgid)
            if "page" in t.domains:
                page[msgid] = msgstr
        languages.append((code, name or code, code_page, characters, screen, utf8))
        pages[code] = page
    all_keys = {}
    for msgid, t in source.items():
        for key in ([fnv1a(cp866_lenient(msgid))] if "screen" in t.domains else []):
            other = all_keys.setdefault(("screen", key), msgid)
            if other != msgid:
                errors.append(f"the texts {other!r} and {msgid!r} have one key; change one of them")
    if errors:
        for e in errors:
            print(e, file=sys.stderr)
        sys.exit(1)

    lines = ["// Generated by tools/i18n/compile_catalogues.py from po/*.po: do not edit.",
             '#include "platform/cp866.h"', '#include "platform/lang_catalogue.h"', "",
             "namespace lang::catalogue {", "namespace {", ""]
    for code, _, code_page, characters, screen, utf8 in languages:
        suffix = code.upper().replace("-", "_")
        for table, entries in (() if apart else (("SCREEN", screen), ("UTF8", utf8))):
            lines.append(f"const Entry {table}_{suffix}[] = {{")
            for key in sorted(entries):
                lines.append(f"    {{0x{key:08X}u, {c_literal(entries[key][0])}}},")
            if not entries:
                lines.append("    {0, nullptr},")
            lines.append("};")
        if characters != code_pages.CP866:
            lines.append(f"// {code_page}" + ("" if code_pages.holds_russian(code_page) else
                                              ", its characters among those of CP866"))
            lines.append(f"const char32_t HIGH_HALF_{suffix}[128] = {{")
            high = [f"0x{ord(c):04X}" for c in characters[0x80:]]
            for i in range(0, 128, 12):
                lines.append("    " + ", ".join(high[i:i + 12]) + ",")
            lines.append("};")
    count_name = (table_name[:-1] if table_name.endswith("S") else table_name) + "_COUNT"
    lines += ["", "}  // namespace", "", f"extern const Language {table_name}[];", f"extern const std::size_t {count_name};",
              f"const Language {table_name}[] = {{"]
    if with_source:
        lines.append(f'    {{"{SOURCE_LANGUAGE}", {c_string(SOURCE_NAME)}, "{code_pages.SOURCE}", '
                     "cp866::HIGH_HALF.data(), nullptr, 0, nullptr, 0},")
    for code, name, code_page, characters, screen, utf8 in languages:
        suffix = code.upper().replace("-", "_")
        high = "cp866::HIGH_HALF.data()" if characters == code_pages.CP866 else f"HIGH_HALF_{suffix}"
        if apart:
            lines.append(f'    {{"{code}", {c_string(name)}, "{code_page}", {high}, nullptr, 0, nullptr, 0}},')
        else:
            lines.append(f'    {{"{code}", {c_string(name)}, "{code_page}", {high}, SCREEN_{suffix}, {len(screen)}, '
                         f"UTF8_{suffix}, {len(utf8)}}},")
    count = len(languages) + (1 if with_source else 0)
    if count == 0:
        lines.append('    {"", "", "", cp866::HIGH_HALF.data(), nullptr, 0, nullptr, 0},')
    lines += ["};", f"const std::size_t {count_name} = {count};", "",
              "}  // namespace lang::catalogue", ""]
    texts.write_atomically(out, "\n".join(lines))
    if apart:
        for code, _, _, _, screen, utf8 in languages:
            texts.write_atomically(os.path.join(apart, f"catalogue-{code}.bin"), entries_file(code, screen, utf8))
    if page_out:
        texts.write_atomically(page_out, "// Generated by tools/i18n/compile_catalogues.py from po/*.po: do not edit.\n"
              "window.LAB_PAGE_TEXTS = " + json.dumps(pages, ensure_ascii=False, indent=1, sort_keys=True) + ";\n")


if __name__ == "__main__":
    main()
