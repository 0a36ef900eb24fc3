#!/usr/bin/env python3
"""Lists for the font generator every character of the code pages the catalogues may name: its
code point, L for a letter (not the modifier letters, which are marks such as ˇ) or S for another
sign, and its canonical decomposition (the letter and its marks). With code pages named, only
theirs (and the source's): a program that carries only some catalogues, such as the web page.
Usage: font_characters.py OUT.txt [CODE_PAGE ...]"""
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import code_pages  # noqa: E402
import texts  # noqa: E402


def main():
    lines = []
    for name in sys.argv[2:]:
        if name not in code_pages.SUPPORTED:
            raise SystemExit(f"font_characters.py: no code page {name!r}; the program has {', '.join(code_pages.SUPPORTED)}")
    for c in code_pages.font_characters(sys.argv[2:]):
        kind = "L" if unicodedata.category(c) in ("Lu", "Ll", "Lt", "Lo") else "S"
        decomposition = unicodedata.decomposition(c)
        parts = [] if decomposition.startswith("<") else decomposition.split()
        lines.append(" ".join([f"{ord(c):04X}", kind] + parts))
    texts.write_atomically(sys.argv[1], "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
