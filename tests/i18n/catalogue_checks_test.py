#!/usr/bin/env python3
"""The catalogue compiler refuses what would break a screen: each bad translation fails the build
with its message id and the rule it breaks; a good catalogue compiles."""
import os
import subprocess
import sys
import tempfile

ROOT, COMPILER = sys.argv[1], sys.argv[2]

HEADER = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'


def entry(msgid, msgstr):
    return f'msgid "{msgid}"\nmsgstr "{msgstr}"\n\n'


# (what, catalogue entries, expected in the message; None: compiles)
CASES = [
    ("fits", entry("Ждите !!!", "Wait !!!"), None),
    ("fuzzy is ignored", "#, fuzzy\n" + entry("Ждите !!!", "Please wait a long time !!!"), None),
    ("too long", entry("Ждите !!!", "Please wait !!!"), "msgid 'Ждите !!!': the translation has 15 characters; the limit is 9"),
    ("fixed field", entry("порядковый номер      ", "the number"), "exactly 22"),
    ("menu cell", entry("Анализ", "Analysis of all results"), "the limit is 18"),
    ("not in the code page", entry("Ждите !!!", "Wait ✓"), "is not in code page 866"),
    ("conversions", entry("%d цепочек.", "%s chains"), "printf conversions"),
    ("lost conversion", entry("%d цепочек.", "chains"), "printf conversions"),
    ("twice translated", entry("Внимание !!!", "Ждите !!!"), "translated twice"),
    ("window title", entry("Изучение явления резонанса", "Résonance ✓"), "is not in code page 866"),
    ("context", 'msgctxt "menu"\n' + entry("Анализ", "Analysis"), "msgctxt"),
]

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for what, body, expected in CASES:
        po = os.path.join(tmp, "xx.po")
        with open(po, "w", encoding="utf-8") as f:
            f.write(HEADER + body)
        run = subprocess.run([sys.executable, COMPILER, ROOT, os.path.join(tmp, "out.cpp"), po],
                             capture_output=True, text=True)
        ok = run.returncode == 0 if expected is None else run.returncode != 0 and expected in run.stderr
        if not ok:
            failures += 1
            print(f"{what}: exit {run.returncode}, expected {expected!r}; stderr:\n{run.stderr}")
sys.exit(1 if failures else 0)
