"""The lesson lives in one place, lessons/: neither front end (the window's
sources, the page's) carries a sentence of it, nor a tooltip of its own.

    python3 one_source_test.py SOURCE-ROOT
"""
import json
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
lesson = json.loads((root / "lessons/lesson.json").read_text())


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for item in value.values():
            yield from strings(item)
    elif isinstance(value, list):
        for item in value:
            yield from strings(item)


def fragments(text):
    """Runs of seven words of each sentence: a copy of a sentence shows one."""
    for sentence in re.split(r"(?<=[.:;?!])\s+", text):
        words = re.findall(r"[\w'’-]+", sentence)
        for start in range(0, max(len(words) - 6, 0), 7):
            run = words[start:start + 7]
            # Words, not numbers and units: a value's range is no sentence.
            if sum(1 for w in run if w.isalpha() and len(w) > 2) >= 5:
                yield " ".join(run)


taught = set()
for text in strings(lesson):
    taught.update(fragments(text))
guide = re.sub(r"[*_`#|]|\(world:[^)]*\)|!\[[^\]]*\]", " ", (root / "lessons/guide.md").read_text())
taught.update(fragments(" ".join(guide.split())))

sources = [p for d in ("window", "web/page", "web", "src", "platform")
           for p in (root / d).glob("*" if d != "src" else "**/*")
           if p.suffix in (".cpp", ".h", ".js", ".html", ".cjs") and p.is_file()]
# What a program says is in its strings (comments may well speak of the
# same things): the text of every literal, adjacent ones joined.
literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"|`((?:[^`\\]|\\.)*)`')
failures = []
for source in sources:
    text = source.read_text()
    code = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    said = " ".join(a or b for a, b in literal.findall(code))
    words = " ".join(re.findall(r"[\w'’-]+", said))
    for fragment in taught:
        if fragment in words:
            failures.append(f"{source.relative_to(root)} carries the lesson's \"{fragment}\"")
    # Tooltips come from the lesson: none written out in the code.
    for own in re.findall(r'setToolTip\(\s*QStringLiteral\(\s*"[^"]{12,}', text) + \
            re.findall(r'\.title\s*=\s*"[^"]{12,}', text) + re.findall(r'\btitle="[^"]{12,}', text):
        failures.append(f"{source.relative_to(root)} has a tooltip of its own: {own}")

for failure in failures:
    print(failure)
print(f"{len(sources)} sources, {len(taught)} runs of the lesson's words: {len(failures)} copies")
sys.exit(1 if failures else 0)
