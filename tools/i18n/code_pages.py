"""The 8-bit code pages a catalogue may name in its header (X-Code-Page), and the table of each
language's bytes inside the program.

The program's own texts are code page 866. A code page that has every Russian letter at its
CP866 byte (CP866 itself, CP1125) is a language's table as it is, so that an untranslated text
shows its Russian. A code page without them (the Latin ones) cannot show the Russian of an
untranslated text: such a language's table is CP866 whose box-drawing and unused signs, which no
screen text holds, give their places to the code page's letters and signs, those that the
catalogue uses first.
"""
import unicodedata

# The names a catalogue may give, and Python's codec of each. A new one needs its letters in the
# fonts (tools/fontgen), which the build checks.
SUPPORTED = {"CP866": "cp866", "CP1125": "cp1125", "CP850": "cp850", "CP852": "cp852"}
# What each is for, for the translators.
USES = {"CP866": "Russian's; English", "CP1125": "Ukrainian", "CP850": "Western European",
        "CP852": "Central European"}
SOURCE = "CP866"


def standard(name):
    """The 256 characters of a code page, byte by byte."""
    return [bytes([b]).decode(SUPPORTED[name]) for b in range(256)]


CP866 = standard(SOURCE)
_RUSSIAN = [c for c in CP866 if "\u0410" <= c <= "\u044f" or c in "Ёё"]


def holds_russian(name):
    """Whether the code page has every Russian letter at the byte CP866 gives it."""
    page = standard(name)
    return all(page[CP866.index(c)] == c for c in _RUSSIAN)


def _is_drawing(c):
    return "\u2500" <= c <= "\u25ff"


def table(name, used=()):
    """The program's 256 characters for a language whose catalogue names the code page, given the
    characters its texts use; None for a code page that is not supported. Raises ValueError when
    the characters used beyond CP866 do not fit."""
    if name not in SUPPORTED:
        return None
    page = standard(name)
    if holds_russian(name):
        return page
    out = list(CP866)
    wanted = set(page)
    # Box drawing and shades, and the signs this code page lacks: no screen text holds them.
    free = [b for b in range(0x80, 0x100) if _is_drawing(CP866[b]) or
            (CP866[b] not in wanted and CP866[b] not in _RUSSIAN)]
    extra = [c for c in page[0x80:] if c not in CP866 and not _is_drawing(c) and unicodedata.category(c) != "Cc"]
    used_extra = sorted({c for c in used if c in extra})
    rest = [c for c in extra if c not in used_extra]
    letters = [c for c in rest if unicodedata.category(c).startswith("L")]
    signs = [c for c in rest if c not in letters]
    if len(used_extra) > len(free):
        raise ValueError(f"the texts use {len(used_extra)} characters beyond code page 866, "
                         f"and {len(free)} fit beside the Russian letters")
    # Slots left over keep their box drawing, which nothing types or draws.
    for b, c in zip(free, used_extra + letters + signs):
        out[b] = c
    return out


def font_characters(names=None):
    """Every character of the code pages (all supported ones when none are named, the source's
    always) beyond the controls, for the fonts, in order."""
    found = set()
    for name in sorted(set(names or SUPPORTED) | {SOURCE}):
        found.update(c for c in standard(name) if unicodedata.category(c) != "Cc")
    return sorted(found)
