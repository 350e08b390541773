#!/usr/bin/env python3
"""Checks what the Codex hook installer wrote with Python's own TOML reader (tomllib), which shares
no code with the parser the installer reads and checks its files with (toml++). The Codex fuzz
target runs it once and hands it one check a line, as JSON:

    {"path": the configuration file's path,
     "original": the file's text before (null when it was not UTF-8),
     "result": the file's text as written,
     "commands": {event: the one command of ours it must run} after install, null after uninstall}

and reads one line back for each: "ok", or the property that does not hold. The properties: the
result is TOML; for each of the three events, the handlers Codex runs as commands that run the
hook tool are exactly the one of ours after install and none after uninstall; where the original
is TOML, everything but those events' hooks and Codex's trust records is as it was, and every
trust record of another file than this one is kept as it was; where it is not, all that follows
its last begin marker is the start of a block cut short at the very end of the file. New lines
break as the file's own do, a last line without a line break keeps none, and uninstall leaves no
empty block."""
import json
import math
import re
import sys
import tomllib

EVENTS = ("SessionStart", "UserPromptSubmit", "Stop")
BEGIN_MARKERS = ("# >>> corvane hooks (managed block — do not edit)", "# >>> quenfold hooks (managed block — do not edit)")
END_MARKERS = ("# <<< corvane hooks", "# <<< quenfold hooks")
# The lines a block holds between its markers, whole; a "hooks" line by its start.
GROUP_HEADERS = tuple("[[hooks." + event + "]]" for event in EVENTS)
HANDLER_START = 'hooks = [{ type = "command", command = "'
TOOL_NAMES = ("corvane-hook", "quenfold-hook")
# Unicode's White_Space, where the installer splits a command into words.
WHITE_SPACE = re.compile("[\t\n\x0b\x0c\r \x85\xa0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+")


def parsed(text):
    """The TOML document, or None where it is not one (or nests too deep to be read here). A
    byte-order mark at the start is read as Codex reads it: as if it were not there."""
    if text is None:
        return None
    text = text.removeprefix("\ufeff")
    try:
        return tomllib.loads(text)
    except (tomllib.TOMLDecodeError, RecursionError, ValueError):
        return None


def names_the_tool(command):
    """Whether a command runs the hook tool: a word of it, quotes trimmed from both ends, whose
    last path component is the tool's name or its former name."""
    for word in WHITE_SPACE.split(command):
        word = word.strip("'\"")
        if not word:
            continue
        trimmed = word.rstrip("/") or "/"
        if trimmed.rsplit("/", 1)[-1] in TOOL_NAMES:
            return True
    return False


def tool_commands(root, event):
    """The commands of the event's handlers that Codex runs as commands and that run the tool."""
    hooks = root.get("hooks")
    groups = hooks.get(event) if isinstance(hooks, dict) else None
    found = []
    for group in groups if isinstance(groups, list) else []:
        handlers = group.get("hooks") if isinstance(group, dict) else None
        for handler in handlers if isinstance(handlers, list) else []:
            if not isinstance(handler, dict) or handler.get("type") != "command":
                continue
            command = handler.get("command")
            if isinstance(command, str) and names_the_tool(command):
                found.append(command)
    return found


def comparable(value):
    """The value with every NaN made equal to every other."""
    if isinstance(value, dict):
        return {key: comparable(item) for key, item in value.items()}
    if isinstance(value, list):
        return [comparable(item) for item in value]
    if isinstance(value, float) and math.isnan(value):
        return "NaN"
    return value


def others(root):
    """Everything but the events' hooks and Codex's trust records."""
    root = dict(root)
    hooks = root.get("hooks")
    if isinstance(hooks, dict):
        hooks = {key: value for key, value in hooks.items() if key not in EVENTS and key != "state"}
        if hooks:
            root["hooks"] = hooks
        else:
            del root["hooks"]
    return comparable(root)


def standardized(path):
    """The path with "//", "/./" and "/../" taken out lexically, never through links."""
    if not path:
        return ""
    absolute = path.startswith("/")
    parts = []
    for part in path.split("/"):
        if part in ("", "."):
            continue
        if part == "..":
            if parts and parts[-1] != "..":
                parts.pop()
            elif not absolute:
                parts.append(part)
            continue
        parts.append(part)
    result = ("/" if absolute else "") + "/".join(parts)
    return result or "."


def record_path(key):
    """The path a trust record's key names ("<path>:<event>:<group>:<handler>", the last three
    parts taken from the end, group and handler of one to nine digits), or None."""
    third = key.rfind(":")
    second = key.rfind(":", 0, third) if third > 0 else -1
    first = key.rfind(":", 0, second) if second > 0 else -1
    if first < 0:
        return None
    for number in (key[second + 1:third], key[third + 1:]):
        if not 1 <= len(number) <= 9 or not all("0" <= c <= "9" for c in number):
            return None
    return key[:first]


def other_records(root, path):
    """Codex's trust records of other files than `path`."""
    hooks = root.get("hooks")
    state = hooks.get("state") if isinstance(hooks, dict) else None
    if not isinstance(state, dict):
        return {}
    mine = standardized(path)
    kept = {}
    for key, value in state.items():
        named = record_path(key)
        if named is None or standardized(named) != mine:
            kept[key] = comparable(value)
    return kept


def only_a_block_cut_short(text):
    """Whether the text is TOML but for a block's last group cut short at the very end: after its
    last begin marker, a line that begins a group's header, whole or cut short, then at most the
    start of a "hooks" line, with nothing but blank lines after; and the text ahead of that
    header TOML. Such a block may be written anew."""
    lines = text.removeprefix("\ufeff").split("\n")
    bare = [line.removesuffix("\r").strip(" \t") for line in lines]
    begins = [index for index, line in enumerate(lines) if line.startswith(BEGIN_MARKERS)]
    if not begins:
        return False
    headers = [index for index in range(begins[-1] + 1, len(lines))
               if bare[index] and any(header.startswith(bare[index]) for header in GROUP_HEADERS)]
    if not headers:
        return False
    rest = [line for line in bare[headers[-1] + 1:] if line]
    if len(rest) > 1 or (rest and not (HANDLER_START.startswith(rest[0]) or rest[0].startswith(HANDLER_START))):
        return False
    # Each line keeps its break: a carriage return left last, with no line feed after it, is no TOML.
    return parsed("".join(line + "\n" for line in lines[:headers[-1]])) is not None


def broken_lines(original, result, uninstalled):
    """What does not hold of the lines written, or None: in a file whose every line break is a
    carriage return and a line feed, so is every one written; a file whose last line has no
    line break keeps none (but for a block cut short at its end, written anew); and uninstall
    leaves no begin marker with nothing but an end marker after it. A byte-order mark at the start
    is no line: a file that holds nothing else is empty."""
    original = original.removeprefix("\ufeff") if original is not None else None
    if original:
        breaks = re.findall("\r?\n", original)
        if breaks and all(b == "\r\n" for b in breaks) and "\n" in re.findall("\r?\n", result):
            return "new lines take the file's own line break"
        if not original.endswith("\n") and result.endswith("\n") and not only_a_block_cut_short(original):
            return "a last line without a line break keeps none"
    if uninstalled:
        lines = [line.removesuffix("\r") for line in result.split("\n") if line.strip(" \t\r")]
        for line, following in zip(lines, lines[1:]):
            if line.startswith(BEGIN_MARKERS) and following.startswith(END_MARKERS):
                return "uninstall leaves no empty block"
    return None


def broken(check):
    """The property that does not hold, or None."""
    result = parsed(check["result"])
    if result is None:
        return "a written file is TOML"
    if check["original"] is not None and parsed(check["original"]) is None and not only_a_block_cut_short(
            check["original"]):
        return "a file that is not TOML is written only where a block is cut short at its very end"
    commands = check["commands"]
    for event in EVENTS:
        expected = [commands[event]] if commands is not None else []
        if tool_commands(result, event) != expected:
            return ("an installed file runs the tool once per event, as installed" if commands is not None
                    else "uninstall leaves no hook running the tool") + " (" + event + ")"
    if problem := broken_lines(check["original"], check["result"], check["commands"] is None):
        return problem
    original = parsed(check["original"])
    if original is None:
        return None
    try:
        if others(original) != others(result):
            return "everything but the hooks and Codex's records is kept"
        records = other_records(result, check["path"])
        for key, value in other_records(original, check["path"]).items():
            if records.get(key) != value:
                return "Codex's records of other files are kept"
    except RecursionError:
        return None
    return None


def main():
    sys.setrecursionlimit(10000)
    for line in sys.stdin.buffer:
        verdict = broken(json.loads(line))
        sys.stdout.write("ok\n" if verdict is None else verdict + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
