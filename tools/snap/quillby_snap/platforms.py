"""Every grading platform's results, from the records as grade.json holds them (with their
marks): each student's in its run folder, and the class's in the output folder, which
CodeGrade also finds where its variable says."""

import os
from collections.abc import Mapping, Sequence

from . import autolab, classroom, formats, gradescope, junit, prairielearn, report
from .formats import Record

# A student's run folder: the file each platform reads.
STUDENT_FILES = {"gradescope": "results.json", "prairielearn": "prairielearn.json",
                 "classroom": "classroom.b64", "autolab": "autolab.json"}


def write_student(record: Record, run: str) -> None:
    """The student's results for every platform, in the run folder."""
    formats.write_json(gradescope.student(formats.gradescope_student(record), record),
                       os.path.join(run, STUDENT_FILES["gradescope"]))
    prairielearn.write(record, run, os.path.join(run, STUDENT_FILES["prairielearn"]))
    classroom.write(record, os.path.join(run, STUDENT_FILES["classroom"]))
    autolab.write(record, os.path.join(run, STUDENT_FILES["autolab"]))


def write_class(records: Sequence[Record], folders: Sequence[str], out: str,
                environment: Mapping[str, str]) -> None:
    """results.json, junit.xml, grades.csv and report.html in out, over the records and the
    run folders they came from; junit.xml at $CG_JUNIT_XML_LOCATION too, when it is set."""
    formats.write_json(gradescope.whole_class(formats.gradescope_class(records), records),
                       os.path.join(out, "results.json"))
    junit.write(records, os.path.join(out, "junit.xml"))
    junit.write_for_codegrade(records, environment)
    formats.write_csv(records, os.path.join(out, "grades.csv"))
    with open(os.path.join(out, "report.html"), "w", encoding="utf-8") as file:
        report.write(folders, file)
