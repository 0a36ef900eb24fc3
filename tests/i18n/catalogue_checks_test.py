#!/usr/bin/env python3
"""The catalogue compiler refuses what would break a screen: each bad translation fails the build
with its message id and the rule it breaks; a good catalogue compiles, in the code page its header
names."""
import os
import re
import subprocess
import sys
import tempfile

ROOT, COMPILER = sys.argv[1], sys.argv[2]


def header(code_page=None, name="Xx"):
    fields = ['"Content-Type: text/plain; charset=UTF-8\\n"']
    if name:
        fields.append(f'"X-Language-Name: {name}\\n"')
    if code_page:
        fields.append(f'"X-Code-Page: {code_page}\\n"')
    return 'msgid ""\nmsgstr ""\n' + "\n".join(fields) + "\n\n"


def entry(msgid, msgstr):
    return f'msgid "{msgid}"\nmsgstr "{msgstr}"\n\n'


def high_half(output):
    """The characters of bytes 0x80..0xFF that the compiled catalogue gives its language."""
    found = re.search(r"HIGH_HALF_XX\[128\] = \{([^}]*)\}", output)
    if not found:
        return [chr(0x80 + i) for i in range(128)]  # CP866's own table: no array of its own
    return [chr(int(v, 16)) for v in re.findall(r"0x([0-9A-F]+)", found.group(1))]


def shows(*letters):
    """The table has these characters, the Russian letters at their CP866 bytes (so that an
    untranslated text shows its Russian)."""
    def check(output):
        high = high_half(output)
        return high[0] == "А" and high[0x2F] == "п" and high[0x60] == "р" and all(c in high for c in letters)
    return check


def cp866(output):
    return "HIGH_HALF_XX" not in output


# (what, header, catalogue entries, expected in the message, or None: compiles; a check of the output)
CASES = [
    ("fits", header(), entry("Ждите !!!", "Wait !!!"), None, cp866),
    ("fuzzy is ignored", header(), "#, fuzzy\n" + entry("Ждите !!!", "Please wait a long time !!!"), None, None),
    ("too long", header(), entry("Ждите !!!", "Please wait !!!"),
     "msgid 'Ждите !!!': the translation has 15 characters; the limit is 9", None),
    ("fixed field", header(), entry("порядковый номер      ", "the number"), "exactly 22", None),
    ("menu cell", header(), entry("Анализ", "Analysis of all results"), "the limit is 18", None),
    ("conversions", header(), entry("%d цепочек.", "%s chains"), "printf conversions", None),
    ("lost conversion", header(), entry("%d цепочек.", "chains"), "printf conversions", None),
    ("twice translated", header(), entry("Внимание !!!", "Ждите !!!"), "translated twice", None),
    ("context", header(), 'msgctxt "menu"\n' + entry("Анализ", "Analysis"), "msgctxt", None),
    ("no name", header(name=None), entry("Анализ", "Analysis"), "X-Language-Name", None),
    # The code page: the header's, CP866 when it names none.
    ("not in CP866", header(), entry("Ждите !!!", "Wait ✓"), "'✓' is not in code page CP866", None),
    ("Ukrainian without its code page", header(), entry("Анализ", "Аналіз"), "'і' is not in code page CP866", None),
    ("window title", header(), entry("Изучение явления резонанса", "Résonance"), "is not in code page CP866", None),
    ("CP1125", header("CP1125"), entry("Анализ", "Аналіз ґрунту"), None, shows("і", "ґ")),
    ("CP1125 has no degree sign", header("CP1125"), entry("Ждите !!!", "Чекайте°"), "'°' is not in code page CP1125",
     None),
    ("CP850", header("CP850"), entry("Анализ", "Auswertung"), None, shows("ä", "ß", "é")),
    ("CP850's letters used", header("cp850"), entry("Анализ", "Größe"), None, shows("ö", "ß")),
    ("CP850 has no Polish", header("CP850"), entry("Анализ", "Wyłącz"), "'ł' is not in code page CP850", None),
    ("CP852", header("CP852"), entry("Анализ", "Wyłącz"), None, shows("ł", "ą", "ś")),
    ("unknown code page", header("CP437"), entry("Анализ", "Analysis"), "X-Code-Page 'CP437' is not one", None),
]

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for what, head, body, expected, check in CASES:
        po = os.path.join(tmp, "xx.po")
        out = os.path.join(tmp, "out.cpp")
        with open(po, "w", encoding="utf-8") as f:
            f.write(head + body)
        if os.path.exists(out):
            os.remove(out)
        run = subprocess.run([sys.executable, COMPILER, ROOT, out, po], capture_output=True, text=True)
        ok = run.returncode == 0 if expected is None else run.returncode != 0 and expected in run.stderr
        if ok and check:
            with open(out, encoding="utf-8") as f:
                ok = check(f.read())
        if not ok:
            failures += 1
            print(f"{what}: exit {run.returncode}, expected {expected!r}; stderr:\n{run.stderr}")
    # A table for a program without the report tool leaves out the texts only the tool uses.
    po = os.path.join(tmp, "xx.po")
    out = os.path.join(tmp, "out.cpp")
    with open(po, "w", encoding="utf-8") as f:
        f.write(header() + entry("язык отчета:", "report language:")
                + entry("автосохранение: нельзя записать %s: %s", "autosave: cannot write %s: %s"))
    for left_out, kept, dropped in (([], ["report language:", "autosave: cannot"], []),
                                    (["--leave-out", "tools/"], ["autosave: cannot"], ["report language:"])):
        run = subprocess.run([sys.executable, COMPILER, ROOT, out] + left_out + [po], capture_output=True, text=True)
        with open(out, encoding="utf-8") as f:
            table = f.read()
        if run.returncode != 0 or not all(t in table for t in kept) or any(t in table for t in dropped):
            failures += 1
            print(f"--leave-out {left_out}: exit {run.returncode}, expected {kept} kept and {dropped} left out")
sys.exit(1 if failures else 0)
