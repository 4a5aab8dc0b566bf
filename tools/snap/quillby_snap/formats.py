"""A class's grades in the formats grading platforms read: Gradescope's results.json, JUnit
XML (Jenkins, GitLab, CodeGrade), a CSV for the gradebook, and the HTML report. Each takes
the students' records as `grade` writes them to grade.json."""

import csv
import json
import os
import re
import xml.etree.ElementTree as ElementTree

from . import report

MEANINGS = {0: "met", 1: "step not met", 2: "time-out", 3: "crashed or wrong status",
            4: "not built or usage error", 5: "stopped at a limit"}


def test_output(test):
    """A test's output in Markdown: why it failed, then the pictures it named."""
    parts = [test["output"]] if test.get("output") else []
    if test.get("pictures"):
        parts.append("\n".join(f"- picture: `{name}`" for name in test["pictures"]))
    return "\n\n".join(parts)


def gradescope_tests(record, prefix=""):
    return [{"name": prefix + test["name"], "score": 1.0 if test["passed"] else 0.0,
             "max_score": 1.0, "status": "passed" if test["passed"] else "failed",
             "output": test_output(test), "output_format": "md"}
            for test in record["tests"]]


def gradescope_student(record):
    """One student's results.json, as Gradescope's autograder uploads it."""
    return {"score": float(record["score"]), "execution_time": round(record["seconds"]),
            "output": f"**{MEANINGS.get(record['status'], '')}**: {record['summary']}",
            "output_format": "md", "tests": gradescope_tests(record)}


def gradescope_class(records):
    """The class in one results.json: every student's tests, each named for the student."""
    tests = []
    for record in records:
        tests += gradescope_tests(record, f"{record['student']}: ")
    counts = summary_counts(records)
    return {"execution_time": round(sum(r["seconds"] for r in records)),
            "output": f"{len(records)} students: {counts}", "output_format": "md",
            "tests": tests}


COUNTED = {0: "met", 1: "not met", 2: "timed out", 3: "crashed or wrong status",
           4: "not built or usage error", 5: "stopped at a limit"}


def summary_counts(records):
    """"27 met, 1 crashed or wrong status": how many students have each status."""
    statuses = [r["status"] for r in records]
    return ", ".join(f"{statuses.count(s)} {COUNTED[s]}" for s in sorted(COUNTED)
                     if statuses.count(s)) or "none"


def junit(records):
    """A <testsuites> of one <testsuite> a student and one <testcase> a test: a failed test is
    a <failure>, and a test that a build or the tool's own failure kept from running an
    <error>."""
    root = ElementTree.Element("testsuites", name="quillby-snap grade")
    totals = {"tests": 0, "failures": 0, "errors": 0}
    elapsed = 0.0
    for record in records:
        errored = record["status"] == 4
        failed = [t for t in record["tests"] if not t["passed"]]
        suite = ElementTree.SubElement(root, "testsuite", name=clean(record["student"]),
                                       tests=str(len(record["tests"])),
                                       failures=str(0 if errored else len(failed)),
                                       errors=str(len(failed) if errored else 0),
                                       skipped="0", time=f"{record['seconds']:.3f}")
        for test in record["tests"]:
            case = ElementTree.SubElement(suite, "testcase", name=clean(test["name"]),
                                          classname=clean(record["student"]), time="0")
            if not test["passed"]:
                kind = "error" if errored else "failure"
                problem = ElementTree.SubElement(
                    case, kind, message=clean(first_line(test["output"])),
                    type=MEANINGS.get(record["status"], ""))
                problem.text = clean(test_output(test))
        ElementTree.SubElement(suite, "system-out").text = clean(record["summary"])
        totals["tests"] += len(record["tests"])
        totals["failures" if not errored else "errors"] += len(failed)
        elapsed += record["seconds"]
    for key, value in totals.items():
        root.set(key, str(value))
    root.set("time", f"{elapsed:.3f}")
    ElementTree.indent(root)
    return ElementTree.tostring(root, encoding="unicode", xml_declaration=True) + "\n"


def first_line(text):
    return (text or "").split("\n", 1)[0]


# XML 1.0 has no place for most control characters, which a program's titles may hold.
NOT_XML = re.compile("[^\t\n\r\u0020-\ud7ff\ue000-\ufffd\U00010000-\U0010ffff]")


def clean(text):
    return NOT_XML.sub("\ufffd", text)


def write_csv(records, path):
    with open(path, "w", newline="", encoding="utf-8") as file:
        writer = csv.writer(file)
        writer.writerow(["student", "status", "score", "time", "summary"])
        for record in records:
            writer.writerow([record["student"], record["status"], record["score"],
                             f"{record['seconds']:.2f}", record["summary"]])


def write_json(data, path):
    with open(path, "w", encoding="utf-8") as file:
        json.dump(data, file, indent=1, ensure_ascii=False)
        file.write("\n")


def write_all(records, folders, out):
    """results.json, junit.xml, grades.csv and report.html in out, over the records and the
    run folders they came from."""
    write_json(gradescope_class(records), os.path.join(out, "results.json"))
    with open(os.path.join(out, "junit.xml"), "w", encoding="utf-8") as file:
        file.write(junit(records))
    write_csv(records, os.path.join(out, "grades.csv"))
    with open(os.path.join(out, "report.html"), "w", encoding="utf-8") as file:
        report.write(folders, file)
