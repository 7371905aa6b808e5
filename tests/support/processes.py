"""The processes below a program, read from /proc."""
import pathlib


def _stats():
    """(pid, name, state, parent pid) of every process."""
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            text = stat.read_text()
        except OSError:
            continue  # ended meanwhile
        name = text[text.index("(") + 1:text.rindex(")")]
        state, parent = text.rsplit(")", 1)[1].split()[:2]
        yield int(stat.parent.name), name, state, int(parent)


def children():
    """parent pid -> [(pid, name, state)]."""
    found = {}
    for pid, name, state, parent in _stats():
        found.setdefault(parent, []).append((pid, name, state))
    return found


def tree(root):
    """The root's pid and those of all its descendants."""
    below = children()
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(child for child, _, _ in below.get(pid, []))
    return found


def descendants_named(root, prefix):
    """Pids below the root whose name starts with prefix, however deep."""
    below = children()
    found, todo = [], [root]
    while todo:
        for pid, name, _ in below.get(todo.pop(), []):
            todo.append(pid)
            if name.startswith(prefix):
                found.append(pid)
    return found


def zombie_children(parent):
    return [pid for pid, _, state in children().get(parent, []) if state == "Z"]


def pss_kib(pid):
    """The process's proportional set size; 0 once it has ended."""
    try:
        for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0
