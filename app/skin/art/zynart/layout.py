"""Where things sit in the windows the backgrounds are drawn for. The backgrounds, the mocks and
the manifest read these numbers, so that the skin files can place their items on the same
lines. Rectangles are (x0, y0, x1, y1) in client pixels, x1 and y1 exclusive."""

from . import widgets

WINDOW_RADIUS = 6
MARGIN = 16
MAIN_HEADER = 88
DIALOG_HEADER = 40
STATUS_STRIP = 28
TIP_BAND = 32


class Main:
    """The main window, 780 x 540."""
    size = (780, 540)
    header = (0, 0, 780, MAIN_HEADER)
    logo = (20, 24, 60, 64)                     # 40 x 40, vertically centred in the band
    title_x = 70                                # item 1000 (18 px bold) and the version under it
    caption = {'menu': (680, 4, 712, 32), 'min': (712, 4, 744, 32), 'close': (744, 4, 776, 32)}
    tabs_top = MAIN_HEADER + 8                  # page tabs' faces: 96 .. 152
    tabs_x = (24, 140, 256)                     # 1601, 1602, 1603; width 112, 4 px apart
    content = (MARGIN, MAIN_HEADER + 8 + widgets.PAGE_TAB_FACE, 780 - MARGIN, 504)
    status = (0, 512, 780, 540)                 # the status strip, a hairline on its top row

    @classmethod
    def tab_rect(cls, i):
        x = cls.tabs_x[i]
        return (x, cls.tabs_top, x + widgets.PAGE_TAB_WIDTH, cls.tabs_top + widgets.page_tab_height())

    # the home page (1601), inside the content panel
    status_shield = (48, 196, 96, 244)          # 48 px
    status_line_x = 112                         # the big status line (22 px bold) and its subline
    scan_cards = ((48, 268, 264, 364), (282, 268, 498, 364), (516, 268, 732, 364))   # 1631-1633
    separator_y = 392
    info_rows = (404, 428, 452)                 # 1668 / 1661, 1669 / 1663, 1666: 16-px icon, text, link


class Dialog:
    """A dialog: the 40-px header band, a white body and, where it has buttons, a footer in the
    ground colour with a hairline on its top row."""

    def __init__(self, key, size, footer=52, title=''):
        self.key, self.size, self.footer, self.title = key, size, footer, title

    @property
    def header(self):
        return (0, 0, self.size[0], DIALOG_HEADER)

    @property
    def footer_rect(self):
        w, h = self.size
        return (0, h - self.footer, w, h) if self.footer else None

    @property
    def close(self):
        w = self.size[0]
        return (w - 36, 6, w - 4, 34)

    def buttons(self, count, width=80):
        """The footer's buttons, right-aligned, 8 px apart, vertically centred."""
        w, h = self.size
        y = h - self.footer + (self.footer - widgets.CONTROL_HEIGHT) // 2
        rects = []
        x = w - MARGIN
        for _ in range(count):
            rects.insert(0, (x - width, y, x, y + widgets.CONTROL_HEIGHT))
            x -= width + 8
        return rects


# The dialogs whose backgrounds are drawn, by the skin file that shows them.
DIALOGS = (
    Dialog('msg', (384, 200), title='msg.xml: the message box (117)'),
    Dialog('about', (400, 264), footer=0, title='about.xml: the about box (116)'),
    Dialog('closepc', (384, 200), title='CloseComputerNotify.xml: the shut-down count-down (138)'),
    Dialog('viewer', (576, 460), footer=44, title='Ridad.xml: the quarantine viewer (102)'),
    Dialog('restore', (420, 220), title='section_restore.xml: restore one file (135)'),
    Dialog('restore-all', (420, 220), title='section_restore_all.xml: restore all (138)'),
    Dialog('drop-confirm', (384, 200), title='section_drop_confirm.xml: empty the quarantine (137)'),
)


class Protection:
    """The protection page (1602) inside the main window's content panel."""
    toggle = (668, 204, 732, 236)               # 1830 / 1831, 64 x 32
    separator_y = 268
    guard_rows = (284, 340, 396)                # 56 px apart: guard_item 28 px, then a description line
    guard_x = (48, 520)                         # guard_item from 48; its switch ends at 520
    level_x = 592                               # the level slider (1800) column
    level_track = (592, 316, 624, 436)          # 32 x 120


class Viewer:
    """The quarantine viewer's main window (Ridad.xml), 576 x 460."""
    search = (16, 54, 216, 82)                  # 1801 with a hairline edge
    find_next = (224, 54, 312, 82)              # 1802
    restore_all = (376, 54, 460, 82)            # 1804
    empty_all = (468, 54, 560, 82)              # 1004
    list = (16, 96, 560, 416)                   # placeholder 10001
    header_height = 24
    row_height = 32
    columns = (168, 140, 110, 100)


class Tip:
    """The detection tip, 300 x 180, with its red band."""
    size = (300, 180)
    band = (0, 0, 300, TIP_BAND)
    close = (264, 2, 296, 30)
    footer = 48
