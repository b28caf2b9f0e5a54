"""A Windows shortcut (a .lnk file), read as Windows' shell reads one when
it starts it: the program it names, the arguments it gives it, the folder
it starts it in, and its icon. The layout is Microsoft's Shell Link Binary
File Format (MS-SHLLINK).

    link = Shortcut.read(path)
    link.target, link.arguments        # 'C:\\Program Files\\STOP\\stop-game.exe', '--switch'
"""
import struct
from collections import namedtuple

HEADER_SIZE = 0x4C
# LinkFlags: which of the optional parts follow the header.
HAS_TARGET_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x01, 0x02, 0x04, 0x08
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80
# LinkInfoFlags: the target is on a local volume, its path given.
VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01


class Shortcut(namedtuple("Shortcut", "target arguments working_folder icon icon_index")):
    """What a shortcut starts: `target` the program's full path, `icon` the
    file that holds its icon ("" for the target's own) and `icon_index`
    which of that file's icons."""

    @classmethod
    def read(cls, path):
        with open(path, "rb") as f:
            data = f.read()
        return cls.parse(data)

    @classmethod
    def parse(cls, data):
        size, = struct.unpack_from("<I", data, 0)
        if size != HEADER_SIZE:
            raise ValueError("not a shortcut: its header is %d bytes, not %d" % (size, HEADER_SIZE))
        flags, = struct.unpack_from("<I", data, 0x14)
        icon_index, = struct.unpack_from("<i", data, 0x38)
        at = HEADER_SIZE
        if flags & HAS_TARGET_ID_LIST:
            id_list_size, = struct.unpack_from("<H", data, at)
            at += 2 + id_list_size
        target = ""
        if flags & HAS_LINK_INFO:
            target = local_path(data, at)
            at += struct.unpack_from("<I", data, at)[0]
        strings = {}
        for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION):
            if flags & flag:
                count, = struct.unpack_from("<H", data, at)
                at += 2
                if flags & IS_UNICODE:
                    strings[flag] = data[at:at + 2 * count].decode("utf-16-le")
                    at += 2 * count
                else:
                    # In the system's code page; Latin-1 reads the ASCII of a path as it is.
                    strings[flag] = data[at:at + count].decode("latin-1")
                    at += count
        if not target:
            raise ValueError("the shortcut names no program on a local drive")
        # Wine counts the NUL that ends each string too, which Windows leaves out.
        strings = {flag: text.rstrip("\0") for flag, text in strings.items()}
        return cls(target, strings.get(HAS_ARGUMENTS, ""), strings.get(HAS_WORKING_DIR, ""),
                   strings.get(HAS_ICON_LOCATION, ""), icon_index)


def local_path(data, at):
    """The full path of the target, from the shortcut's LinkInfo at `at`:
    its local base path and the common path suffix, in Unicode where the
    LinkInfo carries it."""
    header_size, flags, _, local_base, _, suffix = struct.unpack_from("<IIIIII", data, at + 4)
    if not flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
        return ""
    if header_size >= 0x24:
        local_base_unicode, suffix_unicode = struct.unpack_from("<II", data, at + 28)
        return wide_string(data, at + local_base_unicode) + wide_string(data, at + suffix_unicode)
    return narrow_string(data, at + local_base) + narrow_string(data, at + suffix)


def narrow_string(data, at):
    return data[at:data.index(b"\0", at)].decode("latin-1")


def wide_string(data, at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")
