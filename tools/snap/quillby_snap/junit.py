"""Grades as JUnit XML, as Jenkins, GitLab and CodeGrade read it: a <testsuites> of one
<testsuite> a student and one <testcase> a test, a test not passed a <failure>, or an <error>
where the student was not built or the tool could not grade. A suite's <system-out> gives the
student's summary and isolation level, which its <properties> also name, except in the file
for CodeGrade, which takes no <properties>. CodeGrade's Unit Test step reads the file at
$CG_JUNIT_XML_LOCATION and scores the share of test cases passed, each the same."""

import xml.etree.ElementTree as ElementTree
from collections.abc import Mapping, Sequence

from . import formats, scored
from .formats import Record
from .marks import NONE, Marks

LOCATION = "CG_JUNIT_XML_LOCATION"


def clean(text: str, characters: int = scored.TEXT_CHARACTERS) -> str:
    """The text bounded, with what XML cannot hold replaced."""
    return formats.clean(scored.clip(text, characters))


def suite(root: ElementTree.Element, record: Record, marks: Marks,
          properties: bool) -> dict[str, int]:
    """The student's <testsuite>, and its counts."""
    tests = scored.scored(record, marks)
    errored = not scored.graded(record)
    failed = sum(1 for t in tests if not t.passed)
    student = clean(str(record["student"]), scored.NAME_CHARACTERS)
    counts = {"tests": len(tests), "failures": 0 if errored else failed,
              "errors": failed if errored else 0}
    attributes = {"name": student, **{k: str(v) for k, v in counts.items()}, "skipped": "0",
                  "time": f"{float(record['seconds']):.3f}"}
    element = ElementTree.SubElement(root, "testsuite", attributes)
    if properties:
        ElementTree.SubElement(ElementTree.SubElement(element, "properties"), "property",
                               name="isolation", value=formats.level(record))
    for test in tests:
        case = ElementTree.SubElement(element, "testcase", name=clean(test.name),
                                      classname=student, time="0")
        if not test.passed:
            problem = ElementTree.SubElement(
                case, "error" if errored else "failure",
                message=clean(formats.first_line(test.output), scored.NAME_CHARACTERS),
                type=formats.meaning(record["status"]))
            problem.text = clean(formats.test_output({"output": test.output,
                                                      "pictures": list(test.pictures)}))
    ElementTree.SubElement(element, "system-out").text = clean(
        scored.summary(record)) + "\n" + formats.level_words(formats.level(record))
    return counts


def junit(records: Sequence[Record], marks: Marks = NONE, properties: bool = True) -> str:
    """The XML; without properties, as CodeGrade takes it."""
    root = ElementTree.Element("testsuites", name="quillby-snap grade")
    totals = {"tests": 0, "failures": 0, "errors": 0}
    for record in records:
        for key, value in suite(root, record, marks, properties).items():
            totals[key] += value
    for key, value in totals.items():
        root.set(key, str(value))
    root.set("time", f"{sum(float(r['seconds']) for r in records):.3f}")
    ElementTree.indent(root)
    return ElementTree.tostring(root, encoding="unicode", xml_declaration=True) + "\n"


def write(records: Sequence[Record], path: str, marks: Marks = NONE,
          properties: bool = True) -> None:
    with open(path, "w", encoding="utf-8") as file:
        file.write(junit(records, marks, properties))


def write_for_codegrade(records: Sequence[Record], environment: Mapping[str, str],
                        marks: Marks = NONE) -> bool:
    """Writes the grades where CodeGrade's Unit Test step looks for them, when it runs the
    tool; whether it did."""
    path = environment.get(LOCATION)
    if not path:
        return False
    write(records, path, marks, properties=False)
    return True
