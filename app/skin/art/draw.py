#!/usr/bin/python3
"""Draws every image of the default skin and the programs' icon and bitmap resources, with the
manifest that describes them, a contact sheet and mocks of two windows:

    draw.py OUTDIR

OUTDIR/skin/          PNG images of the folder skin (Skin\\Default)
OUTDIR/skin-package/  the same images as 32-bit BMP bytes under the same names (.uiz packages)
OUTDIR/res/zynvg/     icons 128 to 144 of the main program
OUTDIR/res/zynridad/  icon 128 and bitmaps 129 to 132 and 134 of the quarantine viewer
OUTDIR/manifest.json  name, size, cut, alpha and use of every image; colours; window layout
OUTDIR/contact.png, OUTDIR/mock-*.png   a contact sheet and window mocks, for judging by eye
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zynart import catalogue, formats, mock, sheet  # noqa: E402


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    arts = catalogue.build()
    catalogue.write_images(arts, out)
    formats.write(os.path.join(out, 'contact.png'), formats.png_bytes(sheet.contact_sheet(arts)))
    formats.write(os.path.join(out, 'mock-main.png'), formats.png_bytes(mock.main_window(arts)))
    formats.write(os.path.join(out, 'mock-dialog.png'), formats.png_bytes(mock.message_box(arts)))
    formats.write(os.path.join(out, 'mock-protection.png'), formats.png_bytes(mock.protection_page(arts)))
    formats.write(os.path.join(out, 'mock-tip.png'), formats.png_bytes(mock.detection_tip(arts)))
    formats.write(os.path.join(out, 'mock-viewer.png'), formats.png_bytes(mock.viewer_window(arts)))
    # the manifest comes last and is always touched: the build takes it as the run's stamp
    catalogue.write_manifest(arts, out)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
