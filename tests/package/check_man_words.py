#!/usr/bin/env python3
"""Checks that a manual page renders its words as its source spells them: every word of the page
as man shows it must be a word of the source. Words run together by a macro that joins its
arguments without a blank (".BR --lang ). It is" gives "(see --lang).Itis...") are words the
source never has. Usage: check_man_words.py PAGE.1[.gz]; prints the words that are not the
source's, with the rendered line they stand in, and exits 1 when there are any."""
import gzip
import os
import re
import subprocess
import sys

# Letters and digits of the pages' two languages; any other character ends a word.
WORD = re.compile(r"[0-9A-Za-zА-Яа-яЁё]+")
# Escapes that change the font or stand for nothing join the letters around them; every other
# escape (a special character, a hyphen, a blank that does not break) stands between words.
JOINING = re.compile(r"\\f(?:\[[^\]]*\]|\(..|.)|\\&|\\c")
SEPARATING = re.compile(r"\\(?:\[[^\]]*\]|\(..|\*\(..|\*.|.)")


def source_words(text):
    words = set()
    for line in text.splitlines():
        if line.startswith(('.\\"', "'\\\"")):
            continue
        line = JOINING.sub("", line)
        line = SEPARATING.sub(" ", line)
        if line.startswith("."):
            # The request's own name is not shown; its arguments are (none but escapes: ".B \-\-").
            parts = line.split(None, 1)
            line = parts[1] if len(parts) > 1 else ""
        words.update(WORD.findall(line))
    return words


def rendered(page):
    # A line long enough for no word to be hyphenated at its end.
    result = subprocess.run(["groff", "-man", "-Kutf8", "-Tutf8", "-P-cbou", "-rLL=300n", "-rHY=0", page],
                            capture_output=True, text=True, check=True)
    return result.stdout


def main():
    page = sys.argv[1]
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt", encoding="utf-8") as f:
        source = f.read()
    plain = page
    if page.endswith(".gz"):
        plain = os.path.join(os.environ.get("TMPDIR", "/tmp"), "check_man_words_%d.1" % os.getpid())
        with open(plain, "w", encoding="utf-8") as f:
            f.write(source)
    try:
        output = rendered(plain)
    finally:
        if plain != page:
            os.unlink(plain)
    known = source_words(source)
    faults = []
    for line in output.splitlines():
        for word in WORD.findall(line):
            if word not in known:
                faults.append((word, line.strip()))
    for word, line in faults:
        print(f"{os.path.basename(page)}: '{word}' is not a word of the source: {line}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
