"""Runs a command in a network of its own: a new network namespace whose
only interface is its own loopback, up. Every Linux end-to-end test serves
the application at the one address the program is built with
(127.0.0.1 and a fixed port); each in its own namespace, any number of them
can listen there at once.

    python3 own_network.py COMMAND [ARGUMENT...]

Root gets the namespace directly; anyone else inside a user namespace of
their own that maps only their own ids, so the command runs as the same user.
Where the system allows neither, the command runs in the machine's network,
where such tests can only run one at a time.
"""
import ctypes
import fcntl
import os
import socket
import struct
import sys

CLONE_NEWUSER = 0x10000000
CLONE_NEWNET = 0x40000000
SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1
IFREQ = "16sh22x"  # struct ifreq: the name, then the flags in a union of 24 bytes


def _unshare(flags):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(flags) != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"unshare: {os.strerror(error)}")


def _map_own_ids():
    uid, gid = os.geteuid(), os.getegid()
    _unshare(CLONE_NEWUSER | CLONE_NEWNET)
    for name, text in (("setgroups", "deny"), ("uid_map", f"{uid} {uid} 1"), ("gid_map", f"{gid} {gid} 1")):
        with open(f"/proc/self/{name}", "w") as file:
            file.write(text)


def _loopback_up():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as control:
        asked = fcntl.ioctl(control, SIOCGIFFLAGS, struct.pack(IFREQ, b"lo", 0))
        flags = struct.unpack(IFREQ, asked)[1]
        fcntl.ioctl(control, SIOCSIFFLAGS, struct.pack(IFREQ, b"lo", flags | IFF_UP))


def main(command):
    if not command:
        sys.exit(__doc__)
    try:
        if os.geteuid() == 0:
            _unshare(CLONE_NEWNET)
        else:
            _map_own_ids()
        _loopback_up()
    except OSError as error:
        print(f"own_network.py: no network of its own ({error}); the machine's is shared", file=sys.stderr)
    os.execvp(command[0], command)


if __name__ == "__main__":
    main(sys.argv[1:])
