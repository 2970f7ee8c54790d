#!/usr/bin/env python3
"""Fails a test run that skipped anything, unless every skip gives a reason README.md allows.

Usage: check-skips.py CTEST_JUNIT_XML README_MD

Reads ctest's JUnit report (ctest --output-junit, with the output of passed tests kept whole):
a test that ctest counts as skipped or not run, and every skip inside a test that passed, which
ctest shows as passed: Qt Test's "SKIP   :" lines and Python unittest's "... skipped '...'" lines.
A test that ctest skipped gives its reason on a line of its own that starts with "SKIP: ".
The allowed reasons are the backquoted texts that start the list items under the README's heading
"Skipped tests"; a skip is allowed when its line ends with one of them.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

HEADING = re.compile(r"^#+ Skipped tests\s*$")
ALLOWED_ITEM = re.compile(r"^- `([^`]+)`")
QT_SKIP = re.compile(r"^SKIP\s+:\s+(.*)$")
PYTHON_SKIP = re.compile(r"^(.*) \.\.\. skipped '(.*)'$")
SHELL_SKIP = re.compile(r"^SKIP: (.*)$")


def allowed_reasons(readme):
    reasons, inside = [], False
    with open(readme, encoding="utf-8") as text:
        for line in text:
            if line.startswith("#"):
                inside = bool(HEADING.match(line))
            elif inside and (item := ALLOWED_ITEM.match(line)):
                reasons.append(item.group(1))
    return reasons


def skips_in(output):
    """Each skip the output tells of, as the text that should end with its reason."""
    for line in output.splitlines():
        line = line.rstrip()
        for pattern in (QT_SKIP, SHELL_SKIP):
            if found := pattern.match(line):
                yield found.group(1)
        if found := PYTHON_SKIP.match(line):
            yield f"{found.group(1)} {found.group(2)}"


def main():
    report, readme = sys.argv[1:3]
    reasons = allowed_reasons(readme)
    refused, allowed = [], []
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        name = case.get("name")
        output = case.findtext("system-out") or ""
        skips = list(skips_in(output))
        skipped = case.find("skipped")
        if skipped is not None and not skips:
            message = skipped.get("message") or case.get("status") or "no reason given"
            refused.append(f"{name}: skipped as a whole ({message}), no reason on a 'SKIP: ' line")
        for skip in skips:
            target = allowed if any(skip.endswith(reason) for reason in reasons) else refused
            target.append(f"{name}: {skip}")
    for line in allowed:
        print(f"skipped, for a reason README.md allows: {line}")
    for line in refused:
        print(f"SKIPPED, and README.md allows no such reason: {line}")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
