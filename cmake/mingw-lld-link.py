#!/usr/bin/env python3
"""The linker MinGW's GCC runs (named in mingw-lld-driver.txt): LLVM's lld,
given copies of the link's objects in which lld can drop what nothing uses.

GCC's -ffunction-sections and -fdata-sections give each function and datum a
section of its own (.text$name, .rdata$name, ...), but on Windows only the
ones of inline functions and templates are COMDAT sections. lld's
--gc-sections drops unreferenced COMDAT sections only and keeps every other
section as a root, so each function of the program, and of every object of
the C++ library that the link takes in, stayed in the executable whether
anything called it or not (22 KB of Korvalinde.exe). In the copies, each such
section is a COMDAT section of its own, its .pdata and .xdata (unwind data)
associated with it: kept if referenced, dropped with it if not. A COMDAT's
"no duplicates" selection keeps the link's meaning: a symbol defined twice is
still an error.

The objects and archives on the command line are copied, and so are the C and
C++ run-time archives GCC names with -l (import libraries are left alone), to
a temporary folder: lld's messages name the copies there.
"""
import os
import struct
import subprocess
import sys
import tempfile

LINKER = "ld.lld"
# The archives of GCC's and MinGW's run time that GCC adds to every link.
RUNTIME_LIBRARIES = {"stdc++", "supc++", "gcc", "gcc_eh", "mingw32", "mingwex", "moldname"}
# Options whose value is the next argument: an output, never an input to copy.
VALUE_OPTIONS = {"-o", "--out-implib", "--output-def", "-Map", "--Map", "-m", "-e", "--entry", "-plugin"}

IMAGE_FILE_MACHINE_AMD64 = 0x8664
IMAGE_SCN_LNK_COMDAT = 0x1000
IMAGE_SYM_CLASS_STATIC = 3
IMAGE_SYM_ABSOLUTE = -1
IMAGE_COMDAT_SELECT_NODUPLICATES = 1
IMAGE_COMDAT_SELECT_ASSOCIATIVE = 5
SYMBOL_SIZE = 18
# The kinds of section GCC makes one of for each function or datum:
# .text$name, and .text.unlikely.name for a function's cold part.
KINDS = (".text", ".rdata", ".data", ".bss", ".xdata", ".pdata")
UNWIND_KINDS = (".xdata", ".pdata")


def kind_of(name):
    """('.text', '$f') for '.text$f', ('.pdata', '.unlikely.f') for
    '.pdata.unlikely.f'; None for a section of no single function or datum."""
    for kind in KINDS:
        if name.startswith(kind) and len(name) > len(kind) and name[len(kind)] in "$.":
            return kind, name[len(kind):]
    return None


def symbol_at(data, table, index):
    """(value, section number, type, storage class, auxiliary records)."""
    return struct.unpack_from("<IhHBB", data, table + index * SYMBOL_SIZE + 8)


def with_comdat_sections(data):
    """The object `data` with its function and datum sections made COMDAT;
    `data` itself if it is no plain x86-64 COFF object (an import member,
    a big object) or has no such section."""
    if len(data) < 20:
        return data
    machine, count, _, table, symbols, optional_size, _ = struct.unpack_from("<HHIIIHH", data, 0)
    if machine != IMAGE_FILE_MACHINE_AMD64 or table == 0:
        return data
    strings = table + symbols * SYMBOL_SIZE
    if strings + 4 > len(data) or strings + struct.unpack_from("<I", data, strings)[0] != len(data):
        return data  # the string table does not end the file: new symbols would need it moved
    out = bytearray(data)

    headers = []  # (offset of the section header, name, characteristics)
    for index in range(count):
        at = 20 + optional_size + index * 40
        name = data[at:at + 8].rstrip(b"\0").decode("latin-1")
        if name.startswith("/"):
            start = strings + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode("latin-1")
        headers.append((at, name, struct.unpack_from("<I", data, at + 36)[0]))
    numbers = {name: number for number, (_, name, _) in enumerate(headers, 1)}
    wanted = {number for number, (_, name, flags) in enumerate(headers, 1)
              if kind_of(name) and not flags & IMAGE_SCN_LNK_COMDAT}
    if not wanted:
        return data

    # lld reads the first static symbol of a section that has an auxiliary
    # record as the section's definition. A static function's record (the
    # function-definition kind) would be misread so: it becomes an absolute
    # symbol of its own, which nothing refers to.
    index = 0
    while index < symbols:
        _, section, type_, storage, aux = symbol_at(out, table, index)
        if section in wanted and storage == IMAGE_SYM_CLASS_STATIC and aux == 1 and type_ != 0:
            at = table + index * SYMBOL_SIZE
            out[at + 17] = 0
            out[at + 18:at + 36] = b".fnaux\0\0" + struct.pack("<IhHBB", 0, IMAGE_SYM_ABSOLUTE, 0,
                                                               IMAGE_SYM_CLASS_STATIC, 0)
            aux = 0
        index += 1 + aux

    # Each section's definition symbol, and the sections where a symbol follows
    # it: that symbol leads the COMDAT.
    definition = {}
    led = set()
    index = 0
    while index < symbols:
        _, section, _, storage, aux = symbol_at(out, table, index)
        if section in definition:
            led.add(section)
        elif section in wanted and storage == IMAGE_SYM_CLASS_STATIC and aux >= 1:
            definition[section] = index
        index += 1 + aux

    selection = {}  # section number: (selection, associated section number)
    for number in wanted:
        kind, rest = kind_of(headers[number - 1][1])
        if kind not in UNWIND_KINDS:
            selection[number] = (IMAGE_COMDAT_SELECT_NODUPLICATES, 0)
    for number in wanted:
        kind, rest = kind_of(headers[number - 1][1])
        function = numbers.get(".text" + rest)
        if kind in UNWIND_KINDS and function in selection:
            selection[number] = (IMAGE_COMDAT_SELECT_ASSOCIATIVE, function)

    appended = bytearray()
    for number, (select, associated) in sorted(selection.items()):
        at, _, flags = headers[number - 1]
        struct.pack_into("<I", out, at + 36, flags | IMAGE_SCN_LNK_COMDAT)
        if number in definition:
            aux = table + (definition[number] + 1) * SYMBOL_SIZE
            struct.pack_into("<HB", out, aux + 12, associated, select)
            name = bytes(out[table + definition[number] * SYMBOL_SIZE:][:8])
        else:
            # No definition symbol (GCC's C++ library has none for unwind
            # data): one is added, named like the section.
            name = data[at:at + 8]
            if name.startswith(b"/"):
                name = struct.pack("<II", 0, int(name.rstrip(b"\0")[1:]))
            size = struct.unpack_from("<I", data, at + 16)[0]
            relocations, lines = struct.unpack_from("<HH", data, at + 32)
            appended += name + struct.pack("<IhHBB", 0, number, 0, IMAGE_SYM_CLASS_STATIC, 1)
            appended += struct.pack("<IHHIHB3x", size, relocations, lines, 0, associated, select)
        if select != IMAGE_COMDAT_SELECT_ASSOCIATIVE and (number not in definition or number not in led):
            # A static leader: it takes part in no choice between objects.
            appended += name + struct.pack("<IhHBB", 0, number, 0, IMAGE_SYM_CLASS_STATIC, 0)
    struct.pack_into("<I", out, 12, symbols + len(appended) // SYMBOL_SIZE)
    return bytes(out[:strings]) + bytes(appended) + bytes(out[strings:])


def archive_with_comdat_sections(data):
    """A GNU archive of the members of `data`, each made as with_comdat_sections;
    `data` itself if it is no GNU archive with a symbol index."""
    if not data.startswith(b"!<arch>\n"):
        return data
    members = []  # [header, contents]
    at = 8
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        members.append([bytearray(header), data[at + 60:at + 60 + size]])
        at += 60 + size + (size & 1)
    if not members or members[0][0][:16].rstrip() != b"/":
        return data
    old_offsets = []
    at = 8
    for header, contents in members:
        old_offsets.append(at)
        at += 60 + len(contents) + (len(contents) & 1)
    new_offsets = {}
    at = 8
    for old, member in zip(old_offsets, members):
        if member[0][:16].rstrip() not in (b"/", b"//"):  # neither the symbol index nor the long names
            member[1] = with_comdat_sections(member[1])
            member[0][48:58] = str(len(member[1])).ljust(10).encode()
        new_offsets[old] = at
        at += 60 + len(member[1]) + (len(member[1]) & 1)
    index = bytearray(members[0][1])
    (entries,) = struct.unpack_from(">I", index, 0)
    for entry in range(entries):
        (old,) = struct.unpack_from(">I", index, 4 + entry * 4)
        struct.pack_into(">I", index, 4 + entry * 4, new_offsets[old])
    members[0][1] = bytes(index)
    parts = [b"!<arch>\n"]
    for header, contents in members:
        parts += [bytes(header), contents, b"\n" if len(contents) & 1 else b""]
    return b"".join(parts)


def copy(path, folder, serial):
    with open(path, "rb") as source:
        data = source.read()
    made = archive_with_comdat_sections(data) if data.startswith(b"!<arch>\n") else with_comdat_sections(data)
    if made is data:
        return path
    target = os.path.join(folder, f"{serial}-{os.path.basename(path)}")
    with open(target, "wb") as out:
        out.write(made)
    return target


def find_library(name, directories):
    for directory in directories:
        candidate = os.path.join(directory, f"lib{name}.a")
        if os.path.isfile(candidate):
            return candidate
    return None


def response_file(path):
    """The arguments in a response file, split as GCC's libiberty writes
    them: at white space, outside quotes, a backslash escaping a character."""
    with open(path, encoding="utf-8", errors="surrogateescape") as source:
        text = source.read()
    arguments, current, quote, started, at = [], [], None, False, 0
    while at < len(text):
        char = text[at]
        if char == "\\" and at + 1 < len(text):
            current.append(text[at + 1])
            started, at = True, at + 2
            continue
        if quote:
            if char == quote:
                quote = None
            else:
                current.append(char)
        elif char in "'\"":
            quote, started = char, True
        elif char.isspace():
            if started:
                arguments.append("".join(current))
            current, started = [], False
        else:
            current.append(char)
            started = True
        at += 1
    if started:
        arguments.append("".join(current))
    return arguments


def expanded(arguments):
    """The arguments with GCC's response files (@file) read in."""
    result = []
    for argument in arguments:
        if argument.startswith("@") and os.path.isfile(argument[1:]):
            result += expanded(response_file(argument[1:]))
        else:
            result.append(argument)
    return result


def main(arguments):
    arguments = expanded(arguments)
    directories = [a[2:] for a in arguments if a.startswith("-L") and len(a) > 2]
    with tempfile.TemporaryDirectory(prefix="mingw-lld-") as folder:
        command = [LINKER]
        for serial, argument in enumerate(arguments):
            if serial > 0 and arguments[serial - 1] in VALUE_OPTIONS:
                pass
            elif argument.startswith("-l") and argument[2:] in RUNTIME_LIBRARIES:
                library = find_library(argument[2:], directories)
                argument = copy(library, folder, serial) if library else argument
            elif not argument.startswith("-") and argument.endswith((".o", ".obj", ".a")) \
                    and os.path.isfile(argument):
                argument = copy(argument, folder, serial)
            command.append(argument)
        return subprocess.call(command)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
