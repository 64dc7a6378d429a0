#!/usr/bin/python3
"""The site's cut-down face has a glyph, in every weight, for every character of
every text the game and the page can show: in its file, or in its first part
(the menu's words before the program runs, in the site's style sheet), which
has a glyph for every character it is declared for and none that the file has.

The texts are found in the sources on their own terms: the string literals of
the program (src/, comments left out), the string and template literals of the
page's scripts, the page's own text and attribute values, and printable ASCII
(digits, the Latin letters of key names, punctuation), which numbers and won
amounts are made of. Usage: font_subset_test.py [SITE_DIR] (default build-web/).
"""
import base64
import io
import os
import re
import sys
import unittest
from html.parser import HTMLParser
from pathlib import Path

from fontTools.ttLib import TTFont

ROOT = Path(__file__).resolve().parents[2]
SITE = Path(sys.argv[1] if len(sys.argv) > 1 else os.environ.get('BORALMI_WEB_DIR', ROOT / 'build-web'))
WEIGHTS = (400, 700, 800)


def literals(text, quotes):
    """The contents of the string literals in C-like source, comments skipped."""
    i, n = 0, len(text)
    while i < n:
        if text.startswith('//', i):
            end = text.find('\n', i)
            i = n if end < 0 else end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            i = n if end < 0 else end + 2
        elif text.startswith('R"', i) and '"' in quotes:  # C++ raw string R"delim(...)delim"
            open_paren = text.index('(', i)
            delim = text[i + 2:open_paren]
            end = text.index(')' + delim + '"', open_paren)
            yield text[open_paren + 1:end]
            i = end + len(delim) + 2
        elif text[i] in quotes:
            quote, j, body = text[i], i + 1, []
            while j < n and text[j] != quote:
                if text[j] == '\\':
                    j += 1  # an escape: its letter is not shown
                else:
                    body.append(text[j])
                j += 1
            yield ''.join(body)
            i = j + 1
        elif text[i] == "'" and "'" not in quotes:
            if i > 0 and text[i - 1].isalnum():  # a digit separator: 1'000'000
                i += 1
                continue
            end = text.find("'", i + (3 if text[i + 1] == '\\' else 2))  # a character literal
            i = end + 1
        else:
            i += 1


class PageText(HTMLParser):
    """Text and attribute values of a page, leaving out its style and script."""

    def __init__(self):
        super().__init__()
        self.parts = []
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        self.skip += tag in ('style', 'script')
        self.parts.extend(value for _, value in attrs if value)

    def handle_endtag(self, tag):
        self.skip -= tag in ('style', 'script')

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def shown_texts():
    """(where, text) for every text the game and the page can show."""
    for path in sorted((ROOT / 'src').rglob('*')):
        if path.suffix in ('.h', '.cc'):
            for text in literals(path.read_text(encoding='utf-8'), '"'):
                yield path.relative_to(ROOT), text
    for path in sorted((ROOT / 'web').glob('*.js')):
        for text in literals(path.read_text(encoding='utf-8'), '"\'`'):
            yield path.relative_to(ROOT), text
    for path in sorted((ROOT / 'web').glob('*.html')):
        parser = PageText()
        parser.feed(path.read_text(encoding='utf-8'))
        for text in parser.parts:
            yield path.relative_to(ROOT), text
    yield 'printable ASCII', ''.join(chr(c) for c in range(0x21, 0x7F))


def first_parts():
    """The face's first part by weight, from the site's style sheet: (declared code points, font)."""
    sheet = (SITE / 'style.css').read_text(encoding='utf-8')
    # The sheet is minified: the family's name may go without its quotes, and no space is kept.
    rules = re.findall(r'@font-face\s*\{\s*font-family:\s*"?Boralmi Gothic"?;\s*font-weight:\s*(\d+);[^}]*?'
                       r'unicode-range:\s*([^;]+);[^}]*?base64,([A-Za-z0-9+/=]+)', sheet)
    parts = {}
    for weight, ranges, data in rules:
        points = set()
        for part in ranges.split(','):
            first, _, last = part.strip()[2:].partition('-')
            points.update(range(int(first, 16), int(last or first, 16) + 1))
        parts[int(weight)] = (points, TTFont(io.BytesIO(base64.b64decode(data))))
    return parts


class FaceCoversShownTexts(unittest.TestCase):
    def faces(self):
        for weight in WEIGHTS:
            path = SITE / 'fonts' / f'boralmi-gothic-{weight}.woff2'
            self.assertTrue(path.exists(), f'{path} is missing: build the site first (make web-build)')
            yield weight, TTFont(path)

    def test_every_shown_character_has_a_glyph_in_every_weight(self):
        needed = {}
        for where, text in shown_texts():
            for c in text:
                if not c.isspace() and c.isprintable():
                    needed.setdefault(c, str(where))
        self.assertGreater(sum(1 for c in needed if '\uac00' <= c <= '\ud7a3'), 200, 'too few Korean syllables found')
        first = first_parts()
        for weight, font in self.faces():
            cmap = set(font.getBestCmap())
            if weight in first:
                cmap |= set(first[weight][1].getBestCmap())
            missing = sorted(f'{c!r} (U+{ord(c):04X}, {where})' for c, where in needed.items() if ord(c) not in cmap)
            self.assertEqual(missing, [], f'weight {weight} lacks glyphs')

    def test_each_weight_is_the_renamed_face_with_its_licence(self):
        for weight, font in self.faces():
            names = font['name']
            self.assertEqual(names.getDebugName(16), 'Boralmi Gothic', weight)
            self.assertNotIn('Nanum', ' '.join(str(r) for r in names.names if r.nameID in (1, 3, 4, 6, 16)))
            self.assertIn('SIL OPEN FONT LICENSE', names.getDebugName(13), weight)
            self.assertIn('NAVER', names.getDebugName(13).upper())
            # Far fewer glyphs than the 20,000 of the whole face.
            self.assertLess(len(font.getGlyphOrder()), 1500, weight)


class FirstPartOfTheFace(unittest.TestCase):
    """The face's first part, written into the site's style sheet."""

    def test_each_weight_has_a_glyph_for_its_whole_range_and_none_its_file_has(self):
        parts = first_parts()
        self.assertEqual(sorted(parts), [400, 800], 'a first part in the two weights of the menu')
        for weight, (points, font) in parts.items():
            cmap = font.getBestCmap()
            self.assertEqual(sorted(p for p in points if p not in cmap), [], weight)
            self.assertIn(ord('보'), points, weight)
            in_file = set(TTFont(SITE / 'fonts' / f'boralmi-gothic-{weight}.woff2').getBestCmap())
            self.assertEqual(sorted(in_file & points), [], f'weight {weight}: a character in both parts')
            names = font['name']
            self.assertEqual(names.getDebugName(16), 'Boralmi Gothic', weight)
            self.assertIn('SIL OPEN FONT LICENSE', names.getDebugName(13), weight)
            # A few hundred glyphs at most: it is carried by every first paint.
            self.assertLess(len(font.getGlyphOrder()), 300, weight)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1])
