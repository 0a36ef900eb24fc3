#!/usr/bin/env python3
"""Writes the translators' template po/resonance.pot from the sources (xgettext cannot read the
"…"_cp866 literals). Usage: extract_texts.py ROOT OUT.pot"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import code_pages  # noqa: E402
import texts  # noqa: E402

PAGES = ", ".join(f"{name} ({use})" for name, use in code_pages.USES.items())
HEADER = f'''# Texts of the resonance lab program; each msgid is the Russian text, the source language.
# Translators: start a language with msginit from po/resonance.pot (which
# tools/i18n/extract_texts.py makes from the sources), then fill in, in the header below,
# X-Language-Name, the language's own name, and X-Code-Page, the 8-bit code page of its letters:
# {PAGES}.
# Each screen text says how long it may be. The physics terms are fixed in po/GLOSSARY.md.
msgid ""
msgstr ""
"Project-Id-Version: resonance\\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"
"X-Language-Name: \\n"
"X-Code-Page: {code_pages.SOURCE}\\n"
'''


def quoted(s):
    body = s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")
    return f'"{body}"'


def main():
    root, out = sys.argv[1], sys.argv[2]
    limits = texts.read_limits(os.path.join(root, "po", "limits.txt"))
    parts = [HEADER]
    for t in texts.extract(root):
        lines = [""]
        if "screen" in t.domains:
            kind, n = texts.width_rule(t, limits)
            if kind == "exact":
                lines.append(f"#. Screen: exactly {n} characters, a fixed field; pad with spaces.")
            elif kind == "max":
                lines.append(f"#. Screen: at most {n} characters.")
            else:
                lines.append("#. Screen: its panel grows with the text.")
        if "utf8" in t.domains:
            lines.append("#. UTF-8.")
        if "page" in t.domains:
            lines.append("#. Web page (UTF-8; keep any HTML markup and %s as they are).")
        for path, line in t.references:
            lines.append(f"#: {path}:{line}")
        if texts.conversions(t.msgid):
            lines.append("#, c-format")
        lines.append(f"msgid {quoted(t.msgid)}")
        lines.append('msgstr ""')
        parts.append("\n".join(lines) + "\n")
    text = "".join(parts)
    texts.write_atomically(out, text)


if __name__ == "__main__":
    main()
