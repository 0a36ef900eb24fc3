#!/usr/bin/env python3
"""Compiles the translators' catalogues po/*.po into the program's table of texts, checking each
translation: the screen's texts must be CP866 and fit their width, every text keeps the printf
conversions of its source. A failed check stops the build with the file, line and message id.
The web page's texts go to a script of their own (--page).
Usage: compile_catalogues.py ROOT OUT.cpp [--page OUT.js] [LANG.po …]"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import texts  # noqa: E402

SOURCE_LANGUAGE = "ru"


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
    """([(line, msgctxt, msgid, msgstr, fuzzy)], the language's own name) of a .po file: the header
    (whose X-Language-Name is the name) and obsolete entries left out."""
    entries = []
    name = None
    cur, field, fuzzy, line_of = {}, None, False, 0

    def flush():
        nonlocal cur, field, fuzzy, name
        if cur.get("msgid") == "":
            found = re.search(r"^X-Language-Name:\s*(.*?)\s*$", cur.get("msgstr", ""), re.M)
            name = found.group(1) if found else None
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
    return entries, name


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


def main():
    root, out, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    page_out = None
    if rest[:1] == ["--page"]:
        page_out, rest = rest[1], rest[2:]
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
        entries, name = read_po(po)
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
            on_screen = [p for p, _ in t.references if not p.startswith(("tools/report/", "web/"))]
            if "screen" in t.domains or on_screen:
                try:
                    encoded = msgstr.encode("cp866")
                except UnicodeEncodeError as e:
                    errors.append(f"{where}: {msgstr[e.start]!r} is not in code page 866, the program's")
                    continue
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
            if "utf8" in t.domains:
                utf8[fnv1a(msgid.encode("utf-8"))] = (msgstr.encode("utf-8"), msgid)
            if "page" in t.domains:
                page[msgid] = msgstr
        languages.append((code, screen, utf8))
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
             '#include "platform/lang_catalogue.h"', "", "namespace lang::catalogue {", "namespace {", ""]
    for code, screen, utf8 in languages:
        for table, entries in (("SCREEN", screen), ("UTF8", utf8)):
            name = f"{table}_{code.upper().replace('-', '_')}"
            lines.append(f"const Entry {name}[] = {{")
            for key in sorted(entries):
                lines.append(f"    {{0x{key:08X}u, {c_literal(entries[key][0])}}},")
            if not entries:
                lines.append("    {0, nullptr},")
            lines.append("};")
    lines += ["", "}  // namespace", "", "const Language LANGUAGES[] = {",
              f'    {{"{SOURCE_LANGUAGE}", nullptr, 0, nullptr, 0}},']
    for code, screen, utf8 in languages:
        suffix = code.upper().replace("-", "_")
        lines.append(f'    {{"{code}", SCREEN_{suffix}, {len(screen)}, UTF8_{suffix}, {len(utf8)}}},')
    lines += ["};", f"const std::size_t LANGUAGE_COUNT = {len(languages) + 1};", "", "}  // namespace lang::catalogue", ""]
    texts.write_atomically(out, "\n".join(lines))
    if page_out:
        texts.write_atomically(page_out, "// Generated by tools/i18n/compile_catalogues.py from po/*.po: do not edit.\n"
              "window.LAB_PAGE_TEXTS = " + json.dumps(pages, ensure_ascii=False, indent=1, sort_keys=True) + ";\n")


if __name__ == "__main__":
    main()
