"""Programs that cannot start under an address-space limit: those built with AddressSanitizer,
MemorySanitizer, ThreadSanitizer or HWAddressSanitizer reserve terabytes of address space
for their shadow memory before main, and end at once (SIGABRT) when RLIMIT_AS refuses it.
Where the tool can bound a run's memory only with RLIMIT_AS (no memory control group of its
own), such an end is the tool's failure, not the program's crash."""

import os
import re
import stat
import struct

from .limits import size
from .status import Status

# Names in a program's symbol tables: the run-time's entry, or its shared library.
ENTRIES = {b"__asan_init": "AddressSanitizer", b"__msan_init": "MemorySanitizer",
           b"__tsan_init": "ThreadSanitizer", b"__hwasan_init": "HWAddressSanitizer"}
LIBRARIES = {b"libasan.so": "AddressSanitizer", b"libtsan.so": "ThreadSanitizer",
             b"libhwasan.so": "HWAddressSanitizer", b"libclang_rt.asan": "AddressSanitizer",
             b"libclang_rt.msan": "MemorySanitizer", b"libclang_rt.tsan": "ThreadSanitizer",
             b"libclang_rt.hwasan": "HWAddressSanitizer"}
# A stripped program with the run-time linked in keeps only its messages.
RESERVES = b"ReserveShadowMemoryRange"
NAMES = (b"HWAddressSanitizer", b"AddressSanitizer", b"MemorySanitizer", b"ThreadSanitizer")
# What the run-times say when the limit refuses their reservation.
REFUSED = re.compile(rb"==\d+==ERROR: (\w+Sanitizer) failed to allocate 0x[0-9a-f]+ "
                     rb"|(ThreadSanitizer): CHECK failed: sanitizer_allocator_primary")
READ_BYTES = 64 << 20
SYMBOLS, STRINGS, DYNAMIC_SYMBOLS, PROGRAM_DATA = 2, 3, 11, 1


def _sections(data: bytes) -> list[tuple[bytes, int, int, int, int]] | None:
    """The ELF's section headers as (name, type, offset, size, link); None when it is no ELF
    file this reader knows."""
    if data[:4] != b"\x7fELF" or len(data) < 64 or data[4] not in (1, 2) or \
            data[5] not in (1, 2):
        return None
    wide, order = data[4] == 2, "<" if data[5] == 1 else ">"
    if wide:
        offset, = struct.unpack_from(order + "Q", data, 0x28)
        entry, count, names = struct.unpack_from(order + "HHH", data, 0x3A)
        layout, fields = order + "IIQQQQIIQQ", (0, 1, 4, 5, 6)
    else:
        offset, = struct.unpack_from(order + "I", data, 0x20)
        entry, count, names = struct.unpack_from(order + "HHH", data, 0x2E)
        layout, fields = order + "IIIIIIIIII", (0, 1, 4, 5, 6)
    if entry < struct.calcsize(layout) or offset + entry * count > len(data):
        return None
    headers = [struct.unpack_from(layout, data, offset + entry * i) for i in range(count)]
    parts = [tuple(header[f] for f in fields) for header in headers]
    if names >= len(parts):
        return None
    table_offset, table_size = parts[names][2], parts[names][3]
    table = data[table_offset:table_offset + table_size]
    result = []
    for name, kind, start, length, link in parts:
        end = table.find(b"\0", name)
        result.append((table[name:end if end >= 0 else None], kind, start, length, link))
    return result


def shadow_runtime(path: str) -> str | None:
    """The sanitizer whose run-time the program carries, if it is one that reserves shadow
    memory; None for any other program, a script, or a file that cannot be read."""
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return None
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            return None
        data = os.read(descriptor, READ_BYTES)
    except OSError:
        return None
    finally:
        os.close(descriptor)
    try:
        sections = _sections(data)
    except struct.error:
        return None
    if sections is None:
        return None
    for _, kind, _, _, link in sections:
        if kind in (SYMBOLS, DYNAMIC_SYMBOLS) and link < len(sections):
            _, _, start, length, _ = sections[link]
            for word in data[start:start + length].split(b"\0"):
                if word in ENTRIES:
                    return ENTRIES[word]
                for library, runtime in LIBRARIES.items():
                    if word.startswith(library):
                        return runtime
    for section, kind, start, length, _ in sections:
        content = data[start:start + length] if section == b".rodata" else b""
        if kind == PROGRAM_DATA and RESERVES in content:
            for named in NAMES:
                if named in content:
                    return named.decode()
    return None


def refused_at_start(stderr: bytes) -> str | None:
    """The sanitizer whose reservation was refused, as the program's own output tells."""
    match = REFUSED.search(stderr[:65536])
    return (match[1] or match[2]).decode() if match else None


def explain(runtime: str, address_bytes: int) -> str:
    """Why the tool cannot run such a program here, and what to change."""
    return (f"the tool cannot bound this program's memory here: it is built with {runtime}, "
            f"which reserves terabytes of address space at start, and without a memory "
            f"control group of its own the tool bounds memory with an address-space limit "
            f"(RLIMIT_AS, {size(address_bytes)}), which refuses that; give the tool a "
            f"writable control group (/sys/fs/cgroup) or build the program without "
            f"-fsanitize")


def conflict(program: str, address_bytes: int) -> str | None:
    """Before a run whose memory is bounded by RLIMIT_AS (address_bytes, 0 for none): the
    tool's own failure to report (status 4) instead of starting the program, or None."""
    runtime = shadow_runtime(program) if address_bytes else None
    return explain(runtime, address_bytes) if runtime else None


def judged(verdict: tuple[Status, str], stderr: bytes, address_bytes: int
           ) -> tuple[Status, str]:
    """After a run whose memory was bounded by RLIMIT_AS (address_bytes, 0 for none): a
    crash that the program's own run-time says was the refused reservation is the tool's
    failure (a script started such a program, say); any other verdict as it is."""
    runtime = refused_at_start(stderr) if address_bytes and verdict[0] == Status.CRASHED \
        else None
    return (Status.USAGE, explain(runtime, address_bytes)) if runtime else verdict
