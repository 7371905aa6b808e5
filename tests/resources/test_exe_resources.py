"""Reads the resources back from the built Korvalinde.exe and checks each one.

usage: python3 test_exe_resources.py PATH/TO/Korvalinde.exe
The build settings to expect come from the environment (KORVALINDE_MAKER_DOMAIN,
KORVALINDE_COPYRIGHT, KORVALINDE_VERSION) and the images from KORVALINDE_ARTWORK.
"""
import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ET
import zlib

import pefile

EXE = None
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
NEUTRAL, US_ENGLISH = 0, 1033
SIZES = (256, 64, 48, 32, 16)

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT_V1 = "urn:schemas-microsoft-com:compatibility.v1"
WS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"


def tag(namespace, name):
    return f"{{{namespace}}}{name}"


def load():
    pe = pefile.PE(EXE)
    resources = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for ident in kind.directory.entries:
            for lang in ident.directory.entries:
                entry = lang.data.struct
                data = pe.get_data(entry.OffsetToData, entry.Size)
                resources[(kind.id, ident.id, lang.id)] = data
    return pe, resources


def png_chunks(data):
    """(kind, body) for each chunk, checking the signature and every CRC."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, chunks = 8, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, f"bad CRC in {kind}"
        chunks.append((kind, body))
        pos += 12 + length
    return chunks


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe, cls.resources = load()

    def test_types_ids_and_languages(self):
        expected = {(RT_ICON, i, NEUTRAL) for i in range(1, 6)}
        expected |= {(RT_GROUP_ICON, 1, NEUTRAL), (RT_MANIFEST, 1, US_ENGLISH), (RT_VERSION, 1, US_ENGLISH)}
        self.assertEqual(set(self.resources), expected)

    def test_icon_group_lists_the_five_icons_in_order(self):
        data = self.resources[(RT_GROUP_ICON, 1, NEUTRAL)]
        reserved, kind, count = struct.unpack_from("<HHH", data)
        self.assertEqual((reserved, kind, count), (0, 1, 5))
        self.assertEqual(len(data), 6 + 14 * count)
        for index, size in enumerate(SIZES):
            with self.subTest(size=size):
                width, height, colours, reserved, planes, bits, length, ident = struct.unpack_from(
                    "<BBBBHHIH", data, 6 + 14 * index)
                self.assertEqual((width, height), (size % 256, size % 256))  # 256 is recorded as 0
                self.assertEqual((colours, reserved, planes, bits), (0, 0, 1, 32))
                self.assertEqual(ident, index + 1)
                self.assertEqual(length, len(self.resources[(RT_ICON, ident, NEUTRAL)]))

    def test_icons_are_opaque_rgb_pngs_of_the_artwork(self):
        for ident, size in enumerate(SIZES, start=1):
            with self.subTest(size=size):
                data = self.resources[(RT_ICON, ident, NEUTRAL)]
                chunks = png_chunks(data)
                kinds = [k for k, _ in chunks]
                self.assertEqual((kinds[0], kinds[-1]), (b"IHDR", b"IEND"))
                width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
                self.assertEqual((width, height, depth, colour), (size, size, 8, 2))
                # Colour type 2 has no alpha channel; tRNS would make one colour transparent.
                self.assertNotIn(b"tRNS", kinds)
                if interlace == 0:
                    pixels = zlib.decompress(b"".join(b for k, b in chunks if k == b"IDAT"))
                    self.assertEqual(len(pixels), size * (1 + 3 * size))
                with open(os.path.join(os.environ["KORVALINDE_ARTWORK"], f"korvalinde-{size}.png"), "rb") as f:
                    self.assertEqual(data, f.read(), "the icon is the committed image")

    def test_manifest(self):
        data = self.resources[(RT_MANIFEST, 1, US_ENGLISH)]
        data.decode("utf-8")
        first_line = data.split(b"\n", 1)[0].strip()
        self.assertRegex(first_line, rb'^<\?xml version="1\.0" encoding="UTF-8" standalone="yes"\?>$')

        assembly = ET.fromstring(data)
        self.assertEqual(assembly.tag, tag(ASM_V1, "assembly"))
        self.assertEqual(assembly.attrib, {"manifestVersion": "1.0"})
        self.assertEqual([child.tag for child in assembly], [
            tag(ASM_V1, "assemblyIdentity"), tag(ASM_V1, "description"), tag(COMPAT_V1, "compatibility"),
            tag(ASM_V3, "application"), tag(ASM_V3, "trustInfo"), tag(ASM_V1, "dependency")])
        identity, description, compatibility, application, trust, dependency = assembly

        domain = os.environ["KORVALINDE_MAKER_DOMAIN"]
        reversed_domain = ".".join(reversed(domain.split(".")))
        self.assertEqual(identity.attrib, {"type": "win32", "name": reversed_domain + ".korvalinde",
                                           "version": "1.0.0.0", "processorArchitecture": "*"})
        self.assertEqual(description.text, "Korvalinde")

        self.assertEqual(self.only_path(compatibility),
                         [tag(COMPAT_V1, "application"), tag(COMPAT_V1, "supportedOS")])
        self.assertEqual(compatibility[0][0].attrib, {"Id": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})

        settings = application.find(tag(ASM_V3, "windowsSettings"))
        self.assertEqual(len(application), 1)
        self.assertEqual([(s.tag, s.text) for s in settings], [
            (tag(WS_2005, "dpiAware"), "true"), (tag(WS_2016, "dpiAwareness"), "permonitorv2,system")])

        self.assertEqual(self.only_path(trust), [
            tag(ASM_V3, "security"), tag(ASM_V3, "requestedPrivileges"), tag(ASM_V3, "requestedExecutionLevel")])
        self.assertEqual(trust[0][0][0].attrib, {"level": "asInvoker", "uiAccess": "false"})

        self.assertEqual(self.only_path(dependency), [tag(ASM_V1, "dependentAssembly"), tag(ASM_V1, "assemblyIdentity")])
        self.assertEqual(dependency[0][0].attrib, {
            "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"})

    def only_path(self, element):
        """The tags down a chain of elements that each have exactly one child."""
        path = []
        while len(element):
            self.assertEqual(len(element), 1, f"{element.tag} has more than one child")
            element = element[0]
            path.append(element.tag)
        return path

    def test_version_block(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        major, minor, patch = (int(p) for p in os.environ["KORVALINDE_VERSION"].split("."))
        ms, ls = (major << 16) | minor, patch << 16
        self.assertEqual(
            (fixed.Signature, fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS,
             fixed.ProductVersionLS, fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType,
             fixed.FileSubtype, fixed.FileDateMS, fixed.FileDateLS),
            (0xFEEF04BD, ms, ls, ms, ls, 0x3F, 0, 0x40004, 1, 0, 0, 0))

        infos = {info.Key: info for info in self.pe.FileInfo[0]}
        self.assertEqual(sorted(infos), [b"StringFileInfo", b"VarFileInfo"])
        tables = infos[b"StringFileInfo"].StringTable
        self.assertEqual([t.LangID for t in tables], [b"040904b0"])
        version = os.environ["KORVALINDE_VERSION"]
        self.assertEqual(list(tables[0].entries.items()), [
            (b"CompanyName", os.environ["KORVALINDE_MAKER_DOMAIN"].encode()),
            (b"FileDescription", b"Korvalinde"),
            (b"FileVersion", version.encode()),
            (b"InternalName", b"Korvalinde"),
            (b"LegalCopyright", os.environ["KORVALINDE_COPYRIGHT"].encode()),
            (b"OriginalFilename", b"Korvalinde.exe"),
            (b"ProductName", b"Korvalinde"),
            (b"ProductVersion", version.encode()),
        ])
        translations = [v.entry for v in infos[b"VarFileInfo"].Var]
        self.assertEqual(translations, [{b"Translation": "0x0409 0x04b0"}])


if __name__ == "__main__":
    EXE = sys.argv.pop(1)
    unittest.main(verbosity=2)
