#!/usr/bin/env python3
"""Checks the pages a reader follows: README.md, CHANGELOG.md and docs/*.md.

- Every relative link (and image) points at a file or folder that exists, and its #anchor, if
  any, at a heading of the page it names (GitHub's heading anchors).
- Every command shown in a sh block is one that CI runs as written: it appears in .ci/run,
  scripts/test.sh or a stage, or it runs a stage (scripts/test.sh runs each one). A block may
  instead be marked, on the line before its fence, as
    <!-- commands run verbatim by scripts/stages/NAME.sh -->   (a stage that reads this page), or
    <!-- commands for a developer's own runs, not run by CI: REASON -->
  and those blocks are listed. A block between <!-- begin NAME --> and <!-- end NAME --> is run
  by the stage that takes it out of the page by that name with scripts/readme-block.sh.
- docs/CONTRIBUTING.md names every stage.

Usage: check-docs.py [ROOT] (the repository by default). Rule: it only reads; it never changes a
page.
"""
import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else Path(__file__).resolve().parents[1]
PAGES = [page for page in [ROOT / "README.md", ROOT / "CHANGELOG.md"] if page.is_file()]
PAGES += sorted((ROOT / "docs").glob("*.md"))
FENCE = re.compile(r"^\s*(`{3,}|~{3,})\s*([\w+-]*)")
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
INLINE_CODE = re.compile(r"`+[^`]*`+")
RUN_BY_STAGE = re.compile(r"^<!-- commands run verbatim by (scripts/stages/[\w.-]+\.sh) -->$")
NOT_RUN = re.compile(r"^<!-- commands for a developer's own runs, not run by CI: (.+) -->$")
NAMED_BLOCK = re.compile(r"^<!-- begin ([\w.-]+) -->$")
STAGE_COMMAND = re.compile(r"^bash (scripts/stages/[\w.-]+\.sh)$")
SHELL_LANGUAGES = {"sh", "bash", "shell", "console"}


def slug(heading):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, spaces to hyphens."""
    text = re.sub(r"`([^`]*)`", r"\1", heading.strip().lower())
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def parse(path):
    """Headings' anchors, links (line, target), and shell blocks (line, marker, commands)."""
    anchors, links, blocks = set(), [], []
    counts = {}
    fence = None
    block = None
    previous = ""
    lines = path.read_text().split("\n")
    for number, line in enumerate(lines, 1):
        opened = FENCE.match(line)
        if fence is not None:
            if opened and opened.group(1)[0] == fence[0] and len(opened.group(1)) >= len(fence) \
                    and not opened.group(2):
                fence = None
                if block is not None:
                    blocks.append(block)
                    block = None
            elif block is not None:
                block["lines"].append((number, line))
            continue
        if opened:
            fence = opened.group(1)
            if opened.group(2) in SHELL_LANGUAGES:
                block = {"line": number, "marker": previous.strip(), "lines": []}
            continue
        heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if heading:
            base = slug(heading.group(1))
            seen = counts.get(base, 0)
            counts[base] = seen + 1
            anchors.add(base if seen == 0 else f"{base}-{seen}")
        for match in LINK.finditer(INLINE_CODE.sub("", line)):
            links.append((number, match.group(1)))
        if line.strip():
            previous = line
    return anchors, links, blocks


def commands(block):
    """The commands of a shell block: comments dropped, continued lines joined."""
    result, pending, start = [], "", None
    for number, line in block["lines"]:
        text = re.sub(r"(^|\s+)#(\s.*)?$", "", line).strip()
        if not text and not pending:
            continue
        if start is None:
            start = number
        if text.endswith("\\"):
            pending += text[:-1].strip() + " "
            continue
        result.append((start, " ".join((pending + text).split())))
        pending, start = "", None
    return result


def extracts(stage_text, page, block_name):
    """Whether a stage reads `page` and takes the block `block_name` out of it."""
    return ("readme-block.sh" in stage_text and page in stage_text
            and re.search(rf"(?<![\w-]){re.escape(block_name)}(?![\w-])", stage_text) is not None)


def ci_lines():
    """Every line of the scripts that CI runs, with its whitespace squeezed."""
    scripts = [ROOT / ".ci" / "run", ROOT / "scripts" / "test.sh"]
    scripts += sorted((ROOT / "scripts" / "stages").glob("*.sh"))
    found = []
    for script in scripts:
        for line in script.read_text().split("\n"):
            found.append(" ".join(line.split()))
    return found


def main():
    errors, not_run = [], []
    parsed = {page: parse(page) for page in PAGES}
    ci = ci_lines()
    test_sh = (ROOT / "scripts" / "test.sh").read_text()
    runs_every_stage = "for stage in scripts/stages/*.sh" in test_sh
    checked_links = checked_commands = 0

    for page, (_, links, blocks) in parsed.items():
        name = page.relative_to(ROOT)
        for number, target in links:
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # a URL: not ours to check offline
            checked_links += 1
            path_part, _, anchor = target.partition("#")
            destination = (page.parent / path_part).resolve() if path_part else page
            if not destination.exists():
                errors.append(f"{name}:{number}: link to {target}: {path_part} does not exist")
                continue
            if anchor:
                if destination.suffix != ".md":
                    errors.append(f"{name}:{number}: link to {target}: an anchor into a non-page")
                    continue
                if destination not in parsed:
                    parsed[destination] = parse(destination)
                if anchor not in parsed[destination][0]:
                    errors.append(f"{name}:{number}: link to {target}: no heading #{anchor} in "
                                  f"{destination.relative_to(ROOT)}")

        for block in blocks:
            by_stage = RUN_BY_STAGE.match(block["marker"])
            reason = NOT_RUN.match(block["marker"])
            shown = commands(block)
            if by_stage:
                stage = ROOT / by_stage.group(1)
                if not stage.is_file():
                    errors.append(f"{name}:{block['line']}: {by_stage.group(1)} does not exist")
                elif str(name) not in stage.read_text():
                    errors.append(f"{name}:{block['line']}: {by_stage.group(1)} does not read "
                                  f"{name}, so it cannot run these commands as written")
                checked_commands += len(shown)
                continue
            named = NAMED_BLOCK.match(block["marker"])
            if named:
                runners = [stage for stage in sorted((ROOT / "scripts" / "stages").glob("*.sh"))
                           if extracts(stage.read_text(), str(name), named.group(1))]
                if not runners:
                    errors.append(f"{name}:{block['line']}: no stage takes the block "
                                  f"'{named.group(1)}' out of {name} with readme-block.sh")
                checked_commands += len(shown)
                continue
            if reason:
                not_run += [f"{name}:{number}: {command} ({reason.group(1)})"
                            for number, command in shown]
                continue
            for number, command in shown:
                checked_commands += 1
                stage = STAGE_COMMAND.match(command)
                if stage and runs_every_stage and (ROOT / stage.group(1)).is_file():
                    continue
                if not any(command in line for line in ci):
                    errors.append(f"{name}:{number}: `{command}` is shown, but no CI script runs "
                                  "it as written")

    contributing = (ROOT / "docs" / "CONTRIBUTING.md").read_text()
    for stage in sorted((ROOT / "scripts" / "stages").glob("*.sh")):
        if f"`{stage.name}`" not in contributing:
            errors.append(f"docs/CONTRIBUTING.md: the stage {stage.name} is not described")

    for line in not_run:
        print(f"not run by CI, as marked: {line}")
    for error in errors:
        print(error, file=sys.stderr)
    if errors:
        return 1
    print(f"{len(PAGES)} pages: {checked_links} relative links and {checked_commands} commands "
          f"checked, {len(not_run)} developer commands marked as not run by CI")
    return 0


if __name__ == "__main__":
    sys.exit(main())
