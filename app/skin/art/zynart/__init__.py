"""The drawing kit of the default skin: palette, antialiased primitives, vector glyphs, control
strips, window backgrounds, icon and bitmap writers. Everything is drawn from code; draw.py
writes the whole set."""
