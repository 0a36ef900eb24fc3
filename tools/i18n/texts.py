"""The program's translatable texts as the sources hold them, shared by the extractor and the
catalogue compiler.

Markers in the C++ sources:
  "…"_cp866        a screen text (CP866 inside the program)
  lang::tr("…")    a UTF-8 text looked up when used (window title, terminal lines, report)
  lang::mark("…")  a UTF-8 text kept in a table and looked up later with lang::tr
  pageText("…")    a text of the web page in web/lang.js
and in web/index.html every element whose whole content holds Cyrillic and no element but
phrasing markup (code, b, i …), and
every title, aria-label, alt or placeholder that does.
Screen texts of plain ASCII (numbers, formats, file masks) are never translated and are left out;
an ASCII lang::tr text is a line the old program wrote in English (the graphics error), which the
Russian keeps and other languages translate. "…"_cp866_kept is never translated.
"""
import html.parser
import os
import re

SOURCE_DIRS = ("src", "tools")
SOURCE_EXTENSIONS = (".cpp", ".h")
SKIPPED = {"src/platform/cp866.h", "src/platform/lang.h"}

_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def _unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            out.append(_ESCAPES.get(body[i + 1], body[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def _strip_comments(text):
    """The text with comments blanked (newlines kept), string and character literals untouched."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


_LITERAL = r'"((?:[^"\\\n]|\\.)*)"'
_PATTERNS = (
    ("screen", re.compile(_LITERAL + r"_cp866(?!_kept)\b")),
    ("utf8", re.compile(r"\blang::(?:tr|mark)\(\s*" + _LITERAL + r"\s*\)")),
)
_NAME = re.compile(r"\b([A-Z][A-Z0-9_]*)\s*=\s*$")


class Text:
    def __init__(self, msgid):
        self.msgid = msgid
        self.references = []  # (path, line)
        self.names = []  # (path, constant name)
        self.domains = set()


_PAGE_TEXT = re.compile(r"\bpageText\(\s*" + _LITERAL + r"\s*\)")
_CYRILLIC = re.compile("[\u0400-\u04ff]")
_PHRASING = {"code", "b", "i", "em", "strong", "kbd", "br", "a"}
_VOID = {"meta", "link", "input", "br", "img", "hr", "source", "wbr"}
_ATTRIBUTES = ("title", "aria-label", "alt", "placeholder")


class _PageTexts(html.parser.HTMLParser):
    """(line, text) of an HTML page: the inner HTML of elements with only phrasing inside, as the
    browser gives it (innerHTML, trimmed), and the attributes that are read out or shown."""

    def __init__(self, source):
        super().__init__(convert_charrefs=False)
        self.source = source
        self.line_starts = [0]
        for m in re.finditer("\n", source):
            self.line_starts.append(m.end())
        self.open = []  # [tag, content start offset, has a block inside, line]
        self.found = []

    def _at(self):
        line, column = self.getpos()
        return self.line_starts[line - 1] + column

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in _ATTRIBUTES and value and _CYRILLIC.search(value):
                self.found.append((self.getpos()[0], value))
        if tag not in _PHRASING:
            for element in self.open:
                element[2] = True
        if tag in _VOID:
            return
        start = self._at() + len(self.get_starttag_text())
        self.open.append([tag, start, False, self.getpos()[0]])

    def handle_endtag(self, tag):
        while self.open:
            open_tag, start, has_block, line = self.open.pop()
            if open_tag == tag:
                inner = self.source[start:self._at()].strip()
                if not has_block and _CYRILLIC.search(inner) and tag not in ("script", "style"):
                    self.found.append((line, inner))
                return


def _page_texts(path):
    with open(path, encoding="utf-8") as f:
        source = f.read()
    parser = _PageTexts(source)
    parser.feed(source)
    return sorted(parser.found)


def extract(root):
    """Every translatable text of the sources under root, in order of first appearance."""
    texts = {}

    def add(msgid, domain, path, line, name=None):
        text = texts.setdefault(msgid, Text(msgid))
        text.references.append((path, line))
        text.domains.add(domain)
        if name:
            text.names.append((path, name))

    for top in SOURCE_DIRS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                if path in SKIPPED:
                    continue
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    source = _strip_comments(f.read())
                found = []
                for domain, pattern in _PATTERNS:
                    for m in pattern.finditer(source):
                        found.append((m.start(), domain, _unescape(m.group(1))))
                for start, domain, msgid in sorted(found):
                    if msgid.isascii() and domain == "screen":
                        continue
                    line = source.count("\n", 0, start) + 1
                    line_start = source.rfind("\n", 0, start) + 1
                    named = _NAME.search(source[line_start:start])
                    add(msgid, domain, path, line, named.group(1) if named else None)
    page = os.path.join(root, "web", "index.html")
    if os.path.exists(page):
        for line, msgid in _page_texts(page):
            add(msgid, "page", "web/index.html", line)
    script = os.path.join(root, "web", "lang.js")
    if os.path.exists(script):
        with open(script, encoding="utf-8") as f:
            source = _strip_comments(f.read())
        for m in _PAGE_TEXT.finditer(source):
            add(_unescape(m.group(1)), "page", "web/lang.js", source.count("\n", 0, m.start()) + 1)
    return list(texts.values())


def read_limits(path):
    """po/limits.txt: "FILE NAME =N" (exactly N characters), "FILE NAME <=N" (at most N) or
    "FILE NAME free" (as long as its panel, which grows with its text, allows)."""
    limits = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 3 or not re.fullmatch(r"=\d+|<=\d+|free", parts[2]):
                raise SystemExit(f"{path}:{number}: expected FILE NAME =N|<=N|free")
            limits[(parts[0], parts[1])] = parts[2]
    return limits


def width_rule(text, limits):
    """(kind, n): ("exact", n), ("max", n) or ("free", 0) for a screen text."""
    exact, at_most, free = None, None, False
    for key in text.names:
        rule = limits.get(key)
        if rule is None:
            continue
        if rule == "free":
            free = True
        elif rule.startswith("<="):
            n = int(rule[2:])
            at_most = n if at_most is None else min(at_most, n)
        else:
            exact = int(rule[1:])
    if exact is not None:
        return ("exact", exact)
    if at_most is not None:
        return ("max", at_most)
    if free:
        return ("free", 0)
    return ("max", len(text.msgid))


PRINTF = re.compile(r"%(?:%|[-+ #0]*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|z|L)?[diouxXfFeEgGcsp])")


def conversions(text):
    return [c for c in PRINTF.findall(text) if c != "%%"]


def write_atomically(path, text):
    """Writes the file (a text as UTF-8, or bytes as they are) under a temporary name and renames
    it, so a build never sees half a file."""
    tmp = path + ".tmp"
    if isinstance(text, bytes):
        with open(tmp, "wb") as f:
            f.write(text)
    else:
        with open(tmp, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    os.replace(tmp, path)
